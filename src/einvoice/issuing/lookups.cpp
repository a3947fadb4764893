#include "einvoice/issuing/lookups.h"

#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/services/authority.h"
#include "einvoice/signing/xml_signature.h"
#include "installation/audit.h"
#include "library/xml_text.h"
#include "tables/parties.h"

#include <algorithm>

namespace telvoran {

namespace {

/// The company's ranges and the branches' differ only in the names of their columns.
struct RangeColumns {
    Column<QString> series;
    Column<int> first;
    Column<int> last;
    Column<qint64> number;
    Column<Date> granted;
    Column<Date> due;
};

constexpr RangeColumns companyRanges{CAETIPO::CAETSerie, CAETIPO::CAETInicio, CAETIPO::CAETFinal,
                                     CAETIPO::CAETNro,   CAETIPO::CAETDFch,   CAETIPO::CAETHFch};
constexpr RangeColumns branchRanges{VTIPSUC::CAESSerie, VTIPSUC::CAESInicio, VTIPSUC::CAESFinal,
                                    VTIPSUC::CAESNro,   VTIPSUC::CAESDFch,   VTIPSUC::CAESHFch};

/// Those of an owner, in the order in which they were granted. Remembered for the pass.
Rows rangesOf(Context& ctx, const RangeColumns& range, const ColumnValues& owner)
{
    const QString query = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                              .arg(columnList({range.series, range.first, range.last, range.number, range.due}),
                                   range.series.tableName, equalities(owner), range.granted.name);
    return ctx.db.allRemembered(query, Parameters(owner.begin(), owner.end()));
}

/// As stored: " A" and "A " are two series here.
QString storedSeriesOf(const QString& type)
{
    return type.mid(kindOf(type).size());
}

bool holds(const RangeColumns& range, const Row& row, const DocumentKey& key)
{
    return row[range.first] <= key.number && key.number <= row[range.last]
           && sameText(row[range.series], storedSeriesOf(key.type));
}

Authorisation latestCovering(Context& ctx, const RangeColumns& range, const ColumnValues& owner, const DocumentKey& key,
                             Date issued)
{
    Authorisation latest;
    for (const Row& row : rangesOf(ctx, range, owner)) {
        if (holds(range, row, key) && row[range.due] > issued)
            latest = {0, row[range.number], row[range.first], row[range.last], row[range.due]};
    }
    return latest;
}

} // namespace

Authorisation pgetcae(Context& ctx, const DocumentKey& key)
{
    const Row document = ctx.db.find(documentRow(key), {DOCUME::DocuFchEmi, DOCUME::SucuCod});
    return pgetcae(ctx, key, document[DOCUME::DocuFchEmi], document[DOCUME::SucuCod]);
}

Authorisation pgetcae(Context& ctx, const DocumentKey& key, Date issued, int branch)
{
    const QString kind = kindOf(key.type);
    const Row kindRow = ctx.db.findRemembered({VDTIPO::VDTiTip(kind)});
    if (!kindRow)
        return {};

    Authorisation found = latestCovering(ctx, companyRanges, {CAETIPO::VDTiTip(kind)}, key, issued);
    if (found.number == 0) {
        const ColumnValues ofBranch{VTIPSUC::VDTiTip(kind), VTIPSUC::SucuCod(branch)};
        found = latestCovering(ctx, branchRanges, ofBranch, key, issued);
    }
    found.cfeType = kindRow[VDTIPO::VDocuDGI];
    return found;
}

namespace {

/// Whether the row of a document holds that signing.
bool holdsSigning(Context& ctx, const DocumentKey& key, const QString& digest)
{
    const Row row = ctx.db.find(documentRow(key), {DOCUME::DocuDigest, DOCUME::DocuXML});
    return row
           && (trimBlanks(row[DOCUME::DocuDigest]) == digest || trimBlanks(xGetDigest(row[DOCUME::DocuXML])) == digest);
}

/// The document whose row holds the signing today, wherever it has been moved; nothing when no row holds it.
std::optional<DocumentKey> holderToday(Context& ctx, const SignedCfe& signing)
{
    if (holdsSigning(ctx, signing.document, signing.digest))
        return signing.document;
    const Row moved =
        ctx.db.first("SELECT DocuTip, DocuNro FROM DOCUME WHERE DocuDigest = ?", {DOCUME::DocuDigest(signing.digest)});
    if (moved)
        return DocumentKey{moved[DOCUME::DocuTip], moved[DOCUME::DocuNro]};
    return std::nullopt;
}

} // namespace

std::optional<HeldNumber> holderOfCfeNumber(Context& ctx, const CfeRecord& record, const DocumentKey& key,
                                            const CfeNumber& cfe)
{
    for (const SignedCfe& signing : record.signingsOf(cfe)) {
        // Its own signing that never reached a file was never committed: it signs the number again.
        if (signing.document == key && signing.envelopeFile.isEmpty())
            continue;
        const auto today = holderToday(ctx, signing);
        return HeldNumber{.holder = today.value_or(signing.document), .foundToday = today.has_value()};
    }
    // Signed so long ago that the record keeps only its number.
    if (record.signingsOf(cfe).empty() && record.isSpent(cfe))
        return HeldNumber{};
    return std::nullopt;
}

namespace {

/// A number that the record lacks where it cannot vouch for its range is free only once the authority says that it
/// never received it; a number that the authority has is placed in the record as spent, which may end the doubt.
IssueError numberFreeAtTheAuthority(Context& ctx, CfeRecord& record, const DocumentKey& key, const CfeNumber& cfe)
{
    const auto why = whyNotVouchedFor(record, cfe);
    if (!why)
        return IssueError::None;
    auditOnceADay(ctx, workstationUser,
                  "CFE " + QString::number(cfe.type) + u' ' + cfe.series + " se consultan a DGI: el registro " + *why);
    switch (cfeOnRecord(xStatCFE(ctx, cfe.type, cfe.series, cfe.number))) {
    case CfeOnRecord::NotReceived:
        return IssueError::None;
    case CfeOnRecord::Held:
        std::ignore = record.notePlacedByTheAuthority(cfe);
        auditWaitingDocument(ctx, key, "su CFE " + cfeNumberText(cfe) + " ya lo tiene DGI");
        return IssueError::NumberHeld;
    case CfeOnRecord::NoAnswer:
        break;
    }
    auditWaitingDocument(ctx, key, "DGI no responde si ya tiene su CFE " + cfeNumberText(cfe));
    return IssueError::NumberHeld;
}

} // namespace

IssueError checkCfeNumber(Context& ctx, const DocumentKey& key, const CfeNumber& cfe)
{
    CfeRecord* record = knownCfeRecord(ctx);
    if (!record)
        return IssueError::NoRecord;
    const int failuresBefore = ctx.db.failures();
    const auto held = holderOfCfeNumber(ctx, *record, key, cfe);
    if (ctx.db.failures() != failuresBefore)
        return IssueError::NotFillable; // the holder is not known for sure
    if (!held)
        return numberFreeAtTheAuthority(ctx, *record, key, cfe);
    // A holder whose row no longer holds the signing is named by its key then.
    const QString holder = trimBlanks(held->holder.type) + u' ' + QString::number(held->holder.number);
    if (held->holder.type.isEmpty())
        auditWaitingDocument(ctx, key, "su CFE " + cfeNumberText(cfe) + " ya fue firmado antes");
    else
        auditWaitingDocument(
            ctx, key, "su CFE " + cfeNumberText(cfe) + (held->foundToday ? " ya es de " : " ya fue de ") + holder);
    return IssueError::NumberHeld;
}

void auditWaitingDocument(Context& ctx, const DocumentKey& key, const QString& reason)
{
    auditOnceADay(ctx, workstationUser, "Sin Firmar " + keyText(key) + ": " + reason);
}

PaymentForm pgetforma(Context& ctx, const DocumentKey& key, const Row& document)
{
    if (key.type.startsWith(u"FC") || key.type.startsWith(u"DC")) {
        const Date lastDue = document[VENCIM::DocuFchVto];
        return lastDue > document[DOCUME::DocuFchEmi] ? PaymentForm::Credit : PaymentForm::Cash;
    }
    if (!key.type.startsWith(u"NC"))
        return PaymentForm::Cash;

    const DocumentKey invoice{document[DOCUME::DocuAfcTip], document[DOCUME::DocuAfcNro]};
    const Row laterInstalment = ctx.db.first(
        "SELECT V.DocuFchVto FROM VENCIM V JOIN DOCUME D ON D.DocuTip = V.DocuTip AND D.DocuNro = V.DocuNro"
        " WHERE V.DocuTip = ? AND V.DocuNro = ? AND V.DocuMonto > 0 AND V.DocuFchVto > D.DocuFchEmi",
        {VENCIM::DocuTip(invoice.type), invoice.number});
    return laterInstalment ? PaymentForm::Credit : PaymentForm::Cash;
}

int pchdced(const QString& text, qint64 number)
{
    qint64 digits = number != 0 ? number : leadingNumber(text).toInteger();
    qint64 sum = 0;
    for (int weights = 2'987'634; digits > 0; digits /= 10, weights /= 10)
        sum += (digits % 10) * (weights % 10);
    return static_cast<int>((10 - sum % 10) % 10);
}

} // namespace telvoran
