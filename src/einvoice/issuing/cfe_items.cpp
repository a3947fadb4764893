#include "einvoice/issuing/cfe_parts.h"

#include <map>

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

// Tickets, invoices and e-Boletas

QString saleItemName(const SalesDocument& document, const SalesLine& line)
{
    if (line.description.startsWith(u"Dto."))
        return trimBlanks(line.description);
    const auto prescribed = fixed::valueFor<fixed::ItemName>(document);
    return prescribed ? prescribed->name : trimBlanks(productOf(line).name);
}

/// Where the items carry gross amounts, those of a taxed class carry their VAT; an e-Boleta's purchases bear none.
bool includesVat(const SalesDocument& document, BillingIndicator indicator)
{
    return document.cfeClass == CfeClass::Ticket
           && (indicator == BasicRate || indicator == MinimumRate || indicator == OtherRate);
}

/// A unit price is never negative in a CFE: the amount keeps the line's sign, but for an item of indicator 7,
/// which the totals subtract as it stands. Every item shows the discount on the whole document, since the
/// totals take it from every class.
void fillPrices(auto& item, const SalesDocument& document, const SalesLine& line, BillingIndicator indicator)
{
    const Decimal price = unitPriceOf(line);
    const Decimal unit = (includesVat(document, indicator) ? raisedBy(price, line.rate) : price).rounded(4);
    const Decimal amount = indicator == NonBillableNegative ? (unit * line.quantity).abs() : unit * line.quantity;
    const bool rateIsOnlyAMark = line.rate >= 99;
    item.preciounitario = hasGrossPrices(document) && rateIsOnlyAMark ? unit.abs() : unit.abs().rounded(2);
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
        const BillingIndicator indicator = indicatorOfGoods(document);
        item.indfact = coded(indicator);
        item.montoitem =
            includesVat(document, indicator) ? raisedBy(document.goods, document.goodsRate).rounded(2) : document.goods;
        item.preciounitario = item.montoitem.abs();
    }
    return item;
}

/// The largest difference that rounding can make between the amounts of some items and what their lines
/// charged: a cent for each amount and its discount, the fourth decimal of each unit price, and a cent for the
/// total. Beyond that the lines disagree with their own amounts, and the check before signing says so.
Decimal roundingOf(const std::vector<Decimal>& quantities)
{
    Decimal most = 0.01_dec;
    for (const Decimal& quantity : quantities)
        most += 0.01_dec + quantity.abs() * 0.00005_dec;
    return most;
}

/// The items of each indicator add up to what the document charged for it, which the totals hold: the
/// rounding of single items comes off the discount of the last of them.
void settleRounding(auto& items, const SalesDocument& document, const Amounts& amounts)
{
    std::map<int, std::vector<Decimal>> quantities;
    std::map<int, Decimal> sums;
    std::map<int, std::ranges::range_value_t<decltype(items)>*> last;
    for (auto& item : items) {
        const auto indicator = static_cast<int>(item.indfact.toInteger());
        quantities[indicator].push_back(item.cantidad);
        sums[indicator] += item.montoitem;
        last[indicator] = &item;
    }
    for (const auto& [indicator, sum] : sums) {
        const auto charged =
            amounts.chargedAs(BillingIndicator{indicator}, includesVat(document, BillingIndicator{indicator}));
        if (!charged || *charged == sum || (*charged - sum).abs() > roundingOf(quantities[indicator]))
            continue;
        auto& item = *last[indicator];
        item.descuentomonto -= *charged - sum;
        item.montoitem += *charged - sum;
    }
}

void fillSaleItems(auto& items, const SalesDocument& document, const Amounts& amounts)
{
    if (amounts.countedLines == 0) {
        auto& item = addSummaryItem(items, document);
        item.descuentomonto = (item.montoitem * (1 - document.globalFactor())).rounded(2);
        item.montoitem = item.montoitem - item.descuentomonto;
    }
    for (const SalesLine& line : document.lines) {
        if (!isCounted(document, line))
            continue;
        const BillingIndicator indicator = indicatorOf(document, line);
        auto& item = items.add();
        item.nrolindet = items.count();
        item.indfact = coded(indicator);
        item.nomitem = saleItemName(document, line);
        item.cantidad = line.quantity.rounded(3);
        item.unimed = productOf(line).unit;
        fillPrices(item, document, line, indicator);
        fillCodes(item, line);
    }
    settleRounding(items, document, amounts);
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
