/*
 * Fills the header of each kind of CFE from a sales document and its amounts: identification,
 * issuer, receiver and totals. Each fillHeader overload calls fillCommon and then adds what its
 * own kind needs. Many helpers are templates, so that one body serves several header types, and a
 * requires test skips an element that a type lacks. The sums made here have to agree exactly with
 * those that refusalOf in cfe_check.cpp adds up, or the CFE is refused.
 */
#include "einvoice/issuing/cfe_parts.h"
#include "einvoice/issuing/date_texts.h"

namespace telvoran {

namespace {

/// `TipoDocRecep` and `TipoDocMdte`
enum class IdKind { TaxId = 2, IdentityCard = 3, Other = 4 };

// When taxedTotals finds 1 in this element, it compares the net amount plus its VAT with the
// items, instead of the net amount alone.
constexpr int pricesIncludeVat = 1; // MntBruto
constexpr int movedForSale = 1;     // TipoTraslado
constexpr int highestIdentityCard = 20'000'000;

// Identification

void fillPaymentForm(auto& id, const SalesDocument& document)
{
    // The prescribed credit counts only when its class is the document's own. In every other case
    // the document's payment form stands.
    const auto onCredit = fixed::valueFor<fixed::OnCredit>(document);
    id.fmapago =
        coded(onCredit && onCredit->cfeClass == document.cfeClass ? PaymentForm::Credit : document.paymentForm);
}

/// The terms of an export that its folder does not give: an invoice is a sale by sea, its notes name none, and
/// a remittance sends goods on consignment.
fixed::ExportSale usualExportSale(const SalesDocument& document)
{
    switch (CfeType::ordinary(document.cfeType)) {
    case CfeType::exportInvoice:
        return {notApplicable, SaleMode::General, Transport::Sea};
    case CfeType::exportRemittance:
        return {"CIF", SaleMode::Consignment, Transport::Sea};
    default:
        return {};
    }
}

fixed::ExportSale exportSaleOf(const SalesDocument& document)
{
    // An invoice in an export folder goes by the folder even during certification. Anything else,
    // a note in a folder included, takes the terms of the test set first and the usual ones last.
    // A transport of 0 or below is written as NotApplicable.
    if (document.inExportFolder && CfeType::ordinary(document.cfeType) == CfeType::exportInvoice) {
        return {orNotApplicable(document.saleClause), SaleMode::General,
                document.transport > 0 ? Transport{document.transport} : Transport::NotApplicable};
    }
    return fixed::valueFor<fixed::ExportSale>(document).value_or(usualExportSale(document));
}

void fillExportSale(auto& id, const SalesDocument& document)
{
    const fixed::ExportSale sale = exportSaleOf(document);
    id.clauventa = sale.clause;
    id.modventa = coded(sale.mode);
    id.viatransp = coded(sale.transport);
}

// Issuer and receiver

void fillIssuer(dgi_Emisor& issuer, const SalesDocument& document)
{
    issuer.rucemisor = document.issuer.taxId;
    issuer.rznsoc = document.issuer.name;
    issuer.cdgdgisucur = document.branchCode;
    issuer.domfiscal = orNotApplicable(document.issuer.address);
    issuer.ciudad = orNotApplicable(document.issuer.city);
    issuer.departamento = orNotApplicable(document.issuer.department);
}

/// How a company and a person are identified; the rule for the other classes differs by document.
std::optional<IdKind> nationalIdOf(const Customer& customer)
{
    switch (customer.customerClass) {
    case CustomerClass::Company:
        return IdKind::TaxId;
    case CustomerClass::Person:
        return IdKind::IdentityCard;
    default:
        return std::nullopt;
    }
}

// The kind decides how the id is checked later: isAdmitted tests docrecep as a tax id for kind 2
// and as an identity card for kind 3, and for kind 4 asks only for some document and a country.
void identify(auto& receiver, const Customer& customer, IdKind kind)
{
    receiver.tipodocrecep = coded(kind);
    receiver.codpaisrecep = customer.writtenCountryCode();
    // An ordinary invoice has no element for a foreign document.
    if constexpr (requires { receiver.docrecepext; }) {
        // The early return leaves docrecep untouched, so a foreign id stands in one element only;
        // receiverOf joins the two when it names a receiver. A type without docrecepext gets the
        // id in docrecep whatever its kind.
        if (kind == IdKind::Other) {
            receiver.docrecepext = customer.taxId;
            return;
        }
    }
    receiver.docrecep = customer.taxId;
    // The figure from pchdced is appended as text, not added: 1234567 with a result of 2 becomes
    // 12345672.
    if (kind == IdKind::IdentityCard)
        receiver.docrecep += QString::number(pchdced(customer.taxId));
}

void fillAddress(auto& receiver, const SalesDocument& document)
{
    receiver.rznsocrecep = orNotApplicable(document.customer.name);
    receiver.dirrecep = orNotApplicable(document.customer.address);
    receiver.ciudadrecep = orNotApplicable(document.customer.city);
    receiver.compraid = document.purchaseId;
}

/// An export must have both.
void fillRegion(auto& receiver, const SalesDocument& document)
{
    const Customer& customer = document.customer;
    receiver.deptorecep = document.isExport() ? orNotApplicable(customer.department) : customer.department;
    receiver.paisrecep = document.isExport() ? orNotApplicable(customer.country) : customer.country;
}

// A foreign customer on an ordinary invoice gets the kind Other here, which receiverOf then
// refuses, since it admits that receiver only with a tax id and the country UY.
void fillInvoiceReceiver(auto& receiver, const SalesDocument& document)
{
    const Customer& customer = document.customer;
    // An ordinary invoice admits only a tax id, and a Uruguayan has one however the country's name is spelt.
    const bool hasTaxId = customer.isDomestic() || (!document.isExport() && customer.countryCode == u"UY");
    identify(receiver, customer, hasTaxId ? IdKind::TaxId : IdKind::Other);
    fillAddress(receiver, document);
    fillRegion(receiver, document);
}

void fillRemittanceReceiver(auto& receiver, const SalesDocument& document)
{
    const Customer& customer = document.customer;
    // A domestic customer who is neither company nor person is left without a kind, and isAdmitted
    // takes such a receiver by its name alone.
    if (const auto kind = customer.isDomestic() ? nationalIdOf(customer) : IdKind::Other)
        identify(receiver, customer, *kind);
    fillAddress(receiver, document);
    if (!customer.isDomestic() || document.isExport())
        fillRegion(receiver, document);
}

void fillWithholdingReceiver(dgi_Receptor_Resg& receiver, const Customer& customer)
{
    receiver.codpaisrecep = customer.writtenCountryCode();
    // This relies on the order of CustomerClass: a class below Company gets nothing but the
    // country code.
    if (customer.customerClass < CustomerClass::Company)
        return;
    const IdKind kind = nationalIdOf(customer).value_or(IdKind::Other);
    identify(receiver, customer, kind);
    receiver.rznsocrecep = kind == IdKind::IdentityCard ? customer.personalName : customer.name;
    if (kind == IdKind::Other)
        receiver.paisrecep = customer.country;
}

// Totals

void fillCurrency(auto& totals, const SalesDocument& document)
{
    totals.tpomoneda = document.currencyCode;
    // A document without an exchange rate writes 0.
    totals.tpocambio = document.exchangeRate.value_or(0).rounded(3);
}

// With a total of 1220 and a non-billable total of -20, the payable amount is 1200. The checks of
// tickets, invoices and boletas repeat this sum.
void fillPayable(auto& totals, const Decimal& total, const Amounts& amounts)
{
    totals.mnttotal = total;
    totals.montonf = amounts.nonBillableTotal();
    totals.mntpagar = total + amounts.nonBillableTotal();
}

void fillTaxedTotals(dgi_Totales& totals, const SalesDocument& document, const Amounts& amounts)
{
    totals.mntnogrv = amounts.exempt;
    totals.mntnetoivatasabasica = amounts.basic;
    totals.mntnetoivatasamin = amounts.minimum;
    totals.mntnetoivaotra = amounts.otherRate;
    // The rate is written only beside a positive net amount. The check works the VAT out from
    // these two figures, so 1000 at a rate of 22 must come with a VAT of 220, and a net amount of
    // 0 with a VAT of 0.
    totals.ivatasabasica = amounts.basic > 0 ? document.basicRate : 0;
    totals.ivatasamin = amounts.minimum > 0 ? document.minimumRate : 0;
    totals.mntivatasabasica = amounts.basicVat;
    totals.mntivatasamin = amounts.minimumVat;
    totals.mntivaotra = amounts.otherRateVat;
    // addedTotal adds up the elements of the finished header, so an amount that is newly written
    // above must also join this sum.
    fillPayable(totals,
                amounts.basic + amounts.minimum + amounts.otherRate + amounts.exempt + amounts.basicVat
                    + amounts.minimumVat + amounts.otherRateVat,
                amounts);
}

void fillWithheldTotals(dgi_Totales_Resg& totals, const Amounts& amounts)
{
    // The VAT at both rates counts as retained, together with the other withheld amounts.
    totals.mnttotretenido = amounts.basicVat + amounts.minimumVat + amounts.withheld;
    // The schema requires one total at least.
    const std::vector<WithheldTotal> whole{{{}, totals.mnttotretenido}};
    // Without a breakdown by code, a single entry carries the whole retained amount.
    for (const auto& [code, amount] : amounts.withheldByCode.empty() ? whole : amounts.withheldByCode) {
        auto& total = totals.retencperceps.add();
        total.codret = orNotApplicable(code);
        total.valretperc = amount;
    }
}

/// What every header holds.
void fillCommon(auto& header, const SalesDocument& document, const Amounts& amounts)
{
    header.iddoc.tipocfe = document.cfeType;
    header.iddoc.serie = seriesOf(document.key.type);
    header.iddoc.nro = document.key.number;
    header.iddoc.fchemis = pdgidate(document.issued);
    header.iddoc.infoadicionaldoc = document.additionalText;
    if constexpr (requires { header.iddoc.fmapago; })
        fillPaymentForm(header.iddoc, document);
    fillIssuer(header.emisor, document);
    if constexpr (requires { header.totales.tpomoneda; })
        fillCurrency(header.totales, document);
    // A document without counted lines still declares one.
    header.totales.cantlindet = std::max(amounts.countedLines, 1);
}

} // namespace

void fillHeader(eTckEncabezado& header, const SalesDocument& document, const Amounts& amounts)
{
    fillCommon(header, document, amounts);
    header.iddoc.mntbruto = pricesIncludeVat;
    // A ticket that needs no receiver keeps its kind unset, which receiverOf accepts only in that
    // case. A company on a ticket is identified as Other, not by the tax id kind.
    if (document.needsReceiver()) {
        const bool isPerson = document.customer.customerClass == CustomerClass::Person;
        identify(header.receptor, document.customer, isPerson ? IdKind::IdentityCard : IdKind::Other);
    }
    fillTaxedTotals(header.totales, document, amounts);
}

void fillHeader(eFactEncabezado& header, const SalesDocument& document, const Amounts& amounts)
{
    fillCommon(header, document, amounts);
    fillInvoiceReceiver(header.receptor, document);
    fillTaxedTotals(header.totales, document, amounts);
}

void fillHeader(eFact_ExpEncabezado& header, const SalesDocument& document, const Amounts& amounts)
{
    fillCommon(header, document, amounts);
    fillExportSale(header.iddoc, document);
    fillInvoiceReceiver(header.receptor, document);
    // The exported amount is the whole total, with no VAT beside it, as exportTotals expects.
    header.totales.mntexpoyasim = amounts.exported;
    fillPayable(header.totales, amounts.exported, amounts);
}

void fillHeader(eRemEncabezado& header, const SalesDocument& document, const Amounts& amounts)
{
    fillCommon(header, document, amounts);
    header.iddoc.tipotraslado = movedForSale;
    fillRemittanceReceiver(header.receptor, document);
}

void fillHeader(eRem_ExpEncabezado& header, const SalesDocument& document, const Amounts& amounts)
{
    fillCommon(header, document, amounts);
    header.iddoc.tipotraslado = movedForSale;
    fillExportSale(header.iddoc, document);
    fillRemittanceReceiver(header.receptor, document);
    // remittanceTotals requires these three to be equal, and there is no non-billable part. If the
    // first two are zero, it takes the remittance as one that sells nothing and checks no totals.
    header.totales.mntexpoyasim = amounts.exported;
    header.totales.mnttotal = amounts.exported;
    header.totales.mntpagar = amounts.exported;
}

void fillHeader(eResgEncabezado& header, const SalesDocument& document, const Amounts& amounts)
{
    fillCommon(header, document, amounts);
    fillWithholdingReceiver(header.receptor, document.customer);
    fillWithheldTotals(header.totales, amounts);
}

void fillHeader(eBoletaEncabezado& header, const SalesDocument& document, const Amounts& amounts)
{
    fillCommon(header, document, amounts);
    header.iddoc.mntbruto = pricesIncludeVat;
    const Customer& seller = document.customer;
    const bool paysTaxes =
        seller.customerClass == CustomerClass::SmallTaxpayer || seller.customerClass == CustomerClass::Farmer;
    // The receiver of a boleta is the seller. Small taxpayers and farmers have no national id by
    // nationalIdOf, but are identified by tax id here; the remaining classes become Other.
    identify(header.receptor, seller, nationalIdOf(seller).value_or(paysTaxes ? IdKind::TaxId : IdKind::Other));
    fillAddress(header.receptor, document);
    fillRegion(header.receptor, document);
    // Neither VAT nor the amount at another rate enters this total.
    fillPayable(header.totales, amounts.basic + amounts.minimum + amounts.exempt, amounts);
}

void fillPrincipal(dgi_Compl_Fiscal_DataType& data, const SalesDocument& document)
{
    if (!document.principal)
        return;
    const Party& principal = *document.principal;
    data.rucemisor = document.issuer.taxId;
    // The kind is told from the size of the number alone: 20,000,000 is still an identity card and
    // 20,000,001 a tax id. Unlike in identify, the id is written as it stands, with no figure
    // appended to a card.
    data.tipodocmdte =
        coded(leadingNumber(principal.taxId) > highestIdentityCard ? IdKind::TaxId : IdKind::IdentityCard);
    data.pais = principal.countryCode;
    data.docmdte = principal.taxId;
    data.nombremdte = principal.name;
}

} // namespace telvoran
