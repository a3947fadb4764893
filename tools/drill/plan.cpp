#include "drill/plan.h"

#include <QRandomGenerator>

namespace telvoran::drill {

namespace {

using sandbox::Behaviour;

/// A work's part in the troubles of a round.
struct Share {
    Work work;
    const char* name;
    /// The moments among which its troubles are drawn: some two thirds of those of an untroubled run, so
    /// that all are still reached when the program learns to do with fewer.
    int (*moments)(const Size&);
    int kills;
    int silences = 0;
    int readOnlySpells = 0;
    /// One spell of locks for each.
    QStringList lockedTables{};
    /// Another daemon of the company started while the program stands there.
    int secondDaemons = 0;
};

constexpr int killsPerRound = 40;
constexpr int mostAttemptsDefeated = 30;

/// `Each` moments in every `Of` documents.
template <int Each, int Of = 1>
int perDocument(const Size& size)
{
    return Each * size.documents / Of;
}

template <int Each>
int perEnvelope(const Size& size)
{
    return Each * size.supplierEnvelopes;
}

template <int All>
int inAll(const Size&)
{
    return All;
}

// clang-format off
const std::vector<Share> shares{
    // work           name         moments             kills  silences  read-only  locks                  daemons
    {Work::Signing,   "signing",   perDocument<2, 3>,  4,     0,        0,         {"DOCUME"},            1},
    {Work::Filing,    "filing",    perDocument<5>,     7,     0,        3,         {"DOCUME"},            1},
    {Work::Sending,   "sending",   perDocument<8>,     7,     3,        1,         {"DOCUME"},            2},
    {Work::Querying,  "querying",  perDocument<3>,     2,     1,        0,         {"DOCUME"}},
    {Work::Receiving, "receiving", perEnvelope<5>,     2,     0,        1,         {},                    1},
    {Work::Answering, "answering", perEnvelope<10>,    3,     0,        1,         {},                    1},
    {Work::Mailing,   "mailing",   perDocument<4>,     5,     2,        1,         {"DEUDOR"},            1},
    {Work::Adjusting, "adjusting", perDocument<1>,     1},
    {Work::Reporting, "reporting", inAll<7>,           1},
    {Work::Queueing,  "queueing",  perDocument<4>,     1},
    {Work::Posting,   "posting",   perDocument<40>,    6,     0,        0,         {"CABAST", "COSAME"},  1},
    {Work::Compacting, "compacting", inAll<5>,         1},
};
// clang-format on

std::vector<Mishap> drawRound(const Share& share, QRandomGenerator& random)
{
    constexpr std::array silences{Behaviour::Silence, Behaviour::LoseReply, Behaviour::Fault, Behaviour::Garbage};
    const auto attempts = [&] { return 1 + random.bounded(mostAttemptsDefeated); };

    std::vector<Mishap> mishaps(share.kills);
    for (int count = 0; count < share.silences; ++count)
        mishaps.push_back({Trouble::Silence, attempts(), silences.at(random.bounded(int{silences.size()}))});
    for (int count = 0; count < share.readOnlySpells; ++count)
        mishaps.push_back({Trouble::ReadOnlyFolder, attempts()});
    for (const QString& table : share.lockedTables)
        mishaps.push_back({.trouble = Trouble::LockedRows, .attempts = attempts(), .lockedTable = table});
    for (int count = 0; count < share.secondDaemons; ++count)
        mishaps.push_back({Trouble::SecondDaemon});
    return mishaps;
}

} // namespace

Plan drawPlan(unsigned seed, const Size& size)
{
    QRandomGenerator random(seed);
    Plan plan;
    for (int round = 0; round < size.kills / killsPerRound; ++round) {
        for (const Share& share : shares) {
            for (const Mishap& mishap : drawRound(share, random)) {
                while (!plan.try_emplace({share.work, random.bounded(share.moments(size))}, mishap).second) {}
            }
        }
    }
    return plan;
}

QString nameOf(Work work)
{
    return std::ranges::find(shares, work, &Share::work)->name;
}

} // namespace telvoran::drill
