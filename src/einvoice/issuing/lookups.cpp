#include "einvoice/issuing/lookups.h"

#include "einvoice/issuing/document_rules.h"
#include "installation/audit.h"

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

Authorisation latestCovering(Context& ctx, const RangeColumns& range, const ColumnValues& owner, const DocumentKey& key,
                             Date issued)
{
    const QString query = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                              .arg(columnList({range.series, range.first, range.last, range.number, range.due}),
                                   range.series.tableName, equalities(owner), range.granted.name);
    // As stored: " A" and "A " are two series here.
    const QString series = key.type.mid(kindOf(key.type).size());

    Authorisation latest;
    for (const Row& row : ctx.db.allRemembered(query, Parameters(owner.begin(), owner.end()))) {
        const bool holdsNumber = row[range.first] <= key.number && key.number <= row[range.last];
        if (holdsNumber && row[range.due] > issued && sameText(row[range.series], series))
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

void auditWaitingDocument(Context& ctx, const DocumentKey& key, const QString& reason)
{
    auditOnceADay(ctx, workstationUser, "Sin Firmar " + keyText(key) + ": " + reason);
}

PaymentForm pgetforma(Context& ctx, const DocumentKey& key)
{
    DocumentKey invoice = key;
    if (key.type.startsWith(u"NC")) {
        const Row note = ctx.db.find(documentRow(key), {DOCUME::DocuAfcTip, DOCUME::DocuAfcNro});
        invoice = {note[DOCUME::DocuAfcTip], note[DOCUME::DocuAfcNro]};
    } else if (!key.type.startsWith(u"FC") && !key.type.startsWith(u"DC")) {
        return PaymentForm::Cash;
    }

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
