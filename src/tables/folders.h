#pragma once

#include "platform/db/table.h"

// The typed business files that documents and entries refer to.

namespace telvoran {

// clang-format off

/// Orders, imports, collections and the like. Two reserved rows are the installation's flags.
TELVORAN_TABLE(FOLDER,
    (CarpTipo, text(4).key()),
    (CarpNro,  integer(8).key()),
    (CarpFch2, date()))  // on the "KWY" flag, the legacy system's last day

// clang-format on

} // namespace telvoran
