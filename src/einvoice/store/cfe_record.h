#pragma once

#include "platform/os/files.h"
#include "platform/values/date.h"
#include "tables/documents.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// What the program itself has signed: every CFE and every daily report, and what became of each. The ERP's rows
// say what a document is today; they may be renumbered, recoded, corrected or cleared by anyone. Whether a CFE
// number is spent, whose an answer of the authority is, what a day holds and how long a refusal has been waited
// on is decided from this record alone.
//
// It lies in the working folder, beside the settings, where no edit of the ERP's tables reaches it, and it is
// backed up and restored with that folder. Each change is one line appended and on disk before what it tells of
// can happen: a CFE is in it before its row is committed as signed, and an envelope before its file can leave.
// A kill leaves at most a torn last line, of a change that did not happen; it is ignored, and the next line
// begins on a line of its own. The file is read once a run, so that asking it costs no statement.

namespace telvoran {

struct Context;

/// What names a CFE at the authority, whichever document holds it.
struct CfeNumber {
    int type = 0;     ///< the authority's code: 101, 111, 181, …
    QString series{}; ///< "A", "B", …, without blanks
    int number = 0;

    friend bool operator==(const CfeNumber&, const CfeNumber&) = default;
    friend bool operator<(const CfeNumber& a, const CfeNumber& b)
    {
        if (a.type != b.type)
            return a.type < b.type;
        if (a.series != b.series)
            return a.series < b.series;
        return a.number < b.number;
    }
};

/// As the trail writes it: "101 A 1234".
QString cfeNumberText(const CfeNumber& cfe);

/// The wait after the authority has refused an envelope as one that it has already: until it ends, a CFE that
/// the authority says it never came may be one that it has not reached yet. It lasts a day of the program's own time
/// by the steady clock, carried across starts as the time waited, so that no step or zone of the wall clock, no
/// start of the program and no spacing of the passes ends or stretches it.
struct RepetitionWait {
    static constexpr std::chrono::hours length{24};
    /// How much of the wait a line of the record may leave untold: what a restart of the computer can cost it.
    static constexpr std::chrono::minutes spacing{15};

    DateTime firstRefusal{};              ///< by the workstation's clock, when it came
    std::chrono::seconds waited{};        ///< by the steady clock, up to `steadyAt`
    DateTime lastNoted{};                 ///< by the workstation's clock, when `waited` was last told
    QString steadyEpoch{};                ///< of the steady clock that read `steadyAt`; empty for none
    std::chrono::milliseconds steadyAt{}; ///< that clock's reading when `waited` was last told
};

/// One signing of a CFE as the program did it, and what became of it since.
struct SignedCfe {
    CfeNumber cfe{};
    qint64 authorisation = 0; ///< the CAE that granted the number
    Date issued{};            ///< `FchEmis`
    QString stamp{};          ///< the signing's time stamp, as the CFE holds it
    Date signedOn{};          ///< the day whose daily report counts it
    DocumentKey document{};   ///< the document's key when it was signed
    QString digest{};         ///< of its signature, which tells this signing from any other
    qint64 envelopeNumber = 0;
    QString envelopeReference{}; ///< empty until its envelope file is named
    QString envelopeFile{};      ///< the envelope's name in the EFACTUR tree, once it was to be written
    DgiState state = DgiState::Signed;
    QString reason{}; ///< of a rejection, as the authority gave it
    std::optional<RepetitionWait> repetition{};
    /// Signed by the version before under a number that another document held already: at most one of the two
    /// is the authority's, and the operator must look.
    bool second = false;
};

/// What became of a daily report that the program signed.
enum class ReportFate {
    Signed,       ///< written into EFACTUR, not sent yet
    Sent,         ///< handed to the authority; its answer has not come in yet
    ReplyMissing, ///< sent, and no answer came: the authority may hold it or not
    Accepted,
    Rejected,
};

/// One daily report that the program signed.
struct SignedReport {
    Date date{};
    int sequence = 0;
    QString file{}; ///< its name in the EFACTUR tree
    DateTime signedAt{};
    std::vector<CfeNumber> counts{}; ///< the CFEs that it counts, as they were signed
    /// Of a report that the version before signed, which knew its contingency CFEs by count alone: how many of
    /// each contingency type it counts, as its file says. Their numbers are not in `counts`.
    std::optional<std::map<int, int>> tallied{};
    ReportFate state = ReportFate::Signed;
    QString reason{}; ///< of a rejection, as the authority gave it
};

/// The record. Every `note…` writes its line and returns true once the line is on disk; when it cannot be
/// written, it returns false and neither the file nor what the record answers has changed, so the caller must
/// not go on with the act that it was to tell of. The lines of a signing and its filing are only handed to the
/// system, which no kill of the program loses, and are on disk at `makeDurable`, which comes before anything of
/// them leaves the program: what a failing machine loses of them its rows still hold, and the next start takes in.
class CfeRecord {
public:
    /// Its name in the working folder.
    static constexpr const char* fileName = "signed-cfe.txt";
    /// The largest record that is read. At about 250 bytes a CFE, four million CFEs: 400 a day for 27 years.
    static constexpr qint64 largestFile = qint64(1) << 30;
    /// What a settled CFE costs in memory: one that was filed, has its answer and waits for nothing more. It is held
    /// packed, and unpacked again whole for the moment that anything of it changes. Its daily reports add a
    /// `CfeNumber` each.
    static constexpr std::size_t bytesPerSettledCfe = sizeof(std::uint32_t) * 3 + 88;

