#pragma once

#include "platform/db/sql.h"
#include "platform/db/table.h"

#include <vector>

namespace telvoran {

/// Every table that the program reads or writes.
std::vector<Table> allTables();

/// The indexes, beyond the keys, that the program's statements rely on: the columns of each.
std::vector<Columns> allIndexes();

} // namespace telvoran
