#include "einvoice/store/cfe_record.h"

#include "einvoice/store/whose_record.h"
#include "installation/audit.h"
#include "installation/company.h"
#include "platform/context.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// One change a line: its kind, its fields and a checksum of both, separated by tabs. Texts escape the
// backslash, the tab and the line ends. A line that a kill cut short, or that anything else spoiled, fails its
// checksum and is passed over; fields that a later version adds at a line's end are passed over as well. A
// series in a report's counts escapes the blank, the colon and the percent sign as "%20", "%3A" and "%25".
//
//   company taxId (the company whose record it is)
//   cfe     type series number cae issued stamp signedOn docType docNumber digest envelope second
//   filed   type series number digest reference file
//   state   type series number digest state reason
//   refused type series number digest when
//   asked   type series number digest when
//   report  date sequence file signedAt counts (each "type:series:number", joined by blanks)
//   rstate  date sequence state reason
//   built   when
//   resumed (after a line that a kill cut short)
//   vouched when (what the unreadable lines before it may have told was taken back)
//   doubt   type series from to cause when (a range that it cannot vouch for; cause "lacking" or "unreadable")
//   settled type series from to when (every number of that doubt is placed)
//   second  type series number digest (a signing under a number that a range of spent numbers holds)
//   spent   type series from to (numbers that are spent with no signing held, also one that the authority has)
//
// The version before takes a line of a kind that it does not know for one that it could not read: it then compares
// every signed row at its starts, and trusts the record less, never more.
//
// Written whole, the record begins with its company, the ranges of numbers whose signings it no longer holds, and
// what it knew of the lines that it could not read, and it ends with the day from which it holds all:
//
//   spent     type series from to
//   doubt     type series from to cause when (those still open)
//   lost      kind type series number day after before
//   compacted wholeSince when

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

QString fromUtf8(QByteArrayView bytes)
{
    // The decoder would take a leading U+FEFF for a mark of the encoding, and drop it: each is kept, however many.
    constexpr QByteArrayView mark = "\xEF\xBB\xBF";
    qsizetype marks = 0;
    while (bytes.sliced(marks * mark.size()).startsWith(mark))
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(bytes);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(bytes.sliced(marks * mark.size()));
}

QString unescaped(QByteArrayView bytes)
{
    if (!bytes.contains('\\'))
        return fromUtf8(bytes);
    QByteArray text;
    text.reserve(bytes.size());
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
    return fromUtf8(text);
}

/// The value of so many digits; -1 where one is no digit.
int digitsValue(QByteArrayView digits)
{
    int value = 0;
    for (const char each : digits) {
        if (each < '0' || each > '9')
            return -1;
        value = value * 10 + (each - '0');
    }
    return value;
}

/// "2026-12-30", as the record writes a day; anything else as `Date::fromIso` reads it.
Date dateOf(QByteArrayView text)
{
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const int year = digitsValue(text.first(4));
        const int month = digitsValue(text.sliced(5, 2));
        const int day = digitsValue(text.sliced(8, 2));
        if (year > 0 && month > 0 && day > 0)
            return Date(year, month, day);
    }
    return Date::fromIso(QString::fromLatin1(text));
}

/// The CRC-16 of ISO 3309 that `qChecksum` gives, a byte at a time rather than half of one.
constexpr std::array<quint16, 256> crcTable = [] {
    std::array<quint16, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0x8408 : crc >> 1;
        table[byte] = quint16(crc);
    }
    return table;
}();

QByteArray checksumOf(QByteArrayView content)
{
    unsigned crc = 0xffff;
    for (const char each : content)
        crc = (crc >> 8) ^ crcTable[(crc ^ static_cast<unsigned char>(each)) & 0xff];
    return QByteArray::number(~crc & 0xffff, 16).rightJustified(4, '0');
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
    /// The fields of the line, which must outlive them.
    explicit Fields(QByteArrayView line)
    {
        for (qsizetype start = 0;;) {
            const qsizetype end = line.indexOf('\t', start);
            m_fields.push_back(line.sliced(start, (end < 0 ? line.size() : end) - start));
            if (end < 0)
                break;
            start = end + 1;
        }
    }

    [[nodiscard]] QByteArrayView kind() { return next(); }
    [[nodiscard]] QString text() { return unescaped(next()); }
    [[nodiscard]] qint64 number()
    {
        const QByteArrayView digits = next();
        // As the record writes them: an optional minus and at most 18 digits.
        const bool negative = digits.startsWith('-');
        const QByteArrayView unsigned_ = negative ? digits.sliced(1) : digits;
        qint64 value = 0;
        bool read = !unsigned_.isEmpty() && unsigned_.size() <= 18;
        for (const char each : unsigned_) {
            read = read && each >= '0' && each <= '9';
            value = value * 10 + (each - '0');
        }
        if (!read) {
            value = digits.toLongLong(&read);
            m_sound = m_sound && read;
            return value;
        }
        return negative ? -value : value;
    }
    [[nodiscard]] int integer() { return static_cast<int>(number()); }
    [[nodiscard]] Date date() { return dateOf(next()); }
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
    QByteArrayView next()
    {
        if (m_at < m_fields.size())
            return m_fields[m_at++];
        m_sound = false;
        return {};
    }

    QVarLengthArray<QByteArrayView, 16> m_fields;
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

/// A series as the counts write it, where the blank and the colon part them.
QString seriesInCounts(const QString& series)
{
    QString text;
    for (const QChar each : series) {
        if (each == u'%')
            text += u"%25";
        else if (each == u' ')
            text += u"%20";
        else if (each == u':')
            text += u"%3A";
        else
            text += each;
    }
    return text;
}

QString seriesFromCounts(const QString& text)
{
    if (!text.contains(u'%'))
        return text;
    QString series;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QStringView code = QStringView(text).sliced(at, std::min<qsizetype>(3, text.size() - at));
        if (code == u"%25" || code == u"%20" || code == u"%3A" || code == u"%3a") {
            series += code == u"%25" ? u'%' : code == u"%20" ? u' ' : u':';
            at += 2;
        } else {
            series += text[at];
        }
    }
    return series;
}