    /// The record of this run of the program, read from the working folder at its first use. A file that could
    /// not be read leaves it unknown; anything else at its name is set aside, with a line on the trail, and the
    /// record begins anew.
    static CfeRecord& of(Context& ctx);

    /// Reads the record at that path; for `of` and for tests.
    static std::unique_ptr<CfeRecord> read(Context& ctx, const QString& path);

    /// False when the file is there and could not be read: then nothing may be decided from the record, and no
    /// CFE may be signed.
    [[nodiscard]] bool isKnown() const { return m_known; }
    /// Whether what the version before left has been taken in, since the record began anew.
    [[nodiscard]] bool wasBuilt() const { return m_built; }
    /// The latest day on which a CFE in the record was signed; empty when none was.
    [[nodiscard]] Date lastSigningDay() const;
    /// Whether this run has compared the record with the signed rows, as after a restore of an older copy it must.
    [[nodiscard]] bool comparedInThisRun() const { return m_compared; }
    void compared() { m_compared = true; }

    /// Lines amid the file that could not be read: what they told of is not known.
    [[nodiscard]] int unreadableLines() const { return m_unreadable; }
    /// A range of numbers, a CFE type and series, in which this run found signings that the record lacked.
    void doubt(int type, const QString& series) { m_doubted.insert({type, series}); }
    [[nodiscard]] bool doubts(int type, const QString& series) const { return m_doubted.contains({type, series}); }

    // What the program signed.

    /// The signing that holds the number: the first of those that are not seconds. Nothing for a number that
    /// was never signed here.
    [[nodiscard]] std::optional<SignedCfe> holderOf(const CfeNumber& cfe) const;
    /// Every signing under the number, in the order of the record; the holder and the seconds.
    [[nodiscard]] std::vector<SignedCfe> signingsOf(const CfeNumber& cfe) const;
    /// The signing that has that digest.
    [[nodiscard]] std::optional<SignedCfe> signingWithDigest(const QString& digest) const;
    /// The CFEs signed on a day, by their numbers, as they were signed and with their states now. A number that
    /// has a second is there once, by its holder.
    [[nodiscard]] std::vector<SignedCfe> signedOn(Date day) const;

    // The daily reports that the program signed.

    /// A day's reports, by sequence.
    [[nodiscard]] std::vector<SignedReport> reportsOf(Date day) const;
    [[nodiscard]] std::optional<SignedReport> report(Date day, int sequence) const;

    // Changes, each one line.

    /// A new signing, before its row is committed. The same document signed again under the number, because its
    /// first signing was never committed, takes the place of that signing.
    [[nodiscard]] bool noteSigned(const SignedCfe& signing);
    /// The name of its envelope file, before the file is written.
    [[nodiscard]] bool noteFiled(const CfeNumber& cfe, const QString& digest, const QString& reference,
                                 const QString& envelopeFile);
    /// What the authority decided of it, or that its envelope was refused.
    [[nodiscard]] bool noteState(const CfeNumber& cfe, const QString& digest, DgiState state,
                                 const QString& reason = {});
    /// Its envelope was refused as a repetition. Only the first refusal begins the wait.
    [[nodiscard]] bool noteRepetitionRefused(const CfeNumber& cfe, const QString& digest, DateTime when);
    /// How long it has waited since its refusal, counted on to now by the steady clock when the record's reading is
    /// of the same epoch, and from now on when it is not. A line tells it at least every `RepetitionWait::spacing`.
    [[nodiscard]] std::optional<std::chrono::seconds> countRepetitionWait(const CfeNumber& cfe, const QString& digest,
                                                                          DateTime now,
                                                                          std::chrono::steady_clock::time_point steady,
                                                                          const QString& epoch);

