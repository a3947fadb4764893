#pragma once

#include "platform/context.h"

// What the product screens look up while a product is edited.

namespace telvoran {

/// Whether a product other than this one, and other than code 0, holds the alternative code.
bool pfndalte(Context& ctx, qint64 product, const QString& alternativeCode);

/// The description of a master product; what was passed when there is no such master.
QString pgetmdes(Context& ctx, qint64 master, const QString& passed);

/// A supplier's business name, or its short name when that is blank; empty when there is no such
/// supplier.
QString pgetacrnom(Context& ctx, int supplier);

/// The product's latest dated price in the list, whatever its date, after the list's currency
/// symbol: 17 characters. A list of 0 or less stands for the product's sale list of lowest code.
QString pgetprc2(Context& ctx, int list, qint64 product);

/// The description of a folder type; empty when there is no such type.
QString pgetctip(Context& ctx, const QString& folderType);

} // namespace telvoran
