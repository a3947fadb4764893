#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

// What the authority's calls left for a later pass: the steps that a pass held over, as a service that another
// step gave up kept them from their calls, and of each step the items (envelopes, documents whose state is asked,
// daily reports) whose calls ran out of time, the earliest first. The record lies in the working folder, so that a
// start of the program honours it as the next pass would have.

namespace telvoran {

struct Context;

/// How far the calls to web services have come in a run.
struct WebCallTally {
    qint64 heldUp = 0;   ///< not made, since their server was given up for the rest of the pass
    qint64 timedOut = 0; ///< made, and left without an answer in time
};

/// The tally of the program's calls so far.
WebCallTally webCallTally(const Context& ctx);

/// What a list of the record holds: the steps held over among those that work the items in their turn, and among
/// those that work the items that hung; and of each step those items.
enum class SlowKind { HeldOverStep, HeldOverLateStep, Envelope, State, Report };

class SlowCalls {
public:
    explicit SlowCalls(QString path) : m_path(std::move(path)) {}

    /// The record of this run of the program, read from the working folder at its first use.
    static SlowCalls& of(Context& ctx);

    /// A pass of the loop works first the items in their turn, and last of all, after its mail too, those that hung in
    /// a pass before: so that the server that they give up keeps nothing else of the pass from it. Outside the loop's
    /// pass a step works them all, those that hung after the others.
    enum class Phase { All, InTurn, Late };
    [[nodiscard]] Phase phase() const { return m_phase; }
    /// Into the phase of items in their turn the pass begins.
    void setPhase(Phase phase);
    /// An item that hung in this pass waits for the next.
    void noteHung(const QString& item) { m_hungInPass << item; }
    [[nodiscard]] bool hungInPass(const QString& item) const { return m_hungInPass.contains(item); }

    /// In the order in which they were put there.
    [[nodiscard]] QStringList listOf(SlowKind kind) const;
    /// Puts a list in the place of the one before, and writes the record again when that changes it.
    void keep(SlowKind kind, const QStringList& items);

private:
    void read(const QByteArray& bytes);
    void save() const;

    QString m_path;
    std::map<SlowKind, QStringList> m_lists;
    Phase m_phase = Phase::All;
    QStringList m_hungInPass;
};

/// Works the items of one kind in their turn, but those whose calls ran out of time in an earlier pass only in the
/// late phase of the pass, the earliest first, so that none that the authority always hangs on keeps the others from
/// it. One whose call runs out of time goes last from then on, and the trail names it once a day by its `label`; one
/// that went otherwise takes its place again; one that made no call, as its server had been given up, or that `work`
/// passed over (it returns false), keeps its place. An item no longer among `items` is forgotten. It stops after the
/// item at which `stops` says so.
void workInTurn(Context& ctx, SlowKind kind, const QStringList& items, const std::function<bool(const QString&)>& work,
                const std::function<QString(const QString&)>& label, const std::function<WebCallTally()>& tally = {},
                const std::function<bool()>& stops = {});

} // namespace telvoran
