#include "einvoice/issuing/cfe_parts.h"
#include "platform/values/text.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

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

/// `QString::toLower`, which looks up every character in Qt's case tables. Names are Latin-1, where every letter
/// has a single lower case: the plain ASCII letters, most of them, need no look-up.
QString lowered(const QString& text)
{
    constexpr char16_t lastOfAscii = 0x7f;
    constexpr char16_t lastOfLatin1 = 0xff;
    if (!std::ranges::all_of(text, [](QChar character) { return character.unicode() <= lastOfLatin1; }))
        return text.toLower();
    QString lower(text.size(), Qt::Uninitialized);
    std::ranges::transform(text, lower.begin(), [](QChar character) {
        if (character.unicode() > lastOfAscii)
            return character.toLower();
        return character >= u'A' && character <= u'Z' ? QChar(character.unicode() + (u'a' - u'A')) : character;
    });
    return lower;
}

Product productOf(const SalesLine& line)
{
    const QString name = without(line.description, u"\"&'ªº");
    const QString unit = trimBlanks(leftCodePoints(line.unit, unitWidth));
    const QString anyUnit = QStringLiteral("UNID");
    if (isBlank(name))
        return {QStringLiteral("hijo natural"), anyUnit};
    return {lowered(name), unit.isEmpty() ? anyUnit : unit};
}

bool hasGrossPrices(const SalesDocument& document)
{
    return document.cfeClass == CfeClass::Ticket || document.cfeClass == CfeClass::Boleta;
}

// Tickets, invoices and e-Boletas

QString saleItemName(const SalesDocument& document, const SalesLine& line, const Product& product)
{
    if (line.description.startsWith(u"Dto."))
        return trimBlanks(line.description);
    const auto prescribed = fixed::valueFor<fixed::ItemName>(document);
    return prescribed ? prescribed->name : trimBlanks(product.name);
}

/// A unit price is never negative in a CFE: a negative price becomes a negative quantity, so that the amount
/// keeps the line's sign, but for an item of indicator 7, which the totals subtract as it stands. The price keeps
/// its four decimals where two would make the quantity times the price another amount, and the six that the schema
/// admits where four would, as they do on thousands of units. Every item shows the discount on the whole document,
/// since the totals take it from every class.
/// `discountLeft` is what the discount on the whole document leaves of 1.
void fillPrices(auto& item, const SalesDocument& document, const SalesLine& line, BillingIndicator indicator,
                const Decimal& discountLeft)
{
    const Decimal price = unitPriceOf(line);
    const Decimal exact = includesVat(document, indicator) ? raisedBy(price, line.rate) : price;
    const Decimal unit = exact.rounded(4);
    const Decimal quantity = line.quantity.rounded(3);
    const bool isNegative = indicator != NonBillableNegative && unit < 0;
    item.cantidad = indicator == NonBillableNegative ? quantity.abs() : isNegative ? -quantity : quantity;
    const Decimal positive = unit.abs();
    const Decimal finest = exact.abs().rounded(6);
    const Decimal finestAmount = (item.cantidad * finest).rounded(2);
    const auto amountsToFinest = [&](const Decimal& unitPrice) {
        return (item.cantidad * unitPrice).rounded(2) == finestAmount;
    };
    const bool rateIsOnlyAMark = hasGrossPrices(document) && line.rate >= 99;
    const Decimal cents = positive.rounded(2);
    item.preciounitario = !rateIsOnlyAMark && amountsToFinest(cents) ? cents
                          : amountsToFinest(positive)                ? positive
                                                                     : finest;
    const Decimal amount = item.cantidad * item.preciounitario;
    item.descuentomonto = (amount * discountLeft).rounded(2);
    // Whichever price was taken, it comes to the finest price's amount.
    item.montoitem = finestAmount - item.descuentomonto;
}

