#pragma once

#include "platform/context.h"

namespace telvoran {

/// The row in force at a date: of those that match `where`, the one whose `since` is the latest on
/// or before it. A rate, a price, a value or a recipe holds until the next one begins.
///
///     rowInForce(ctx, {IVAHIS::Cod_iva(code)}, IVAHIS::IvaFchVig, date, {IVAHIS::IvaPor})
///
/// The row has `since` and the given columns.
Row rowInForce(Context& ctx, const ColumnValues& where, const Column<Date>& since, Date date, Columns columns = {});

/// The day whose rates and costs apply to a `DOCUME` row: its issue date or, for a note, that of the
/// document it affects, when given.
Date rateDateOf(const Row& document);

} // namespace telvoran
