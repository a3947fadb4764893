/*
 * Looks after the data around a supplier: the next free code, its two purchase lists, the check of
 * its tax number, and the notices sent when it changes. A list's code is computed from the
 * supplier's, so the pair can be found or made again without storing the link. A list counts as
 * the supplier's only if its type and currency both match.
 */
#include "prices/suppliers.h"

#include "installation/audit.h"
#include "library/basics.h"
#include "platform/values/text.h"
#include "tables/currencies.h"
#include "tables/parties.h"
#include "tables/prices.h"

#include <QRegularExpression>

namespace telvoran {

namespace {

constexpr const char* purchaseList = "C";

/// The code of a supplier's list, which `supplierOfPurchaseList` reads back.
constexpr int supplierListCode(int series, int supplier)
{
    return series * 100'000 + supplier;
}

// The stored type is trimmed because a text column comes padded with blanks. A missing row never
// passes.
bool isPurchaseListIn(const Row& list, int currency)
{
    return list && trimBlanks(list[LISTA::ListaTipo]) == purchaseList && list[LISTA::Cod_moneda] == currency;
}

/// The list of that code, made if it does not exist; 0 when the code belongs to another kind of list.
int ownList(Context& ctx, int code, int currency, const QString& description)
{
    const Row list = ctx.db.find({LISTA::Cod_lista(code)}, {LISTA::ListaTipo, LISTA::Cod_moneda});
    if (list)
        return isPurchaseListIn(list, currency) ? code : 0;
    ctx.db.insert(LISTA::table, {LISTA::Cod_lista(code), LISTA::Des_lista(description), LISTA::Cod_moneda(currency),
                                 LISTA::ListaTipo(purchaseList), LISTA::CodListAso(0)});
    return code;
}

} // namespace

int pgetnroacr(Context& ctx)
{
    // A highest code below 0 counts as 0, so the first one given is 1. Once `highestSupplier` is
    // reached the result is 0, which stands for no code left.
    const auto highest = ctx.db.first("SELECT MAX(Nro_acreed) FROM ACREED").number().toInteger();
    return highest >= highestSupplier ? 0 : static_cast<int>(std::max<qint64>(highest, 0)) + 1;
}

QString pchklstp(Context& ctx, const SupplierLists& lists)
{
    // Code 0 means that no list is set, and passes; any other code must exist as a purchase list
    // in the right currency.
    const auto fits = [&ctx](int code, int currency) {
        return code == 0
               || isPurchaseListIn(ctx.db.find({LISTA::Cod_lista(code)}, {LISTA::ListaTipo, LISTA::Cod_moneda}),
                                   currency);
    };
    return fits(lists.national, nationalCurrency) && fits(lists.dollars, dollarCurrency) ? "S" : "N";
}

SupplierLists pprovlst(Context& ctx, int supplier)
{
    // A larger code would run into the next series: 100,000 in series 1 would give list 200000,
    // which reads back as series 2.
    constexpr int mostSuppliersWithLists = 99'999;
    if (supplier < 1 || supplier > mostSuppliersWithLists)
        return {};
    const QString name = QString("PROV%1").arg(supplier);
    // Supplier 25 gets list 100025 named "PROV25 $" and list 200025 named "PROV25 U$S". Either is
    // 0 if its code is taken by a list of another type or currency.
    return {.national = ownList(ctx, supplierListCode(1, supplier), nationalCurrency, name + " $"),
            .dollars = ownList(ctx, supplierListCode(2, supplier), dollarCurrency, name + " U$S")};
}

SupplierLists pprovlsn(Context&, int, const SupplierLists&)
{
    return {};
}

// The answer is "OK" or the message for the operator. An empty number passes, and so does one
// small enough to be an identity card, without any check of its digits.
QString pctrlruc(const QString& taxId)
{
    constexpr qint64 highestIdentityCard = 20'000'000;
    const QString digits = trimBlanks(taxId);
    if (digits.isEmpty())
        return "OK";
    bool isNumber = false;
    const qint64 number = digits.toLongLong(&isNumber);
    // The value is compared, not the length, so twelve digits with enough leading zeros, as in
    // 000012345678, also pass here. A text too large for the conversion goes on to the tests
    // below.
    if (isNumber && number >= 0 && number <= highestIdentityCard)
        return "OK";
    static const QRegularExpression twelveDigits("^[0-9]{12}$");
    if (!twelveDigits.match(digits).hasMatch())
        return "El R.U.T. debe tener 12 dígitos";
    if (!isTaxId(digits))
        return "El dígito verificador del R.U.T. no es correcto";
    return "OK";
}

Decimal pgetder(const Decimal& imputation)
{
    return imputation;
}

void paudiacr(Context& ctx, int supplier, const QString& text)
{
    paudit(ctx, workstationUser, QString::number(supplier) + " " + trimBlanks(text));
}

void pactualizaproveedor(Context& ctx, int supplier)
{
    // The follow-up is optional: without one in the context the change goes unannounced.
    if (ctx.supplierFollowUp != nullptr)
        ctx.supplierFollowUp->supplierChanged(supplier);
}

void ppasainfoprove(Context& ctx, const LegacySupplier& supplier)
{
    if (ctx.supplierFollowUp != nullptr)
        ctx.supplierFollowUp->handedToLegacy(supplier);
}

} // namespace telvoran
