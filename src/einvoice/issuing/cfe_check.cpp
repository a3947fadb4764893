#include "einvoice/issuing/cfe_check.h"

#include "einvoice/issuing/amounts.h"
#include "library/basics.h"

#include <algorithm>
#include <array>
#include <map>

namespace telvoran {

namespace {

using enum BillingIndicator;

/// `TipoDocRecep`
constexpr int byTaxId = 2;
constexpr int byIdentityCard = 3;

/// `TpoDR`: an amount, which the authority adds to its class. A percentage only says how the discounts of the
/// items came about, which their amounts already show.
constexpr int amountDiscount = 1;

/// What the items of each indicator add up to, with the discount and surcharge lines in amounts.
class Sums {
public:
    template <typename Part>
    explicit Sums(const Part& part)
    {
        for (const auto& item : part.detalle.items)
            m_sums[indicator(item.indfact)] += item.montoitem;
        if constexpr (requires { part.dscrcgglobal; }) {
            for (const auto& line : part.dscrcgglobal.dgi_dscrcgglobal) {
                if (line.tpodr == amountDiscount)
                    m_sums[indicator(line.indfactdr)] += line.tpomovdr == u"R" ? line.valordr : -line.valordr;
            }
        }
    }

    [[nodiscard]] Decimal of(std::initializer_list<BillingIndicator> indicators) const
    {
        Decimal sum;
        for (const BillingIndicator each : indicators) {
            if (const auto found = m_sums.find(each); found != m_sums.end())
                sum += found->second;
        }
        return sum;
    }

    /// `MontoNF`
    [[nodiscard]] Decimal nonBillable() const { return of({NonBillable}) - of({NonBillableNegative}); }

private:
    static BillingIndicator indicator(const Decimal& code) { return BillingIndicator{int(code.toInteger())}; }

    std::map<BillingIndicator, Decimal> m_sums;
};

/// The first total that differs from what it adds up. The names of the elements become text only in a refusal.
class Check {
public:
    void equal(const char* element, const Decimal& written, const Decimal& added)
    {
        if (!m_refusal && written != added)
            refuse(QLatin1String(element), written, added);
    }

    /// The net amount of a rate, with its VAT where the items include it, and the VAT at that rate.
    void vat(const char* net, const char* vat, const Decimal& netAmount, const Decimal& vatAmount, const Decimal& rate,
             const Decimal& items, bool itemsIncludeVat)
    {
        if (!itemsIncludeVat)
            equal(net, netAmount, items);
        else if (const Decimal gross = netAmount + vatAmount; !m_refusal && gross != items)
            refuse(QLatin1String(net) + u'+' + QLatin1String(vat), gross, items);
        equal(vat, vatAmount, (netAmount * rate / 100).rounded(2));
    }

    [[nodiscard]] const std::optional<QString>& refusal() const { return m_refusal; }

private:
    void refuse(const QString& element, const Decimal& written, const Decimal& added)
    {
        m_refusal =
            QString("Error en Totales del Comprobante: %1 %2 de %3").arg(element, written.toString(), added.toString());
    }

