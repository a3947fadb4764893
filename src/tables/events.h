#pragma once

#include "platform/db/table.h"

// Events, and who is told of them.

namespace telvoran {

// clang-format off

/// A type of event.
TELVORAN_TABLE(EVENTOS,
    (EvenCod, text(10).key()),  // code
    (EvenNom, text(40)),        // name, the subject of its notices
    (EvenUlt, integer(4)))      // number of its last instance; may lag behind

/// One occurrence of an event.
TELVORAN_TABLE(INSTAN,
    (EvenCod,    text(10).key()),    // type of event
    (InstNro,    integer(8).key()),  // number within the type
    (InstTStamp, dateTime()),        // when it was stored
    (InstWkst,   text(10)),          // workstation
    (InstUsua,   integer(3)),        // user it concerns
    (InstAsoTip, text(7)),           // type of the associated document
    (InstAsoNro, integer(7)),        // number of that document
    (InstAsoCue, integer(6)),        // associated account
    (InstAdjunt, text(200)),         // path of a file to attach to the notices
    (InstMemo,   longText(1000)),    // free text
    (SisCod,     text(3)),           // kept for other programs
    (InstCarpTi, text(4)),           // kept for other programs
    (InstCarpNr, integer(9)))        // kept for other programs

/// A user's subscription to a type of event.
TELVORAN_TABLE(SUSCRIP,
    (EvenCod, text(10).key()),    // type of event
    (UsuaCod, integer(3).key()))  // user

// clang-format on

} // namespace telvoran
