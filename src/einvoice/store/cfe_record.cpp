#include "einvoice/store/cfe_record.h"

#include "installation/audit.h"
#include "platform/context.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QFileInfo>

// One change a line: its kind, its fields and a checksum of both, separated by tabs. Texts escape the
// backslash, the tab and the line ends. A line that a kill cut short, or that anything else spoiled, fails its
// checksum and is passed over; fields that a later version adds at a line's end are passed over as well.
//
//   cfe     type series number cae issued stamp signedOn docType docNumber digest envelope second
//   filed   type series number digest reference file
//   state   type series number digest state reason
//   refused type series number digest when
//   asked   type series number digest when
//   report  date sequence file signedAt counts (each "type:series:number", joined by blanks)
//   rstate  date sequence state reason
//   built   when
//   resumed (after a line that a kill cut short)

namespace telvoran {

namespace {

QByteArray escaped(const QString& text)
{
    QByteArray bytes;
    for (const char each : text.toUtf8()) {
        switch (each) {
        case '\\':
            bytes += "\\\\";
            break;
        case '\t':
            bytes += "\\t";
            break;
        case '\n':
            bytes += "\\n";
            break;
        case '\r':
            bytes += "\\r";
            break;
        default:
            bytes += each;
        }
    }
    return bytes;
}

QString unescaped(const QByteArray& bytes)
{
    QByteArray text;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\\' || at + 1 == bytes.size()) {
            text += bytes[at];
            continue;
        }
        switch (bytes[++at]) {
        case 't':
            text += '\t';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        default:
            text += bytes[at];
        }
    }
    return QString::fromUtf8(text);
}

QByteArray checksumOf(QByteArrayView content)
{
    return QByteArray::number(qChecksum(content), 16).rightJustified(4, '0');
}

/// Builds one line, with its checksum and its line feed.
class Line {
public:
    explicit Line(const char* kind) : m_bytes(kind) {}

    Line& operator<<(const QString& text)
    {
        m_bytes += '\t' + escaped(text);
        return *this;
    }
    Line& operator<<(qint64 number)
    {
        m_bytes += '\t' + QByteArray::number(number);
        return *this;
    }
    Line& operator<<(Date day) { return *this << day.toIso(); }
    Line& operator<<(DateTime when) { return *this << when.toWholeSeconds().toIso(); }
    Line& operator<<(const CfeNumber& cfe) { return *this << qint64(cfe.type) << cfe.series << qint64(cfe.number); }

    [[nodiscard]] QByteArray bytes() const { return m_bytes + '\t' + checksumOf(m_bytes) + '\n'; }

private:
    QByteArray m_bytes;
};

/// Reads the fields of one line in turn. A field that is missing reads as empty or zero.
class Fields {
public:
    explicit Fields(QList<QByteArray> fields) : m_fields(std::move(fields)) {}

    [[nodiscard]] QString text() { return unescaped(next()); }
    [[nodiscard]] qint64 number()
    {
        bool read = false;
        const qint64 value = next().toLongLong(&read);
        m_sound = m_sound && read;
        return value;
    }
    [[nodiscard]] int integer() { return static_cast<int>(number()); }
    [[nodiscard]] Date date() { return Date::fromIso(QString::fromLatin1(next())); }
    [[nodiscard]] DateTime time() { return DateTime::fromIso(QString::fromLatin1(next())); }
    [[nodiscard]] CfeNumber cfe()
    {
        CfeNumber cfe;
        cfe.type = integer();
        cfe.series = text();
        cfe.number = integer();
        return cfe;
    }
    /// Whether every number read was one.
    [[nodiscard]] bool sound() const { return m_sound; }

private:
    QByteArray next() { return m_at < m_fields.size() ? m_fields[m_at++] : (m_sound = false, QByteArray()); }

    QList<QByteArray> m_fields;
    qsizetype m_at = 0;
    bool m_sound = true;
};

constexpr std::pair<ReportFate, const char*> reportFateWords[] = {
    {ReportFate::Signed, "signed"},     {ReportFate::Sent, "sent"},         {ReportFate::ReplyMissing, "no-reply"},
    {ReportFate::Accepted, "accepted"}, {ReportFate::Rejected, "rejected"},
};

QString wordOf(ReportFate state)
{
    for (const auto& [each, word] : reportFateWords) {
        if (each == state)
            return word;
    }
    return {};
}

std::optional<ReportFate> reportFateOf(const QString& word)
{
    for (const auto& [each, known] : reportFateWords) {
        if (word == QLatin1String(known))
            return each;
    }
    return std::nullopt;
}

