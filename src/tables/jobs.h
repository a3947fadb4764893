#pragma once

#include "platform/db/table.h"

// The job queue.

namespace telvoran {

// clang-format off

/// A job that another program, or the price labels, has queued.
TELVORAN_TABLE(COBOL,
    (CoboFech,   date().key()),      // day from which it may run
    (CoboTStamp, dateTime().key()),  // when it was queued
    (CoboStat,   integer(2)),        // a JobState
    (CoboID,     text(12)),          // that moment as yymmddhhmmss
    (TaskTipo,   text(4)),           // "ASIE" invoices, "ASID" returns, "ETIQ" labels
    (TaskUltLin, integer(6)),        // number of lines; 0 until they are made
    (TaskVTipo,  text(7)),           // type of the document that labels come from
    (TaskVNro,   integer(7)),        // number of that document
    (TaskVCuent, integer(6)),        // its supplier
    (TaskVFEmi,  date()),            // issue date of the documents to post
    (CoboParm1,  text(100)),         // kept for other programs
    (CoboParm2,  text(100)),         // kept for other programs
    (CoboTSProc, dateTime()),        // when its latest step ended
    (TaskPriori, integer(3)),        // kept for other programs
    (TaskRealiz, integer(6)),        // last line worked
    (TaskSuspen, dateTime()),        // kept for other programs
    (TaskUsua,   integer(3)))        // kept for other programs

/// How far a job has got.
enum class JobState { Waiting = 0, Running = 1, Done = 2 };

/// A line of a job.
TELVORAN_TABLE(TASKLIN,
    (CoboFech,   date().key()),      // day of the job
    (CoboTStamp, dateTime().key()),  // time stamp of the job
    (TaskLin,    integer(6).key()),  // line number, from 1
    (TaskLTip,   text(7)),           // type of the document to work
    (TaskLNro,   integer(7)),        // number of that document
    (TaskLTSIni, dateTime()),        // when the line was made
    (TaskLProd,  bigInteger(15)),    // product to label
    (TaskLCant,  integer(6)),        // number of labels
    (TaskLTSFin, dateTime()),        // when its work ended; empty until then
    (TaskError,  integer(4)),        // kept for other programs
    (TaskMensaj, text(200)))         // kept for other programs

// clang-format on

} // namespace telvoran
