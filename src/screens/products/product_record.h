#pragma once

#include "forms/screen/screen_definition.h"

#include <optional>

// The product record as both product screens keep it: its code, what a new product starts with, and
// how it is locked again for its update.

namespace telvoran {

/// A rule that only a new product's code must pass.
struct NewCodeRule {
    std::function<bool(qint64 code, bool isBrivInstallation)> refuses;
    QString message;
};

/// The error box for a product code that the screen cannot take, if there is one. A stored product
/// may have any code from 0 on; a new one must pass the rules.
std::optional<QString> productCodeRefusal(qint64 code, RecordMode mode, const std::vector<NewCodeRule>& rules,
                                          bool isBrivInstallation);

/// Dates a new product today, and gives each of the other values to its column where that is still
/// blank, zero or empty: what was typed stays.
void startNewProduct(ScreenRecord& product, const ColumnValues& startingValues);

/// The header of a screen that works on the one product that its caller passes, and inserts it through
/// that helper when it has no row. The grids below it and its hooks are the screen's own.
LevelDefinition fixedProductHeader(Arguments& arguments);

/// Reads a stored product again, locked, just before it is updated. Whatever has committed since its
/// code was left (the weight replication, the models screen, a panel's new record) has ended the lock
/// that was taken then, and another program may meanwhile have changed or deleted the row.
Row lockProductAgain(Context& ctx, qint64 code, const Columns& unseen);

/// Refuses the update of a product that another program holds or has deleted. Otherwise takes the
/// columns that no field shows from the row as it now is, so that the update writes back no stale
/// cost.
bool relockForUpdate(ScreenRecord& product, const Columns& unseen);

} // namespace telvoran