    /// A daily report, before its file is written into EFACTUR.
    [[nodiscard]] bool noteReportSigned(const SignedReport& report);
    [[nodiscard]] bool noteReportFate(Date day, int sequence, ReportFate state, const QString& reason = {});

    /// Puts on disk the lines that were only handed to the system. False when that fails: then nothing that they
    /// tell of may leave the program.
    [[nodiscard]] bool makeDurable();

    /// Takes in at once what the version before left, and marks the record built. Signings already in it are
    /// kept as they are.
    [[nodiscard]] bool noteBuilt(const std::vector<SignedCfe>& signings, const std::vector<SignedReport>& reports,
                                 DateTime when);

private:
    explicit CfeRecord(QString path) : m_path(std::move(path)) {}

    /// Applies one line, as read or as just written; false when it is no line of the record.
    bool apply(QByteArrayView line);
    void addSigning(SignedCfe signing);
    [[nodiscard]] bool append(const QByteArray& lines, Flush flush = Flush::Durably);
    /// A signing by number and digest (any digest when it is empty), unpacked whole if it was packed.
    SignedCfe* find(const CfeNumber& cfe, const QString& digest);
    /// Whole or packed, with their places in the record, in the order of the record.
    [[nodiscard]] std::vector<std::pair<std::uint32_t, SignedCfe>> allUnder(const CfeNumber& cfe) const;
    [[nodiscard]] bool knowsDigest(const QString& digest) const;
    [[nodiscard]] const SignedReport* findReport(Date day, int sequence) const;

    QString m_path;
    bool m_known = true;
    bool m_built = false;
    bool m_compared = false;
    int m_unreadable = 0;
    std::set<std::pair<int, QString>> m_doubted;
    /// The file does not end in a line feed: the next line must begin with one.
    bool m_torn = false;
    /// Whether the file is there, so that a line may be added without making its folder's entry durable.
    bool m_made = false;
    /// Lines were handed to the system and are not on disk yet.
    bool m_lazy = false;
    /// A settled signing, every field kept, in a tenth of the memory of a whole one. Texts are numbers into the
    /// pool of texts, or are built again from the numbers that they are made of.
    struct Packed {
        qint64 authorisation = 0;
        qint64 envelopeNumber = 0;
        qint64 stampSeconds = 0; ///< since the epoch
        int number = 0;
        int documentNumber = 0;
        Date issued{};
        Date signedOn{};
        Date referenceDay{}; ///< the envelope reference's day
        std::uint32_t order = 0;
        qint32 stampOffset = 0; ///< seconds ahead of UTC
        qint16 type = 0;
        quint16 series = 0;
        quint16 documentType = 0;
        quint16 issuer = 0; ///< in the envelope file's name
        qint8 state = 0;
        bool unpacked = false; ///< it is whole again, and this is passed over
        std::array<char, 20> digest{};
    };
    static_assert(sizeof(Packed) + sizeof(std::uint32_t) * 3 == bytesPerSettledCfe);

    [[nodiscard]] std::optional<Packed> packed(const SignedCfe& signing);
    [[nodiscard]] SignedCfe unpacked(const Packed& packed) const;
    quint16 pooled(const QString& text);
    /// Packs the settled signings once there are enough of them.
    void packSettled(bool always = false);
    void indexWhole();
    [[nodiscard]] std::pair<std::vector<std::uint32_t>::const_iterator, std::vector<std::uint32_t>::const_iterator>
    packedUnder(const CfeNumber& cfe) const;

    std::vector<SignedCfe> m_signings;
    /// Their places in the record.
    std::vector<std::uint32_t> m_orders;
    std::uint32_t m_nextOrder = 0;
    /// When there are as many whole signings, the settled ones are packed.
    std::size_t m_packAt = 0;
    std::vector<Packed> m_packed;
    std::vector<std::uint32_t> m_packedByNumber;
    std::vector<std::uint32_t> m_packedByDigest;
    std::vector<std::uint32_t> m_packedByDay;
    std::vector<QString> m_pool;
    std::map<QString, quint16> m_pooled;
    std::multimap<CfeNumber, std::size_t> m_byNumber;
    std::multimap<Date, std::size_t> m_bySigningDay;
    std::map<QString, std::size_t> m_byDigest;
    std::vector<SignedReport> m_reports;
    std::map<std::pair<Date, int>, std::size_t> m_reportIndex;
};

} // namespace telvoran
