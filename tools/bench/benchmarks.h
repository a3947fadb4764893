#pragma once

#include "bench/measure.h"
#include "platform/db/dialect.h"

#include <QStringList>

// Each benchmark makes its own companies, runs the product's own routines on them, and checks that the
// work was done. docs/speed.md says what each compares.

namespace telvoran::bench {

/// What a benchmark found.
struct Finding {
    Sides sides;
    /// Further figures, a line each.
    QStringList remarks{};
    /// Of the real program, in megabytes, where that is what ran.
    std::optional<double> peakMemory{};
    /// What the sides stand for, where they are no times.
    QString figures{};
};

/// Our signing of a CFE, against xmlsec's.
Finding measureSign(Dialect dialect);
/// A pass from row to filed envelope, against the signature, commits and file writes alone.
Finding measureIssue(Dialect dialect);
/// The real program through the whole circuit, with many documents waiting and with few.
Finding measureBacklog(Dialect dialect);
/// A pass with nothing to do, beside years of documents and beside none.
Finding measureHistory(Dialect dialect);
/// The daily report of a long day and of a short one.
Finding measureReport(Dialect dialect);
/// The posting job at the end of a long day and at its start.
Finding measurePost(Dialect dialect);
/// The product panel's first page, among many products and among few.
Finding measurePanel(Dialect dialect);
/// The state query of a CFE in a crowded envelope, against one in a small envelope.
Finding measureReply(Dialect dialect);
/// The question about a daily report whose reply was lost, answered with a long list and with a short one.
Finding measureLost(Dialect dialect);
/// The envelope number of another series than "A", drawn at the end of a long day and at its start.
Finding measureDraw(Dialect dialect);
/// Invoices signed beside many signed documents of another kind of their type and range, against beside none.
Finding measureCrowd(Dialect dialect);
/// A start that reads the record of what was signed in a year, against one that reads a day's; per CFE.
Finding measureStart(Dialect dialect);
/// A start beside 100,000 signed rows that the record keeps as ranges, after a spoiled line, a signing under a clock a
/// year ahead and under a clock set back, against a start after none of them.
Finding measureRanges(Dialect dialect);
/// The largest that the record of what was signed grows in ten years, against its bound.
Finding measureBound(Dialect dialect);

} // namespace telvoran::bench