bool isKnownState(int state)
{
    return state >= int(DgiState::Annulled) && state <= int(DgiState::Accepted);
}

QString countsText(const std::vector<CfeNumber>& counts)
{
    QStringList texts;
    for (const CfeNumber& cfe : counts)
        texts << QString::number(cfe.type) + u':' + cfe.series + u':' + QString::number(cfe.number);
    return texts.join(u' ');
}

/// "201:3 231:1": how many contingency CFEs of each type.
QString tallyText(const std::map<int, int>& tally)
{
    QStringList texts;
    for (const auto& [type, count] : tally)
        texts << QString::number(type) + u':' + QString::number(count);
    return texts.join(u' ');
}

std::optional<std::map<int, int>> tallyOf(const QString& text)
{
    std::map<int, int> tally;
    for (const QString& each : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = each.split(u':');
        bool typeRead = false;
        bool countRead = false;
        if (parts.size() != 2)
            return std::nullopt;
        const int type = parts[0].toInt(&typeRead);
        const int count = parts[1].toInt(&countRead);
        if (!typeRead || !countRead || count < 0 || !tally.emplace(type, count).second)
            return std::nullopt;
    }
    return tally;
}

std::optional<std::vector<CfeNumber>> countsOf(const QString& text)
{
    std::vector<CfeNumber> counts;
    for (const QString& each : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = each.split(u':');
        bool typeRead = false;
        bool numberRead = false;
        if (parts.size() != 3)
            return std::nullopt;
        counts.push_back({parts[0].toInt(&typeRead), parts[1], parts[2].toInt(&numberRead)});
        if (!typeRead || !numberRead)
            return std::nullopt;
    }
    return counts;
}

QByteArray signedLine(const SignedCfe& signing)
{
    return (Line("cfe") << signing.cfe << signing.authorisation << signing.issued << signing.stamp << signing.signedOn
                        << signing.document.type << qint64(signing.document.number) << signing.digest
                        << signing.envelopeNumber << qint64(signing.second ? 1 : 0))
        .bytes();
}

/// What a signing that was built from the version before brings beyond its signing.
QByteArray laterLines(const SignedCfe& signing)
{
    QByteArray lines;
    if (!signing.envelopeFile.isEmpty())
        lines += (Line("filed") << signing.cfe << signing.digest << signing.envelopeReference << signing.envelopeFile)
                     .bytes();
    if (signing.state != DgiState::Signed)
        lines += (Line("state") << signing.cfe << signing.digest << qint64(signing.state) << signing.reason).bytes();
    if (signing.repetition) {
        lines += (Line("refused") << signing.cfe << signing.digest << signing.repetition->firstRefusal).bytes();
        for (int asking = 0; asking < signing.repetition->askings; ++asking)
            lines += (Line("asked") << signing.cfe << signing.digest << signing.repetition->lastAsked).bytes();
    }
    return lines;
}

QByteArray tallyLine(const SignedReport& report)
{
    return report.tallied
               ? (Line("tally") << report.date << qint64(report.sequence) << tallyText(*report.tallied)).bytes()
               : QByteArray();
}

QByteArray reportLines(const SignedReport& report)
{
    QByteArray lines = (Line("report") << report.date << qint64(report.sequence) << report.file << report.signedAt
                                       << countsText(report.counts))
                           .bytes();
    lines += tallyLine(report);
    if (report.state != ReportFate::Signed)
        lines +=
            (Line("rstate") << report.date << qint64(report.sequence) << wordOf(report.state) << report.reason).bytes();
    return lines;
}

/// Follows a line that a kill cut short.
const QByteArray resumedLine = Line("resumed").bytes().chopped(1);

} // namespace

QString cfeNumberText(const CfeNumber& cfe)
{
    return QString::number(cfe.type) + u' ' + cfe.series + u' ' + QString::number(cfe.number);
}

CfeRecord& CfeRecord::of(Context& ctx)
{
    if (!ctx.cfeRecord)
        ctx.cfeRecord = read(ctx, fileName);
    return *ctx.cfeRecord;
}

