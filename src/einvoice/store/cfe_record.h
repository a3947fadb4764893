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
// begins on a line of its own. The file is read once a run, line by line, so that asking it costs no statement.
//
// It stays bounded: once it has grown by half again since it was last written whole, or a month more of it has
// grown old, it is written whole again under a temporary name, flushed and renamed. Then a CFE that settled long ago
// keeps only its number, as one of a range of spent numbers, and a daily report of such a day that settled is
// dropped.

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

/// A line of the record that could not be read, in the middle of it (not a last line that a kill cut short): what
/// it told is lost to the record. What its fields still seem to say is only a hint.
struct UnreadableLine {
    QString kind{};                 ///< "cfe", "state", "report", …, where its first field still reads as one
    std::optional<CfeNumber> cfe{}; ///< the CFE that it seems to name
    Date day{};                     ///< the signing day or the report's day that it seems to name
    /// The latest signing day of the readable `cfe` lines before it, and the earliest of those after it: lines are
    /// written as things happen, so what it told most likely happened between the two. Empty where there is none.
    Date after{};
    Date before{};
};

/// A range of numbers of one CFE type and series that a start found the record could not vouch for: signings were
/// seen (in the rows, the trail or an unreadable line) that it lacked, and any number of the range that it does not
/// hold may have been signed. It is a fact of the record from the line that begins it to the line that ends it, once
/// each of its numbers is placed.
struct RecordDoubt {
    enum class Cause {
        Lacking,    ///< the rows or the trail named signings that it lacked
        Unreadable, ///< lines of it could not be read
    };
    int type = 0;
    QString series{};
    int from = 0;
    int to = 0;
    Cause cause = Cause::Lacking;
    DateTime since{};

    friend bool operator==(const RecordDoubt&, const RecordDoubt&) = default;
};

