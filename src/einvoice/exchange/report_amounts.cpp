#include "einvoice/exchange/report_amounts.h"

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
    // What the CFE adds up, in pesos at the report's own rate: the report converts each amount, and works the VAT
    // out of what it converted. The net amount is the one figure that is not the CFE's.
    return {workOutAmounts(asSigned(document), document.currencyFactor),
            (netOf(document) * document.currencyFactor).rounded(cents)};
}

} // namespace telvoran
