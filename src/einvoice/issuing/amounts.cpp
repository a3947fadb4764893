#include "einvoice/issuing/amounts.h"

#include <algorithm>

namespace telvoran {

namespace {

using enum BillingIndicator;

/// Each line's amount is rounded as its item shows it, so that the receipt's total is the sum of its items and
/// of its totals by code.
void addWithholding(Amounts& amounts, const SalesDocument& document, const SalesLine& line)
{
    const Decimal amount = (document.typeBegins(u"ERES") ? withheldOn(line) : -withheldOn(line)).rounded(2);
    amounts.withheld += amount;

    const auto total = std::ranges::find(amounts.withheldByCode, line.withholdingCode, &WithheldTotal::code);
    if (total == amounts.withheldByCode.end())
        amounts.withheldByCode.push_back({line.withholdingCode, amount});
    else
        total->amount += amount;
}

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

BillingIndicator indicatorOf(const SalesDocument& document, const Decimal& rate, BillingIndicator stored)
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

/// Adds a line's net amount to the total of its item's indicator, with the VAT of a rate that the document does
/// not name. An e-Boleta's purchases bear no VAT, and its total adds them whoever sold.
void add(Amounts& amounts, BillingIndicator indicator, const Decimal& net, const Decimal& rate)
{
    switch (indicator) {
    case BasicRate:
        amounts.basic += net;
        break;
    case MinimumRate:
        amounts.minimum += net;
        break;
    case OtherRate:
        amounts.otherRate += net;
        amounts.otherRateVat += net * rate / 100;
        break;
    case NonBillable:
        amounts.nonBillable += net;
        break;
    case NonBillableNegative:
        amounts.nonBillableNegative += net.abs();
        break;
    case Export:
        amounts.exported += net;
        break;
    case Exempt:
    case SoldByNonTaxpayer:
    case SoldBySmallTaxpayer:
    case SoldByFarmer:
        amounts.exempt += net;
        break;
    default:
        break;
    }
}

void discountAndRound(Amounts& amounts, const SalesDocument& document)
{
    const Decimal nonBillableTotal =
        ((amounts.nonBillable - amounts.nonBillableNegative) * document.globalFactor()).rounded(2);
    for (Decimal* amount : {&amounts.basic, &amounts.minimum, &amounts.otherRate, &amounts.otherRateVat,
                            &amounts.exempt, &amounts.nonBillable})
        *amount = (*amount * document.globalFactor()).rounded(2);
    amounts.nonBillableNegative = amounts.nonBillable - nonBillableTotal;
    // An export invoice's items show the discount as the others' do; a remittance's items show none.
    const bool isDiscounted = document.cfeClass == CfeClass::Invoice;
    amounts.exported = (amounts.exported * (isDiscounted ? document.globalFactor() : Decimal(1))).rounded(2);
    amounts.withheld = amounts.withheld.rounded(2);
    amounts.basicVat = (amounts.basic * document.basicRate / 100).rounded(2);
    amounts.minimumVat = (amounts.minimum * document.minimumRate / 100).rounded(2);
}

} // namespace

std::optional<Decimal> Amounts::chargedAs(BillingIndicator indicator, bool withVat) const
{
    const Decimal none{};
    switch (indicator) {
    case Exempt:
    case SoldByNonTaxpayer:
    case SoldBySmallTaxpayer:
    case SoldByFarmer:
        return exempt;
    case MinimumRate:
        return minimum + (withVat ? minimumVat : none);
    case BasicRate:
        return basic + (withVat ? basicVat : none);
    case OtherRate:
        return otherRate + (withVat ? otherRateVat : none);
    case NonBillable:
        return nonBillable;
    case NonBillableNegative:
        return nonBillableNegative;
    case Export:
        return exported;
    default:
        return std::nullopt;
    }
}

bool isCounted(const SalesDocument& document, const SalesLine& line)
{
    return !line.quantity.isZero() && (!line.price.isZero() || document.cfeClass == CfeClass::Remittance);
}

bool includesVat(const SalesDocument& document, BillingIndicator indicator)
{
    return document.cfeClass == CfeClass::Ticket
           && (indicator == BasicRate || indicator == MinimumRate || indicator == OtherRate);
}

Decimal unitPriceOf(const SalesLine& line)
{
    return line.price * discountFactor(line.discount, line.bonus);
}

RemittedItem remittedItemOf(const SalesLine& line)
{
    constexpr int quantityDecimals = 3;
    constexpr int priceDecimals = 6; // all that the schema admits
    const Decimal unit = unitPriceOf(line);
    const Decimal quantity = line.quantity.rounded(quantityDecimals);
    RemittedItem item{unit < 0 ? -quantity : quantity, unit.abs().rounded(priceDecimals), {}};
    const Decimal lineAmount = remittedAmountOf(line, unit);
    const auto makesTheLine = [&](const Decimal& price) { return (item.quantity * price).rounded(2) == lineAmount; };
    // Where the quantity loses decimals, or thousands of units carry the price's rounding past a cent, the
    // item's price is the one that the written quantity needs for the line's amount. The nearest price of six
    // decimals to it is the first to try; rounding halves up may leave the line's amount to a neighbour.
    if (!makesTheLine(item.price) && !item.quantity.isZero()) {
        const Decimal step = 0.000001_dec;
        const Decimal needed = (lineAmount / item.quantity).rounded(priceDecimals);
        for (const Decimal& price : {needed, needed - step, needed + step}) {
            if (price >= 0 && makesTheLine(price)) {
                item.price = price;
                break;
            }
        }
    }
    // Where no price does, the item shows what its quantity and price make, and the check before signing,
    // which holds it against its line, keeps the document unsigned.
    item.amount = (item.quantity * item.price).rounded(2);
    return item;
}

Decimal remittedAmountOf(const SalesLine& line, const Decimal& unitPrice)
{
    return (line.quantity * unitPrice).rounded(2);
}

Decimal withheldOn(const SalesLine& line)
{
    return line.quantity * line.price * line.rate / 100;
}

BillingIndicator indicatorOf(const SalesDocument& document, const SalesLine& line)
{
    return indicatorOf(document, line.rate, line.indicator);
}

BillingIndicator indicatorOfGoods(const SalesDocument& document)
{
    return indicatorOf(document, document.goodsRate, None);
}

Amounts workOutAmounts(const SalesDocument& document)
{
    // An export remittance charges nothing: its total is the value of what it carries, as its items show it,
    // deposits too, since it has no place for what is not billed.
    const bool isRemittedExport = document.cfeClass == CfeClass::Remittance && document.isExport();
    Amounts amounts;
    for (const SalesLine& line : document.lines) {
        if (!isCounted(document, line))
            continue;
        ++amounts.countedLines;
        if (document.cfeClass == CfeClass::Withholding)
            addWithholding(amounts, document, line);
        else if (isRemittedExport)
            amounts.exported += remittedItemOf(line).amount;
        else
            add(amounts, indicatorOf(document, line), line.net, line.rate);
    }
    if (amounts.countedLines == 0)
        add(amounts, indicatorOfGoods(document), document.goods, document.goodsRate);
    discountAndRound(amounts, document);
    return amounts;
}

} // namespace telvoran