    std::optional<QString> m_refusal;
};

template <typename Part>
std::optional<QString> taxedTotals(const Part& part)
{
    const dgi_Totales& totals = part.encabezado.totales;
    const Sums sums(part);
    bool gross = false; // MntBruto
    if constexpr (requires { part.encabezado.iddoc.mntbruto; })
        gross = part.encabezado.iddoc.mntbruto == 1;
    Check check;
    check.equal("MntNoGrv", totals.mntnogrv, sums.of({Exempt}));
    check.equal("MntExpoyAsim", totals.mntexpoyasim, sums.of({Export}));
    check.vat("MntNetoIvaTasaMin", "MntIVATasaMin", totals.mntnetoivatasamin, totals.mntivatasamin, totals.ivatasamin,
              sums.of({MinimumRate}), gross);
    check.vat("MntNetoIVATasaBasica", "MntIVATasaBasica", totals.mntnetoivatasabasica, totals.mntivatasabasica,
              totals.ivatasabasica, sums.of({BasicRate}), gross);
    check.equal("MntNetoIVAOtra", gross ? totals.mntnetoivaotra + totals.mntivaotra : totals.mntnetoivaotra,
                sums.of({OtherRate}));
    check.equal("MntTotal", totals.mnttotal, addedTotal(totals));
    check.equal("MontoNF", totals.montonf, sums.nonBillable());
    check.equal("MntPagar", totals.mntpagar, addedPayable(totals));
    return check.refusal();
}

/// The totals that the schemas admit only at zero or above, in the order that they are checked.
std::optional<QString> negativeOf(std::initializer_list<std::pair<const char*, Decimal>> totals)
{
    for (const auto& [element, amount] : totals) {
        if (amount < 0)
            return QString("Error en Totales del Comprobante: %1 %2 bajo cero").arg(element, amount.toString());
    }
    return std::nullopt;
}

std::optional<QString> negativeOf(const dgi_Totales& totals)
{
    return negativeOf({{"MntNoGrv", totals.mntnogrv},
                       {"MntNetoIvaTasaMin", totals.mntnetoivatasamin},
                       {"MntNetoIVATasaBasica", totals.mntnetoivatasabasica},
                       {"MntNetoIVAOtra", totals.mntnetoivaotra},
                       {"MntIVATasaMin", totals.mntivatasamin},
                       {"MntIVATasaBasica", totals.mntivatasabasica},
                       {"MntIVAOtra", totals.mntivaotra},
                       {"MntTotal", totals.mnttotal}});
}

std::optional<QString> negativeOf(const dgi_Totales_Fact_Exp& totals)
{
    return negativeOf({{"MntTotal", totals.mnttotal}});
}

/// Whether the totals of a document are priced from its lines' net amounts, which its items show as quantity
/// times price.
bool hasPricedItems(const SalesDocument& document)
{
    switch (document.cfeClass) {
    case CfeClass::Ticket:
    case CfeClass::Invoice:
    case CfeClass::Boleta:
        return true;
    case CfeClass::Remittance:
        return document.isExport();
    default:
        return false;
    }
}

/// What the rounding of a line's stored figures explains of the gap between its net amount and its quantity times
/// its price after its own discounts: a cent for the net amount, half the fifth decimal of the price on every unit,
/// and half the fourth decimal of the quantity at that price.
Decimal lineAllowance(const SalesLine& line)
{
    const Decimal factor = discountFactor(line.discount, line.bonus).abs();
    return 0.01_dec + (line.quantity.abs() * 0.000005_dec + line.price.abs() * 0.00005_dec) * factor;
}

/// What the checks of the lines and of their items both go by, worked out once for each line.
struct LineFigures {
    Decimal unitPrice{}; ///< after the line's own discounts
    Decimal allowance{}; ///< `lineAllowance`
};

/// In the order of the document's lines.
std::vector<LineFigures> figuresOf(const SalesDocument& document)
{
    std::vector<LineFigures> figures;
    figures.reserve(document.lines.size());
    for (const SalesLine& line : document.lines)
        figures.push_back({unitPriceOf(line), lineAllowance(line)});
    return figures;
}

/// A line's net amount, from which the totals come, against its quantity times its price after its own
/// discounts. No rounding explains more than the allowance, and the items, which show quantity times price,
/// would hide it.
std::optional<QString> lineRefusal(const SalesDocument& document, const std::vector<LineFigures>& figures)
{
    if (!hasPricedItems(document))
        return std::nullopt;
    for (std::size_t at = 0; at < document.lines.size(); ++at) {
        const SalesLine& line = document.lines[at];
        if (!isCounted(document, line))
            continue;
        const Decimal priced = line.quantity * figures[at].unitPrice;
        // The totals subtract such a line whatever its sign.
        const bool isSubtracted = indicatorOf(document, line) == NonBillableNegative;
        const Decimal difference = isSubtracted ? line.net.abs() - priced.abs() : line.net - priced;
        if (difference.abs() > figures[at].allowance) {
            return QString("Error en Totales del Comprobante: Línea %1 DocuNetoLi %2 de %3")
                .arg(line.number)
                .arg(line.net.toString(), priced.rounded(2).toString());
        }
    }
    return std::nullopt;
}

/// The price, with its VAT where the item includes it, that a line's item must show.
struct PriceOfItem {
    Decimal price{};
    Decimal vatFactor = 1;
};

PriceOfItem priceOfItem(const SalesDocument& document, const SalesLine& line, const LineFigures& figures)
{
    if (!includesVat(document, indicatorOf(document, line)))
        return {figures.unitPrice.abs()};
    const Decimal vatFactor = raisedBy(1, line.rate);
    return {(figures.unitPrice * vatFactor).abs(), vatFactor};
}

QString itemMark(const SalesLine& line, const char* element, const Decimal& written, const Decimal& own)
{
    return QString("Error en Totales del Comprobante: Línea %1 %2 %3 de %4")
        .arg(line.number)
        .arg(element, written.toString(), own.toString());
}

/// An export remittance's item carries its line's quantity as far as the schema's three decimals allow and its
/// line's amount to the cent. Its price is the line's own, or, where the written quantity cannot make the amount
/// at that price, the one that it needs: within the neighbours of six decimals around the amount over the quantity.
std::optional<QString> remittedItemRefusal(const dgi_Item_Rem_Exp& item, const SalesLine& line,
                                           const LineFigures& figures)
{
    const Decimal own = figures.unitPrice.abs();
    const Decimal amount = remittedAmountOf(line, figures.unitPrice);
    const Decimal quantity = line.quantity.abs().rounded(3);
    const bool makesTheAmount = (item.cantidad * item.preciounitario).rounded(2) == amount;
    const bool isOwn = (item.preciounitario - own).abs() <= 0.0000005_dec;
    const bool isNeeded =
        !item.cantidad.isZero() && (item.preciounitario - (amount / item.cantidad).abs()).abs() <= 0.0000015_dec;
    if (!isOwn && !(makesTheAmount && isNeeded))
        return itemMark(line, "PrecioUnitario", item.preciounitario, own);
    if (item.cantidad.abs() != quantity)
        return itemMark(line, "Cantidad", item.cantidad.abs(), quantity);
    if (item.montoitem != amount)
        return itemMark(line, "MontoItem", item.montoitem, amount);
    return std::nullopt;
}

/// The schemas admit a negative quantity only to take an item of the same CFE back: what the items of one product at
/// one price take back may not come to more than what they carry. The price is the sale's own, since an item's
/// written price may be the one that its rounded quantity needs for its line's amount.
template <typename Items>
std::optional<QString> negativeQuantityRefusal(const Items& items, const SalesDocument& document,
                                               const std::vector<LineFigures>& figures)
{
    const auto soldAs = [&](std::size_t at) {
        return std::pair(document.lines[at].product, figures[at].unitPrice.abs());
    };
    std::map<std::pair<qint64, Decimal>, Decimal> carried;
    std::size_t at = 0;
    for (const auto& item : items)
        carried[soldAs(at++)] += item.cantidad;
    at = 0;
    for (const auto& item : items) {
        const SalesLine& line = document.lines[at];
        if (item.cantidad < 0 && carried[soldAs(at)] < 0) {
            return QString("Error en Totales del Comprobante: Línea %1 Cantidad %2 no elimina un ítem del propio CFE")
                .arg(line.number)
                .arg(item.cantidad.toString());
        }
        ++at;
    }
    return std::nullopt;
}

/// Calls `each` with every item, its line and the line's figures, the lines whose items stand for them, until it
/// finds fault.
template <typename Items>
std::optional<QString> forEachItem(const Items& items, const SalesDocument& document,
                                   const std::vector<LineFigures>& figures, bool isRemittance, const auto& each)
{
    std::size_t line = 0;
    for (const auto& item : items) {
        while (!isRemittance && !isCounted(document, document.lines[line]))
            ++line;
        if (auto refusal = each(item, document.lines[line], figures[line]))
            return refusal;
        ++line;
    }
    return std::nullopt;
}

/// Every item shows its line's price, rounded only as far as its schema and the cent allow. Its discount and
/// surcharge depart from what its price makes of the discount on the whole only by the cents that the totals of
/// its class spread over their items: at most the average of what rounding explains on those items, and a cent.
/// Anything more would show the customer a sale that did not take place.
template <typename Items>
std::optional<QString> saleItemsRefusal(const Items& items, const SalesDocument& document,
                                        const std::vector<LineFigures>& figures)
{
    using Item = std::ranges::range_value_t<Items>;
    struct Allowance {
        Decimal sum{};
        int count = 0;
    };
    std::array<Allowance, static_cast<size_t>(BillingIndicator::SoldByFarmer) + 1> allowances{};
    const auto allowanceOf = [&](const Item& item) -> Allowance& {
        return allowances.at(static_cast<size_t>(item.indfact.toInteger()) % allowances.size());
    };
    auto refusal = forEachItem(
        items, document, figures, false, [&](const Item& item, const SalesLine& line, const LineFigures& ofLine) {
            const PriceOfItem own = priceOfItem(document, line, ofLine);
            if ((item.preciounitario - own.price).abs() > 0.00505_dec)
                return std::optional(itemMark(line, "PrecioUnitario", item.preciounitario, own.price));
            Allowance& allowance = allowanceOf(item);
            allowance.sum += 0.03_dec + item.preciounitario * 0.0005_dec + item.cantidad.abs() * 0.00005_dec
                             + ofLine.allowance * own.vatFactor;
            ++allowance.count;
            return std::optional<QString>();
        });
    if (refusal)
        return refusal;
    const Decimal discountLeft = 1 - document.globalFactor();
    return forEachItem(
        items, document, figures, false, [&](const Item& item, const SalesLine& line, const LineFigures& /*ofLine*/) {
            const Decimal own = (item.cantidad * item.preciounitario * discountLeft).rounded(2);
            const Decimal moved = item.descuentomonto - item.recargomnt - own;
            const Allowance& allowance = allowanceOf(item);
            if (moved.abs() > (allowance.sum + 0.02_dec) / allowance.count + 0.01_dec)
                return std::optional(itemMark(line, "DescuentoMonto", item.descuentomonto - item.recargomnt, own));
            return std::optional<QString>();
        });
}

/// The items against their lines, where the CFE has an item for each line.
template <typename Part>
std::optional<QString> itemsRefusal(const Part& part, const SalesDocument& document,
                                    const std::vector<LineFigures>& figures)
{
    constexpr bool isRemittance =
        std::is_same_v<std::ranges::range_value_t<decltype(part.detalle.items)>, dgi_Item_Rem_Exp>;
    const auto& items = part.detalle.items;
    const auto lines = std::ranges::count_if(
        document.lines, [&](const SalesLine& line) { return isRemittance || isCounted(document, line); });
    // An item that stands for a document without lines shows its whole amount.
    if (lines != items.count()
        || !std::ranges::any_of(document.lines, [&](const SalesLine& line) { return isCounted(document, line); }))
        return std::nullopt;
    if constexpr (isRemittance) {
        return firstOf([&] { return forEachItem(items, document, figures, true, remittedItemRefusal); },
                       [&] { return negativeQuantityRefusal(items, document, figures); });
    } else {
        return saleItemsRefusal(items, document, figures);
    }
}

std::optional<QString> exportTotals(const dgi_CFEDefTypeeFact_Exp& part)
{
    const dgi_Totales_Fact_Exp& totals = part.encabezado.totales;
    const Sums sums(part);
    Check check;
    check.equal("MntExpoyAsim", totals.mntexpoyasim, sums.of({Export}));
    check.equal("MntTotal", totals.mnttotal, totals.mntexpoyasim);
    check.equal("MontoNF", totals.montonf, sums.nonBillable());
    check.equal("MntPagar", totals.mntpagar, totals.mnttotal + totals.montonf);
    return check.refusal();
}

std::optional<QString> boletaTotals(const dgi_CFEDefTypeeBoleta& part)
{
    const dgi_Totales_Boleta& totals = part.encabezado.totales;
    const Sums sums(part);
    Check check;
    check.equal("MntTotal", totals.mnttotal, sums.of({Exempt, SoldByNonTaxpayer, SoldBySmallTaxpayer, SoldByFarmer}));
    check.equal("MontoNF", totals.montonf, sums.nonBillable());
    check.equal("MntPagar", totals.mntpagar, totals.mnttotal + totals.mnttotretenido + totals.montonf);
    return check.refusal();
}

std::optional<QString> remittanceTotals(const dgi_CFEDefTypeeRem_Exp& part)
{
    const dgi_Totales_Rem_Exp& totals = part.encabezado.totales;
    if (totals.mnttotal.isZero() && totals.mntexpoyasim.isZero())
        return std::nullopt; // a remittance that sells nothing
    Decimal items;
    for (const auto& item : part.detalle.items)
        items += item.montoitem;
    Check check;
    check.equal("MntExpoyAsim", totals.mntexpoyasim, items);
    check.equal("MntTotal", totals.mnttotal, totals.mntexpoyasim);
    check.equal("MntPagar", totals.mntpagar, totals.mnttotal);
    return check.refusal();
}

/// Whether the authority admits a receiver as it is named; one without a kind is named by its name alone.
bool isAdmitted(const auto& receiver)
{
    const int kind = int(receiver.tipodocrecep.toInteger());
    if (kind == 0)
        return true;
    if (kind == byTaxId)
        return isTaxId(receiver.docrecep);
    if (kind == byIdentityCard)
        return isIdentityCard(receiver.docrecep);
    QString document = receiver.docrecep;
    if constexpr (requires { receiver.docrecepext; })
        document += receiver.docrecepext;
    return !isBlank(document) && !isBlank(receiver.codpaisrecep);
}

/// An ordinary invoice names a Uruguayan company by its tax id; an export and a ticket above the threshold
/// must name someone.
std::optional<QString> receiverOf(const auto& part, const SalesDocument& document)
{
    const auto& receiver = part.encabezado.receptor;
    const int kind = int(receiver.tipodocrecep.toInteger());
    const bool missing = kind == 0 && document.needsReceiver();
    bool admitted = !missing && isAdmitted(receiver);
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(receiver)>, dgi_Receptor_Fact>)
        admitted = admitted && kind == byTaxId && receiver.codpaisrecep == u"UY";
    if (admitted)
        return std::nullopt;
    QString named = receiver.docrecep;
    if constexpr (requires { receiver.docrecepext; })
        named += receiver.docrecepext;
    return trimBlanks(QString("Receptor no Admitido: %1 %2").arg(kind).arg(named));
}

/// The first refusal of some, each worked out only when those before it found nothing.
std::optional<QString> firstOf(const auto&... checks)
{
    std::optional<QString> refusal;
    (void)(... || (refusal = checks()).has_value());
    return refusal;
}

/// The receiver, the lines against their own amounts, the items against their lines, and the totals against
/// the items.
std::optional<QString> pricedRefusal(const auto& part, const SalesDocument& document, const auto& totalsRefusal)
{
    const auto figures = figuresOf(document);
    return firstOf([&] { return receiverOf(part, document); }, [&] { return lineRefusal(document, figures); },
                   [&] { return itemsRefusal(part, document, figures); }, [&] { return totalsRefusal(part); });
}

/// The same, with the totals that cannot be negative before the totals against the items.
std::optional<QString> saleRefusal(const auto& part, const SalesDocument& document, const auto& totalsRefusal)
{
    return pricedRefusal(part, document, [&](const auto& same) {
        return firstOf([&] { return negativeOf(same.encabezado.totales); }, [&] { return totalsRefusal(same); });
    });
}

} // namespace

