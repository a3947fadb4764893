#include "einvoice/exchange/report_documents.h"

#include "rates/currency.h"
#include "rates/in_force.h"
#include "rates/vat.h"
#include "tables/installation.h"
#include "tables/parties.h"

#include <utility>

namespace telvoran {

namespace {

/// The one negative `DocuStatus` that is still reported.
constexpr int reportedVoidStatus = -8;

Rows signedOn(Context& ctx, Date date)
{
    return ctx.db.all("SELECT d.DocuTip, d.DocuNro, d.DocuStatDG, d.DocuFchEmi, d.DocuAfcFch, d.DocuMoneda,"
                      " d.DocuCotiza, d.DocuMerca, d.DocuPorIva, d.DocuDto1, d.DocuDto2, d.SucuCod,"
                      " c.Ruc_deudor, c.CateTip, s.SucuCDGI"
                      " FROM DOCUME d LEFT OUTER JOIN DEUDOR c ON c.Nro_deudor = d.Nro_deudor"
                      " LEFT OUTER JOIN SUCU s ON s.SucuCod = d.SucuCod"
                      " WHERE d.DocuFirmaF = ? AND (d.DocuStatus >= 0 OR d.DocuStatus = ?)"
                      " ORDER BY d.DocuTip, d.SucuCod, d.DocuNro",
                      {date, reportedVoidStatus});
}

DocumentKey keyOf(const Row& row)
{
    return {row[DOCUME::DocuTip], row[DOCUME::DocuNro]};
}

/// As the CFE has it, but that every type beginning "ER" is a withholding receipt here.
CfeClass reportedClass(const QString& type, int cfeType)
{
    if (type.startsWith(u"ER"))
        return CfeClass::Withholding;
    const CfeClass cfeClass = cfeClassOf(type, cfeType);
    return cfeClass == CfeClass::Boleta ? CfeClass::None : cfeClass;
}

Decimal currencyFactor(Context& ctx, const Row& row)
{
    const Decimal quoted = pxchange(ctx, 1, row[DOCUME::DocuMoneda], nationalCurrency, row[DOCUME::DocuFchEmi]);
    return quoted.isZero() ? row[DOCUME::DocuCotiza] : quoted;
}

std::vector<SalesLine> readLines(Context& ctx, const DocumentKey& key)
{
    std::vector<SalesLine> lines;
    for (const Row& row :
         ctx.db.all("SELECT DocuNroLin, Cod_prod, DocuCantid, Precio, DocuDescLi, DocuBoniLi, DocuNetoLi,"
                    " Por_iva, DLinIndFac FROM DOCULI"
                    " WHERE DocuTip = ? AND DocuNro = ? AND DocuNroLin > 0 ORDER BY DocuNroLin",
                    {DOCULI::DocuTip(key.type), key.number})) {
        lines.push_back({.number = row[DOCULI::DocuNroLin],
                         .product = row[DOCULI::Cod_prod],
                         .quantity = row[DOCULI::DocuCantid],
                         .price = row[DOCULI::Precio],
                         .discount = row[DOCULI::DocuDescLi],
                         .bonus = row[DOCULI::DocuBoniLi],
                         .net = row[DOCULI::DocuNetoLi],
                         .rate = row[DOCULI::Por_iva],
                         .indicator = row.as<BillingIndicator>(DOCULI::DLinIndFac)});
    }
    return lines;
}

/// The type and class under which the report counts a row of `signedOn`; nothing for one that it does not count.
std::optional<std::pair<int, CfeClass>> countedAs(Context& ctx, const Row& row)
{
    const QString type = row[DOCUME::DocuTip];
    const auto state = row.as<DgiState>(DOCUME::DocuStatDG);
    const int codeOfKind = pgete2(ctx, type);
    const int cfeType =
        issuedCfeType(type, codeOfKind, row[DEUDOR::Ruc_deudor], row.as<CustomerClass>(DEUDOR::CateTip));
    const CfeClass cfeClass = reportedClass(type, cfeType);
    if (codeOfKind == 0 || cfeClass == CfeClass::None || state == DgiState::Unsigned
        || state == DgiState::EnvelopeRejected)
        return std::nullopt;
    return std::pair(cfeType, cfeClass);
}

/// What decides where the report counts a row of `signedOn`.
ReportedDocument countedDocument(const Row& row, std::pair<int, CfeClass> counted)
{
    return {
        .key = keyOf(row),
        .state = row.as<DgiState>(DOCUME::DocuStatDG),
        .cfeClass = counted.second,
        .cfeType = counted.first,
        .branchCode = row[SUCU::SucuCDGI] > 0 ? row[SUCU::SucuCDGI] : row[DOCUME::SucuCod],
        .issued = row[DOCUME::DocuFchEmi],
        .firstDiscount = row[DOCUME::DocuDto1],
        .secondDiscount = row[DOCUME::DocuDto2],
        .goods = row[DOCUME::DocuMerca],
        .goodsRate = row[DOCUME::DocuPorIva],
    };
}

} // namespace

std::vector<DocumentKey> documentsSignedOn(Context& ctx, Date date)
{
    std::vector<DocumentKey> keys;
    for (const Row& row : signedOn(ctx, date))
        keys.push_back(keyOf(row));
    return keys;
}

std::vector<ReportedDocument> readCountedDocuments(Context& ctx, Date date)
{
    std::vector<ReportedDocument> documents;
    for (const Row& row : signedOn(ctx, date)) {
        if (const auto counted = countedAs(ctx, row))
            documents.push_back(countedDocument(row, *counted));
    }
    return documents;
}

std::vector<ReportedDocument> readReportedDocuments(Context& ctx, Date date)
{
    std::vector<ReportedDocument> documents;
    VatClasses vat;
    std::optional<Date> vatDate;
    for (const Row& row : signedOn(ctx, date)) {
        const auto counted = countedAs(ctx, row);
        if (!counted)
            continue;
        ReportedDocument& document = documents.emplace_back(countedDocument(row, *counted));
        const Date rateDate = rateDateOf(row);
        if (std::exchange(vatDate, rateDate) != rateDate)
            vat = pcargar(ctx, rateDate);
        document.basicRate = vat.basic.rate;
        document.minimumRate = vat.minimum.rate;
        document.currencyFactor = currencyFactor(ctx, row);
        document.lines = readLines(ctx, document.key);
    }
    return documents;
}

} // namespace telvoran
