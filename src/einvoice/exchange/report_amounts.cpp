#include "einvoice/exchange/report_amounts.h"

#include "einvoice/issuing/amounts.h"

#include <algorithm>

namespace telvoran {

namespace {

constexpr int cents = 2;

/// The document as its CFE was filled from it, with the lines that its CFE carries: those of a product.
SalesDocument asSigned(const ReportedDocument& document)
{
    SalesDocument sale{.key = document.key,
                       .cfeClass = document.cfeClass,
                       .cfeType = document.cfeType,
                       .issued = document.issued,
                       .basicRate = document.basicRate,
                       .minimumRate = document.minimumRate,
                       .goods = document.goods,
                       .goodsRate = document.goodsRate,
                       .firstDiscount = document.firstDiscount,
                       .secondDiscount = document.secondDiscount};
    std::ranges::copy_if(document.lines, std::back_inserter(sale.lines),
                         [](const SalesLine& line) { return line.product > 0; });
    return sale;
}

/// Of all its lines, what is not billed too, after the discounts on the whole.
Decimal netOf(const ReportedDocument& document)
{
    Decimal net = document.lines.empty() ? document.goods : Decimal{};
    for (const SalesLine& line : document.lines)
        net += line.net;
    return net * discountFactor(document.firstDiscount, document.secondDiscount);
}

} // namespace

ReportedAmounts reportedAmounts(const ReportedDocument& document)
{
    if (document.isAnnulled())
        return {};
    // Each figure is the one that the CFE carries, in national currency at the report's rate, so that the
    // report adds up what the authority accepted.
    const Amounts filed = workOutAmounts(asSigned(document));
    const auto converted = [&](const Decimal& amount) { return (amount * document.currencyFactor).rounded(cents); };
    // The one figure that is not the CFE's: it only decides whether a ticket is above the threshold.
    return {
        .net = converted(netOf(document)),
        .basic = converted(filed.basic),
        .basicVat = converted(filed.basicVat),
        .minimum = converted(filed.minimum),
        .minimumVat = converted(filed.minimumVat),
        .exempt = converted(filed.exempt),
        .otherRate = converted(filed.otherRate),
        .otherRateVat = converted(filed.otherRateVat),
        .withheld = converted(filed.withheld),
        .exported = converted(filed.exported),
    };
}

} // namespace telvoran