void fillCodes(auto& item, const SalesLine& line)
{
    const auto add = [&](const QString& kind, const QString& code) {
        auto& entry = item.coditems.add();
        entry.tpocod = kind;
        entry.cod = code;
    };
    if (line.product > highestOmittedCode)
        add(QStringLiteral("Interno"), QString::number(line.product));
    if (leadingNumber(line.alternativeCode) > highestOmittedCode)
        add(QStringLiteral("Alternativ"), line.alternativeCode);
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
        if (item.montoitem < 0)
            item.cantidad = -1;
    }
    return item;
}

/// Spreads a gap of whole cents over some items a cent at a time, the largest amounts first, so that no item
/// takes a cent more than another. `move` changes an item's amount by its share.
template <typename Item>
void spreadCents(std::vector<Item*> shares, const Decimal& gap, const auto& move)
{
    if (gap.isZero() || shares.empty())
        return;
    std::ranges::stable_sort(shares, std::greater{}, [](const Item* item) { return item->montoitem.abs(); });
    const qint64 cents = (gap * 100).rounded().toInteger();
    const auto count = static_cast<qint64>(shares.size());
    const qint64 rest = cents % count;
    for (qint64 at = 0; at < count; ++at) {
        const qint64 share = cents / count + (at < std::abs(rest) ? (rest > 0 ? 1 : -1) : 0);
        if (share != 0)
            move(*shares[static_cast<size_t>(at)], Decimal(share) / 100);
    }
}

/// Moves an item's amount by some cents through its discount, or through a surcharge where the discount would
/// change its sign, so that the amount stays its quantity times its price less the discount plus the surcharge.
void moveAmount(auto& item, const Decimal& cents)
{
    item.montoitem += cents;
    const Decimal discount = item.descuentomonto - cents;
    const bool isCredit = item.cantidad < 0;
    if (discount.isZero() || (discount < 0) == isCredit) {
        item.descuentomonto = discount;
        return;
    }
    item.descuentomonto = 0;
    item.recargomnt -= discount;
}

/// The items of each indicator add up to what the document charged for it, which the totals hold: the rounding
/// of single items is spread over them a cent at a time, the largest first. Only a line that disagrees with its
/// own amount leaves more than rounding to spread, and the check before signing names that line.
void settleRounding(auto& items, const SalesDocument& document, const Amounts& amounts)
{
    using Item = std::ranges::range_value_t<decltype(items)>;
    std::map<int, std::vector<Item*>> byIndicator;
    for (auto& item : items)
        byIndicator[static_cast<int>(item.indfact.toInteger())].push_back(&item);
    for (auto& [indicator, shares] : byIndicator) {
        const auto charged =
            amounts.chargedAs(BillingIndicator{indicator}, includesVat(document, BillingIndicator{indicator}));
        if (!charged)
            continue;
        Decimal sum;
        for (const Item* item : shares)
            sum += item->montoitem;
        spreadCents(shares, *charged - sum, [](Item& item, const Decimal& cents) { moveAmount(item, cents); });
    }
}

void fillSaleItems(auto& items, const SalesDocument& document, const Amounts& amounts)
{
    const Decimal discountLeft = 1 - document.globalFactor();
    if (amounts.countedLines == 0) {
        auto& item = addSummaryItem(items, document);
        item.descuentomonto = (item.montoitem * discountLeft).rounded(2);
        item.montoitem = item.montoitem - item.descuentomonto;
    }
    for (const SalesLine& line : document.lines) {
        if (!isCounted(document, line))
            continue;
        const BillingIndicator indicator = indicatorOf(document, line);
        const Product product = productOf(line);
        auto& item = items.add();
        item.nrolindet = items.count();
        item.indfact = coded(indicator);
        item.nomitem = saleItemName(document, line, product);
        item.unimed = product.unit;
        fillPrices(item, document, line, indicator, discountLeft);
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
            const RemittedItem remitted = remittedItemOf(line);
            item.cantidad = remitted.quantity;
            item.preciounitario = remitted.price;
            item.montoitem = remitted.amount;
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
