#pragma once

#include "sandbox/outside_world.h"

#include <ostream>

// What an auditor would look at once the daemon has worked. Each inspection prints what it finds, and
// gives what is wrong with it.

namespace telvoran::sandbox {

/// Each document of a day came to the authority under one signature, for the total of its row, and has
/// the authority's state; and each invoice and debit note is posted.
QStringList inspectDocuments(Company& company, OutsideWorld& world, Date issued, std::ostream& out);

/// Each signed file of EFACTUR verifies and validates.
QStringList inspectFiles(Company& company, std::ostream& out);

/// Each entry's totals are those of its lines, and one whose documents are all in pesos balances.
/// Foreign amounts are converted line by line, which may leave cents.
QStringList inspectEntries(Company& company, std::ostream& out);

} // namespace telvoran::sandbox
