#include "einvoice/issuing/signed_record.h"

#include "einvoice/issuing/date_texts.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/signing/xml_signature.h"
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "installation/audit.h"
#include "installation/company.h"
#include "installation/workstation.h"
#include "library/xml_text.h"
#include "platform/values/text.h"
#include "tables/installation.h"

#include <QDir>

#include <algorithm>
#include <set>

namespace telvoran {

namespace {

/// The element of a document's log in which the version before kept when the authority first said that it had
/// the document's envelope already.
constexpr QLatin1String firstRefusalElement{"SobreRepetido"};

/// No day holds more CFEs of one type and series than this; a report that claims a wider range is not believed.
constexpr int widestRange = 1'000'000;

/// What the version before left, gathered before it is taken in.
class Gathered {
public:
    void take(SignedCfe signing, bool fromRow)
    {
        const auto found = m_byDigest.find(signing.digest);
        if (found == m_byDigest.end()) {
            m_byDigest.emplace(signing.digest, m_signings.size());
            m_signings.push_back(std::move(signing));
            return;
        }
        SignedCfe& known = m_signings[found->second];
        if (!fromRow && !signing.envelopeFile.isEmpty())
            known.envelopeFile = signing.envelopeFile;
        if (fromRow) {
            known.state = signing.state;
            known.document = signing.document;
            known.repetition = signing.repetition;
        }
    }

    /// The envelope that a file of the tree holds tells the state where no row tells it. The tree keeps suppliers'
    /// envelopes too: only those that the company issued are its signings.
    void takeFile(const StoreFolder& folder, const FileEntry& file, DgiState state, const QString& issuer)
    {
        const QString text = QString::fromUtf8(folder.read(file.name));
        if (trimBlanks(valueOf(gettoken(text, "Caratula"), "RUCEmisor")) != issuer)
            return;
        for (int occurrence = 1;; ++occurrence) {
            const QString cfe = gettoken(text, "CFE", occurrence);
            if (cfe.isEmpty())
                break;
            // A cover may name us over another's CFE.
            auto signing = issuerIn(cfe) == issuer ? signingIn(cfe) : std::nullopt;
            if (!signing)
                continue;
            signing->envelopeNumber = valueOf(gettoken(text, "Caratula"), "Idemisor").toLongLong();
            signing->envelopeFile = file.name;
            signing->state = state;
            take(std::move(*signing), false);
        }
    }

