#include "einvoice/issuing/cfe_parts.h"

namespace telvoran {

namespace {

using enum BillingIndicator;

/// Shorter codes are not worth printing.
constexpr int highestOmittedCode = 1'000'000;
constexpr int unitWidth = 4;
constexpr int percentageDiscount = 2; // TpoDR

struct Product {
    QString name; ///< in lower case, with its padding
    QString unit;
};

Product productOf(const SalesLine& line)
{
    const QString name = without(line.description, u"\"&'ªº");
    const QString unit = trimBlanks(line.unit.left(unitWidth));
    if (isBlank(name))
        return {"hijo natural", "UNID"};
    return {name.toLower(), unit.isEmpty() ? "UNID" : unit};
}

Decimal unitPriceOf(const SalesLine& line)
{
    return line.price * discountFactor(line.discount, line.bonus);
}

bool hasGrossPrices(const SalesDocument& document)
{
    return document.cfeClass == CfeClass::Ticket || document.cfeClass == CfeClass::Boleta;
}

// Billing indicators. Each sub-document's schema admits only some.

BillingIndicator indicatorOfRate(const SalesDocument& document, const Decimal& rate)
{
    if (rate.isZero())
        return Exempt;
    if (rate == document.basicRate)
        return BasicRate;
    if (rate == document.minimumRate)
        return MinimumRate;
    if (rate == nonBillableRate())
        return NonBillable;
    return rate == nonBillableNegativeRate() ? NonBillableNegative : OtherRate;
}

bool isNonBillable(BillingIndicator indicator)
{
    return indicator == NonBillable || indicator == NonBillableNegative;
}

/// An e-Boleta records a purchase, and says who sold instead of how it is taxed.
BillingIndicator indicatorOfSeller(CustomerClass seller, BillingIndicator ofRate)
{
    switch (seller) {
    case CustomerClass::SmallTaxpayer:
        return SoldBySmallTaxpayer;
    case CustomerClass::Farmer:
        return SoldByFarmer;
    case CustomerClass::Company:
        return isNonBillable(ofRate) ? ofRate : SoldByNonTaxpayer;
    default:
        return SoldByNonTaxpayer;
    }
}

BillingIndicator indicatorOf(const SalesDocument& document, const Decimal& rate, BillingIndicator stored = None)
{
    if (isNonBillable(stored))
        return stored;
    if (document.isExport())
        return Export;
    const BillingIndicator ofRate = indicatorOfRate(document, rate);
    if (document.cfeClass != CfeClass::Boleta)
        return ofRate;
    return stored == SoldByNonTaxpayer ? stored : indicatorOfSeller(document.customer.customerClass, ofRate);
}

// Tickets, invoices and e-Boletas

QString saleItemName(const SalesDocument& document, const SalesLine& line)
{
    if (line.description.startsWith(u"Dto."))
        return trimBlanks(line.description);
    const auto prescribed = fixed::valueFor<fixed::ItemName>(document);
    return prescribed ? prescribed->name : trimBlanks(productOf(line).name);
}

/// A unit price is never negative in a CFE: the quantity or the amount carries the sign.
void fillPrices(auto& item, const SalesDocument& document, const SalesLine& line)
{
    const Decimal price = unitPriceOf(line);
    const bool rateIsOnlyAMark = line.rate >= 99;
    if (hasGrossPrices(document) && rateIsOnlyAMark) {
        item.preciounitario = price.rounded(4).abs();
        item.montoitem = (price * line.quantity).rounded(2);
        return;
    }
    const Decimal unit = (hasGrossPrices(document) ? raisedBy(price, line.rate) : price).rounded(4).abs();
    const Decimal amount = unit * line.quantity;
    item.preciounitario = unit.rounded(2);
    item.descuentomonto = (amount * (1 - document.globalFactor())).rounded(2);
    item.montoitem = amount.rounded(2) - item.descuentomonto;
}

void fillCodes(auto& item, const SalesLine& line)
{
    const auto add = [&](const char* kind, const QString& code) {
        if (leadingNumber(code) <= highestOmittedCode)
            return;
        auto& entry = item.coditems.add();
        entry.tpocod = kind;
        entry.cod = code;
    };
    add("Interno", QString::number(line.product));
    add("Alternativ", line.alternativeCode);
}

/// The schemas require an item, so the document's own amount becomes one.
auto& addSummaryItem(auto& items, const SalesDocument& document)
{
    auto& item = items.add();
    item.nrolindet = 1;
    item.nomitem = CfeType::ordinary(document.cfeType) == CfeType::exportDebitNote ? "Recargo" : "Rec.TB";
    item.cantidad = 1;
    item.unimed = notApplicable;
    if constexpr (requires { item.montoitem; }) {
        item.montoitem =
            hasGrossPrices(document) ? raisedBy(document.goods, document.goodsRate).rounded(2) : document.goods;
        item.preciounitario = item.montoitem.abs();
    }
    return item;
}

void fillSaleItems(auto& items, const SalesDocument& document, const Amounts& amounts)
{
    if (amounts.countedLines == 0) {
        auto& item = addSummaryItem(items, document);
        item.indfact = coded(indicatorOf(document, document.goodsRate));
        // It shows the discount on the whole document as every item does, or it would differ from the totals.
        item.descuentomonto = (item.montoitem * (1 - document.globalFactor())).rounded(2);
        item.montoitem = item.montoitem - item.descuentomonto;
    }
    for (const SalesLine& line : document.lines) {
        if (!isCounted(document, line))
            continue;
        auto& item = items.add();
        item.nrolindet = items.count();
        item.indfact = coded(indicatorOf(document, line.rate, line.indicator));
        item.nomitem = saleItemName(document, line);
        item.cantidad = line.quantity.rounded(3);
        item.unimed = productOf(line).unit;
        fillPrices(item, document, line);
        fillCodes(item, line);
    }
}

// Remittances

void fillRemittanceItems(auto& items, const SalesDocument& document, const Amounts& amounts)
{
    const Decimal indicator = coded(document.typeBegins(u"NDRE") ? RemittanceReturn : None);
    if (amounts.countedLines == 0) {
        addSummaryItem(items, document).indfact = indicator;
        return;
    }
    for (const SalesLine& line : document.lines) {
        const Product product = productOf(line);
        auto& item = items.add();
        item.nrolindet = line.number;
        item.indfact = indicator;
        item.nomitem = product.name;
        item.cantidad = line.quantity.rounded(3);
        item.unimed = product.unit;
        if constexpr (requires { item.montoitem; }) {
            item.preciounitario = unitPriceOf(line).rounded(6).abs(); // all that the schema admits
            item.montoitem = (unitPriceOf(line) * line.quantity).rounded(2);
        }
    }
}

} // namespace

void fillItems(sdtCollection<dgi_Item_Det_Fact>& items, const SalesDocument& document, const Amounts& amounts)
{
    fillSaleItems(items, document, amounts);
}

void fillItems(sdtCollection<dgi_Item_Det_Fact_Exp>& items, const SalesDocument& document, const Amounts& amounts)
{
    fillSaleItems(items, document, amounts);
}

void fillItems(sdtCollection<dgi_Item_Det_Boleta>& items, const SalesDocument& document, const Amounts& amounts)
{
    fillSaleItems(items, document, amounts);
}

void fillItems(sdtCollection<dgi_Item_Rem>& items, const SalesDocument& document, const Amounts& amounts)
{
    fillRemittanceItems(items, document, amounts);
}

void fillItems(sdtCollection<dgi_Item_Rem_Exp>& items, const SalesDocument& document, const Amounts& amounts)
{
    fillRemittanceItems(items, document, amounts);
}

void fillItems(sdtCollection<dgi_Item_Resg>& items, const SalesDocument& document, const Amounts& amounts)
{
    if (amounts.countedLines == 0) {
        items.add().nrolindet = 1; // the schema requires an item
        return;
    }
    for (const SalesLine& line : document.lines) {
        const Decimal base = line.quantity * line.price;
        // The schema admits no negative amount in an item, so the indicator carries the sign.
        const bool givesBack = document.typeBegins(u"ERDE") != (base < 0);
        auto& item = items.add();
        item.nrolindet = line.number;
        item.indfact = coded(givesBack ? WithholdingReturn : None);
        auto& withholding = item.retencperceps.add();
        withholding.codret = orNotApplicable(line.withholdingCode);
        withholding.tasa = line.rate;
        withholding.mntsujetoaret = base.rounded(2).abs();
        withholding.valretperc = withheldOn(line).rounded(2).abs();
    }
}

void fillGlobalDiscounts(dgi_DscRcgGlobal& discounts, const sdtCollection<dgi_Item_Det_Fact>& items,
                         const SalesDocument& document)
{
    if (document.firstDiscount + document.secondDiscount <= 0)
        return;
    for (const BillingIndicator indicator : {Exempt, MinimumRate, BasicRate}) {
        if (std::ranges::count(items, coded(indicator), &dgi_Item_Det_Fact::indfact) == 0)
            continue;
        auto& line = discounts.dgi_dscrcgglobal.add();
        line.nrolindr = discounts.dgi_dscrcgglobal.count();
        line.tpomovdr = "D";
        line.tpodr = percentageDiscount;
        line.glosadr = "Descuento Global";
        line.valordr = ((1 - document.globalFactor()) * 100).rounded(2);
        line.indfactdr = coded(indicator);
    }
}

} // namespace telvoran