/// As the trail writes it: "111 A del 2 al 1234".
QString doubtText(const RecordDoubt& doubt);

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
    /// The bound that the record is kept within: written whole, it holds each CFE of its last `daysKeptWhole`
    /// signing days at about 290 bytes, and it is written whole again before it has grown by half as much again.
    /// At 10,000 CFEs a day, about 480 MB at most.
    static constexpr qint64 largestFile = qint64(1) << 30;
    /// A settled CFE is kept whole while its signing day is one of the record's last this many signing days, or
    /// lies as close to today: the review of the daily reports builds a day's report again up to 100 days back.
    static constexpr int daysKeptWhole = 110;
    /// A record smaller than this is never written whole again.
    static constexpr qint64 smallestCompacted = qint64(8) << 20;
    /// A record that has not grown by half is written whole again once so many more days have grown old enough.
    static constexpr int daysBetweenCompactions = 30;
    /// What a settled CFE costs in memory: one that was filed, has its answer and waits for nothing more. It is held
    /// packed, and unpacked again whole for the moment that anything of it changes. Its daily reports add a
    /// `CfeNumber` each.
    static constexpr std::size_t bytesPerSettledCfe = 88 + sizeof(std::uint32_t) * 5;

    /// The record of this run of the program, read from the working folder at its first use. A file that could
    /// not be read leaves it unknown; anything else at its name is set aside, with a line on the trail, and the
    /// record begins anew.
    static CfeRecord& of(Context& ctx);

    /// Reads the record at that path; for `of` and for tests. With a company's tax id, a record that is not the
    /// company's by what it holds is set aside, with a line on the trail, and the record begins anew; of one that is,
    /// what another issuer signed is taken out, with a line each.
    static std::unique_ptr<CfeRecord> read(Context& ctx, const QString& path, const QString& company = {});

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
    /// The tax id of the company whose record it is; empty for a record that names none yet, as the version
    /// before wrote it. Its first line names the company, once the company's tax id is known.
    [[nodiscard]] const QString& company() const { return m_company; }
    /// The company that a `company` line of it names; empty when none does.
    [[nodiscard]] QString namedCompany() const { return m_named ? m_company : QString(); }
    /// The tax ids that the names of its envelope files and of its reports give as their issuers.
    [[nodiscard]] std::set<QString> issuersNamed() const;
    /// Whether it holds no signing, no spent number and no report.
    [[nodiscard]] bool holdsNothing() const;

    /// How many lines of it could not be read, since what they may have told was last taken back; then it cannot
    /// vouch that what it lacks was never signed.
    [[nodiscard]] int unreadableLines() const { return static_cast<int>(m_unreadable.size()); }
    /// Those lines, with what can be told of them.
    [[nodiscard]] const std::vector<UnreadableLine>& unreadable() const { return m_unreadable; }
    /// What the unreadable lines may have told has been taken back from what the program can see: from here on
    /// they are passed over.
    [[nodiscard]] bool noteTakenBack(DateTime when);

    /// Whether the number was ever signed here: by a signing that it holds, or as one of a range of numbers
    /// whose signings settled long ago and of which it keeps only the number. Whatever decides whether a number
    /// is spent asks this: `holderOf` has nothing to say of such a number.
    [[nodiscard]] bool isSpent(const CfeNumber& cfe) const;
    /// The earliest signing day of which every signing is held whole; of the days before it only the spent
    /// numbers are known. Empty when nothing was compacted.
    [[nodiscard]] Date wholeSince() const { return m_wholeSince; }

    /// Whether the number is spent as one of a range of numbers whose signings are no longer held.
    [[nodiscard]] bool isSpentAsRange(const CfeNumber& cfe) const;
    /// The highest document number of each kind that it holds a signing of, whole or packed.
    [[nodiscard]] const std::map<QString, int>& highestNumbers() const { return m_highestOfKind; }

    // Doubts.

    /// The doubts that no line has ended yet.
    [[nodiscard]] const std::vector<RecordDoubt>& doubts() const { return m_doubts; }
    /// The open doubt whose range holds the number.
    [[nodiscard]] std::optional<RecordDoubt> doubtOver(const CfeNumber& cfe) const;
    /// Begins a doubt.
    [[nodiscard]] bool noteDoubt(const RecordDoubt& doubt);
    /// The authority holds the number, signed by no signing that the record has: it is spent, and placed.
    [[nodiscard]] bool notePlacedByTheAuthority(const CfeNumber& cfe);
    /// Ends each open doubt of which every number is placed now, with a line each. False when one could not be
    /// written.
    [[nodiscard]] bool settleDoubts(DateTime when);

    /// The signings under numbers that a range holds and that are not seconds yet, as the version before, which
    /// reads no ranges, appends them.
    [[nodiscard]] std::vector<SignedCfe> signingsUnderRanges() const;
    /// Makes a signing a second, whatever the line that noted it says, and forgets what the authority was said to
    /// decide of it: that was of the number's holder.
    [[nodiscard]] bool noteSecond(const CfeNumber& cfe, const QString& digest);

    // What the program signed.

    /// The signing that holds the number: the first of those that are not seconds. Nothing for a number that
    /// was never signed here, nor for one that a range of spent numbers holds.
    [[nodiscard]] std::optional<SignedCfe> holderOf(const CfeNumber& cfe) const;
    /// Every signing under the number, in the order of the record; the holder and the seconds.
    [[nodiscard]] std::vector<SignedCfe> signingsOf(const CfeNumber& cfe) const;
    /// The signing that has that digest.
    [[nodiscard]] std::optional<SignedCfe> signingWithDigest(const QString& digest) const;
    /// The signings whose envelope file it was never told, in the order of the record.
    [[nodiscard]] std::vector<SignedCfe> unfiled() const;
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

    /// What `keepOnlyTheCompanys` took out.
    struct Others {
        std::vector<SignedCfe> signings;
        std::vector<SignedReport> reports;
    };
    /// Takes out the signings and reports that are not the company's, and names the record the company's: written
    /// whole when anything was taken out, else with a `company` line. The record is as it was when nothing can be
    /// written; then it is not named in this run, so that the next start takes them out again.
    [[nodiscard]] Others keepOnlyTheCompanys(const QString& company);

    /// Writes the record whole, as small as what it must keep, under a temporary name, flushed and renamed. It is
    /// done by itself as the record grows; false when it could not be written, and then the record is as it was.
    [[nodiscard]] bool compact();
    /// The size of its file now.
    [[nodiscard]] qint64 fileSize() const { return m_fileSize; }
    /// What it holds in memory, by its own count: each of its tables as far as it is filled, every block that it
    /// has of the heap with what the heap adds to one. It grows in steps, as its indexes double.
    [[nodiscard]] std::size_t heldBytes() const;

