#pragma once

#include "sandbox/outside_world.h"

#include <ostream>

namespace telvoran::drill {

/// The suppliers' envelopes that were mailed to the company: their file names, by their numbers.
using SupplierEnvelopes = std::map<int, QString>;

/// Leaves in the working folder a record of what was signed long ago, as an installation that has signed for years
/// has it, so that the program's first start writes it whole.
void seedOldSignings(sandbox::Company& company);

/// Looks for anything lost, torn or doubled, once the program has settled. `untroubled` holds the same
/// sales, and has them posted here to compare with. Prints a line on each matter, and gives what is wrong.
QStringList reckon(sandbox::Company& company, sandbox::OutsideWorld& world, const SupplierEnvelopes& envelopes,
                   sandbox::Company& untroubled, std::ostream& out);

} // namespace telvoran::drill