std::unique_ptr<CfeRecord> CfeRecord::read(Context& ctx, const QString& path)
{
    std::unique_ptr<CfeRecord> record(new CfeRecord(path));
    const OwnFile file = readOwnFile(path, largestFile, ctx.clock.now());
    if (file.found == OwnFile::Found::SetAside && file.strange) {
        paudit(ctx, workstationUser,
               "Registro de CFE firmados: " + strangeEntryText(*file.strange) + " apartado como "
                   + QFileInfo(file.setAsideAs).fileName());
    }
    if (file.found == OwnFile::Found::Unreadable) {
        record->m_known = false;
        auditOnceADay(ctx, workstationUser, QString("No se pudo leer el registro de CFE firmados ") + fileName);
        return record;
    }
    const QByteArray& bytes = file.bytes;
    record->m_made = file.found == OwnFile::Found::Read;
    record->m_torn = !bytes.isEmpty() && !bytes.endsWith('\n');
    int spoiled = 0;
    bool lastSpoiled = false;
    // Line by line, so that a large record is held once. What follows the last line feed is empty, or a line that a
    // kill cut short.
    for (qsizetype start = 0, end = 0; (end = bytes.indexOf('\n', start)) >= 0; start = end + 1) {
        QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line == resumedLine) {
            spoiled -= lastSpoiled ? 1 : 0;
            lastSpoiled = false;
            continue;
        }
        lastSpoiled = !record->apply(line);
        spoiled += lastSpoiled ? 1 : 0;
    }
    if (spoiled > 0)
        auditOnceADay(ctx, workstationUser,
                      QString("Registro de CFE firmados: %1 líneas ilegibles pasadas por alto").arg(spoiled));
    return record;
}

bool CfeRecord::apply(QByteArrayView line)
{
    const qsizetype lastTab = line.lastIndexOf('\t');
    if (lastTab < 0 || line.sliced(lastTab + 1) != checksumOf(line.first(lastTab)))
        return false;
    QList<QByteArray> parts = line.first(lastTab).toByteArray().split('\t');
    const QByteArray kind = parts.takeFirst();
    Fields fields(std::move(parts));

    if (kind == "cfe") {
        SignedCfe signing;
        signing.cfe = fields.cfe();
        signing.authorisation = fields.number();
        signing.issued = fields.date();
        signing.stamp = fields.text();
        signing.signedOn = fields.date();
        signing.document.type = fields.text();
        signing.document.number = fields.integer();
        signing.digest = fields.text();
        signing.envelopeNumber = fields.number();
        signing.second = fields.number() == 1;
        if (!fields.sound() || signing.digest.isEmpty())
            return false;
        addSigning(std::move(signing));
        return true;
    }
    if (kind == "filed" || kind == "state" || kind == "refused" || kind == "asked") {
        const CfeNumber cfe = fields.cfe();
        const QString digest = fields.text();
        SignedCfe* signing = find(cfe, digest);
        if (!signing)
            return false;
        if (kind == "filed") {
            const QString reference = fields.text();
            const QString file = fields.text();
            if (file.isEmpty())
                return false;
            signing->envelopeReference = reference;
            signing->envelopeFile = file;
        } else if (kind == "state") {
            const int state = fields.integer();
            const QString reason = fields.text();
            if (!fields.sound() || !isKnownState(state))
                return false;
            signing->state = DgiState(state);
            signing->reason = reason;
        } else if (kind == "refused") {
            const DateTime when = fields.time();
            if (when.isEmpty())
                return false;
            if (!signing->repetition)
                signing->repetition = RepetitionWait{.firstRefusal = when};
        } else {
            const DateTime when = fields.time();
            if (!signing->repetition)
                return false;
            ++signing->repetition->askings;
            signing->repetition->lastAsked = when;
        }
        return fields.sound();
    }
    if (kind == "report") {
        SignedReport report;
        report.date = fields.date();
        report.sequence = fields.integer();
        report.file = fields.text();
        report.signedAt = fields.time();
        const auto counts = countsOf(fields.text());
        if (!fields.sound() || !counts || report.date.isEmpty())
            return false;
        report.counts = *counts;
        const auto key = std::pair(report.date, report.sequence);
        if (const auto found = m_reportIndex.find(key); found != m_reportIndex.end()) {
            m_reports[found->second] = std::move(report);
        } else {
            m_reportIndex[key] = m_reports.size();
            m_reports.push_back(std::move(report));
        }
        return true;
    }
    if (kind == "tally") {
        const Date day = fields.date();
        const int sequence = fields.integer();
        const auto tally = tallyOf(fields.text());
        const auto found = m_reportIndex.find({day, sequence});
        if (!fields.sound() || !tally || found == m_reportIndex.end())
            return false;
        m_reports[found->second].tallied = *tally;
        return true;
    }
    if (kind == "rstate") {
        const Date day = fields.date();
        const int sequence = fields.integer();
        const auto state = reportFateOf(fields.text());
        const QString reason = fields.text();
        const auto found = m_reportIndex.find({day, sequence});
        if (!fields.sound() || !state || found == m_reportIndex.end())
            return false;
        m_reports[found->second].state = *state;
        m_reports[found->second].reason = reason;
        return true;
    }
    if (kind == "built") {
        m_built = true;
        return true;
    }
    return false;
}