    /// Of several signings under one number, the accepted one holds it, or else the earliest.
    std::vector<SignedCfe> signings()
    {
        std::ranges::stable_sort(m_signings, [](const SignedCfe& a, const SignedCfe& b) {
            if (a.cfe != b.cfe)
                return a.cfe < b.cfe;
            if ((a.state == DgiState::Accepted) != (b.state == DgiState::Accepted))
                return a.state == DgiState::Accepted;
            return a.stamp < b.stamp;
        });
        for (std::size_t at = 1; at < m_signings.size(); ++at)
            m_signings[at].second = m_signings[at].cfe == m_signings[at - 1].cfe;
        return m_signings;
    }

private:
    std::vector<SignedCfe> m_signings;
    std::map<QString, std::size_t> m_byDigest;
};

/// The CFE numbers that a daily report counts: the ranges of used and of annulled numbers of each type.
std::vector<CfeNumber> countedIn(const QString& report)
{
    std::vector<CfeNumber> counted;
    const QStringList pieces = report.split(QStringLiteral("<TipoComp>"));
    for (qsizetype at = 1; at < pieces.size(); ++at) {
        const QString& piece = pieces[at];
        const int type = leadingNumber(piece).toInteger();
        for (const char* range : {"RDU_Item", "RDA_Item"}) {
            for (const QString& item : firstElements(piece, range, piece.size())) {
                const int from = leadingNumber(valueOf(item, "NroDesde")).toInteger();
                const int to = leadingNumber(valueOf(item, "NroHasta")).toInteger();
                if (from <= 0 || to < from || to - from >= widestRange)
                    continue;
                for (int number = from; number <= to; ++number)
                    counted.push_back({type, trimBlanks(valueOf(item, "Serie")), number});
            }
        }
    }
    return counted;
}

/// How many CFEs of each contingency type a daily report counts: those it counts without their numbers.
std::map<int, int> talliedIn(const QString& report)
{
    std::map<int, int> tally;
    const QStringList pieces = report.split(QStringLiteral("<TipoComp>"));
    for (qsizetype at = 1; at < pieces.size(); ++at) {
        const auto type = static_cast<int>(leadingNumber(pieces[at]).toInteger());
        if (CfeType::ordinary(type) != type)
            tally[type] += static_cast<int>(leadingNumber(valueOf(pieces[at], "CantCFCEmi")).toInteger());
    }
    return tally;
}

std::optional<SignedReport> reportIn(const StoreFolder& folder, const FileEntry& file, ReportFate state,
                                     const QString& issuer)
{
    const QString text = QString::fromUtf8(folder.read(file.name));
    // A report names the issuer in its file's name, and in its cover.
    const QString named = file.name.section(u'_', 1, 1);
    if (named != issuer && trimBlanks(valueOf(gettoken(text, "Caratula"), "RUCEmisor")) != issuer)
        return std::nullopt;
    auto report = signedReportIn(text, file.name);
    if (report)
        report->state = state;
    return report;
}

/// The version before counted the wait by the clock alone: so much of it as the clock says has passed is taken for
/// waited, short of one spacing, and the steady clock counts on from the next pass.
RepetitionWait waitSince(DateTime firstRefusal, DateTime now)
{
    const auto passed = now < firstRefusal ? std::chrono::milliseconds(0) : now - firstRefusal;
    const auto waited = std::min(std::chrono::duration_cast<std::chrono::seconds>(passed),
                                 std::chrono::seconds(RepetitionWait::length - RepetitionWait::spacing));
    return {.firstRefusal = firstRefusal, .waited = waited, .lastNoted = now.toWholeSeconds()};
}

/// Whether a signing is the holder of a range of spent numbers: signed on a day of which the record keeps only the
/// numbers, under one of them, with no signing of the number held. It settled long ago.
bool holdsItsRange(const CfeRecord& record, const CfeNumber& cfe, Date signedOn)
{
    return !record.wholeSince().isEmpty() && signedOn < record.wholeSince() && record.isSpentAsRange(cfe)
           && record.signingsOf(cfe).empty();
}

/// The signed rows of the ERP that the condition picks, each read alone, so that no more than one log is held at a
/// time. Those whose digest the record has already are not read, nor those that hold a range of spent numbers by
/// their keys.
bool gatherRows(Context& ctx, Gathered& gathered, const CfeRecord& record, const QString& condition,
                const Parameters& parameters)
{
    const int failuresBefore = ctx.db.failures();
    const Rows keys =
        ctx.db.all("SELECT DocuTip, DocuNro, DocuDigest, DocuFirmaF FROM DOCUME WHERE COALESCE(DocuXML, '') <> ''"
                   " AND ("
                       + condition + u')',
                   parameters);
    const QString issuer = keys.empty() ? QString() : trimBlanks(pgetruc(ctx));
    std::map<QString, int> codes;
    for (const Row& each : keys) {
        if (record.signingWithDigest(trimBlanks(each[DOCUME::DocuDigest])))
            continue;
        const DocumentKey key{each[DOCUME::DocuTip], each[DOCUME::DocuNro]};
        const auto code = codes.try_emplace(key.type, 0);
        if (code.second)
            code.first->second = pgete2(ctx, key.type);
        if (holdsItsRange(record, {code.first->second, seriesOf(key.type), key.number}, each[DOCUME::DocuFirmaF]))
            continue;
        const Row row = ctx.db.find(documentRow(key), {DOCUME::DocuStatDG, DOCUME::DocuXML, DOCUME::DocuSobre});
        const QString log = row[DOCUME::DocuXML];
        const QString cfe = gettoken(log, "CFE");
        // Signed under another tax id, which the company had before: none of it is this issuer's.
        auto signing = issuerIn(cfe) == issuer ? signingIn(cfe) : std::nullopt;
        if (!signing || holdsItsRange(record, signing->cfe, signing->signedOn))
            continue;
        if (signing->document.type.isEmpty())
            signing->document = key;
        signing->envelopeNumber = valueOf(gettoken(log, "Caratula"), "Idemisor").toLongLong();
        signing->envelopeReference = trimBlanks(row[DOCUME::DocuSobre]);
        if (!signing->envelopeReference.isEmpty())
            signing->envelopeFile = envelopeFileName(issuer, signing->envelopeReference);
        signing->state = row.as<DgiState>(DOCUME::DocuStatDG);
        if (const DateTime refused = pgetisotime(valueOf(log, firstRefusalElement)); !refused.isEmpty())
            signing->repetition = waitSince(refused, ctx.clock.now());
        gathered.take(std::move(*signing), true);
    }
    return ctx.db.failures() == failuresBefore;
}

/// The envelopes and reports of the EFACTUR tree; the archive's months are the folders inside ACEPTADS. A signing
/// of a row that stands in the tree too takes its file's name.
bool gatherFiles(Context& ctx, Gathered& gathered, std::vector<SignedReport>& reports)
{
    const EfacturStore store = efacturStore(ctx);
    if (!store.waiting.exists())
        return true;
    std::vector<StoreFolder> months;
    for (const QString& month : QDir(store.accepted.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        months.push_back(store.accepted.subFolder(month));

    struct Place {
        const StoreFolder* folder;
        std::optional<DgiState> envelopes;
        std::optional<ReportFate> reports;
    };
    // A report that still waits may have gone, its reply lost: it is asked about before it goes again. The envelopes
    // that lie in ACEPTADS itself are those that we accepted from suppliers: ours lie in its months.
    std::vector<Place> places{{&store.waiting, DgiState::Signed, ReportFate::ReplyMissing},
                              {&store.accepted, std::nullopt, ReportFate::Accepted},
                              {&store.rejected, DgiState::EnvelopeRejected, ReportFate::Rejected},
                              {&store.mailed, DgiState::Signed, std::nullopt}};
    for (const StoreFolder& month : months)
        places.push_back({&month, DgiState::Signed, std::nullopt});
    const QString issuer = trimBlanks(pgetruc(ctx));
    for (const Place& place : places) {
        if (!place.folder->exists())
            continue;
        const auto files = place.folder->tryList("*.xml");
        if (!files)
            return false;
        for (const FileEntry& file : *files) {
            const QString name = file.name.toLower();
            if (name.startsWith(u"sob") && place.envelopes)
                gathered.takeFile(*place.folder, file, *place.envelopes, issuer);
            else if (name.startsWith(u"rep") && place.reports)
                if (auto report = reportIn(*place.folder, file, *place.reports, issuer))
                    reports.push_back(std::move(*report));
        }
    }
    return true;
}

} // namespace

std::optional<SignedReport> signedReportIn(const QString& text, const QString& fileName)
{
    const QString cover = gettoken(text, "Caratula");
    SignedReport report{.date = Date::fromIso(valueOf(cover, "FechaResumen")),
                        .sequence = static_cast<int>(leadingNumber(valueOf(cover, "SecEnvio")).toInteger()),
                        .file = fileName,
                        .signedAt = DateTime::fromIso(valueOf(cover, "TmstFirmaEnv")),
                        .counts = countedIn(text),
                        .tallied = talliedIn(text)};
    if (report.date.isEmpty() || report.sequence <= 0)
        return std::nullopt;
    return report;
}

QString issuerIn(const QString& cfe)
{
    return trimBlanks(valueOf(gettoken(cfe, "Emisor"), "RUCEmisor"));
}

std::optional<SignedCfe> signingIn(const QString& cfe)
{
    const QString digest = trimBlanks(xGetDigest(cfe));
    const QString identity = gettoken(cfe, "IdDoc");
    SignedCfe signing{.cfe = {.type = static_cast<int>(leadingNumber(valueOf(identity, "TipoCFE")).toInteger()),
                              .series = trimBlanks(valueOf(identity, "Serie")),
                              .number = static_cast<int>(leadingNumber(valueOf(identity, "Nro")).toInteger())},
                      .authorisation = leadingNumber(valueOf(gettoken(cfe, "CAEData"), "CAE_ID")).toInteger(),
                      .issued = Date::fromIso(valueOf(identity, "FchEmis")),
                      .stamp = trimBlanks(valueOf(cfe, "TmstFirma")),
                      .digest = digest};
    signing.signedOn = pgetisodate(signing.stamp);
    if (const auto key = keyInAdditionalText(valueOf(cfe, "InfoAdicionalDoc")))
        signing.document = *key;
    if (digest.isEmpty() || signing.cfe.type <= 0 || signing.cfe.number <= 0)
        return std::nullopt;
    return signing;
}

namespace {

/// Takes in what the version before left: the signed CFEs of the documents' logs and of the envelope files of the
/// EFACTUR tree, and the daily reports there, a waiting one as one whose reply may be lost. Of several signings under
/// one number, the one that the authority accepted holds it, or else the earliest. False when a row or a folder could
/// not be read.
bool buildCfeRecord(Context& ctx, CfeRecord& record)
{
    Gathered gathered;
    std::vector<SignedReport> reports;
    const bool read = gatherRows(ctx, gathered, record, "DocuStatDG <> 0 OR RTRIM(COALESCE(DocuDigest, '')) <> ''", {})
                      && gatherFiles(ctx, gathered, reports);
    ctx.db.commit();
    const std::vector<SignedCfe> signings = gathered.signings();
    if (!read || !record.noteBuilt(signings, reports, ctx.clock.now()))
        return false;
    if (!signings.empty() || !reports.empty())
        paudit(ctx, workstationUser,
               QString("Registro de CFE firmados: %1 CFE y %2 reportes de antes")
                   .arg(signings.size())
                   .arg(reports.size()));
    return true;
}

/// Whether a line that the record could not read may have told of anything: one that still reads as a signing's
/// line, with its number, told of that number alone, and one of another kind of a CFE that the record has told only
/// of what became of it, which the rows and the authority tell again.
bool mayHaveToldAnything(const CfeRecord& record)
{
    return std::ranges::any_of(record.unreadable(), [&](const UnreadableLine& lost) {
        if (lost.kind.isEmpty() || lost.kind == u"cfe")
            return !lost.cfe;
        return lost.cfe && !record.isSpent(*lost.cfe);
    });
}

/// Which signed rows are compared with the record at a start. A backup put back holds an older record, and a power
/// loss takes its last lines: what was signed since is in the rows signed since the day before its last signing day,
/// or under a number of a kind above the highest that it has of that kind, whatever the clock said then; and a
/// signing's line that it could not read names the number of its row. But a record that could not read a line that
/// may have told of anything says nothing of what it lacks: then every signed row is compared, once.
std::pair<QString, Parameters> rowsToCompare(const CfeRecord& record, bool everyRow)
{
    QString condition = "DocuStatDG <> 0 AND RTRIM(COALESCE(DocuDigest, '')) <> ''";
    const Date last = record.lastSigningDay();
    if (everyRow || last.isEmpty())
        return {condition, {}};
    Parameters parameters{DOCUME::DocuFirmaF(last - 1)};
    QString later = "DocuFirmaF >= ?";
    for (const UnreadableLine& lost : record.unreadable()) {
        if (lost.kind == u"cfe" && lost.cfe) {
            later += " OR DocuNro = ?";
            parameters.push_back(DOCUME::DocuNro(lost.cfe->number));
        }
    }
    for (const auto& [kind, highest] : record.highestNumbers()) {
        later += " OR (DocuTip = ? AND DocuNro > ?)";
        parameters.push_back(DOCUME::DocuTip(kind));
        parameters.push_back(DOCUME::DocuNro(highest));
    }
    return {condition + " AND (" + later + u')', parameters};
}

/// Signings that the record holds without their envelope file, which a power loss between its two lines left: the
/// row that holds the signing names its envelope, whatever the clock said when it was signed.
bool completeHalfFiled(Context& ctx, CfeRecord& record)
{
    const int failuresBefore = ctx.db.failures();
    QString issuer;
    for (const SignedCfe& signing : record.unfiled()) {
        const Row row =
            ctx.db.find(documentRow(signing.document), {DOCUME::DocuStatDG, DOCUME::DocuDigest, DOCUME::DocuSobre});
        const QString reference = trimBlanks(row[DOCUME::DocuSobre]);
        if (!row || row.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Unsigned || reference.isEmpty()
            || trimBlanks(row[DOCUME::DocuDigest]) != signing.digest)
            continue;
        if (issuer.isEmpty())
            issuer = trimBlanks(pgetruc(ctx));
        if (!record.noteFiled(signing.cfe, signing.digest, reference, envelopeFileName(issuer, reference)))
            return false;
        paudit(ctx, workstationUser,
               "Registro de CFE firmados: " + cfeNumberText(signing.cfe) + " retoma su sobre " + reference);
    }
    return ctx.db.failures() == failuresBefore;
}

/// The numbers that a start found signed and the record lacked, by CFE type and series.
using FoundNumbers = std::map<std::pair<int, QString>, std::set<int>>;

/// The numbers of which every workstation's trail names, since that day, an envelope filed whose signing the record
/// lacks: a backup put back, with that document's log cleared since, leaves no other trace of it. A number that a
/// range of spent numbers holds is its range's holder, signed long ago.
bool numbersTheTrailNames(Context& ctx, const CfeRecord& record, const std::optional<Date>& since, FoundNumbers& found)
{
    static const QString filed = QStringLiteral("ENVIA A DGI ");
    const int failuresBefore = ctx.db.failures();
    Parameters parameters;
    if (since)
        parameters.push_back(AUDITO::AudiFecha(*since));
    const Rows lines = ctx.db.all("SELECT AudiFecha, AudiTexto FROM AUDITO WHERE AudiTexto LIKE 'ENVIA A DGI %'"
                                      + QString(since ? " AND AudiFecha >= ?" : ""),
                                  parameters);
    constexpr qsizetype typeWidth = 7;
    constexpr qsizetype numberWidth = 7;
    std::map<QString, int> codes;
    for (const Row& line : lines) {
        const QString text = line[AUDITO::AudiTexto];
        const QString digest = trimBlanks(text.mid(filed.size() + typeWidth + numberWidth + 1));
        if (digest.isEmpty() || record.signingWithDigest(digest))
            continue;
        const QString type = text.mid(filed.size(), typeWidth);
        const auto code = codes.try_emplace(type, 0);
        if (code.second)
            code.first->second = pgete2(ctx, type);
        const int number = static_cast<int>(leadingNumber(text.mid(filed.size() + typeWidth, numberWidth)).toInteger());
        const CfeNumber cfe{code.first->second, seriesOf(type), number};
        if (cfe.type > 0 && number > 0 && !holdsItsRange(record, cfe, line[AUDITO::AudiFecha]))
            found[{cfe.type, cfe.series}].insert(number);
    }
    return ctx.db.failures() == failuresBefore;
}

/// Takes in the envelopes of ours that wait in EFACTUR, sent or not, whose CFEs the record lacks: each places its
/// number, which the authority may truthfully say that it never received.
bool takeInWaitingEnvelopes(Context& ctx, CfeRecord& record)
{
    const EfacturStore store = efacturStore(ctx);
    if (!store.waiting.exists())
        return true;
    const auto files = store.waiting.tryList("sob*.xml");
    if (!files)
        return false;
    Gathered gathered;
    const QString issuer = trimBlanks(pgetruc(ctx));
    for (const FileEntry& file : *files) {
        if (!file.name.endsWith(u"AD.xml", Qt::CaseInsensitive))
            gathered.takeFile(store.waiting, file, DgiState::Signed, issuer);
    }
    return takeInFromEnvelopes(ctx, record, gathered.signings(), workstationUser, [](const SignedCfe& signing) {
        return "Registro de CFE: " + cfeNumberText(signing.cfe) + " tomado de " + signing.envelopeFile;
    });
}

/// Of the numbers found, the range that the record cannot vouch for: from the first that it does not hold below the
/// lowest, as a backup put back loses what was signed since, up to the highest. Nothing when it holds them all.
std::optional<RecordDoubt> doubtOf(const CfeRecord& record, int type, const QString& series,
                                   const std::set<int>& numbers, RecordDoubt::Cause cause, DateTime when)
{
    // A backup of a day ago loses at most some days' signings of a range.
    constexpr int farthestBelow = 100'000;
    RecordDoubt doubt{.type = type,
                      .series = series,
                      .from = *numbers.begin(),
                      .to = *numbers.rbegin(),
                      .cause = cause,
                      .since = when};
    while (doubt.from > 1 && *numbers.begin() - doubt.from < farthestBelow
           && !record.isSpent({type, series, doubt.from - 1}))
        --doubt.from;
    for (int number = doubt.from; number <= doubt.to; ++number) {
        if (!record.isSpent({type, series, number}))
            return doubt;
    }
    return std::nullopt;
}

/// Writes a doubt for each range of the numbers found that the record cannot vouch for, once, unless an open one
/// holds its numbers already, and says so on the trail.
bool doubtAndSay(Context& ctx, CfeRecord& record, const FoundNumbers& found, RecordDoubt::Cause cause)
{
    const DateTime now = ctx.clock.now();
    for (const auto& [typeAndSeries, numbers] : found) {
        const auto& [type, series] = typeAndSeries;
        const auto doubt = doubtOf(record, type, series, numbers, cause, now);
        if (!doubt || (record.doubtOver({type, series, doubt->from}) && record.doubtOver({type, series, doubt->to})))
            continue;
        if (!record.noteDoubt(*doubt))
            return false;
        paudit(ctx, workstationUser, "Registro de CFE firmados: duda en " + doubtText(*doubt));
    }
    return true;
}

/// Makes a second each signing that the version before, which reads no ranges of spent numbers, appended under a
/// number that a range holds; the trail names it.
bool secondsUnderRanges(Context& ctx, CfeRecord& record)
{
    for (const SignedCfe& signing : record.signingsUnderRanges()) {
        if (!record.noteSecond(signing.cfe, signing.digest))
            return false;
        paudit(ctx, workstationUser,
               keyText(signing.document) + " repite CFE " + cfeNumberText(signing.cfe) + " de otro");
    }
    return true;
}

/// What the record lacks of the signed rows is taken in, once a run, as the version before's signings were. Each
/// range in which something lacked, in the rows, the trail or the lines that it could not read, and of which it holds
/// not every number after that, is doubted from then on, until each of its numbers is placed.
bool takeInWhatItLacks(Context& ctx, CfeRecord& record)
{
    Gathered gathered;
    const bool unreadable = record.unreadableLines() > 0;
    const bool everyRow = mayHaveToldAnything(record);
    const Date lastBefore = record.lastSigningDay();
    // As the trail tells it: a day after today, which a clock set ahead gave, bounds nothing that it can name.
    const auto since = everyRow || lastBefore.isEmpty() || ctx.clock.today() < lastBefore
                           ? std::optional<Date>()
                           : std::optional(lastBefore - 1);
    const auto [condition, parameters] = rowsToCompare(record, everyRow);
    if (!secondsUnderRanges(ctx, record) || !gatherRows(ctx, gathered, record, condition, parameters)
        || !completeHalfFiled(ctx, record))
        return false;
    ctx.db.commit();
    std::vector<SignedCfe> signings = gathered.signings();
    FoundNumbers found;
    for (SignedCfe& signing : signings) {
        const auto holder = record.holderOf(signing.cfe);
        signing.second =
            signing.second || (holder ? !(holder->document == signing.document) : record.isSpent(signing.cfe));
        // What the authority says of the number is the holder's: a second's row never learnt its own acceptance.
        if (signing.second && signing.state == DgiState::Accepted)
            signing.state = DgiState::Signed;
        found[{signing.cfe.type, signing.cfe.series}].insert(signing.cfe.number);
    }
    if (!signings.empty()) {
        if (!record.noteBuilt(signings, {}, ctx.clock.now()))
            return false;
        const QString from = since ? " firmados desde el " + since->toText() : QString(" de cualquier día");
        paudit(ctx, workstationUser,
               QString("Registro de CFE firmados: %1 CFE que no tenía,").arg(signings.size()) + from);
        // As the version before signs, gone back to for a while: at most one of the two is the authority's.
        for (const SignedCfe& signing : signings) {
            if (signing.second)
                paudit(ctx, workstationUser,
                       keyText(signing.document) + " repite CFE " + cfeNumberText(signing.cfe) + " de otro");
        }
    }
    // The trail is read from the day before the record's last signing day, unless lines that the record could not
    // read may tell of any day; what those lines seem to name is found too.
    const Date last = record.lastSigningDay();
    const auto trailSince = everyRow || last.isEmpty() ? std::optional<Date>() : std::optional(last - 1);
    if ((!last.isEmpty() || everyRow) && !numbersTheTrailNames(ctx, record, trailSince, found))
        return false;
    for (const UnreadableLine& lost : record.unreadable()) {
        if (lost.cfe && !record.isSpent(*lost.cfe))
            found[{lost.cfe->type, lost.cfe->series}].insert(lost.cfe->number);
    }
    const bool doubting = std::ranges::any_of(found, [&](const auto& each) {
        return doubtOf(record, each.first.first, each.first.second, each.second, {}, {}).has_value();
    });
    if (doubting && !takeInWaitingEnvelopes(ctx, record))
        return false;
    const DateTime now = ctx.clock.now();
    return doubtAndSay(ctx, record, found, unreadable ? RecordDoubt::Cause::Unreadable : RecordDoubt::Cause::Lacking)
           && (!unreadable || record.noteTakenBack(now)) && record.settleDoubts(now);
}

} // namespace

CfeRecord* knownCfeRecord(Context& ctx)
{
    CfeRecord& record = CfeRecord::of(ctx);
    if (!record.isKnown())
        return nullptr;
    if (!record.wasBuilt()) {
        if (!buildCfeRecord(ctx, record)) {
            auditOnceADay(ctx, workstationUser, "No se pudo tomar lo firmado antes en el registro de CFE firmados");
            return nullptr;
        }
        record.compared();
    }
    if (!record.comparedInThisRun()) {
        if (!takeInWhatItLacks(ctx, record)) {
            auditOnceADay(ctx, workstationUser, "No se pudo comparar el registro de CFE firmados con lo firmado");
            return nullptr;
        }
        record.compared();
    }
    return &record;
}

bool takeInFromEnvelopes(Context& ctx, CfeRecord& record, std::vector<SignedCfe> signings, int user,
                         const std::function<QString(const SignedCfe&)>& told)
{
    std::erase_if(signings, [&](const SignedCfe& signing) { return record.signingWithDigest(signing.digest); });
    for (SignedCfe& signing : signings) {
        const auto holder = record.holderOf(signing.cfe);
        signing.second = holder ? !(holder->document == signing.document) : record.isSpent(signing.cfe);
    }
    if (signings.empty())
        return true;
    if (!record.noteBuilt(signings, {}, ctx.clock.now()))
        return false;
    for (const SignedCfe& signing : signings)
        paudit(ctx, user, told(signing));
    return true;
}

std::optional<QString> whyNotVouchedFor(const CfeRecord& record, const CfeNumber& cfe)
{
    if (const auto doubt = record.doubtOver(cfe))
        return QString(doubt->cause == RecordDoubt::Cause::Unreadable ? "tiene líneas ilegibles" : "no tenía algunos");
    return std::nullopt;
}

bool noteStateOf(Context& ctx, const SignedCfe& signing, DgiState state, const QString& reason)
{
    CfeRecord* record = knownCfeRecord(ctx);
    if (!record)
        return false;
    const auto known = record->signingWithDigest(signing.digest);
    return !known || known->cfe != signing.cfe || record->noteState(signing.cfe, signing.digest, state, reason);
}

bool noteLeftByProvider(Context& ctx, const QString& log)
{
    CfeRecord* record = knownCfeRecord(ctx);
    auto signing = signingIn(gettoken(log, "CFE"));
    if (!record || !signing)
        return false;
    const auto known = record->signingWithDigest(signing->digest);
    if (!known) {
        // One that the version before signed enters the record here, as a second where another holds its number.
        const auto holder = record->holderOf(signing->cfe);
        signing->second = holder && !(holder->document == signing->document);
        if (!record->noteSigned(*signing))
            return false;
    }
    if (known && !known->envelopeFile.isEmpty())
        return true;
    return record->noteFiled(signing->cfe, signing->digest, QString(), providerInbox);
}

bool noteStateOfLog(Context& ctx, const QString& log, DgiState state, const QString& reason)
{
    const auto signing = signingIn(gettoken(log, "CFE"));
    return !signing || noteStateOf(ctx, *signing, state, reason);
}

bool answersForItsNumber(Context& ctx, const DocumentKey& key, const QString& log)
{
    const CfeRecord* record = knownCfeRecord(ctx);
    if (!record)
        return false;
    const auto signing = signingIn(gettoken(log, "CFE"));
    // The authority is asked for the number that the key gives; a log that holds another is another document's.
    if (signing && (signing->cfe.number != key.number || signing->cfe.series != seriesOf(key.type)))
        return false;
    const CfeNumber number = signing ? signing->cfe : CfeNumber{pgete2(ctx, key.type), seriesOf(key.type), key.number};
    const auto holder = record->holderOf(number);
    if (!holder)
        return !record->isSpent(number);
    return signing && holder->digest == signing->digest;
}

} // namespace telvoran