private:
    CfeRecord(Context& ctx, QString path) : m_ctx(&ctx), m_path(std::move(path)) {}

    /// Applies one line, as read or as just written; false when it is no line of the record.
    bool apply(QByteArrayView line);
    /// Reads the file line by line; false when it could not be read.
    bool readLines();
    void addSigning(SignedCfe signing);
    [[nodiscard]] bool append(const QByteArray& lines, Flush flush = Flush::Durably);
    /// After a change: writes the record whole when it is due. True.
    bool noted();
    /// A signing by number and digest (any digest when it is empty), unpacked whole if it was packed.
    SignedCfe* find(const CfeNumber& cfe, const QString& digest);
    /// Whole or packed, with their places in the record, in the order of the record.
    [[nodiscard]] std::vector<std::pair<std::uint32_t, SignedCfe>> allUnder(const CfeNumber& cfe) const;
    [[nodiscard]] bool knowsDigest(const QString& digest) const;
    [[nodiscard]] const SignedReport* findReport(Date day, int sequence) const;
    void addSpent(int type, const QString& series, int from, int to);
    void raiseHighest(const QString& kind, int number);
    /// Whether it has grown enough since it was last written whole to be written whole again.
    [[nodiscard]] bool isDueForCompaction() const;
    /// The signing days before which what settled is kept as spent numbers alone.
    [[nodiscard]] Date firstDayKeptWhole() const;

    Context* m_ctx;
    QString m_path;
    QString m_company;
    bool m_known = true;
    bool m_built = false;
    bool m_compared = false;
    std::vector<RecordDoubt> m_doubts;
    std::map<QString, int> m_highestOfKind;
    /// The place in the record of the first signing after the line that ends it written whole.
    std::uint32_t m_compactedOrder = 0;
    /// When it last could not be written whole, and how large it was then: it is not tried again before a day has
    /// passed or it has grown by half again.
    Date m_compactionFailedOn{};
    qint64 m_compactionFailedAt = 0;
    /// The file does not end in a line feed: the next line must begin with one.
    bool m_torn = false;
    /// Whether a line of the file names the company.
    bool m_named = false;
    /// What it holds was taken out of it in memory, and it may be named only once it is written whole.
    bool m_namedWhenWhole = false;
    /// Whether the file is there, so that a line may be added without making its folder's entry durable.
    bool m_made = false;
    /// Lines were handed to the system and are not on disk yet.
    bool m_lazy = false;
    /// In a compaction, which must not begin another.
    bool m_compacting = false;
    qint64 m_fileSize = 0;
    /// The size of the file as it was last written whole; 0 when it never was.
    qint64 m_compactedSize = 0;
    Date m_wholeSince{};
    /// The signing day of the last `cfe` line applied.
    Date m_lastSigned{};
    std::vector<UnreadableLine> m_unreadable;
    /// Spent numbers whose signings are no longer held, by type and series: from → to, disjoint.
    std::map<std::pair<int, QString>, std::map<int, int>> m_spent;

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
    static_assert(sizeof(Packed) == 88);

    /// Places in `m_packed`, plus one, found by a hash of a key: open, with linear probing, at most 7/10 full.
    /// A key's places are all in one run of slots, so that each key costs what its own places cost.
    struct Slots {
        std::vector<std::uint32_t> slots;
        std::size_t used = 0;
    };

    [[nodiscard]] std::optional<Packed> packed(const SignedCfe& signing);
    [[nodiscard]] SignedCfe unpacked(const Packed& packed) const;
    quint16 pooled(const QString& text);
    /// Packs the settled signings once there are enough of them.
    void packSettled(bool always = false);
    void indexWhole();
    void indexPacked(std::uint32_t at);
    /// The places of the packed signings under the number, in no order.
    [[nodiscard]] std::vector<std::uint32_t> packedUnder(const CfeNumber& cfe) const;
    [[nodiscard]] std::vector<std::uint32_t> packedWithDigest(const std::array<char, 20>& digest) const;

    std::vector<SignedCfe> m_signings;
    /// Their places in the record.
    std::vector<std::uint32_t> m_orders;
    std::uint32_t m_nextOrder = 0;
    /// When there are as many whole signings, the settled ones are packed.
    std::size_t m_packAt = 0;
    std::vector<Packed> m_packed;
    Slots m_packedByNumber;
    Slots m_packedByDigest;
    std::map<Date, std::vector<std::uint32_t>> m_packedByDay;
    std::vector<QString> m_pool;
    std::map<QString, quint16> m_pooled;
    std::multimap<CfeNumber, std::size_t> m_byNumber;
    std::multimap<Date, std::size_t> m_bySigningDay;
    std::map<QString, std::size_t> m_byDigest;
    std::vector<SignedReport> m_reports;
    std::map<std::pair<Date, int>, std::size_t> m_reportIndex;
};

} // namespace telvoran
