#include "einvoice/issuing/lookups.h"

#include "einvoice/issuing/document_rules.h"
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

/// The authorisations of the ranges of the document's kind, of the company or of a branch, current or not, that
/// hold its number. All kinds' ranges are read at once, for the pass.
std::vector<qint64> authorisationsEverHolding(Context& ctx, const DocumentKey& key)
{
    const QString kind = kindOf(key.type);
    std::vector<qint64> found;
    const auto collect = [&](const RangeColumns& range, const Column<QString>& owner) {
        const QString query =
            QStringLiteral("SELECT %1 FROM %2")
                .arg(columnList({owner, range.series, range.first, range.last, range.number}), owner.tableName);
        for (const Row& row : ctx.db.allRemembered(query)) {
            if (sameText(row[owner], kind) && holds(range, row, key))
                found.push_back(row[range.number]);
        }
    };
    collect(companyRanges, CAETIPO::VDTiTip);
    collect(branchRanges, VTIPSUC::VDTiTip);
    return found;
}

/// Whether documents of a kind of that code may be signed with that type. The kind's name, which `kind` gives, is
/// looked at only where the code does not settle it, as for most kinds it does.
bool mayBeSignedAs(int codeOfKind, int cfeType, const auto& kind)
{
    return codeOfKind == cfeType
           || (cfeType == CfeType::ticketCreditNote && codeOfKind == CfeType::invoiceCreditNote
               && kind().startsWith(u"NCRF"));
}

/// A CFE type, series and number, as a signed CFE has them.
struct SpentNumber {
    int cfeType = 0;
    QString series;
    int number = 0;

    /// The numbers of the series "A" envelopes that may carry it: its kind's code is the type, but for an "NCRF"
    /// note signed as a ticket's.
    [[nodiscard]] std::vector<qint64> envelopeNumbers() const
    {
        std::vector<qint64> numbers{numberOfSeriesA(cfeType)};
        if (cfeType == CfeType::ticketCreditNote)
            numbers.push_back(numberOfSeriesA(CfeType::invoiceCreditNote));
        return numbers;
    }

    /// Whether the reference of a series "A" envelope may be of it; any other reference may be.
    [[nodiscard]] bool mayBeIn(const QString& reference) const { return !isSeriesA(reference) || isNamedBy(reference); }

    /// Whether a document whose row has that reference and that log holds it. A log without a CFE, which another
    /// program may have cleared, leaves the reference of a series "A" envelope to tell.
    [[nodiscard]] bool isHeldBy(const QString& reference, const QString& log) const
    {
        const QString cfe = gettoken(log, "CFE");
        if (cfe.isEmpty())
            return isSeriesA(reference) && isNamedBy(reference);
        return valueOf(cfe, "TipoCFE").toInt() == cfeType && trimBlanks(valueOf(cfe, "Serie")) == series
               && valueOf(cfe, "Nro").toLongLong() == number;
    }

private:
    [[nodiscard]] qint64 numberOfSeriesA(int code) const { return code * qint64{10'000'000} + number; }

    static qint64 envelopeIn(const QString& reference)
    {
        const auto underscore = reference.indexOf(u'_');
        return underscore < 0 ? 0 : reference.mid(underscore + 1).toLongLong();
    }

    [[nodiscard]] bool isSeriesA(const QString& reference) const { return series == u"A" && envelopeIn(reference) > 0; }

    [[nodiscard]] bool isNamedBy(const QString& reference) const
    {
        const std::vector<qint64> numbers = envelopeNumbers();
        return std::ranges::find(numbers, envelopeIn(reference)) != numbers.end();
    }
};

QString placeholders(const QStringList& values)
{
    return QStringList(values.size(), "?").join(", ");
}

