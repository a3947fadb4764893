#pragma once

#include "platform/context.h"

// The rows that a product screen gives a product that it has just created.

namespace telvoran {

/// What a new product's price rows are written with. Zeros are completed from its subfamily.
struct PriceRowValues {
    int vatCode = 0;
    Decimal unitsPerPrice{};
    Decimal imputation{};
};

/// Gives the product a row in every depot, and a maximum stock of 100 when it has none; commits.
/// Rows that it has already are left as they are.
void pfildepo(Context& ctx, qint64 product);

/// Gives the product a row in every sale list but the one that the sales preferences leave out, and
/// commits. It gives back the values written, completed, also when no list takes them.
PriceRowValues pfillist(Context& ctx, qint64 product, PriceRowValues values);

/// What became of a product's row in list 1.
enum class ListOneRow { Written, AlreadyThere, NotSold, NoProduct, Failed };

/// Gives a product whose subfamily sells its row in list 1, with its subfamily's VAT code and
/// account, and commits.
ListOneRow anewprodpr(Context& ctx, qint64 product);

/// The same, as the product screens run it after their commits.
void pnewprodpr(Context& ctx, qint64 product);

/// Commits what the product screen has pending.
void pgrbprco(Context& ctx);

} // namespace telvoran
