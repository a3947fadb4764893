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

void addLine(ReportedAmounts& sums, const SalesLine& line, const ReportedDocument& document, bool isExport)
{
    sums.net += line.net;
    if (line.indicator == BillingIndicator::NonBillable || line.indicator == BillingIndicator::NonBillableNegative)
        return;
    // A withholding's rate may equal a rate of VAT by chance.
    Decimal* taxed = document.cfeClass == CfeClass::Withholding ? nullptr : taxedAt(line.rate, document, sums);
    if (isExport)
        sums.exported += line.net;
    else if (taxed)
        *taxed += line.net;
    else if (line.rate != nonBillableRate() && line.rate != nonBillableNegativeRate())
        sums.withheld += document.key.type.startsWith(u"ERDE") ? -withheldOn(line) : withheldOn(line);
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
        .withheld = converted(sums.withheld),
        // An export invoice's items show the discount, and its totals and the report follow them.
        .exported = document.cfeClass == CfeClass::Invoice ? discounted(sums.exported) : converted(sums.exported),
    };
}

} // namespace telvoran