/// The signed document among those of the condition whose log holds the CFE, whatever its key, kind, code or
/// customer say today. A log is read only where the reference does not rule it out.
std::optional<DocumentKey> holderAmong(Context& ctx, const SpentNumber& spent, const QString& condition,
                                       const Parameters& parameters)
{
    const Rows signedRows =
        ctx.db.all("SELECT DocuTip, DocuNro, DocuSobre FROM DOCUME WHERE DocuStatDG <> 0 AND " + condition, parameters);
    for (const Row& row : signedRows) {
        const DocumentKey key{row[DOCUME::DocuTip], row[DOCUME::DocuNro]};
        const QString reference = trimBlanks(row[DOCUME::DocuSobre]);
        if (spent.mayBeIn(reference)
            && spent.isHeldBy(reference, ctx.db.find(documentRow(key), {DOCUME::DocuXML})[DOCUME::DocuXML]))
            return key;
    }
    return std::nullopt;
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

/// The other kinds, as document types of the same series, whose rows may hold a CFE number.
struct PossibleHolders {
    QStringList atSameNumber; ///< kinds that share the type, or the grant of the number
    QStringList movedFrom;    ///< kinds that share the type and the number, whose row may have been moved off it
};

PossibleHolders possibleHolders(Context& ctx, const DocumentKey& key, int cfeType, qint64 authorisation)
{
    const QString series = storedSeriesOf(key.type);
    const QString ownKind = kindOf(key.type);
    PossibleHolders possible;
    // Read once a pass; documents are read only where another kind may have reached the number.
    for (const Row& kindRow : ctx.db.allRemembered("SELECT VDTiTip, VDocuDGI FROM VDTIPO")) {
        const QString kind = kindOf(kindRow[VDTIPO::VDTiTip]);
        if (sameText(kind, ownKind) || cfeClassOf(kind, cfeType) == CfeClass::None)
            continue;
        const DocumentKey other{kind + series, key.number};
        const bool sharesType = mayBeSignedAs(kindRow[VDTIPO::VDocuDGI], cfeType, [&] { return kind; });
        const std::vector<qint64> held = authorisationsEverHolding(ctx, other);
        // The authority grants a number of a type once: a kind whose code was another when it signed still holds
        // the range of that grant.
        const bool sharesGrant = std::ranges::find(held, authorisation) != held.end();
        if (sharesType || sharesGrant)
            possible.atSameNumber << other.type;
        // Two kinds of one type with numbers in common: a row of the other may have been moved off its number.
        if (sharesType && !held.empty())
            possible.movedFrom << other.type;
    }
    return possible;
}

std::optional<DocumentKey> holderAtSameNumber(Context& ctx, const SpentNumber& spent, const QStringList& types)
{
    Parameters parameters{DOCUME::DocuNro(spent.number)};
    for (const QString& type : types)
        parameters.push_back(DOCUME::DocuTip(type));
    return holderAmong(ctx, spent, "DocuNro = ? AND DocuTip IN (" + placeholders(types) + u')', parameters);
}

/// A series "A" envelope is numbered by its code and the document's number, which stay in its reference.
std::optional<DocumentKey> holderMovedOff(Context& ctx, const SpentNumber& spent, const QStringList& types)
{
    if (types.isEmpty() || spent.series != u"A")
        return std::nullopt;
    for (const qint64 envelope : spent.envelopeNumbers()) {
        Parameters parameters;
        for (const QString& type : types)
            parameters.push_back(DOCUME::DocuTip(type));
        // Unpadded, as a pattern must be: the stored reference is followed by blanks.
        parameters.push_back(QString("%_" + QString::number(envelope) + u'%'));
        parameters.push_back(DOCUME::DocuIdResp(envelope));
        if (auto holder = holderAmong(
                ctx, spent, "DocuTip IN (" + placeholders(types) + ") AND (DocuSobre LIKE ? OR DocuIdResp = ?)",
                parameters))
            return holder;
    }
    return std::nullopt;
}

} // namespace

std::optional<DocumentKey> holderOfCfeNumber(Context& ctx, const DocumentKey& key, int cfeType, qint64 authorisation)
{
    const PossibleHolders possible = possibleHolders(ctx, key, cfeType, authorisation);
    if (possible.atSameNumber.isEmpty())
        return std::nullopt;
    const SpentNumber spent{cfeType, seriesOf(key.type), key.number};
    if (auto holder = holderAtSameNumber(ctx, spent, possible.atSameNumber))
        return holder;
    return holderMovedOff(ctx, spent, possible.movedFrom);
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
