#pragma once

#include "platform/context.h"

// What the supplier screens and the product screens ask of a supplier, beyond its own row.

namespace telvoran {

/// The highest supplier number.
inline constexpr int highestSupplier = 999'999;

/// A supplier's two purchase price lists; 0 stands for none.
struct SupplierLists {
    int national = 0;
    int dollars = 0;

    bool operator==(const SupplierLists&) const = default;
};

/// What the legacy system is handed of a supplier after each change.
struct LegacySupplier {
    int number = 0;
    QString name;
    /// The first 30 characters of the business name.
    QString businessName;
    Decimal bonus{};
    Decimal discount{};
    Decimal surcharge{};
    int termValues[3] = {0, 0, 0};
    int paymentTerm = 0;
    Decimal imputation{};
    /// `ProvRetIVA`: 0 a cheque to order, 1 not to order.
    Decimal cheque{};

    bool operator==(const LegacySupplier&) const = default;
};

/// Where a supplier's changes go beyond this program: the ERP's follow-up of suppliers and the legacy
/// system. The program plugs in the installation's; without one they go nowhere.
class SupplierFollowUp {
public:
    virtual ~SupplierFollowUp() = default;
    virtual void supplierChanged(int supplier) = 0;
    virtual void handedToLegacy(const LegacySupplier& supplier) = 0;
};

/// `pgetnroacr`: the number to propose for a new supplier, the highest plus one; 0 once they are used up.
int pgetnroacr(Context& ctx);

/// `pchklstp`: "N" when a list that is named is not a purchase list of its currency (national for the
/// first, dollars for the second), else "S".
QString pchklstp(Context& ctx, const SupplierLists& lists);

/// `pprovlst`: the supplier's own two purchase lists, made when they do not exist. Their codes are the
/// supplier's number after a leading 1 and after a leading 2; a code already taken by another kind of
/// list gives 0. Nothing is committed, so that the supplier's row stays locked.
SupplierLists pprovlst(Context& ctx, int supplier);

/// `pprovlsn`: the lists of a supplier that no longer opens lists. It keeps none, and deletes nothing.
SupplierLists pprovlsn(Context& ctx, int supplier, const SupplierLists& lists);

/// `pctrlruc`: "OK" for a tax id that may be right, else a warning for the user. Blank passes, as does
/// a number up to 20,000,000, which is an identity card.
QString pctrlruc(const QString& taxId);

/// `pgetder`: the imputation that a supplier is posted to, as it is to be kept.
Decimal pgetder(const Decimal& imputation);

/// `paudiacr`: an audit line for a supplier, which commits.
void paudiacr(Context& ctx, int supplier, const QString& text);

/// `pactualizaproveedor`: tells the ERP's follow-up that a supplier has changed.
void pactualizaproveedor(Context& ctx, int supplier);

/// `ppasainfoprove`: hands a supplier to the legacy system.
void ppasainfoprove(Context& ctx, const LegacySupplier& supplier);

} // namespace telvoran