QString countsText(const std::vector<CfeNumber>& counts)
{
    QStringList texts;
    for (const CfeNumber& cfe : counts)
        texts << QString::number(cfe.type) + u':' + seriesInCounts(cfe.series) + u':' + QString::number(cfe.number);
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
        counts.push_back({parts[0].toInt(&typeRead), seriesFromCounts(parts[1]), parts[2].toInt(&numberRead)});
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

/// Two signing days further apart than this tell of a clock set far ahead, or of a long closure.
constexpr int daysOfAJump = 10;

/// Settled signings are packed in batches of at least this many, so that packing costs little a signing.
constexpr std::size_t packingBatch = 256;

constexpr qint64 secondsADay = 86'400;
/// The day of the epoch.
constexpr qint64 julianDayOfTheEpoch = 2'440'588;

QString stampText(qint64 seconds, qint32 offset)
{
    // "2026-12-30T14:00:02-03:00", as the signing writes it.
    const qint64 local = seconds + offset;
    const qint64 days = local >= 0 ? local / secondsADay : -((-local + secondsADay - 1) / secondsADay);
    const qint64 inDay = local - days * secondsADay;
    int year = 0;
    int month = 0;
    int day = 0;
    QDate::fromJulianDay(days + julianDayOfTheEpoch).getDate(&year, &month, &day);
    const int minutes = std::abs(offset) / 60;
    QString text(25, u'0');
    const auto put = [&](qsizetype at, int value, int digits) {
        for (qsizetype place = at + digits - 1; place >= at; --place, value /= 10)
            text[place] = QChar(u'0' + value % 10);
    };
    if (year < 0 || year > 9999)
        return QDateTime::fromSecsSinceEpoch(local, Qt::UTC).toString(Qt::ISODate);
    put(0, year, 4);
    text[4] = u'-';
    put(5, month, 2);
    text[7] = u'-';
    put(8, day, 2);
    text[10] = u'T';
    put(11, int(inDay / 3600), 2);
    text[13] = u':';
    put(14, int(inDay / 60 % 60), 2);
    text[16] = u':';
    put(17, int(inDay % 60), 2);
    text[19] = offset < 0 ? u'-' : u'+';
    put(20, minutes / 60 % 100, 2);
    text[22] = u':';
    put(23, minutes % 60, 2);
    return text;
}

/// A stamp as seconds since the epoch and seconds ahead of UTC.
std::optional<std::pair<qint64, qint32>> stampOf(const QString& stamp)
{
    const auto at = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype place = from; place < from + length; ++place) {
            const char16_t each = stamp[place].unicode();
            if (each < u'0' || each > u'9')
                return -1;
            value = value * 10 + (each - u'0');
        }
        return value;
    };
    if (stamp.size() == 25 && stamp[4] == u'-' && stamp[7] == u'-' && stamp[10] == u'T' && stamp[13] == u':'
        && stamp[16] == u':' && (stamp[19] == u'+' || stamp[19] == u'-') && stamp[22] == u':') {
        const QDate date(at(0, 4), at(5, 2), at(8, 2));
        const int hours = at(11, 2);
        const int minutes = at(14, 2);
        const int seconds = at(17, 2);
        const int offsetHours = at(20, 2);
        const int offsetMinutes = at(23, 2);
        if (date.isValid() && hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 60
            && offsetHours >= 0 && offsetMinutes >= 0 && offsetMinutes < 60) {
            const qint32 offset = (stamp[19] == u'-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
            return std::pair((date.toJulianDay() - julianDayOfTheEpoch) * secondsADay + hours * 3600 + minutes * 60
                                 + seconds - offset,
                             offset);
        }
    }
    const QDateTime parsed = QDateTime::fromString(stamp, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return std::pair(parsed.toSecsSinceEpoch(), qint32(parsed.offsetFromUtc()));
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

namespace {

/// A line longer than this is no line of the record: even a report of a million CFEs is shorter.
constexpr qsizetype longestLine = qsizetype(64) << 20;

/// What is written whole is handed to the file in pieces of about this size.
constexpr qsizetype writtenPiece = qsizetype(1) << 20;

std::uint64_t mixed(std::uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

std::uint64_t numberHash(int type, quint16 series, int number)
{
    return mixed((std::uint64_t(std::uint32_t(number)) << 32) ^ (std::uint64_t(quint16(type)) << 16) ^ series);
}

std::uint64_t digestHash(const std::array<char, 20>& digest)
{
    std::uint64_t value = 0;
    std::memcpy(&value, digest.data(), sizeof value);
    return mixed(value);
}

/// The 20 bytes of a digest as its signature writes it: 28 characters of base 64, the last of them "=".
std::optional<std::array<char, 20>> digestBytes(const QString& digest)
{
    const auto sextet = [](char16_t each) -> int {
        if (each >= u'A' && each <= u'Z')
            return each - u'A';
        if (each >= u'a' && each <= u'z')
            return each - u'a' + 26;
        if (each >= u'0' && each <= u'9')
            return each - u'0' + 52;
        return each == u'+' ? 62 : each == u'/' ? 63 : -1;
    };
    std::array<char, 20> key{};
    if (digest.size() != 28 || digest[27] != u'=')
        return std::nullopt;
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t at = 0;
    for (qsizetype place = 0; place < 27; ++place) {
        const int value = sextet(digest[place].unicode());
        if (value < 0)
            return std::nullopt;
        bits = (bits << 6) | std::uint32_t(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            key[at++] = char((bits >> held) & 0xff);
        }
    }
    // The bits left over must be zero, or the text is not the one way to write those bytes.
    if (at != key.size() || (bits & ((1U << held) - 1)) != 0)
        return std::nullopt;
    return key;
}

/// What the fields of a line that failed its checksum still seem to say.
UnreadableLine hintsOf(QByteArrayView line)
{
    static const QByteArray kinds[] = {"cfe", "filed", "state", "refused", "asked", "report", "tally", "rstate"};
    const QList<QByteArray> fields = line.toByteArray().split('\t');
    UnreadableLine hints;
    const QByteArray& kind = fields[0];
    if (std::ranges::find(kinds, kind) == std::end(kinds))
        return hints;
    hints.kind = QString::fromLatin1(kind);
    if (kind.startsWith('r') && kind != "refused") {
        if (fields.size() > 1)
            hints.day = Date::fromIso(QString::fromLatin1(fields[1]));
        return hints;
    }
    bool typeRead = false;
    bool numberRead = false;
    if (fields.size() > 3) {
        const CfeNumber cfe{fields[1].toInt(&typeRead), unescaped(fields[2]), fields[3].toInt(&numberRead)};
        if (typeRead && numberRead && cfe.type > 0 && cfe.number > 0)
            hints.cfe = cfe;
    }
    if (kind == "cfe" && fields.size() > 7)
        hints.day = Date::fromIso(QString::fromLatin1(fields[7]));
    return hints;
}

QByteArray doubtLine(const char* kind, const RecordDoubt& doubt)
{
    Line line(kind);
    line << qint64(doubt.type) << doubt.series << qint64(doubt.from) << qint64(doubt.to);
    if (QByteArrayView(kind) == "doubt")
        line << QString(doubt.cause == RecordDoubt::Cause::Unreadable ? "unreadable" : "lacking");
    return (line << doubt.since).bytes();
}

QByteArray lostLine(const UnreadableLine& lost)
{
    const CfeNumber cfe = lost.cfe.value_or(CfeNumber{});
    return (Line("lost") << lost.kind << cfe << lost.day << lost.after << lost.before).bytes();
}

/// "una tubería apartada", "un enlace apartado".
QString setAsideText(StrangeEntry strange)
{
    const QString what = strangeEntryText(strange);
    return what + (what.startsWith(u"una ") ? " apartada" : " apartado");
}

} // namespace

namespace {

/// Lines of what was taken out, beyond which the rest is counted.
constexpr std::size_t mostNamedTakenOut = 50;

/// The version before took suppliers' envelopes of the tree for signings of the company's.
void sayWhatWasTakenOut(Context& ctx, const CfeRecord::Others& others)
{
    const auto whose = [](const QString& file) {
        const QString issuer = issuerNamedIn(file);
        return issuer.isEmpty() ? QStringLiteral("otro") : issuer;
    };
    std::size_t named = 0;
    for (const SignedCfe& signing : others.signings) {
        if (++named <= mostNamedTakenOut)
            paudit(ctx, workstationUser,
                   "Registro de CFE firmados: quitado CFE " + cfeNumberText(signing.cfe) + ", de "
                       + whose(signing.envelopeFile));
    }
    for (const SignedReport& report : others.reports) {
        if (++named <= mostNamedTakenOut)
            paudit(ctx, workstationUser,
                   QString("Registro de CFE firmados: quitado Reporte del %1 (%2), de ")
                           .arg(report.date.toText())
                           .arg(report.sequence)
                       + whose(report.file));
    }
    if (named > mostNamedTakenOut)
        paudit(ctx, workstationUser,
               QString("Registro de CFE firmados: quitados %1 más, de otros").arg(named - mostNamedTakenOut));
}

} // namespace

QString cfeNumberText(const CfeNumber& cfe)
{
    return QString::number(cfe.type) + u' ' + cfe.series + u' ' + QString::number(cfe.number);
}

QString doubtText(const RecordDoubt& doubt)
{
    return QString("%1 %2 del %3 al %4").arg(doubt.type).arg(doubt.series).arg(doubt.from).arg(doubt.to);
}

CfeRecord& CfeRecord::of(Context& ctx)
{
    if (!ctx.cfeRecord) {
        ctx.cfeRecord = read(ctx, fileName, trimBlanks(pgetruc(ctx)));
        if (ctx.cfeRecord->isDueForCompaction())
            std::ignore = ctx.cfeRecord->compact();
    }
    return *ctx.cfeRecord;
}

std::unique_ptr<CfeRecord> CfeRecord::read(Context& ctx, const QString& path, const QString& company)
{
    std::unique_ptr<CfeRecord> record(new CfeRecord(ctx, path));
    if (!record->readLines())
        return record;
    const auto other = company.isEmpty() ? std::nullopt : otherOwnerOf(*record, company);
    if (other) {
        // A working folder copied from another company's: what that company signed is not this one's.
        const QString theirs = other->isEmpty() ? QString() : *other;
        const auto aside = setAsideEntry(path, ctx.clock.now());
        if (!aside) {
            record.reset(new CfeRecord(ctx, path));
            record->m_known = false;
            auditOnceADay(ctx, workstationUser,
                          "No se pudo apartar el registro de CFE firmados de la empresa " + theirs);
            return record;
        }
        paudit(ctx, workstationUser,
               theirs.isEmpty() ? QStringLiteral("Registro de CFE firmados sin empresa, no de esta")
                                : "Registro de CFE firmados de la empresa " + theirs + ", no de esta");
        paudit(ctx, workstationUser, "Registro de CFE firmados apartado como " + QFileInfo(*aside).fileName());
        record.reset(new CfeRecord(ctx, path));
    }
    if (record->m_company.isEmpty())
        record->m_company = company;
    if (!company.isEmpty() && record->m_known)
        sayWhatWasTakenOut(ctx, record->keepOnlyTheCompanys(company));
    return record;
}

bool CfeRecord::readLines()
{
    QByteArray carried; // a line whose end is in the next piece
    qint64 size = 0;
    bool tooLong = false;
    std::optional<UnreadableLine> spoiled; // the last line, unless a line that follows says that a kill cut it
    std::size_t lackingBefore = 0;         // the first of the unreadable lines that no readable one followed yet
    Date lastDay;
    const auto onLine = [&](QByteArrayView line) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return;
        if (line == resumedLine) {
            spoiled.reset();
            return;
        }
        if (spoiled) {
            m_unreadable.push_back(*spoiled);
            spoiled.reset();
        }
        const std::size_t lostBefore = m_unreadable.size();
        if (!apply(line)) {
            spoiled = hintsOf(line);
            spoiled->after = lastDay;
        } else if (line.startsWith("cfe\t")) {
            for (std::size_t at = lackingBefore; at < m_unreadable.size(); ++at)
                m_unreadable[at].before = m_lastSigned;
            lackingBefore = m_unreadable.size();
            lastDay = m_lastSigned;
        } else if (line.startsWith("compacted\t")) {
            m_compactedSize = size;
        } else if (line.startsWith("lost\t")) {
            lackingBefore = m_unreadable.size(); // what it knew of them stands
        }
        if (m_unreadable.size() < lostBefore)
            lackingBefore = 0; // taken back
        packSettled();         // so that a large record is never held whole
    };
    const OwnFile file = readOwnFileInPieces(m_path, m_ctx->clock.now(), [&](QByteArrayView piece) {
        for (qsizetype start = 0; start < piece.size();) {
            const void* found = std::memchr(piece.data() + start, '\n', std::size_t(piece.size() - start));
            const qsizetype end = found ? static_cast<const char*>(found) - piece.data() : piece.size();
            const QByteArrayView part = piece.sliced(start, end - start);
            size += end - start + (found ? 1 : 0);
            if (!tooLong)
                carried += part;
            if (carried.size() > longestLine) {
                tooLong = true;
                carried.clear();
            }
            if (!found)
                break;
            if (tooLong)
                m_unreadable.push_back({.after = lastDay});
            else
                onLine(carried);
            carried.clear();
            tooLong = false;
            start = end + 1;
        }
    });
    if (file.found == OwnFile::Found::SetAside && file.strange) {
        paudit(*m_ctx, workstationUser, "Registro de CFE firmados: " + setAsideText(*file.strange));
        paudit(*m_ctx, workstationUser,
               "Registro de CFE firmados apartado como " + QFileInfo(file.setAsideAs).fileName());
    }
    if (file.found == OwnFile::Found::Unreadable) {
        *this = CfeRecord(*m_ctx, m_path);
        m_known = false;
        auditOnceADay(*m_ctx, workstationUser, QString("No se pudo leer el registro de CFE firmados ") + fileName);
        return false;
    }
    // What follows the last line feed is empty, or a line that a kill cut short. A spoiled line that ends in one
    // was spoiled where it stands.
    if (spoiled)
        m_unreadable.push_back(*spoiled);
    m_made = file.found == OwnFile::Found::Read;
    m_torn = !carried.isEmpty() || tooLong;
    m_fileSize = size;
    if (!m_unreadable.empty())
        auditOnceADay(
            *m_ctx, workstationUser,
            QString("Registro de CFE firmados: %1 líneas ilegibles pasadas por alto").arg(m_unreadable.size()));
    packSettled(true);
    return true;
}

bool CfeRecord::apply(QByteArrayView line)
{
    const qsizetype lastTab = line.lastIndexOf('\t');
    if (lastTab < 0 || line.sliced(lastTab + 1) != checksumOf(line.first(lastTab)))
        return false;
    Fields fields(line.first(lastTab));
    const QByteArrayView kind = fields.kind();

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
        m_lastSigned = signing.signedOn;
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
    if (kind == "company") {
        const QString company = fields.text();
        if (company.isEmpty())
            return false;
        if (m_company.isEmpty())
            m_company = company;
        m_named = true;
        return company == m_company;
    }
    if (kind == "spent") {
        const int type = fields.integer();
        const QString series = fields.text();
        const int from = fields.integer();
        const int to = fields.integer();
        if (!fields.sound() || from <= 0 || to < from)
            return false;
        addSpent(type, series, from, to);
        return true;
    }
    if (kind == "lost") {
        UnreadableLine lost{.kind = fields.text()};
        const CfeNumber cfe = fields.cfe();
        lost.day = fields.date();
        lost.after = fields.date();
        lost.before = fields.date();
        if (cfe.type > 0)
            lost.cfe = cfe;
        m_unreadable.push_back(lost);
        return fields.sound();
    }
    if (kind == "vouched") {
        m_unreadable.clear();
        return true;
    }
    if (kind == "doubt" || kind == "settled") {
        RecordDoubt doubt{.type = fields.integer(), .series = fields.text()};
        doubt.from = fields.integer();
        doubt.to = fields.integer();
        if (kind == "doubt") {
            const QByteArrayView cause = fields.kind();
            doubt.cause = cause == "unreadable" ? RecordDoubt::Cause::Unreadable : RecordDoubt::Cause::Lacking;
        }
        doubt.since = fields.time();
        if (!fields.sound() || doubt.from <= 0 || doubt.to < doubt.from)
            return false;
        const auto same = [&](const RecordDoubt& each) {
            return each.type == doubt.type && each.series == doubt.series && each.from == doubt.from
                   && each.to == doubt.to;
        };
        std::erase_if(m_doubts, same);
        if (kind == "doubt")
            m_doubts.push_back(doubt);
        return true;
    }
    if (kind == "second") {
        const CfeNumber cfe = fields.cfe();
        const QString digest = fields.text();
        SignedCfe* signing = fields.sound() ? find(cfe, digest) : nullptr;
        if (!signing)
            return false;
        signing->second = true;
        signing->state = DgiState::Signed;
        signing->reason.clear();
        return true;
    }
    if (kind == "compacted") {
        m_wholeSince = fields.date();
        m_compactedOrder = m_nextOrder;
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
    raiseHighest(signing.document.type, signing.document.number);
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
    for (const std::uint32_t at : packedUnder(cfe)) {
        Packed& each = m_packed[at];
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
    for (const std::uint32_t at : packedUnder(cfe)) {
        if (!m_packed[at].unpacked)
            signings.emplace_back(m_packed[at].order, unpacked(m_packed[at]));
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
    const auto stamp = stampOf(signing.stamp);
    if (!stamp)
        return std::nullopt;
    packed.stampSeconds = stamp->first;
    packed.stampOffset = stamp->second;
    const auto digest = digestBytes(signing.digest);
    if (!digest)
        return std::nullopt;
    packed.digest = *digest;
    const qsizetype cut = signing.envelopeReference.indexOf(u'_');
    if (cut != 8)
        return std::nullopt;
    packed.referenceDay = Date::fromIso(QString(signing.envelopeReference.first(cut)).insert(6, u'-').insert(4, u'-'));
    const QString reference = referenceText(packed.referenceDay, packed.envelopeNumber);
    const QString ending = u'_' + reference + ".xml";
    // "Sob_", the issuer, and the ending; a name that is "Sob_" and the ending alone stays whole.
    if (packed.referenceDay.isEmpty() || !signing.envelopeFile.startsWith(u"Sob_")
        || signing.envelopeFile.size() < 4 + ending.size() || !signing.envelopeFile.endsWith(ending))
        return std::nullopt;
    const QString issuer = signing.envelopeFile.sliced(4, signing.envelopeFile.size() - 4 - ending.size());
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

namespace {

template <typename Matches>
std::vector<std::uint32_t> placesIn(const std::vector<std::uint32_t>& slots, std::uint64_t hash, const Matches& matches)
{
    std::vector<std::uint32_t> places;
    if (slots.empty())
        return places;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash & mask; slots[at] != 0; at = (at + 1) & mask) {
        if (matches(slots[at] - 1))
            places.push_back(slots[at] - 1);
    }
    return places;
}

void putIn(std::vector<std::uint32_t>& slots, std::uint64_t hash, std::uint32_t place)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t at = hash & mask;
    while (slots[at] != 0)
        at = (at + 1) & mask;
    slots[at] = place + 1;
}

} // namespace

void CfeRecord::indexPacked(std::uint32_t at)
{
    const auto numberOf = [&](std::uint32_t place) {
        const Packed& each = m_packed[place];
        return numberHash(each.type, each.series, each.number);
    };
    const auto digestOf = [&](std::uint32_t place) { return digestHash(m_packed[place].digest); };
    const auto add = [&](Slots& index, const auto& hashOf) {
        if ((index.used + 1) * 10 > index.slots.size() * 7) {
            std::vector<std::uint32_t> before = std::move(index.slots);
            index.slots.assign(std::max<std::size_t>(1024, before.size() * 2), 0);
            for (const std::uint32_t place : before) {
                if (place != 0)
                    putIn(index.slots, hashOf(place - 1), place - 1);
            }
        }
        putIn(index.slots, hashOf(at), at);
        ++index.used;
    };
    add(m_packedByNumber, numberOf);
    add(m_packedByDigest, digestOf);
    raiseHighest(m_pool[m_packed[at].documentType], m_packed[at].documentNumber);
    m_packedByDay[m_packed[at].signedOn].push_back(at);
}

std::vector<std::uint32_t> CfeRecord::packedUnder(const CfeNumber& cfe) const
{
    const auto series = m_pooled.find(cfe.series);
    if (series == m_pooled.end() || cfe.type < 0 || cfe.type > 0x7fff)
        return {};
    return placesIn(m_packedByNumber.slots, numberHash(cfe.type, series->second, cfe.number), [&](std::uint32_t at) {
        const Packed& each = m_packed[at];
        return each.number == cfe.number && each.type == cfe.type && each.series == series->second;
    });
}

std::vector<std::uint32_t> CfeRecord::packedWithDigest(const std::array<char, 20>& digest) const
{
    return placesIn(m_packedByDigest.slots, digestHash(digest),
                    [&](std::uint32_t at) { return m_packed[at].digest == digest; });
}

void CfeRecord::packSettled(bool always)
{
    if (!always && m_signings.size() < m_packAt)
        return;
    std::vector<SignedCfe> whole;
    std::vector<std::uint32_t> orders;
    makeRoom(m_packed, m_signings.size());
    for (std::size_t at = 0; at < m_signings.size(); ++at) {
        if (auto packed = this->packed(m_signings[at])) {
            packed->order = m_orders[at];
            m_packed.push_back(*packed);
            indexPacked(std::uint32_t(m_packed.size() - 1));
        } else {
            whole.push_back(std::move(m_signings[at]));
            orders.push_back(m_orders[at]);
        }
    }
    m_signings = std::move(whole);
    m_orders = std::move(orders);
    indexWhole();
    // Those that stay whole are looked at again only once as many more have come, so that packing costs little a
    // signing however many wait for their answer.
    m_packAt = m_signings.size() * 2 + packingBatch;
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
    // A range holds the number for a signing that came before every other under it.
    if (isSpentAsRange(cfe))
        return std::nullopt;
    auto signings = allUnder(cfe);
    for (auto& [order, signing] : signings) {
        if (!signing.second)
            return std::move(signing);
    }
    // Seconds alone: the first of them came first to the authority.
    return signings.empty() ? std::nullopt : std::optional(std::move(signings.front().second));
}

bool CfeRecord::isSpentAsRange(const CfeNumber& cfe) const
{
    if (const auto ranges = m_spent.find({cfe.type, cfe.series}); ranges != m_spent.end()) {
        const auto after = ranges->second.upper_bound(cfe.number);
        return after != ranges->second.begin() && std::prev(after)->second >= cfe.number;
    }
    return false;
}

bool CfeRecord::isSpent(const CfeNumber& cfe) const
{
    if (isSpentAsRange(cfe))
        return true;
    if (m_byNumber.contains(cfe))
        return true;
    return std::ranges::any_of(packedUnder(cfe), [&](std::uint32_t at) { return !m_packed[at].unpacked; });
}

void CfeRecord::raiseHighest(const QString& kind, int number)
{
    if (kind.isEmpty())
        return;
    int& highest = m_highestOfKind[kind];
    highest = std::max(highest, number);
}

void CfeRecord::addSpent(int type, const QString& series, int from, int to)
{
    std::map<int, int>& ranges = m_spent[{type, series}];
    // Joined with those that it touches or overlaps.
    auto at = ranges.upper_bound(from);
    if (at != ranges.begin() && std::prev(at)->second >= from - 1) {
        --at;
        from = at->first;
        to = std::max(to, at->second);
        at = ranges.erase(at);
    }
    while (at != ranges.end() && at->first <= to + 1) {
        to = std::max(to, at->second);
        at = ranges.erase(at);
    }
    ranges.emplace(from, to);
}

Date CfeRecord::lastSigningDay() const
{
    Date last = m_bySigningDay.empty() ? Date() : m_bySigningDay.rbegin()->first;
    if (!m_packedByDay.empty())
        last = std::max(last, m_packedByDay.rbegin()->first);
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
    const auto key = digestBytes(digest);
    if (!key)
        return std::nullopt;
    for (const std::uint32_t at : packedWithDigest(*key)) {
        // Only a digest as the record wrote it; its bytes may be written in more than one way.
        if (!m_packed[at].unpacked && unpacked(m_packed[at]).digest == digest)
            return unpacked(m_packed[at]);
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
    if (const auto packed = m_packedByDay.find(day); packed != m_packedByDay.end()) {
        for (const std::uint32_t at : packed->second) {
            if (!m_packed[at].unpacked)
                take(unpacked(m_packed[at]));
        }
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
    QByteArray bytes = m_torn ? '\n' + Line("resumed").bytes() : QByteArray();
    const bool naming = !m_named && !m_namedWhenWhole && !m_company.isEmpty();
    if (naming)
        bytes += (Line("company") << m_company).bytes();
    bytes += lines;
    if (!appendToOwnFile(m_path, bytes, flush)) {
        // Part of it may be there, cut short.
        m_torn = true;
        return false;
    }
    m_fileSize += bytes.size();
    m_named = m_named || naming;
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

bool CfeRecord::noted()
{
    if (isDueForCompaction())
        std::ignore = compact();
    return true;
}

bool CfeRecord::noteSigned(const SignedCfe& signing)
{
    const QByteArray line = signedLine(signing);
    if (signing.digest.isEmpty() || !append(line, Flush::Lazily))
        return false;
    addSigning(signing);
    // A number of a doubt that it signs is placed.
    if (doubtOver(signing.cfe))
        std::ignore = settleDoubts(m_ctx->clock.now());
    return noted();
}

bool CfeRecord::noteFiled(const CfeNumber& cfe, const QString& digest, const QString& reference,
                          const QString& envelopeFile)
{
    const QByteArray line = (Line("filed") << cfe << digest << reference << envelopeFile).bytes();
    return find(cfe, digest) && !envelopeFile.isEmpty() && append(line, Flush::Lazily) && apply(line.chopped(1))
           && noted();
}

bool CfeRecord::noteState(const CfeNumber& cfe, const QString& digest, DgiState state, const QString& reason)
{
    const QByteArray line = (Line("state") << cfe << digest << qint64(state) << reason).bytes();
    if (!find(cfe, digest) || !append(line) || !apply(line.chopped(1)))
        return false;
    packSettled();
    return noted();
}

bool CfeRecord::noteRepetitionRefused(const CfeNumber& cfe, const QString& digest, DateTime when)
{
    const SignedCfe* signing = find(cfe, digest);
    if (!signing || when.isEmpty())
        return false;
    if (signing->repetition)
        return true;
    const QByteArray line = (Line("refused") << cfe << digest << when).bytes();
    return append(line) && apply(line.chopped(1)) && noted();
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
    return !report.date.isEmpty() && append(lines) && apply(lines.chopped(1)) && noted();
}

bool CfeRecord::noteReportFate(Date day, int sequence, ReportFate state, const QString& reason)
{
    const QByteArray line = (Line("rstate") << day << qint64(sequence) << wordOf(state) << reason).bytes();
    return findReport(day, sequence) && append(line) && apply(line.chopped(1)) && noted();
}

bool CfeRecord::noteTakenBack(DateTime when)
{
    const QByteArray line = (Line("vouched") << when).bytes();
    return append(line) && apply(line.chopped(1)) && noted();
}

std::optional<RecordDoubt> CfeRecord::doubtOver(const CfeNumber& cfe) const
{
    for (const RecordDoubt& doubt : m_doubts) {
        if (doubt.type == cfe.type && doubt.series == cfe.series && doubt.from <= cfe.number && cfe.number <= doubt.to)
            return doubt;
    }
    return std::nullopt;
}

bool CfeRecord::noteDoubt(const RecordDoubt& doubt)
{
    const QByteArray line = doubtLine("doubt", doubt);
    return doubt.from > 0 && doubt.to >= doubt.from && append(line) && apply(line.chopped(1)) && noted();
}

bool CfeRecord::notePlacedByTheAuthority(const CfeNumber& cfe)
{
    if (isSpent(cfe))
        return true;
    const QByteArray line =
        (Line("spent") << qint64(cfe.type) << cfe.series << qint64(cfe.number) << qint64(cfe.number)).bytes();
    return cfe.number > 0 && append(line) && apply(line.chopped(1)) && settleDoubts(m_ctx->clock.now());
}

bool CfeRecord::settleDoubts(DateTime when)
{
    const std::vector<RecordDoubt> open = m_doubts;
    for (const RecordDoubt& doubt : open) {
        bool placed = true;
        for (int number = doubt.from; placed && number <= doubt.to; ++number)
            placed = isSpent({doubt.type, doubt.series, number});
        if (!placed)
            continue;
        RecordDoubt settled = doubt;
        settled.since = when;
        const QByteArray line = doubtLine("settled", settled);
        if (!append(line) || !apply(line.chopped(1)))
            return false;
        paudit(*m_ctx, workstationUser, "Registro de CFE firmados: sin duda en " + doubtText(doubt));
    }
    return noted();
}

std::vector<SignedCfe> CfeRecord::unfiled() const
{
    // A packed signing always has its file.
    std::vector<std::pair<std::uint32_t, SignedCfe>> found;
    for (std::size_t at = 0; at < m_signings.size(); ++at) {
        if (m_signings[at].envelopeFile.isEmpty())
            found.emplace_back(m_orders[at], m_signings[at]);
    }
    std::ranges::sort(found, {}, &std::pair<std::uint32_t, SignedCfe>::first);
    std::vector<SignedCfe> signings;
    for (auto& [order, signing] : found)
        signings.push_back(std::move(signing));
    return signings;
}

std::vector<SignedCfe> CfeRecord::signingsUnderRanges() const
{
    // What it wrote whole holds no signing under a range that is not a second: only what was appended since can.
    std::vector<SignedCfe> found;
    if (m_spent.empty())
        return found;
    for (std::size_t at = 0; at < m_signings.size(); ++at) {
        if (m_orders[at] >= m_compactedOrder && !m_signings[at].second && isSpentAsRange(m_signings[at].cfe))
            found.push_back(m_signings[at]);
    }
    for (const Packed& packed : m_packed) {
        if (packed.order >= m_compactedOrder && !packed.unpacked
            && isSpentAsRange({packed.type, m_pool[packed.series], packed.number}))
            found.push_back(unpacked(packed));
    }
    return found;
}

bool CfeRecord::noteSecond(const CfeNumber& cfe, const QString& digest)
{
    const QByteArray line = (Line("second") << cfe << digest).bytes();
    return find(cfe, digest) && append(line) && apply(line.chopped(1)) && noted();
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
    return noted();
}

std::set<QString> CfeRecord::issuersNamed() const
{
    std::set<QString> issuers;
    std::set<quint16> pooledIssuers;
    for (const SignedCfe& signing : m_signings) {
        if (signing.envelopeFile.endsWith(u".xml", Qt::CaseInsensitive))
            issuers.insert(issuerNamedIn(signing.envelopeFile));
    }
    for (const Packed& each : m_packed) {
        if (!each.unpacked)
            pooledIssuers.insert(each.issuer);
    }
    for (const quint16 issuer : pooledIssuers)
        issuers.insert(m_pool[issuer]);
    for (const SignedReport& report : m_reports)
        issuers.insert(issuerNamedIn(report.file));
    return issuers;
}

bool CfeRecord::holdsNothing() const
{
    return m_signings.empty() && m_reports.empty() && m_spent.empty()
           && std::ranges::all_of(m_packed, &Packed::unpacked);
}

CfeRecord::Others CfeRecord::keepOnlyTheCompanys(const QString& company)
{
    Others others;
    std::vector<SignedCfe> whole;
    std::vector<std::uint32_t> orders;
    for (std::size_t at = 0; at < m_signings.size(); ++at) {
        if (isTheCompanys(m_signings[at], company)) {
            whole.push_back(std::move(m_signings[at]));
            orders.push_back(m_orders[at]);
        } else {
            others.signings.push_back(std::move(m_signings[at]));
        }
    }
    m_signings = std::move(whole);
    m_orders = std::move(orders);
    indexWhole();
    const auto pooledCompany = m_pooled.find(company);
    for (Packed& each : m_packed) {
        // Passed over from here on, as one that was unpacked is.
        if (!each.unpacked && (pooledCompany == m_pooled.end() || each.issuer != pooledCompany->second)) {
            each.unpacked = true;
            others.signings.push_back(unpacked(each));
        }
    }
    std::erase_if(m_reports, [&](SignedReport& report) {
        if (isTheCompanys(report, company))
            return false;
        others.reports.push_back(std::move(report));
        return true;
    });
    m_reportIndex.clear();
    for (std::size_t at = 0; at < m_reports.size(); ++at)
        m_reportIndex[{m_reports[at].date, m_reports[at].sequence}] = at;
    if (others.signings.empty() && others.reports.empty()) {
        // A record of the version before is named at the first start that reads it.
        if (!m_named && m_made)
            std::ignore = append({});
        return others;
    }
    m_company = company;
    m_named = false;
    m_namedWhenWhole = true;
    std::ignore = compact();
    return others;
}

// Written whole.

Date CfeRecord::firstDayKeptWhole() const
{
    // Whatever the clock says, the last signing days are kept; and whatever the record holds, so are the days
    // close to today.
    std::vector<Date> days;
    for (auto at = m_bySigningDay.begin(); at != m_bySigningDay.end(); at = m_bySigningDay.upper_bound(at->first))
        days.push_back(at->first);
    for (const auto& [day, places] : m_packedByDay)
        days.push_back(day);
    std::ranges::sort(days);
    const auto [first, last] = std::ranges::unique(days);
    days.erase(first, last);
    if (days.size() <= std::size_t(daysKeptWhole))
        return {};
    const std::size_t firstOfTheLast = days.size() - daysKeptWhole;
    Date kept = std::min(days[firstOfTheLast], m_ctx->clock.today() - daysKeptWhole);
    // Days signed under a clock far ahead come after a jump, and the review counts back from the day before it once
    // the clock is set right: the days before such a jump among the last are kept as if it were the last.
    for (std::size_t at = firstOfTheLast == 0 ? 0 : firstOfTheLast - 1; at + 1 < days.size(); ++at) {
        if (days[at + 1] - days[at] <= daysOfAJump)
            continue;
        if (at + 1 < std::size_t(daysKeptWhole))
            return {};
        kept = std::min({kept, days[at + 1 - daysKeptWhole], days[at] - daysKeptWhole});
    }
    return kept;
}

bool CfeRecord::isDueForCompaction() const
{
    if (!m_known || m_compacting || m_fileSize < smallestCompacted)
        return false;
    // After a failure, only once it has grown by half again since, or the next day.
    if (m_compactionFailedAt > 0 && m_fileSize < m_compactionFailedAt * 3 / 2
        && !(m_compactionFailedOn < m_ctx->clock.today()))
        return false;
    // Once it has grown by half, or once a month more of it has grown old enough to keep only its numbers.
    if (m_fileSize >= m_compactedSize * 3 / 2)
        return true;
    const Date firstKept = firstDayKeptWhole();
    return !firstKept.isEmpty() && firstKept - m_wholeSince >= daysBetweenCompactions;
}

bool CfeRecord::compact()
{
    if (!m_known || m_compacting)
        return false;
    m_compacting = true;
    const Date firstKept = firstDayKeptWhole();
    const DateTime now = m_ctx->clock.now();
    OwnFileWriter writer(m_path);
    QByteArray buffer;
    bool written = true;
    const auto put = [&](const QByteArray& bytes, bool last = false) {
        buffer += bytes;
        if (buffer.size() >= writtenPiece || last) {
            written = written && writer.write(buffer);
            buffer.clear();
        }
    };
    if (!m_company.isEmpty())
        put((Line("company") << m_company).bytes());
    if (m_built)
        put((Line("built") << now).bytes());

    // In the order of the record, so that what holds a number holds it still.
    struct Place {
        std::uint32_t order;
        std::uint32_t at;
        bool packed;
    };
    std::vector<Place> places;
    places.reserve(m_signings.size() + m_packed.size());
    for (std::size_t at = 0; at < m_signings.size(); ++at)
        places.push_back({m_orders[at], std::uint32_t(at), false});
    for (std::size_t at = 0; at < m_packed.size(); ++at) {
        if (!m_packed[at].unpacked)
            places.push_back({m_packed[at].order, std::uint32_t(at), true});
    }
    std::ranges::sort(places, {}, &Place::order);
    // What settled long ago, alone under its number, keeps only its number.
    const auto keepsOnlyItsNumber = [&](const SignedCfe& signing) {
        if (firstKept.isEmpty() || !(signing.signedOn < firstKept) || signing.state == DgiState::Signed
            || signing.state == DgiState::Unsigned || signing.envelopeFile.isEmpty() || signing.second
            || signing.repetition || signing.cfe.number <= 0)
            return false;
        const auto packed = packedUnder(signing.cfe);
        const auto alive = std::ranges::count_if(packed, [&](std::uint32_t at) { return !m_packed[at].unpacked; });
        return alive + qsizetype(m_byNumber.count(signing.cfe)) == 1;
    };
    // What it holds from here on, as a next start would read it from the file.
    CfeRecord kept(*m_ctx, m_path);
    kept.m_spent = m_spent;
    std::map<std::pair<int, QString>, std::vector<int>> spentNow;
    // A signing that the version before appended under a number that a range holds, and that no start has made a
    // second yet, stays after the end of what is written whole, where the next start looks for such.
    std::vector<SignedCfe> appended;
    for (const Place& place : places) {
        SignedCfe signing = place.packed ? unpacked(m_packed[place.at]) : m_signings[place.at];
        if (keepsOnlyItsNumber(signing)) {
            spentNow[{signing.cfe.type, signing.cfe.series}].push_back(signing.cfe.number);
            continue;
        }
        if (isSpentAsRange(signing.cfe) && !signing.second) {
            appended.push_back(std::move(signing));
            continue;
        }
        // A second of a day that it keeps only the numbers of is the range's own holder, which an earlier start took
        // for a second of itself: the range holds it already.
        if (isSpentAsRange(signing.cfe) && signing.signedOn < m_wholeSince)
            continue;
        put(signedLine(signing) + laterLines(signing));
        kept.addSigning(std::move(signing));
        kept.packSettled();
    }
    for (const SignedReport& report : m_reports) {
        const bool settled = report.state == ReportFate::Accepted || report.state == ReportFate::Rejected;
        if (settled && !firstKept.isEmpty() && report.date < firstKept)
            continue;
        put(reportLines(report));
        kept.m_reportIndex[{report.date, report.sequence}] = kept.m_reports.size();
        kept.m_reports.push_back(report);
    }
    for (auto& [typeAndSeries, numbers] : spentNow) {
        std::ranges::sort(numbers);
        for (std::size_t at = 0; at < numbers.size();) {
            std::size_t end = at + 1;
            while (end < numbers.size() && numbers[end] <= numbers[end - 1] + 1)
                ++end;
            kept.addSpent(typeAndSeries.first, typeAndSeries.second, numbers[at], numbers[end - 1]);
            at = end;
        }
    }
    for (const auto& [typeAndSeries, ranges] : kept.m_spent) {
        for (const auto& [from, to] : ranges)
            put((Line("spent") << qint64(typeAndSeries.first) << typeAndSeries.second << qint64(from) << qint64(to))
                    .bytes());
    }
    for (const RecordDoubt& doubt : m_doubts)
        put(doubtLine("doubt", doubt));
    for (const UnreadableLine& lost : m_unreadable)
        put(lostLine(lost));
    const Date wholeSince = firstKept.isEmpty() ? m_wholeSince : std::max(firstKept, m_wholeSince);
    put((Line("compacted") << wholeSince << now).bytes(), appended.empty());
    kept.m_compactedOrder = kept.m_nextOrder;
    for (std::size_t at = 0; at < appended.size(); ++at) {
        put(signedLine(appended[at]) + laterLines(appended[at]), at + 1 == appended.size());
        kept.addSigning(std::move(appended[at]));
    }
    if (!written || !writer.finish()) {
        m_compacting = false;
        // Tried again once it has grown as much again, or on another day.
        m_compactedSize = std::max(m_compactedSize, m_fileSize);
        m_compactionFailedAt = m_fileSize;
        m_compactionFailedOn = m_ctx->clock.today();
        auditOnceADay(*m_ctx, workstationUser,
                      QString("No se pudo escribir entero el registro de CFE firmados ") + fileName);
        return false;
    }
    kept.packSettled(true);
    kept.m_company = m_company;
    kept.m_named = !m_company.isEmpty();
    kept.m_built = m_built;
    kept.m_compared = m_compared;
    kept.m_doubts = m_doubts;
    kept.m_made = true;
    kept.m_fileSize = writer.size();
    kept.m_compactedSize = kept.m_fileSize;
    kept.m_wholeSince = wholeSince;
    kept.m_unreadable = std::move(m_unreadable);
    *this = std::move(kept);
    return true;
}

namespace {

/// What the heap gives for a block of so many bytes: a header, and the rest of its last 16 bytes.
std::size_t blockOf(std::size_t bytes)
{
    constexpr std::size_t header = 8;
    constexpr std::size_t smallest = 32;
    return bytes == 0 ? 0 : std::max(smallest, (bytes + header + 15) / 16 * 16);
}

/// Beyond the text itself, which lies in its owner.
std::size_t heapOf(const QString& text)
{
    constexpr std::size_t header = 16;
    return text.isNull() || text.capacity() == 0 ? 0 : blockOf(header + std::size_t(text.capacity() + 1) * 2);
}

template <typename T>
std::size_t tableOf(const std::vector<T>& items)
{
    return blockOf(items.size() * sizeof(T));
}

/// A node of a tree, its own texts apart.
template <typename Tree>
std::size_t nodesOf(const Tree& tree)
{
    constexpr std::size_t links = 32;
    return tree.size() * blockOf(links + sizeof(typename Tree::value_type));
}

std::size_t heapOf(const CfeNumber& cfe)
{
    return heapOf(cfe.series);
}

std::size_t heapOf(const SignedCfe& signing)
{
    return heapOf(signing.cfe) + heapOf(signing.stamp) + heapOf(signing.document.type) + heapOf(signing.digest)
           + heapOf(signing.envelopeReference) + heapOf(signing.envelopeFile) + heapOf(signing.reason)
           + (signing.repetition ? heapOf(signing.repetition->steadyEpoch) : 0);
}

std::size_t heapOf(const SignedReport& report)
{
    std::size_t bytes = heapOf(report.file) + heapOf(report.reason) + tableOf(report.counts);
    for (const CfeNumber& each : report.counts)
        bytes += heapOf(each);
    if (report.tallied)
        bytes += nodesOf(*report.tallied);
    return bytes;
}

} // namespace

std::size_t CfeRecord::heldBytes() const
{
    std::size_t bytes = sizeof(CfeRecord) + heapOf(m_path) + heapOf(m_company) + tableOf(m_unreadable)
                        + tableOf(m_doubts) + nodesOf(m_highestOfKind) + nodesOf(m_spent);
    for (const RecordDoubt& each : m_doubts)
        bytes += heapOf(each.series);
    for (const auto& [kind, highest] : m_highestOfKind)
        bytes += heapOf(kind);
    for (const UnreadableLine& each : m_unreadable)
        bytes += heapOf(each.kind) + (each.cfe ? heapOf(*each.cfe) : 0);
    for (const auto& [key, ranges] : m_spent)
        bytes += heapOf(key.second) + nodesOf(ranges);

    bytes += tableOf(m_signings) + tableOf(m_orders) + tableOf(m_packed) + tableOf(m_packedByNumber.slots)
             + tableOf(m_packedByDigest.slots) + nodesOf(m_packedByDay) + tableOf(m_pool) + nodesOf(m_pooled)
             + nodesOf(m_byNumber) + nodesOf(m_bySigningDay) + nodesOf(m_byDigest);
    for (const SignedCfe& each : m_signings)
        bytes += heapOf(each);
    for (const auto& [day, places] : m_packedByDay)
        bytes += tableOf(places);
    for (const QString& each : m_pool)
        bytes += heapOf(each);
    for (const auto& [text, number] : m_pooled)
        bytes += heapOf(text);
    for (const auto& [cfe, at] : m_byNumber)
        bytes += heapOf(cfe);
    for (const auto& [digest, at] : m_byDigest)
        bytes += heapOf(digest);

    bytes += tableOf(m_reports) + nodesOf(m_reportIndex);
    for (const SignedReport& each : m_reports)
        bytes += heapOf(each);
    return bytes;
}

} // namespace telvoran
