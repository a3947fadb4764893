/*
 * Builds one SalesDocument value out of the database, so that the filling of a CFE can work from
 * memory. The document's row, joined with its customer and folder, is read first and handed on as
 * `header`; further queries add the issuer, branch, lines, rates and, where they apply, the
 * principal and the affected document's type. The CFE type and class are settled midway, because
 * the certification flags, the rates and the principal depend on them. A failed read shows only in
 * the connection's failure count, so the count is taken before the reads and compared after them,
 * and a difference gives no document at all. The predicates on Customer and SalesDocument read
 * nothing and answer from the filled fields.
 */
#include "einvoice/issuing/sales_document.h"

#include "einvoice/issuing/certification_set.h"
#include "einvoice/services/authority.h"
#include "installation/audit.h"
#include "library/basics.h"
#include "library/dates.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "rates/currency.h"
#include "rates/in_force.h"
#include "rates/vat.h"
#include "tables/folders.h"
#include "tables/installation.h"
#include "tables/parties.h"
#include "tables/places.h"
#include "tables/products.h"

#include <algorithm>

namespace telvoran {

namespace {

// Counted in code points, not in UTF-16 units, by `takeFolder`.
constexpr int purchaseIdWidth = 50;

/// Whether a flag file of a certification is in the working folder; nothing when the folder cannot be read to
/// tell, which the trail says: the document would be filled with the test set's values or without them.
std::optional<bool> certificationFlagSeen(Context& ctx)
{
    // A flag that is seen settles the answer even if an earlier one could not be read. With the
    // first unreadable and the second present the result is true; with the first unreadable and
    // the others absent it is nothing, since the unreadable one might be there.
    bool canTell = true;
    for (const QLatin1String flag : {testServiceFlagFile, certificationServiceFlagFile, certificationRunFlagFile}) {
        const auto seen = fileSeen(flag);
        if (seen && *seen)
            return true;
        if (!seen) {
            auditOnceADay(ctx, erpDaemonUser, unreadableFlagLine(flag));
            canTell = false;
        }
    }
    return canTell ? std::optional(false) : std::nullopt;
}

QString firstGiven(const QString& preferred, const QString& other)
{
    return trimBlanks(isBlank(preferred) ? other : preferred);
}

// The characters are taken out before trimming, so that blanks which stood inside the quotes go
// too: `"ACME "` with its quotes becomes ACME.
QString cleaned(const QString& text)
{
    return trimBlanks(without(text, u"\"&'"));
}

// The row must come from a query that selects Des_dep and Des_loc; both the issuer's and the
// document's do.
void takeTown(Party& party, const Row& row)
{
    party.department = trimBlanks(row[DEPART::Des_dep]);
    party.city = trimBlanks(row[LOCALI::Des_loc]);
}

void takeCountry(Party& party, const Row& row)
{
    party.country = trimBlanks(row[PAISES::Des_pais]);
    party.countryCode = trimBlanks(row[PAISES::PaisSufijo]);
}

Party readIssuer(Context& ctx)
{
    // The outer joins keep the company's row when its department or town has no match; those texts
    // are then blank.
    const Row row =
        ctx.db.firstRemembered("SELECT E.Ruc_empres, E.Des_empres, E.Dir_empres, D.Des_dep, L.Des_loc FROM EMPRES E"
                               " LEFT JOIN DEPART D ON D.Cod_dep = E.Cod_dep"
                               " LEFT JOIN LOCALI L ON L.Cod_loc = E.Cod_loc WHERE E.Cod_empres = ?",
                               {ownCompany});
    Party issuer{.taxId = trimBlanks(row[EMPRES::Ruc_empres]),
                 .name = trimBlanks(row[EMPRES::Des_empres]),
                 .address = trimBlanks(row[EMPRES::Dir_empres])};
    takeTown(issuer, row);
    return issuer;
}

/// From the document's row as `readDocumentToIssue` read it. A customer that does not exist reads as
/// blanks there, which is a customer of no class and no name.
Customer customerIn(const Row& row)
{
    Customer customer;
    customer.customerClass = row.as<CustomerClass>(DEUDOR::CateTip);
    customer.taxId = trimBlanks(row[DEUDOR::Ruc_deudor]);
    // The name prefers DeuRazSoc and falls back to Nom_deudor, while `personalName` below takes
    // Nom_deudor whatever the other holds.
    customer.name = cleaned(firstGiven(row[DEUDOR::DeuRazSoc], row[DEUDOR::Nom_deudor]));
    customer.personalName = cleaned(row[DEUDOR::Nom_deudor]);
    customer.address = cleaned(row[DEUDOR::Dir_deudor]);
    takeTown(customer, row);
    takeCountry(customer, row);
    return customer;
}

// Fills only the tax id, name and country; address, city and department stay empty. Unlike a
// customer's, the name keeps its quotes and ampersands.
Party readPrincipal(Context& ctx, int supplier)
{
    const Row row = ctx.db.first("SELECT S.Ruc_acreed, S.AcreRzSoc, S.Nom_acreed, P.Des_pais, P.PaisSufijo"
                                 " FROM ACREED S LEFT JOIN PAISES P ON P.Cod_pais = S.Cod_pais WHERE S.Nro_acreed = ?",
                                 {supplier});
    Party principal{.taxId = trimBlanks(row[ACREED::Ruc_acreed]),
                    .name = firstGiven(row[ACREED::AcreRzSoc], row[ACREED::Nom_acreed])};
    takeCountry(principal, row);
    return principal;
}

// A branch without a positive SucuCDGI goes by its own number: branch 3 with 0 there gives 3, with
// 12 gives 12.
int readBranchCode(Context& ctx, int branch)
{
    const int atAuthority = ctx.db.findRemembered({SUCU::SucuCod(branch)}, {SUCU::SucuCDGI})[SUCU::SucuCDGI];
    return atAuthority > 0 ? atAuthority : branch;
}

// `cfeClass` must be set before this runs, as the receiver threshold is looked up for a ticket
// alone. The exchange rate and VAT rates go by the document's rate date, the threshold by today.
void readRates(Context& ctx, const Row& header, SalesDocument& document)
{
    const Date day = rateDateOf(header);
    const int currency = header[DOCUME::DocuMoneda];
    document.currencyCode = trimBlanks(ctx.db.findRemembered({MONEDA::Cod_moneda(currency)})[MONEDA::MonEquDGI]);
    // For the national currency the exchange rate stays empty, which `needsReceiver` counts as 1.
    if (currency > nationalCurrency) {
        const Decimal stored = header[DOCUME::DocuCotiza];
        // The rate stored with the document wins; a stored 0 means looking one up for the rate
        // date.
        document.exchangeRate = stored > 0 ? stored : pxchange(ctx, 1, currency, nationalCurrency, day);
    }
    const VatClasses vat = pcargar(ctx, day);
    document.basicRate = vat.basic.rate;
    document.minimumRate = vat.minimum.rate;
    // Only a ticket names its customer by its amount.
    if (document.cfeClass == CfeClass::Ticket)
        document.receiverThreshold = receiverThreshold(ctx, ctx.clock.today());
}

void takeFolder(const Row& header, SalesDocument& document)
{
    document.purchaseId = leftCodePoints(header[FOLDER::CarpDes2], purchaseIdWidth);
    document.inExportFolder = header[DOCUME::CarpTipo].startsWith(u"CE");
    document.saleClause = trimBlanks(header[FOLDER::CarpNro4]);
    document.transport = header[FOLDER::CarpViaTra];
}

std::vector<SalesLine> readLines(Context& ctx, const DocumentKey& key)
{
    // Lines numbered below 1 or without a product are left out here, so the result may be empty.
    // The outer joins keep a line whose product, subfamily or unit has no match; an inner join
    // would silently drop its amount. The unit hangs on the product's subfamily, not on the
    // product.
    const Sql query = "SELECT L.DocuNroLin, L.Cod_prod, L.DocuCantid, L.Precio, L.DocuDescLi, L.DocuBoniLi,"
                      " L.DocuNetoLi, L.Por_iva, L.DLinIndFac, P.Des_prod, P.ProdCodAlt, P.ProdDetAbr, M.Des_medida"
                      " FROM DOCULI L"
                      " LEFT JOIN PRODUC P ON P.Cod_prod = L.Cod_prod"
                      " LEFT JOIN SUBFAM S ON S.Cod_famili = P.Cod_famili AND S.SFamCod = P.SFamCod"
                      " LEFT JOIN MEDIDA M ON M.Cod_medida = S.Cod_medida"
                      " WHERE L.DocuTip = ? AND L.DocuNro = ? AND L.DocuNroLin >= 1 AND L.Cod_prod > 0"
                      " ORDER BY L.DocuNroLin";
    std::vector<SalesLine> lines;
    for (const Row& row : ctx.db.all(query, {DOCULI::DocuTip(key.type), key.number})) {
        lines.push_back({.number = row[DOCULI::DocuNroLin],
                         .product = row[DOCULI::Cod_prod],
                         .quantity = row[DOCULI::DocuCantid],
                         .price = row[DOCULI::Precio],
                         .discount = row[DOCULI::DocuDescLi],
                         .bonus = row[DOCULI::DocuBoniLi],
                         .net = row[DOCULI::DocuNetoLi],
                         .rate = row[DOCULI::Por_iva],
                         .indicator = row.as<BillingIndicator>(DOCULI::DLinIndFac),
                         .description = row[PRODUC::Des_prod],
                         .alternativeCode = trimBlanks(row[PRODUC::ProdCodAlt]),
                         .unit = row[MEDIDA::Des_medida],
                         .withholdingCode = trimBlanks(row[PRODUC::ProdDetAbr])});
    }
    return lines;
}

} // namespace

bool Customer::hasUruguayanTaxId() const
{
    // The class is checked as well as the number: a person or foreigner is refused even with a
    // well-formed Uruguayan tax id.
    const bool isConsumer = customerClass == CustomerClass::Person || customerClass == CustomerClass::Foreigner;
    // The receiver's country goes by its code, which the invoice must give as UY, whatever the name says.
    return !isConsumer && countryCode == u"UY" && isTaxId(taxId);
}

QString Customer::writtenCountryCode() const
{
    // UY stands in only when both name and code are missing. A country with a name but no code
    // gives an empty code.
    return country.isEmpty() && countryCode.isEmpty() ? QStringLiteral("UY") : countryCode;
}

bool Customer::hasIdentityCard() const
{
    // `taxId` holds the card without its check digit, which is worked out and appended here. Seven
    // digits thus make the eight that `isIdentityCard` allows at most, and an empty `taxId` leaves
    // a text too short to pass.
    return isIdentityCard(taxId + QString::number(pchdced(taxId)));
}

bool Customer::hasForeignDocument() const
{
    return !taxId.isEmpty() && !countryCode.isEmpty();
}

bool SalesDocument::isNote() const
{
    // Goes by the ERP's type text, not by the CFE type, so it holds before that is known.
    return typeBegins(u"NC") || typeBegins(u"DC") || typeBegins(u"NDRE") || typeBegins(u"ERDE");
}

bool SalesDocument::isExport() const
{
    // A contingency type is first turned into its ordinary one, so that both fall in the same
    // range.
    const int type = CfeType::ordinary(cfeType);
    return (cfeClass == CfeClass::Invoice || cfeClass == CfeClass::Remittance) && type >= CfeType::exportInvoice
           && type <= CfeType::exportRemittance;
}

bool SalesDocument::isOnBehalf() const
{
    const int type = CfeType::ordinary(cfeType);
    return type >= CfeType::firstOnBehalf && type <= CfeType::lastOnBehalf;
}

bool SalesDocument::needsReceiver() const
{
    if (cfeClass == CfeClass::Invoice)
        return true;
    // `goods` is in the document's currency and the threshold is compared in national currency:
    // 200 at a rate of 40 counts as 8000, which is above a threshold of 7500. An amount equal to
    // the threshold does not need the receiver.
    return cfeClass == CfeClass::Ticket
           && (!receiverThreshold || goods * exchangeRate.value_or(1) > *receiverThreshold);
}

Row readDocumentToIssue(Context& ctx, const DocumentKey& key)
{
    // On a server each read is a round trip, and a document is issued at each pass. Its last instalment that
    // charges something tells its payment form.
    return ctx.db.first("SELECT X.*, C.CateTip, C.Ruc_deudor, C.DeuRazSoc, C.Nom_deudor, C.Dir_deudor, D.Des_dep,"
                        " L.Des_loc, P.Des_pais, P.PaisSufijo, F.CarpDes2, F.CarpNro4, F.CarpViaTra,"
                        " (SELECT MAX(V.DocuFchVto) FROM VENCIM V WHERE V.DocuTip = X.DocuTip AND V.DocuNro = X.DocuNro"
                        " AND V.DocuMonto > 0) AS DocuFchVto FROM DOCUME X"
                        " LEFT JOIN DEUDOR C ON C.Nro_deudor = X.Nro_deudor"
                        " LEFT JOIN DEPART D ON D.Cod_dep = C.Cod_dep"
                        " LEFT JOIN LOCALI L ON L.Cod_loc = C.Cod_loc"
                        " LEFT JOIN PAISES P ON P.Cod_pais = C.Cod_pais"
                        " LEFT JOIN FOLDER F ON F.CarpTipo = X.CarpTipo AND F.CarpNro = X.CarpNro"
                        " WHERE X.DocuTip = ? AND X.DocuNro = ?",
                        {DOCUME::DocuTip(key.type), key.number});
}

std::optional<SalesDocument> readSalesDocument(Context& ctx, const DocumentKey& key)
{
    const int failuresBefore = ctx.db.failures();
    const Row header = readDocumentToIssue(ctx, key);
    // Must be checked here: the overload below starts its own count after this read and would not
    // notice that it failed.
    if (ctx.db.failures() != failuresBefore)
        return std::nullopt;
    return readSalesDocument(ctx, key, header);
}

QString signatureStamp(const Context& ctx, const Row& document)
{
    return firstGiven(document[DOCUME::DocuFirmaT], Iso_DateString(ctx.clock));
}

std::optional<SalesDocument> readSalesDocument(Context& ctx, const DocumentKey& key, const Row& header)
{
    const int failuresBefore = ctx.db.failures();
    if (!header)
        return std::nullopt;

    // The CFE type and class are left at their defaults here, since they are worked out from the
    // authorisation and the customer that this fills.
    SalesDocument document{
        .key = key,
        .issued = header[DOCUME::DocuFchEmi],
        .stamp = signatureStamp(ctx, header),
        .additionalText = additionalText(key, header[DOCUME::Nro_deudor]),
        .authorisation = pgetcae(ctx, key, header[DOCUME::DocuFchEmi], header[DOCUME::SucuCod]),
        .paymentForm = pgetforma(ctx, key, header),
        .issuer = readIssuer(ctx),
        .branchCode = readBranchCode(ctx, header[DOCUME::SucuCod]),
        .customer = customerIn(header),
        .lines = readLines(ctx, key),
        .goods = header[DOCUME::DocuMerca],
        .goodsRate = header[DOCUME::DocuPorIva],
        .firstDiscount = header[DOCUME::DocuDto1],
        .secondDiscount = header[DOCUME::DocuDto2],
        .comment = trimBlanks(header[DOCUME::DocuComent]),
        .affected = {header[DOCUME::DocuAfcTip], header[DOCUME::DocuAfcNro]},
    };
    // From here on the order matters: the type gives the class, and the two decide on the flags,
    // the threshold and the principal.
    document.cfeType = issuedCfeType(key.type, document.authorisation.cfeType, document.customer.taxId,
                                     document.customer.customerClass);
    document.cfeClass = cfeClassOf(key.type, document.cfeType);
    // Looking for an absent file costs a listing of its folder where names differ by case, so the flags are
    // looked for only where the test set has a value for the document.
    if (fixed::hasValuesFor(document.cfeType, key.number)) {
        // Where the test set has no value for the document, `forCertification` stays false even if
        // a flag file is present.
        const auto certifying = certificationFlagSeen(ctx);
        if (!certifying)
            return std::nullopt;
        document.forCertification = *certifying;
    }
    readRates(ctx, header, document);
    takeFolder(header, document);
    if (document.isOnBehalf() && header[DOCUME::DocuProvee] > 0)
        document.principal = readPrincipal(ctx, header[DOCUME::DocuProvee]);
    // Otherwise `affectedCfeType` stays 0, as for a note that names no document.
    if (document.isNote() && document.affected.number > 0)
        document.affectedCfeType = peqdgi(ctx, document.affected.type);
    // One check covers the reads since the count was taken. Without it a failed query would pass
    // for blank texts, zero rates or missing lines in the CFE.
    if (ctx.db.failures() != failuresBefore)
        return std::nullopt;
    return document;
}

bool isIdentityCard(const QString& text)
{
    constexpr int longestCard = 8; // seven digits and the check digit
    const bool isDigits = std::ranges::all_of(text, isDigit);
    // An empty text counts as all digits, so the lower limit is also what keeps `back()` below
    // from being called on nothing.
    if (!isDigits || text.size() < 2 || text.size() > longestCard)
        return false;
    // For 12345672 the digit worked out of 1234567 must be 2.
    return pchdced(text.chopped(1)) == text.back().digitValue();
}

// Works on its own copy, so the caller's text is unchanged. The comparison is by UTF-16 unit,
// which suits characters such as quotes that take one unit each.
QString without(QString text, QStringView characters)
{
    // QStringView::contains searches as for a text, which costs a call for every character.
    return text.removeIf([&](QChar character) { return std::ranges::find(characters, character) != characters.end(); });
}

} // namespace telvoran
