#include "einvoice/store/cfe_record.h"

#include "installation/audit.h"
#include "platform/context.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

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

QByteArray waitedLine(const CfeNumber& cfe, const QString& digest, const RepetitionWait& wait)
{
    return (Line("waited") << cfe << digest << qint64(wait.waited.count()) << wait.lastNoted << wait.steadyEpoch
                           << qint64(wait.steadyAt.count()))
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
        lines += waitedLine(signing.cfe, signing.digest, *signing.repetition);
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

/// Settled signings are packed in batches of at least this many, so that packing costs little a signing.
constexpr std::size_t packingBatch = 256;

QString stampText(qint64 seconds, qint32 offset)
{
    // "2026-12-30T14:00:02-03:00", as the signing writes it.
    const int minutes = std::abs(offset) / 60;
    return QDateTime::fromSecsSinceEpoch(seconds + offset, Qt::UTC).toString(u"yyyy-MM-ddTHH:mm:ss")
           + (offset < 0 ? u'-' : u'+') + QString::number(minutes / 60).rightJustified(2, u'0') + u':'
           + QString::number(minutes % 60).rightJustified(2, u'0');
}

/// "20261230_1230000109": the envelope's day and number.
QString referenceText(Date day, qint64 envelopeNumber)
{
    return day.toIso().remove(u'-') + u'_' + QString::number(envelopeNumber);
}

QString envelopeFileText(const QString& issuer, const QString& reference)
{
    return "Sob_" + issuer + u'_' + reference + ".xml";
}

bool isSame(const SignedCfe& a, const SignedCfe& b)
{
    return a.cfe == b.cfe && a.authorisation == b.authorisation && a.issued == b.issued && a.stamp == b.stamp
           && a.signedOn == b.signedOn && a.document == b.document && a.digest == b.digest
           && a.envelopeNumber == b.envelopeNumber && a.envelopeReference == b.envelopeReference
           && a.envelopeFile == b.envelopeFile && a.state == b.state && a.reason == b.reason
           && a.repetition.has_value() == b.repetition.has_value() && a.second == b.second;
}

/// Makes room for that many more, and an eighth besides, so that a record grows by what it holds and not by
/// half again as much.
template <typename T>
void makeRoom(std::vector<T>& items, std::size_t more)
{
    if (items.capacity() < items.size() + more)
        items.reserve(items.size() + more + (items.size() + more) / 8);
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
        record->packSettled(); // so that a large record is never held whole
    }
    record->m_unreadable = spoiled;
    if (spoiled > 0)
        auditOnceADay(ctx, workstationUser,
                      QString("Registro de CFE firmados: %1 líneas ilegibles pasadas por alto").arg(spoiled));
    record->packSettled(true);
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
    if (kind == "filed" || kind == "state" || kind == "refused" || kind == "asked" || kind == "waited") {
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
        } else if (kind == "waited") {
            const auto waited = std::chrono::seconds(fields.number());
            const DateTime when = fields.time();
            const QString epoch = fields.text();
            const auto steadyAt = std::chrono::milliseconds(fields.number());
            if (!signing->repetition || !fields.sound() || waited.count() < 0)
                return false;
            *signing->repetition = {.firstRefusal = signing->repetition->firstRefusal,
                                    .waited = waited,
                                    .lastNoted = when,
                                    .steadyEpoch = epoch,
                                    .steadyAt = steadyAt};
        } else {
            // The version before counted askings at least a spacing apart, the first at the refusal. Its count goes on
            // from the next reading of the steady clock.
            const DateTime when = fields.time();
            if (!signing->repetition)
                return false;
            RepetitionWait& wait = *signing->repetition;
            if (!wait.lastNoted.isEmpty())
                wait.waited += RepetitionWait::spacing;
            wait.lastNoted = when.isEmpty() ? wait.firstRefusal : when;
            wait.steadyEpoch.clear();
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
        for (CfeNumber& each : report.counts)
            each.series = m_pool[pooled(each.series)];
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
    if (knowsDigest(signing.digest))
        return; // built again from what the version before left
    const std::size_t at = m_signings.size();
    m_byNumber.emplace(signing.cfe, at);
    m_bySigningDay.emplace(signing.signedOn, at);
    m_byDigest[signing.digest] = at;
    m_signings.push_back(std::move(signing));
    m_orders.push_back(m_nextOrder++);
}

SignedCfe* CfeRecord::find(const CfeNumber& cfe, const QString& digest)
{
    // The first in the order of the record, whole or packed.
    std::optional<std::size_t> whole;
    for (auto [at, end] = m_byNumber.equal_range(cfe); at != end; ++at) {
        if ((digest.isEmpty() || m_signings[at->second].digest == digest)
            && (!whole || m_orders[at->second] < m_orders[*whole]))
            whole = at->second;
    }
    Packed* inPack = nullptr;
    for (auto [at, end] = packedUnder(cfe); at != end; ++at) {
        Packed& each = m_packed[*at];
        if (!each.unpacked && (digest.isEmpty() || unpacked(each).digest == digest)
            && (!inPack || each.order < inPack->order))
            inPack = &each;
    }
    if (!inPack || (whole && m_orders[*whole] < inPack->order))
        return whole ? &m_signings[*whole] : nullptr;
    // Anything of it may change now: it is whole again, in its place in the record.
    inPack->unpacked = true;
    SignedCfe signing = unpacked(*inPack);
    const std::size_t at = m_signings.size();
    m_byNumber.emplace(signing.cfe, at);
    m_bySigningDay.emplace(signing.signedOn, at);
    m_byDigest[signing.digest] = at;
    m_signings.push_back(std::move(signing));
    m_orders.push_back(inPack->order);
    return &m_signings.back();
}

std::vector<std::pair<std::uint32_t, SignedCfe>> CfeRecord::allUnder(const CfeNumber& cfe) const
{
    std::vector<std::pair<std::uint32_t, SignedCfe>> signings;
    for (auto [at, end] = m_byNumber.equal_range(cfe); at != end; ++at)
        signings.emplace_back(m_orders[at->second], m_signings[at->second]);
    for (auto [at, end] = packedUnder(cfe); at != end; ++at) {
        if (!m_packed[*at].unpacked)
            signings.emplace_back(m_packed[*at].order, unpacked(m_packed[*at]));
    }
    std::ranges::sort(signings, {}, &std::pair<std::uint32_t, SignedCfe>::first);
    return signings;
}

bool CfeRecord::knowsDigest(const QString& digest) const
{
    return signingWithDigest(digest).has_value();
}

quint16 CfeRecord::pooled(const QString& text)
{
    const auto [at, added] = m_pooled.try_emplace(text, quint16(m_pool.size()));
    if (added)
        m_pool.push_back(text);
    return at->second;
}

std::optional<CfeRecord::Packed> CfeRecord::packed(const SignedCfe& signing)
{
    // Only what settled, and only what packs into numbers that give it back as it is.
    if (signing.state == DgiState::Signed || signing.repetition || signing.second || !signing.reason.isEmpty()
        || signing.envelopeFile.isEmpty() || m_pool.size() > 0xfff0 || signing.cfe.type < 0
        || signing.cfe.type > 0x7fff)
        return std::nullopt;
    Packed packed{.authorisation = signing.authorisation,
                  .envelopeNumber = signing.envelopeNumber,
                  .number = signing.cfe.number,
                  .documentNumber = signing.document.number,
                  .issued = signing.issued,
                  .signedOn = signing.signedOn,
                  .type = qint16(signing.cfe.type),
                  .state = qint8(signing.state)};
    const QDateTime stamp = QDateTime::fromString(signing.stamp, Qt::ISODate);
    if (!stamp.isValid())
        return std::nullopt;
    packed.stampSeconds = stamp.toSecsSinceEpoch();
    packed.stampOffset = stamp.offsetFromUtc();
    const QByteArray digest =
        QByteArray::fromBase64(signing.digest.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (digest.size() != qsizetype(packed.digest.size()))
        return std::nullopt;
    std::ranges::copy(digest, packed.digest.begin());
    const qsizetype cut = signing.envelopeReference.indexOf(u'_');
    packed.referenceDay = Date::fromIso(
        QString(signing.envelopeReference.first(std::max<qsizetype>(cut, 0))).insert(6, u'-').insert(4, u'-'));
    const QString reference = referenceText(packed.referenceDay, packed.envelopeNumber);
    if (cut != 8 || packed.referenceDay.isEmpty() || !signing.envelopeFile.startsWith(u"Sob_")
        || !signing.envelopeFile.endsWith(u'_' + reference + ".xml"))
        return std::nullopt;
    const QString issuer = signing.envelopeFile.sliced(4, signing.envelopeFile.size() - 4 - reference.size() - 5);
    packed.series = pooled(signing.cfe.series);
    packed.documentType = pooled(signing.document.type);
    packed.issuer = pooled(issuer);
    // Whatever did not pack as it is stays whole.
    if (!isSame(unpacked(packed), signing))
        return std::nullopt;
    return packed;
}

SignedCfe CfeRecord::unpacked(const Packed& packed) const
{
    const QString reference = referenceText(packed.referenceDay, packed.envelopeNumber);
    return SignedCfe{
        .cfe = {packed.type, m_pool[packed.series], packed.number},
        .authorisation = packed.authorisation,
        .issued = packed.issued,
        .stamp = stampText(packed.stampSeconds, packed.stampOffset),
        .signedOn = packed.signedOn,
        .document = {m_pool[packed.documentType], packed.documentNumber},
        .digest = QString::fromLatin1(QByteArray(packed.digest.data(), qsizetype(packed.digest.size())).toBase64()),
        .envelopeNumber = packed.envelopeNumber,
        .envelopeReference = reference,
        .envelopeFile = envelopeFileText(m_pool[packed.issuer], reference),
        .state = DgiState(packed.state)};
}

std::pair<std::vector<std::uint32_t>::const_iterator, std::vector<std::uint32_t>::const_iterator>
CfeRecord::packedUnder(const CfeNumber& cfe) const
{
    const auto numberOf = [&](std::uint32_t at) {
        const Packed& each = m_packed[at];
        return CfeNumber{each.type, m_pool[each.series], each.number};
    };
    const auto first =
        std::ranges::partition_point(m_packedByNumber, [&](std::uint32_t at) { return numberOf(at) < cfe; });
    const auto last = std::ranges::partition_point(first, m_packedByNumber.cend(),
                                                   [&](std::uint32_t at) { return !(cfe < numberOf(at)); });
    return {first, last};
}

void CfeRecord::packSettled(bool always)
{
    if (!always && m_signings.size() < m_packAt)
        return;
    const std::size_t before = m_packed.size();
    std::vector<SignedCfe> whole;
    std::vector<std::uint32_t> orders;
    makeRoom(m_packed, m_signings.size());
    for (std::size_t at = 0; at < m_signings.size(); ++at) {
        if (auto packed = this->packed(m_signings[at])) {
            packed->order = m_orders[at];
            m_packed.push_back(*packed);
        } else {
            whole.push_back(std::move(m_signings[at]));
            orders.push_back(m_orders[at]);
        }
    }
    m_signings = std::move(whole);
    m_orders = std::move(orders);
    indexWhole();
    m_packAt = m_signings.size() + packingBatch;
    if (m_packed.size() == before)
        return;
    const auto numberOf = [&](std::uint32_t at) {
        const Packed& each = m_packed[at];
        return std::tuple(CfeNumber{each.type, m_pool[each.series], each.number}, each.order);
    };
    const auto digestOf = [&](std::uint32_t at) { return m_packed[at].digest; };
    const auto dayOf = [&](std::uint32_t at) { return std::pair(m_packed[at].signedOn, m_packed[at].order); };
    const auto addTo = [&](std::vector<std::uint32_t>& index, const auto& key) {
        makeRoom(index, m_packed.size() - before);
        for (std::size_t at = before; at < m_packed.size(); ++at)
            index.push_back(std::uint32_t(at));
        const auto middle = index.begin() + std::ptrdiff_t(before);
        const auto less = [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); };
        std::sort(middle, index.end(), less);
        std::inplace_merge(index.begin(), middle, index.end(), less);
    };
    addTo(m_packedByNumber, numberOf);
    addTo(m_packedByDigest, digestOf);
    addTo(m_packedByDay, dayOf);
}

void CfeRecord::indexWhole()
{
    m_byNumber.clear();
    m_bySigningDay.clear();
    m_byDigest.clear();
    for (std::size_t at = 0; at < m_signings.size(); ++at) {
        m_byNumber.emplace(m_signings[at].cfe, at);
        m_bySigningDay.emplace(m_signings[at].signedOn, at);
        m_byDigest[m_signings[at].digest] = at;
    }
}

const SignedReport* CfeRecord::findReport(Date day, int sequence) const
{
    const auto found = m_reportIndex.find({day, sequence});
    return found == m_reportIndex.end() ? nullptr : &m_reports[found->second];
}

std::optional<SignedCfe> CfeRecord::holderOf(const CfeNumber& cfe) const
{
    auto signings = allUnder(cfe);
    for (auto& [order, signing] : signings) {
        if (!signing.second)
            return std::move(signing);
    }
    // Seconds alone: the first of them came first to the authority.
    return signings.empty() ? std::nullopt : std::optional(std::move(signings.front().second));
}

Date CfeRecord::lastSigningDay() const
{
    Date last = m_bySigningDay.empty() ? Date() : m_bySigningDay.rbegin()->first;
    if (!m_packedByDay.empty() && (last.isEmpty() || last < m_packed[m_packedByDay.back()].signedOn))
        last = m_packed[m_packedByDay.back()].signedOn;
    return last;
}

std::vector<SignedCfe> CfeRecord::signingsOf(const CfeNumber& cfe) const
{
    std::vector<SignedCfe> signings;
    for (auto& [order, signing] : allUnder(cfe))
        signings.push_back(std::move(signing));
    return signings;
}

std::optional<SignedCfe> CfeRecord::signingWithDigest(const QString& digest) const
{
    if (const auto found = m_byDigest.find(digest); found != m_byDigest.end())
        return m_signings[found->second];
    const QByteArray bytes = QByteArray::fromBase64(digest.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    std::array<char, 20> key{};
    if (bytes.size() != qsizetype(key.size()))
        return std::nullopt;
    std::ranges::copy(bytes, key.begin());
    const auto first =
        std::ranges::partition_point(m_packedByDigest, [&](std::uint32_t at) { return m_packed[at].digest < key; });
    for (auto at = first; at != m_packedByDigest.end() && m_packed[*at].digest == key; ++at) {
        // Only a digest as the record wrote it; its bytes may be written in more than one way.
        if (!m_packed[*at].unpacked && unpacked(m_packed[*at]).digest == digest)
            return unpacked(m_packed[*at]);
    }
    return std::nullopt;
}

std::vector<SignedCfe> CfeRecord::signedOn(Date day) const
{
    std::map<CfeNumber, SignedCfe> holders;
    const auto take = [&](const SignedCfe& signing) {
        if (const auto holder = holderOf(signing.cfe); holder && holder->digest == signing.digest)
            holders.emplace(signing.cfe, signing);
    };
    for (auto [at, end] = m_bySigningDay.equal_range(day); at != end; ++at)
        take(m_signings[at->second]);
    for (auto at = std::ranges::partition_point(m_packedByDay,
                                                [&](std::uint32_t each) { return m_packed[each].signedOn < day; });
         at != m_packedByDay.end() && m_packed[*at].signedOn == day; ++at) {
        if (!m_packed[*at].unpacked)
            take(unpacked(m_packed[*at]));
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
    if (!find(cfe, digest) || !append(line) || !apply(line.chopped(1)))
        return false;
    packSettled();
    return true;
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

std::optional<std::chrono::seconds> CfeRecord::countRepetitionWait(const CfeNumber& cfe, const QString& digest,
                                                                   DateTime now,
                                                                   std::chrono::steady_clock::time_point steady,
                                                                   const QString& epoch)
{
    const SignedCfe* signing = find(cfe, digest);
    if (!signing || !signing->repetition)
        return std::nullopt;
    const RepetitionWait& wait = *signing->repetition;
    const auto reading = std::chrono::duration_cast<std::chrono::milliseconds>(steady.time_since_epoch());
    // Another epoch is another start of the computer, or a reading that the version before did not keep: what
    // passed since the last line cannot be told, and counts nothing.
    const bool sameClock = !epoch.isEmpty() && wait.steadyEpoch == epoch && reading >= wait.steadyAt;
    const std::chrono::seconds waited =
        wait.waited
        + (sameClock ? std::chrono::duration_cast<std::chrono::seconds>(reading - wait.steadyAt)
                     : std::chrono::seconds(0));
    if (!sameClock || waited - wait.waited >= RepetitionWait::spacing) {
        const RepetitionWait told{.firstRefusal = wait.firstRefusal,
                                  .waited = waited,
                                  .lastNoted = now.toWholeSeconds(),
                                  .steadyEpoch = epoch,
                                  .steadyAt = reading};
        const QByteArray line = waitedLine(cfe, digest, told);
        std::ignore = append(line) && apply(line.chopped(1));
    }
    return waited;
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
        if (signing.digest.isEmpty() || knowsDigest(signing.digest))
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
    packSettled(true);
    return true;
}

} // namespace telvoran