void CfeRecord::addSigning(SignedCfe signing)
{
    // A signing of the same document that no envelope file ever named was never committed.
    for (auto [at, end] = m_byNumber.equal_range(signing.cfe); at != end; ++at) {
        SignedCfe& other = m_signings[at->second];
        if (other.envelopeFile.isEmpty() && other.document == signing.document && other.digest != signing.digest
            && !other.second) {
            m_byDigest.erase(other.digest);
            for (auto [day, last] = m_bySigningDay.equal_range(other.signedOn); day != last; ++day) {
                if (day->second == at->second) {
                    m_bySigningDay.erase(day);
                    break;
                }
            }
            m_byDigest[signing.digest] = at->second;
            m_bySigningDay.emplace(signing.signedOn, at->second);
            other = std::move(signing);
            return;
        }
    }
    if (m_byDigest.contains(signing.digest))
        return; // built again from what the version before left
    const std::size_t at = m_signings.size();
    m_byNumber.emplace(signing.cfe, at);
    m_bySigningDay.emplace(signing.signedOn, at);
    m_byDigest[signing.digest] = at;
    m_signings.push_back(std::move(signing));
}

const SignedCfe* CfeRecord::find(const CfeNumber& cfe, const QString& digest) const
{
    for (auto [at, end] = m_byNumber.equal_range(cfe); at != end; ++at) {
        if (digest.isEmpty() || m_signings[at->second].digest == digest)
            return &m_signings[at->second];
    }
    return nullptr;
}

SignedCfe* CfeRecord::find(const CfeNumber& cfe, const QString& digest)
{
    return const_cast<SignedCfe*>(std::as_const(*this).find(cfe, digest));
}

const SignedReport* CfeRecord::findReport(Date day, int sequence) const
{
    const auto found = m_reportIndex.find({day, sequence});
    return found == m_reportIndex.end() ? nullptr : &m_reports[found->second];
}

std::optional<SignedCfe> CfeRecord::holderOf(const CfeNumber& cfe) const
{
    for (auto [at, end] = m_byNumber.equal_range(cfe); at != end; ++at) {
        if (!m_signings[at->second].second)
            return m_signings[at->second];
    }
    // Seconds alone: the first of them came first to the authority.
    const SignedCfe* first = find(cfe, {});
    return first ? std::optional(*first) : std::nullopt;
}

Date CfeRecord::lastSigningDay() const
{
    return m_bySigningDay.empty() ? Date() : m_bySigningDay.rbegin()->first;
}

std::vector<SignedCfe> CfeRecord::signingsOf(const CfeNumber& cfe) const
{
    std::vector<SignedCfe> signings;
    for (auto [at, end] = m_byNumber.equal_range(cfe); at != end; ++at)
        signings.push_back(m_signings[at->second]);
    return signings;
}

std::optional<SignedCfe> CfeRecord::signingWithDigest(const QString& digest) const
{
    const auto found = m_byDigest.find(digest);
    return found == m_byDigest.end() ? std::nullopt : std::optional(m_signings[found->second]);
}

std::vector<SignedCfe> CfeRecord::signedOn(Date day) const
{
    std::map<CfeNumber, SignedCfe> holders;
    for (auto [at, end] = m_bySigningDay.equal_range(day); at != end; ++at) {
        const SignedCfe& signing = m_signings[at->second];
        if (const auto holder = holderOf(signing.cfe); holder && holder->digest == signing.digest)
            holders.emplace(signing.cfe, signing);
    }
    std::vector<SignedCfe> signings;
    for (auto& [cfe, signing] : holders)
        signings.push_back(std::move(signing));
    return signings;
}

std::vector<SignedReport> CfeRecord::reportsOf(Date day) const
{
    std::vector<SignedReport> reports;
    for (auto at = m_reportIndex.lower_bound({day, 0}); at != m_reportIndex.end() && at->first.first == day; ++at)
        reports.push_back(m_reports[at->second]);
    return reports;
}

std::optional<SignedReport> CfeRecord::report(Date day, int sequence) const
{
    const SignedReport* found = findReport(day, sequence);
    return found ? std::optional(*found) : std::nullopt;
}

bool CfeRecord::append(const QByteArray& lines, Flush flush)
{
    if (!m_known)
        return false;
    // The file's first line makes its entry in the folder durable too.
    if (!m_made)
        flush = Flush::Durably;
    // What a kill cut short becomes a line of its own, which the reader knows for what it is.
    const QByteArray bytes = m_torn ? '\n' + Line("resumed").bytes() + lines : lines;
    if (!appendToOwnFile(m_path, bytes, flush)) {
        // Part of it may be there, cut short.
        m_torn = true;
        return false;
    }
    m_torn = false;
    m_made = true;
    m_lazy = m_lazy || flush == Flush::Lazily;
    if (flush == Flush::Durably)
        m_lazy = false;
    return true;
}