Decimal addedTotal(const dgi_Totales& totals)
{
    return totals.mntnogrv + totals.mntexpoyasim + totals.mntimpuestoperc + totals.mntivaensusp
           + totals.mntnetoivatasamin + totals.mntnetoivatasabasica + totals.mntnetoivaotra + totals.mntivatasamin
           + totals.mntivatasabasica + totals.mntivaotra;
}

Decimal addedPayable(const dgi_Totales& totals)
{
    return totals.mnttotal + totals.mnttotretenido + totals.mnttotcredfisc + totals.montonf;
}

std::optional<QString> refusalOf(const dgi_CFEDefType& cfe, const SalesDocument& document)
{
    switch (document.cfeClass) {
    case CfeClass::Ticket:
        return saleRefusal(cfe.etck, document, taxedTotals<dgi_CFEDefTypeeTck>);
    case CfeClass::Invoice:
        if (document.isExport())
            return saleRefusal(cfe.efact_exp, document, exportTotals);
        return saleRefusal(cfe.efact, document, taxedTotals<dgi_CFEDefTypeeFact>);
    case CfeClass::Remittance:
        if (CfeType::ordinary(document.cfeType) == CfeType::remittance)
            return receiverOf(cfe.erem, document);
        return pricedRefusal(cfe.erem_exp, document, remittanceTotals);
    case CfeClass::Withholding:
        return receiverOf(cfe.eresg, document);
    case CfeClass::Boleta:
        return pricedRefusal(cfe.eboleta, document, boletaTotals);
    case CfeClass::None:
        break;
    }
    return std::nullopt;
}

} // namespace telvoran
