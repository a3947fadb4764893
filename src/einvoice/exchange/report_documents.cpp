#include "einvoice/exchange/report_documents.h"

#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/store/whose_record.h"
#include "installation/company.h"
#include "library/xml_text.h"
#include "platform/values/text.h"
#include "rates/currency.h"
#include "rates/in_force.h"
#include "rates/vat.h"
#include "tables/installation.h"
#include "tables/parties.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace telvoran {

namespace {

/// The one negative `DocuStatus` that is still reported.
constexpr int reportedVoidStatus = -8;

Rows signedOn(Context& ctx, Date date)
{
    return ctx.db.all("SELECT d.DocuTip, d.DocuNro, d.DocuStatus, d.DocuStatDG, d.DocuDigest, d.DocuFchEmi,"
                      " d.DocuAfcFch, d.DocuMoneda, d.DocuCotiza, d.DocuMerca, d.DocuPorIva, d.DocuDto1, d.DocuDto2,"
                      " d.SucuCod, d.Nro_deudor, s.SucuCDGI"
                      " FROM DOCUME d LEFT OUTER JOIN SUCU s ON s.SucuCod = d.SucuCod"
                      " WHERE d.DocuFirmaF = ? ORDER BY d.DocuTip, d.SucuCod, d.DocuNro",
                      {date});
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

/// What decides where the report counts a signing; its row, when there is one, gives its branch, dates and
/// discounts.
ReportedDocument countedDocument(const SignedCfe& signing, CfeClass cfeClass, DgiState state, const Row* row)
{
    ReportedDocument document{.key = row ? keyOf(*row) : signing.document,
                              .cfe = signing.cfe,
                              .state = state,
                              .cfeClass = cfeClass,
                              .cfeType = signing.cfe.type,
                              .issued = signing.issued};
    if (row) {
        const Row& of = *row;
        document.branchCode = of[SUCU::SucuCDGI] > 0 ? of[SUCU::SucuCDGI] : of[DOCUME::SucuCod];
        document.issued = of[DOCUME::DocuFchEmi];
        document.firstDiscount = of[DOCUME::DocuDto1];
        document.secondDiscount = of[DOCUME::DocuDto2];
        document.goods = of[DOCUME::DocuMerca];
        document.goodsRate = of[DOCUME::DocuPorIva];
    }
    return document;
}

/// A signing with the row that holds it today, if any.
struct Counted {
    ReportedDocument document;
    const Row* row = nullptr;
};

/// The rows of a date that a report counts and whose signing the record lacks.
struct Unrecorded {
    /// Those that hold no log, as the version before left some: each is counted from its row.
    std::vector<const Row*> withoutLog;
    /// Those whose log holds a CFE of the company's: the record cannot say what such a day holds.
    QStringList lacking;
};

bool isCountedRow(Context& ctx, const Row& row)
{
    const auto state = row.as<DgiState>(DOCUME::DocuStatDG);
    const bool isVoid = row[DOCUME::DocuStatus] < 0 && row[DOCUME::DocuStatus] != reportedVoidStatus;
    return state != DgiState::Unsigned && state != DgiState::EnvelopeRejected && !isVoid
           && reportedClass(row[DOCUME::DocuTip], pgete2(ctx, row[DOCUME::DocuTip])) != CfeClass::None;
}

Unrecorded unrecordedRows(Context& ctx, const CfeRecord& record, Date date, const Rows& rows)
{
    std::set<std::pair<QString, qint64>> recorded;
    for (const SignedCfe& signing : record.signedOn(date))
        recorded.insert({trimBlanks(signing.document.type), signing.document.number});
    Unrecorded unrecorded;
    const QString taxId = trimBlanks(pgetruc(ctx));
    for (const Row& row : rows) {
        const QString digest = trimBlanks(row[DOCUME::DocuDigest]);
        if (!isCountedRow(ctx, row) || (!digest.isEmpty() && record.signingWithDigest(digest))
            || recorded.contains({trimBlanks(row[DOCUME::DocuTip]), qint64(row[DOCUME::DocuNro])}))
            continue;
        const QString log = ctx.db.find(documentRow(keyOf(row)), {DOCUME::DocuXML})[DOCUME::DocuXML];
        if (isBlank(log))
            unrecorded.withoutLog.push_back(&row);
        else if (issuerIn(gettoken(log, "CFE")) == taxId) // of another tax id that the company had, it is not ours
            unrecorded.lacking << keyText(keyOf(row));
    }
    return unrecorded;
}

/// A row without a log is counted as the ERP's rows tell it: its CFE type by its kind and its customer, as its
/// signing gave it, and its state.
Counted countedFromRow(Context& ctx, const Row& row)
{
    const QString type = row[DOCUME::DocuTip];
    const Row customer =
        ctx.db.find({DEUDOR::Nro_deudor(row[DOCUME::Nro_deudor])}, {DEUDOR::Ruc_deudor, DEUDOR::CateTip});
    const int code = issuedCfeType(type, pgete2(ctx, type), customer[DEUDOR::Ruc_deudor],
                                   customer.as<CustomerClass>(DEUDOR::CateTip));
    const SignedCfe signing{
        .cfe = {code, seriesOf(type), row[DOCUME::DocuNro]}, .issued = row[DOCUME::DocuFchEmi], .document = keyOf(row)};
    ReportedDocument document =
        countedDocument(signing, reportedClass(type, code), row.as<DgiState>(DOCUME::DocuStatDG), &row);
    document.fromRow = true;
    return {std::move(document), &row};
}

/// The CFEs that the record has as signed on the date, with the rows of that signing date that hold them: the one
/// with the signing's digest, or the signed one at its key that has no digest of another signing.
std::optional<std::vector<Counted>> countedOn(Context& ctx, Date date, const Rows& rows)
{
    const CfeRecord* known = knownCfeRecord(ctx);
    if (!known)
        return std::nullopt;
    const CfeRecord& record = *known;
    const QString taxId = trimBlanks(pgetruc(ctx));
    std::map<QString, const Row*> byDigest;
    std::map<std::pair<QString, qint64>, const Row*> byKey;
    for (const Row& row : rows) {
        if (const QString digest = trimBlanks(row[DOCUME::DocuDigest]); !digest.isEmpty())
            byDigest.emplace(digest, &row);
        byKey.emplace(std::pair(trimBlanks(row[DOCUME::DocuTip]), qint64(row[DOCUME::DocuNro])), &row);
    }
    std::vector<Counted> counted;
    for (const SignedCfe& signing : record.signedOn(date)) {
        // A report under a tax id counts only what was signed under it.
        if (!isTheCompanys(signing, taxId))
            continue;
        const Row* row = nullptr;
        if (const auto found = byDigest.find(signing.digest); found != byDigest.end()) {
            row = found->second;
        } else if (const auto atKey = byKey.find({trimBlanks(signing.document.type), signing.document.number});
                   atKey != byKey.end()) {
            // A row that another document has since taken the number with is not this signing's.
            const Row& atNumber = *atKey->second;
            const QString digest = trimBlanks(atNumber[DOCUME::DocuDigest]);
            if (atNumber.as<DgiState>(DOCUME::DocuStatDG) != DgiState::Unsigned
                && (digest.isEmpty() || !record.signingWithDigest(digest)))
                row = &atNumber;
        }
        // The state as the adjustment before the report left it in the row of the signing; else the record's.
        const DgiState state = row ? row->as<DgiState>(DOCUME::DocuStatDG) : signing.state;
        const bool isVoid = row && (*row)[DOCUME::DocuStatus] < 0 && (*row)[DOCUME::DocuStatus] != reportedVoidStatus;
        const CfeClass cfeClass = reportedClass(signing.document.type, signing.cfe.type);
        if (cfeClass == CfeClass::None || isVoid || state == DgiState::Unsigned || state == DgiState::EnvelopeRejected)
            continue;
        counted.push_back({countedDocument(signing, cfeClass, state, row), row});
    }
    for (const Row* row : unrecordedRows(ctx, record, date, rows).withoutLog) {
        if (Counted fromRow = countedFromRow(ctx, *row); fromRow.document.cfeClass != CfeClass::None)
            counted.push_back(std::move(fromRow));
    }
    // By the signed type and the branch, as the ERP lists a day, and by number.
    std::ranges::stable_sort(counted, [](const Counted& a, const Counted& b) {
        return std::tuple(a.document.cfe.type, a.document.branchCode, a.document.cfe.series, a.document.cfe.number)
               < std::tuple(b.document.cfe.type, b.document.branchCode, b.document.cfe.series, b.document.cfe.number);
    });
    return counted;
}

/// With their lines and rates, or only what decides where each is counted.
std::optional<std::vector<ReportedDocument>> readDocuments(Context& ctx, Date date, bool withAmounts)
{
    const Rows rows = signedOn(ctx, date);
    const auto counted = countedOn(ctx, date, rows);
    if (!counted)
        return std::nullopt;
    std::vector<ReportedDocument> documents;
    VatClasses vat;
    std::optional<Date> vatDate;
    for (const Counted& each : *counted) {
        ReportedDocument& document = documents.emplace_back(each.document);
        if (!withAmounts || !each.row)
            continue; // a signing whose row is gone is counted, with no amounts
        const Date rateDate = rateDateOf(*each.row);
        if (std::exchange(vatDate, rateDate) != rateDate)
            vat = pcargar(ctx, rateDate);
        document.basicRate = vat.basic.rate;
        document.minimumRate = vat.minimum.rate;
        document.currencyFactor = currencyFactor(ctx, *each.row);
        document.lines = readLines(ctx, document.key);
    }
    return documents;
}

} // namespace

QString signedRowsTheRecordLacks(Context& ctx, Date date)
{
    const CfeRecord* record = knownCfeRecord(ctx);
    if (!record)
        return {};
    const QStringList lacking = unrecordedRows(ctx, *record, date, signedOn(ctx, date)).lacking;
    if (lacking.isEmpty())
        return {};
    return manyNamed(lacking) + (lacking.size() == 1 ? " firmado sin registro" : " firmados sin registro");
}

QString manyNamed(const QStringList& keys)
{
    return keys.size() == 1 ? keys.front() : QString("%1 y %2 más").arg(keys.front()).arg(keys.size() - 1);
}

std::vector<DocumentKey> documentsSignedOn(Context& ctx, Date date)
{
    std::vector<DocumentKey> keys;
    for (const Row& row : signedOn(ctx, date)) {
        if (row[DOCUME::DocuStatus] >= 0 || row[DOCUME::DocuStatus] == reportedVoidStatus)
            keys.push_back(keyOf(row));
    }
    return keys;
}

std::vector<CfeNumber> numbersOf(const std::vector<ReportedDocument>& documents)
{
    std::vector<CfeNumber> numbers;
    numbers.reserve(documents.size());
    for (const ReportedDocument& document : documents)
        numbers.push_back(document.cfe);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::optional<std::vector<ReportedDocument>> readReportedDocuments(Context& ctx, Date date)
{
    return readDocuments(ctx, date, true);
}

std::optional<std::vector<ReportedDocument>> readCountedDocuments(Context& ctx, Date date)
{
    return readDocuments(ctx, date, false);
}

} // namespace telvoran
