#include "einvoice/exchange/report_amounts.h"

#include "einvoice/issuing/amounts.h"

namespace telvoran {

namespace {

constexpr int cents = 2;

/// The amount that a net at this rate of VAT belongs to; null for any other rate.
Decimal* taxedAt(const Decimal& rate, const ReportedDocument& document, ReportedAmounts& sums)
{
    if (rate == document.basicRate)
        return &sums.basic;
    if (rate == document.minimumRate)
        return &sums.minimum;
    return rate.isZero() ? &sums.exempt : nullptr;
}

bool isNonBillableRate(const Decimal& rate)
{
    return rate == nonBillableRate() || rate == nonBillableNegativeRate();
}

void addAtOtherRate(ReportedAmounts& sums, const Decimal& net, const Decimal& rate)
{
    sums.otherRate += net;
    sums.otherRateVat += net * rate / 100;
}

/// Each line goes where its item in the CFE put it: a withholding by its rounded amount, as the receipt's items
/// show it, and a ticket's or invoice's line at another rate of VAT to that rate.
void addLine(ReportedAmounts& sums, const SalesLine& line, const ReportedDocument& document, bool isExport)
{
    sums.net += line.net;
    if (line.indicator == BillingIndicator::NonBillable || line.indicator == BillingIndicator::NonBillableNegative)
        return;
    const bool isWithholding = document.cfeClass == CfeClass::Withholding;
    // A withholding's rate may equal a rate of VAT by chance.
    Decimal* taxed = isWithholding ? nullptr : taxedAt(line.rate, document, sums);
    if (isExport) {
        sums.exported += line.net;
    } else if (taxed) {
        *taxed += line.net;
    } else if (isNonBillableRate(line.rate)) {
        return;
    } else if (isWithholding) {
        const Decimal withheld = withheldOn(line).rounded(cents);
        sums.withheld += document.key.type.startsWith(u"ERDE") ? -withheld : withheld;
    } else {
        addAtOtherRate(sums, line.net, line.rate);
    }
}

ReportedAmounts sumsOf(const ReportedDocument& document, bool isExport)
{
    ReportedAmounts sums;
    for (const SalesLine& line : document.lines)
        addLine(sums, line, document, isExport);
    if (document.lines.empty()) {
        sums.net = document.goods;
        if (Decimal* amount = isExport ? &sums.exported : taxedAt(document.goodsRate, document, sums))
            *amount = document.goods;
        else if (document.cfeClass != CfeClass::Withholding && !isNonBillableRate(document.goodsRate))
            addAtOtherRate(sums, document.goods, document.goodsRate);
    }
    return sums;
}

} // namespace

ReportedAmounts reportedAmounts(const ReportedDocument& document, bool isExport)
{
    if (document.isAnnulled())
        return {};
    const ReportedAmounts sums = sumsOf(document, isExport);
    const auto converted = [&](const Decimal& amount) { return (amount * document.currencyFactor).rounded(cents); };
    const auto discounted = [&](const Decimal& amount) { return converted(amount * document.discountFactor); };
    const Decimal basic = discounted(sums.basic);
    const Decimal minimum = discounted(sums.minimum);
    return {
        .net = discounted(sums.net),
        .basic = basic,
        .basicVat = (basic * document.basicRate / 100).rounded(cents),
        .minimum = minimum,
        .minimumVat = (minimum * document.minimumRate / 100).rounded(cents),
        .exempt = discounted(sums.exempt),
        .otherRate = discounted(sums.otherRate),
        .otherRateVat = discounted(sums.otherRateVat),
        .withheld = converted(sums.withheld),
        // An export invoice's items show the discount, and its totals and the report follow them.
        .exported = document.cfeClass == CfeClass::Invoice ? discounted(sums.exported) : converted(sums.exported),
    };
}

} // namespace telvoran
