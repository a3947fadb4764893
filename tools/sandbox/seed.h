#pragma once

#include "platform/db/database.h"

namespace telvoran::sandbox {

/// Loads the files of seed/ into empty tables, dated from `today`, and commits. Throws
/// std::runtime_error with the file and line of a row that cannot be loaded.
void loadSeed(Database& db, Date today);

} // namespace telvoran::sandbox