bool CfeRecord::makeDurable()
{
    if (!m_lazy)
        return true;
    return append({}, Flush::Durably);
}

bool CfeRecord::noteSigned(const SignedCfe& signing)
{
    const QByteArray line = signedLine(signing);
    if (signing.digest.isEmpty() || !append(line, Flush::Lazily))
        return false;
    addSigning(signing);
    return true;
}

bool CfeRecord::noteFiled(const CfeNumber& cfe, const QString& digest, const QString& reference,
                          const QString& envelopeFile)
{
    const QByteArray line = (Line("filed") << cfe << digest << reference << envelopeFile).bytes();
    return find(cfe, digest) && !envelopeFile.isEmpty() && append(line, Flush::Lazily) && apply(line.chopped(1));
}

bool CfeRecord::noteState(const CfeNumber& cfe, const QString& digest, DgiState state, const QString& reason)
{
    const QByteArray line = (Line("state") << cfe << digest << qint64(state) << reason).bytes();
    return find(cfe, digest) && append(line) && apply(line.chopped(1));
}

bool CfeRecord::noteRepetitionRefused(const CfeNumber& cfe, const QString& digest, DateTime when)
{
    const SignedCfe* signing = find(cfe, digest);
    if (!signing || when.isEmpty())
        return false;
    if (signing->repetition)
        return true;
    const QByteArray line = (Line("refused") << cfe << digest << when).bytes();
    return append(line) && apply(line.chopped(1));
}

bool CfeRecord::noteRepetitionAsked(const CfeNumber& cfe, const QString& digest, DateTime when)
{
    const SignedCfe* signing = find(cfe, digest);
    const QByteArray line = (Line("asked") << cfe << digest << when).bytes();
    return signing && signing->repetition && append(line) && apply(line.chopped(1));
}

std::optional<RepetitionWait> CfeRecord::countRepetitionAsking(const CfeNumber& cfe, const QString& digest,
                                                               DateTime now,
                                                               std::chrono::steady_clock::time_point steady,
                                                               std::chrono::seconds spacing)
{
    const SignedCfe* signing = find(cfe, digest);
    if (!signing || !signing->repetition)
        return std::nullopt;
    const RepetitionWait& wait = *signing->repetition;
    const auto inThisRun = m_askedInThisRun.find(digest);
    const bool spaced = inThisRun != m_askedInThisRun.end()
                            ? steady - inThisRun->second >= spacing
                            : wait.askings == 0 || now < wait.lastAsked || now - wait.lastAsked >= spacing;
    if (spaced && noteRepetitionAsked(cfe, digest, now))
        m_askedInThisRun[digest] = steady;
    return find(cfe, digest)->repetition;
}

bool CfeRecord::noteReportSigned(const SignedReport& report)
{
    SignedReport signedNow = report;
    signedNow.state = ReportFate::Signed;
    signedNow.reason.clear();
    signedNow.tallied.reset(); // this version knows every CFE that it counts by its number
    const QByteArray lines = reportLines(signedNow);
    return !report.date.isEmpty() && append(lines) && apply(lines.chopped(1));
}

bool CfeRecord::noteReportFate(Date day, int sequence, ReportFate state, const QString& reason)
{
    const QByteArray line = (Line("rstate") << day << qint64(sequence) << wordOf(state) << reason).bytes();
    return findReport(day, sequence) && append(line) && apply(line.chopped(1));
}

bool CfeRecord::noteBuilt(const std::vector<SignedCfe>& signings, const std::vector<SignedReport>& reports,
                          DateTime when)
{
    QByteArray lines;
    for (const SignedCfe& signing : signings) {
        if (signing.digest.isEmpty() || m_byDigest.contains(signing.digest))
            continue;
        lines += signedLine(signing) + laterLines(signing);
    }
    for (const SignedReport& report : reports) {
        const SignedReport* known = findReport(report.date, report.sequence);
        if (!known)
            lines += reportLines(report);
        else if (!known->tallied && known->counts == report.counts)
            lines += tallyLine(report); // a build that a stop cut short after the report's own line
    }
    lines += (Line("built") << when).bytes();
    if (!append(lines))
        return false;
    for (QByteArray line : lines.split('\n')) {
        if (!line.isEmpty())
            apply(line);
    }
    return true;
}

} // namespace telvoran
