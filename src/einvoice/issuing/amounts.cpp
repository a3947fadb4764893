#include "einvoice/issuing/amounts.h"

#include <algorithm>

namespace telvoran {

namespace {

void addWithholding(Amounts& amounts, const SalesDocument& document, const SalesLine& line)
{
    const Decimal amount = document.typeBegins(u"ERES") ? withheldOn(line) : -withheldOn(line);
    amounts.withheld += amount;

    const auto total = std::ranges::find(amounts.withheldByCode, line.withholdingCode, &WithheldTotal::code);
    if (total == amounts.withheldByCode.end())
        amounts.withheldByCode.push_back({line.withholdingCode, amount.rounded(2)});
    else
        total->amount += amount.rounded(2);
}

// NOLINTBEGIN(bugprone-branch-clone): the first rule that holds decides, so their order matters
void addSale(Amounts& amounts, const SalesDocument& document, const SalesLine& line)
{
    if (line.indicator == BillingIndicator::NonBillable)
        amounts.nonBillable += line.net;
    else if (line.indicator == BillingIndicator::NonBillableNegative)
        amounts.nonBillable -= line.net.abs();
    else if (document.isExport())
        amounts.exported += line.net;
    else if (line.rate == document.basicRate)
        amounts.basic += line.net;
    else if (line.rate == document.minimumRate)
        amounts.minimum += line.net;
    else if (line.rate.isZero() && line.indicator <= BillingIndicator::Exempt)
        amounts.exempt += line.net;
    else if (line.rate == nonBillableRate())
        amounts.nonBillable += line.net;
    else if (line.rate == nonBillableNegativeRate())
        amounts.nonBillable -= line.net.abs();
    else
        amounts.withheld += withheldOn(line);
}
// NOLINTEND(bugprone-branch-clone)

void addGoods(Amounts& amounts, const SalesDocument& document)
{
    if (document.isExport())
        amounts.exported = document.goods;
    else if (document.goodsRate == document.basicRate)
        amounts.basic = document.goods;
    else if (document.goodsRate == document.minimumRate)
        amounts.minimum = document.goods;
    else if (document.goodsRate.isZero())
        amounts.exempt = document.goods;
}

void discountAndRound(Amounts& amounts, const SalesDocument& document)
{
    for (Decimal* amount : {&amounts.basic, &amounts.minimum, &amounts.exempt, &amounts.nonBillable})
        *amount = (*amount * document.globalFactor()).rounded(2);
    // An export invoice's items show the discount as the others' do; a remittance's items show none.
    const bool isDiscounted = document.cfeClass == CfeClass::Invoice;
    amounts.exported = (amounts.exported * (isDiscounted ? document.globalFactor() : Decimal(1))).rounded(2);
    amounts.withheld = amounts.withheld.rounded(2);
    amounts.basicVat = (amounts.basic * document.basicRate / 100).rounded(2);
    amounts.minimumVat = (amounts.minimum * document.minimumRate / 100).rounded(2);
}

} // namespace

bool isCounted(const SalesDocument& document, const SalesLine& line)
{
    return !line.quantity.isZero() && (!line.price.isZero() || document.cfeClass == CfeClass::Remittance);
}

Decimal withheldOn(const SalesLine& line)
{
    return line.quantity * line.price * line.rate / 100;
}

Amounts workOutAmounts(const SalesDocument& document)
{
    Amounts amounts;
    for (const SalesLine& line : document.lines) {
        if (!isCounted(document, line))
            continue;
        ++amounts.countedLines;
        if (document.cfeClass == CfeClass::Withholding)
            addWithholding(amounts, document, line);
        else
            addSale(amounts, document, line);
    }
    if (amounts.countedLines == 0)
        addGoods(amounts, document);
    discountAndRound(amounts, document);
    return amounts;
}

} // namespace telvoran
