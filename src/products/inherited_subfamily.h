#pragma once

#include "platform/context.h"
#include "tables/accounts.h"

#include <array>

// What a product takes from its subfamily: its behaviour, unit, packing, elaboration, four accounts
// and VAT code. None of it is stored with the product, so it is read again with every product.

namespace telvoran {

/// One of a subfamily's four imputations, with the account that it posts to and that account's name.
struct InheritedAccount {
    Column<Decimal> imputation;
    /// `Cod_rubro` of `IMPUTA`, under the role of this imputation.
    Column<int> account;
    /// `Nom_rubro` of `RUBROS`, under the same role.
    Column<QString> accountName;
    /// Names both rows in the error box for a missing one.
    const char* entity;
};

/// Purchases and stock, sales, cost of sales, consumption: in the order in which they are read.
const std::array<InheritedAccount, 4>& inheritedAccounts();

/// Whether a missing row stops the reading, as it must when a subfamily is chosen, or reads as blanks,
/// as it does for a product that already has that subfamily.
enum class MissingRow { Stops, ReadsBlank };

struct InheritedSubfamily {
    /// Every value read, in the order of reading; when reading stopped, only those read before.
    ColumnValues values;
    /// How the read that stopped the reading ended; `Ok` when none did.
    DataStatus status = DataStatus::Ok;
    /// The name for `No existe "…"..`, when that read found no row.
    QString missing;
};

/// Reads the subfamily of a family and then each row that its codes point to.
InheritedSubfamily readInheritedSubfamily(Context& ctx, int family, int subfamily, MissingRow onMissing);

} // namespace telvoran
