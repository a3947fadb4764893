#pragma once

#include "forms/screen/screen_definition.h"
#include "screens/families/family_procedures.h"

// The families and their subfamilies, which give products their behaviour, unit, accounts and tax.

namespace telvoran {

/// "Familias y SubFamilias": every family, and the subfamilies of the one on screen. A family given by
/// the caller, other than 0, is the only one that the screen shows.
ScreenDefinition tfamili(Context& ctx, Arguments& arguments, const FamilyProcedures& procedures = {});

/// "Familia Parametrizada": the subfamilies of the caller's family, and of the family itself only its
/// commission. A family that has no row is created.
ScreenDefinition tfamipa(Context& ctx, Arguments& arguments, const FamilyProcedures& procedures = {});

} // namespace telvoran
