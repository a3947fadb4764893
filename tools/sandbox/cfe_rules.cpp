/*
 * Checks one CFE against rules on its form, its amounts and its receiver's document number. Each
 * of the three public functions first lets partOf() find the sub-document and the row of the parts
 * table that goes with it, then reads fields by name. A check returns at its first fault, so a
 * text names one fault even where several exist. Nothing is kept between calls, and the functions
 * can run in any order.
 */
#include "sandbox/cfe_rules.h"

#include "einvoice/issuing/sales_document.h"
#include "library/basics.h"
#include "platform/values/decimal.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <vector>

namespace telvoran::sandbox {

using namespace Qt::StringLiterals;

namespace {

// One kind of sub-document: its element name, the TipoCFE codes it may hold, and the largest
// number of items it admits.
struct Part {
    const char* name;
    std::vector<int> codes;
    int mostItems;
};

// partOf() hands out pointers into this table, which stay valid because it lives as long as the
// program and is const.
const std::array parts{
    Part{"eTck", {101, 102, 103, 131, 132, 133, 201, 202, 203, 231, 232, 233}, 700},
    Part{"eFact", {111, 112, 113, 141, 142, 143, 211, 212, 213, 241, 242, 243}, 200},
    Part{"eFact_Exp", {121, 122, 123, 221, 222, 223}, 200},
    Part{"eRem", {181, 281}, 200},
    Part{"eRem_Exp", {124, 224}, 200},
    Part{"eResg", {182, 282}, 200},
    Part{"eBoleta", {151, 152, 153, 251, 252, 253}, 200},
};

/// The filled sub-document, and the rules of its kind.
std::pair<ParsedXml, const Part*> partOf(const ParsedXml& cfe)
{
    // Children whose names are not in the table are passed over, and the first match wins. Without
    // a match the rule is null, which callers must test before they use it.
    for (const ParsedXml& child : cfe.children()) {
        const auto rule =
            std::ranges::find_if(parts, [&](const Part& each) { return child.name() == QLatin1StringView(each.name); });
        if (rule != parts.end())
            return {child, &*rule};
    }
    return {};
}

// Absent, blank and unreadable texts count as zero, so optional fields can be added up without
// asking whether they are there.
Decimal amount(const QString& text)
{
    return Decimal::parse(text.trimmed()).value_or(Decimal());
}

QString receiverFault(const ParsedXml& receiver, const Part& part)
{
    // Only a receiver that is there is judged; an absent one gives no fault here.
    if (!receiver)
        return {};
    const int kind = receiver.text("TipoDocRecep").toInt();
    // Having both elements, or neither, makes both flags false. A receiver of kind 2 with DocRecep
    // and DocRecepExt together is therefore a fault, just as one with DocRecepExt alone.
    const bool national = receiver.find("DocRecep") && !receiver.find("DocRecepExt");
    const bool foreign = receiver.find("DocRecepExt") && !receiver.find("DocRecep");
    if (std::string_view(part.name) == "eFact" && (kind != 2 || receiver.text("CodPaisRecep") != u"UY" || !national))
        return u"an e-Factura names its receiver by a Uruguayan tax id only"_s;
    if ((kind == 2 || kind == 3) && !national)
        return u"a tax id or identity card goes in DocRecep"_s;
    if (kind >= 4 && !foreign)
        return u"any other document goes in DocRecepExt"_s;
    return {};
}

/// What the items of each billing indicator come to, with the amounts of the discount and surcharge lines.
std::map<int, Decimal> itemsByIndicator(const ParsedXml& part)
{
    std::map<int, Decimal> sums;
    for (const ParsedXml& item : part.find("Detalle").all("Item"))
        sums[item.text("IndFact").toInt()] += amount(item.text("MontoItem"));
    // A percentage stands in every item already, as its DescuentoMonto.
    for (const ParsedXml& line : part.find("DscRcgGlobal").all("DRG_Item")) {
        if (line.text("TpoDR") == u"1") {
            const Decimal value = amount(line.text("ValorDR"));
            // "R" adds and anything else subtracts. Items of 100 and 50 under indicator 3, with a
            // line of 20 that is not "R", leave 130 for that indicator.
            sums[line.text("IndFactDR").toInt()] += line.text("TpoMovDR") == u"R" ? value : -value;
        }
    }
    return sums;
}

/// The document's total is the sum of its stated class totals and taxes, and what is to be paid adds what it
/// retains, its tax credits and its non-billable amounts to that; each figure is stated already rounded, so
/// the sums are exact.
QString sumsFault(const ParsedXml& totals)
{
    const auto sum = [&](std::initializer_list<const char*> names) {
        Decimal result;
        for (const char* name : names)
            result += amount(totals.text(name));
        return result;
    };
    const Decimal total = amount(totals.text("MntTotal"));
    // For example, MntNetoIVATasaBasica 100 and MntIVATasaBasica 22 need MntTotal 122; 122.01 is a
    // fault, as there is no tolerance here. With MntTotRetenido 5 and nothing else to add,
    // MntPagar must be 127.
    const Decimal parts =
        sum({"MntNoGrv", "MntExpoyAsim", "MntImpuestoPerc", "MntIVaenSusp", "MntNetoIvaTasaMin", "MntNetoIVATasaBasica",
             "MntNetoIVAOtra", "MntIVATasaMin", "MntIVATasaBasica", "MntIVAOtra"});
    if (total != parts)
        return u"MntTotal is %1, and its class totals and VAT add to %2"_s.arg(total.toString(), parts.toString());
    const Decimal payable = amount(totals.text("MntPagar"));
    const Decimal owed = total + sum({"MntTotRetenido", "MntTotCredFisc", "MontoNF"});
    if (payable != owed)
        return u"MntPagar is %1, and MntTotal with what is retained, credited and not billable adds to %2"_s.arg(
            payable.toString(), owed.toString());
    return {};
}

QString totalsFault(const ParsedXml& part)
{
    const ParsedXml totals = part.find("Encabezado").find("Totales");
    const bool gross = part.find("IdDoc").text("MntBruto") == u"1";
    std::map<int, Decimal> items = itemsByIndicator(part);
    const int itemCount = static_cast<int>(part.find("Detalle").all("Item").size());
    // Items are rounded one by one, their totals once.
    const Decimal tolerance = Decimal(itemCount + 1) / 100;

    // With MntBruto at 1 the items are taken to include VAT, so the tax is added to the net before
    // comparing: an item of 122 agrees with a net of 100 and a VAT of 22. Classes without VAT pass
    // a null name.
    const auto total = [&](const char* net, const char* vat) {
        return amount(totals.text(net)) + (gross && vat ? amount(totals.text(vat)) : Decimal());
    };
    // Looking up an indicator that no item has gives zero, so a class total stated without items
    // is caught too. Amounts under other indicators are not compared with a class total.
    const std::vector<std::tuple<const char*, Decimal, Decimal>> sums{
        {"MntNoGrv", total("MntNoGrv", nullptr), items[1]},
        {"MntNetoIvaTasaMin", total("MntNetoIvaTasaMin", "MntIVATasaMin"), items[2]},
        {"MntNetoIVATasaBasica", total("MntNetoIVATasaBasica", "MntIVATasaBasica"), items[3]},
        {"MntExpoyAsim", total("MntExpoyAsim", nullptr), items[10]},
    };
    for (const auto& [name, stated, shown] : sums) {
        if ((stated - shown).abs() > tolerance)
            return u"%1 is %2, and its items show %3"_s.arg(QString::fromLatin1(name), stated.toString(),
                                                            shown.toString());
    }
    return sumsFault(totals);
}

/// Each item's amount is its quantity times its price, less its discount and with its surcharge, to the cent.
QString itemFault(const ParsedXml& part)
{
    for (const ParsedXml& item : part.find("Detalle").all("Item")) {
        // Without an amount or a price there is nothing to compare, so such an item passes.
        if (!item.find("MontoItem") || !item.find("PrecioUnitario"))
            continue;
        const Decimal stated = amount(item.text("MontoItem"));
        // Rounding comes once, after discount and surcharge: 3 times 33.333 is 99.999, less 10 is
        // 89.999, and MontoItem must be 90.00.
        const Decimal worked = (amount(item.text("Cantidad")) * amount(item.text("PrecioUnitario"))
                                - amount(item.text("DescuentoMonto")) + amount(item.text("RecargoMnt")))
                                   .rounded(2);
        if (stated != worked) {
            return u"item %1 is %2, and its quantity times its price, less its discount and with its surcharge, %3"_s
                .arg(item.text("NroLinDet"), stated.toString(), worked.toString());
        }
    }
    return {};
}

/// A withholding receipt's total is the sum of its totals by code, each already rounded.
QString withheldFault(const ParsedXml& part)
{
    const ParsedXml totals = part.find("Encabezado").find("Totales");
    Decimal byCode;
    // With no RetencPercep the sum stays zero, and then MntTotRetenido must be zero or absent.
    for (const ParsedXml& total : totals.all("RetencPercep"))
        byCode += amount(total.text("ValRetPerc"));
    const Decimal stated = amount(totals.text("MntTotRetenido"));
    if (stated != byCode)
        return u"MntTotRetenido is %1, and its totals by code add to %2"_s.arg(stated.toString(), byCode.toString());
    return {};
}

/// An export remittance charges nothing, and its total is what its items carry.
QString remittedFault(const ParsedXml& part)
{
    const ParsedXml totals = part.find("Encabezado").find("Totales");
    Decimal carried;
    // The items count whatever their IndFact, unlike in totalsFault(), and the comparison is
    // exact.
    for (const ParsedXml& item : part.find("Detalle").all("Item"))
        carried += amount(item.text("MontoItem"));
    const Decimal stated = amount(totals.text("MntExpoyAsim"));
    if (stated != carried)
        return u"MntExpoyAsim is %1, and its items show %2"_s.arg(stated.toString(), carried.toString());
    return sumsFault(totals);
}

} // namespace

QString cfeFormFault(const ParsedXml& cfe)
{
    const auto [part, rule] = partOf(cfe);
    if (!rule)
        return u"no sub-document"_s;
    const int code = part.find("IdDoc").text("TipoCFE").toInt();
    // An eFact with TipoCFE 101 fails here, since 101 belongs to eTck.
    if (std::ranges::find(rule->codes, code) == rule->codes.end())
        return u"%1 holds type %2"_s.arg(QString::fromLatin1(rule->name)).arg(code);
    const auto items = part.find("Detalle").all("Item").size();
    // The limit itself is admitted: 200 items pass in an eFact and 201 do not. The size and the
    // limit may differ in signedness, which cmp_greater compares correctly.
    if (std::cmp_greater(items, rule->mostItems))
        return u"%1 items, of at most %2"_s.arg(items).arg(rule->mostItems);
    return receiverFault(part.find("Encabezado").find("Receptor"), *rule);
}

QString cfeAmountsFault(const ParsedXml& cfe)
{
    const auto [part, rule] = partOf(cfe);
    // No fault here does not mean that a sub-document was found; cfeFormFault() is the check that
    // reports its absence.
    if (!rule)
        return {};
    const ParsedXml totals = part.find("Encabezado").find("Totales");
    const QString currency = totals.text("TpoMoneda");
    if (!currency.isEmpty() && currency != u"UYU" && totals.text("TpoCambio").isEmpty())
        return u"%1 without TpoCambio"_s.arg(currency);
    // Runs before the totals and for every kind of sub-document, so a wrong item is named rather
    // than the total it upsets.
    if (const QString fault = itemFault(part); !fault.isEmpty())
        return fault;
    const std::string_view name = rule->name;
    if (name == "eResg")
        return withheldFault(part);
    if (name == "eRem_Exp")
        return remittedFault(part);
    const bool hasTaxedTotals = name == "eTck" || name == "eFact" || name == "eFact_Exp";
    // Kinds not named here, eRem and eBoleta, have their currency and items checked but not their
    // totals.
    return hasTaxedTotals ? totalsFault(part) : QString();
}

QString cfeReceiverFault(const ParsedXml& cfe)
{
    const ParsedXml receiver = partOf(cfe).first.find("Encabezado").find("Receptor");
    const QString document = receiver.text("DocRecep").trimmed();
    // TipoDocRecep
    constexpr int byTaxId = 2;
    constexpr int byIdentityCard = 3;
    // Just these two kinds have a check digit to test; any other value, or a type that is no
    // number and so reads as 0, passes.
    switch (receiver.text("TipoDocRecep").toInt()) {
    case byTaxId:
        if (!isTaxId(document))
            return u"the tax id %1 is not 12 digits with its check digit"_s.arg(document);
        return {};
    case byIdentityCard:
        if (!isIdentityCard(document))
            return u"the identity card %1 does not end in its check digit"_s.arg(document);
        return {};
    default:
        return {};
    }
}

} // namespace telvoran::sandbox
