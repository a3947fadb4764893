/*
 * Remembers, across passes and restarts, which items had a web call run out of time, and works
 * those after the others. The record hangs on the context: SlowCalls::of reads it from its file
 * once, and each change made through keep writes it back. workInTurn picks the items that the
 * current phase allows, and compares the call tally before and after each one to decide where it
 * stands from then on. The phase must therefore be set before the steps of a pass run.
 */
#include "einvoice/services/slow_calls.h"

#include "installation/audit.h"
#include "platform/context.h"
#include "platform/net/soap_transport.h"
#include "platform/os/files.h"
#include "tables/installation.h"

#include <QSet>

namespace telvoran {
namespace {

/// One line an item, in its list's order: the list's word, a blank, and the item. A line that is none of these is
/// dropped, as are the items that no longer wait when the step next lists its own.
constexpr const char* recordFile = "slow-calls.txt";
/// Room for thousands of items; a larger file is none of ours.
constexpr qint64 largestRecord = 1'000'000;

// Gives both the words of the file and the order in which save writes the lists. A kind left out
// here would be neither saved nor read back.
constexpr std::pair<SlowKind, const char*> words[] = {
    {SlowKind::HeldOverStep, "step"}, {SlowKind::HeldOverLateStep, "late-step"},
    {SlowKind::Envelope, "envelope"}, {SlowKind::State, "state"},
    {SlowKind::Report, "report"},
};

} // namespace

WebCallTally webCallTally(const Context& ctx)
{
    // Before the first call there may be no transport yet, which counts as zero calls of either
    // sort.
    return ctx.soap ? WebCallTally{ctx.soap->callsHeldUp(), ctx.soap->callsTimedOut()} : WebCallTally();
}

SlowCalls& SlowCalls::of(Context& ctx)
{
    if (!ctx.slowCalls) {
        ctx.slowCalls = std::make_shared<SlowCalls>(recordFile);
        ctx.slowCalls->read(readOwnRecord(ctx, recordFile, largestRecord).bytes);
    }
    return *ctx.slowCalls;
}

void SlowCalls::setPhase(Phase phase)
{
    // A new pass starts here, so what hung in the one before may be tried again in its late phase.
    if (phase == Phase::InTurn)
        m_hungInPass.clear();
    m_phase = phase;
}

QStringList SlowCalls::listOf(SlowKind kind) const
{
    const auto found = m_lists.find(kind);
    return found == m_lists.end() ? QStringList() : found->second;
}

void SlowCalls::keep(SlowKind kind, const QStringList& items)
{
    // workInTurn calls this after nearly every item; an unchanged list costs no write.
    if (listOf(kind) == items)
        return;
    m_lists[kind] = items;
    save();
}

void SlowCalls::read(const QByteArray& bytes)
{
    for (QByteArray line : bytes.split('\n')) {
        // The operator may have opened and saved it on Windows.
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype blank = line.indexOf(' ');
        // Drops a line without a blank, with nothing before it or with nothing after it, such as
        // the empty piece behind the last line break. Later blanks belong to the item.
        if (blank <= 0 || blank + 1 == line.size())
            continue;
        const QByteArray word = line.first(blank);
        const QString item = QString::fromUtf8(line.sliced(blank + 1));
        for (const auto& [kind, each] : words) {
            // An unknown word matches no kind, and a repeated item keeps its first place.
            if (word == each && !m_lists[kind].contains(item))
                m_lists[kind] << item;
        }
    }
}

/// A record that cannot be written still holds for this run of the program.
void SlowCalls::save() const
{
    QByteArray text;
    for (const auto& [kind, word] : words) {
        for (const QString& item : listOf(kind))
            text += QByteArray(word) + ' ' + item.toUtf8() + '\n';
    }
    // An empty record is a missing file.
    if (text.isEmpty())
        removeFile(m_path);
    else
        std::ignore = writeFile(m_path, text);
}

void workInTurn(Context& ctx, SlowKind kind, const QStringList& items, const std::function<bool(const QString&)>& work,
                const std::function<QString(const QString&)>& label, const std::function<WebCallTally()>& tally,
                const std::function<bool()>& stops)
{
    SlowCalls& record = SlowCalls::of(ctx);
    const QSet<QString> given(items.cbegin(), items.cend());
    QStringList slow = record.listOf(kind);
    // Pruned before any work, so that the list does not grow with items that are long done.
    slow.removeIf([&](const QString& item) { return !given.contains(item); });
    record.keep(kind, slow);

    QStringList inTurn;
    // With items A, B, C and B on the slow list, the turn phase works A and C, the late phase B,
    // and Phase::All works A, C, B.
    if (record.phase() != SlowCalls::Phase::Late) {
        for (const QString& item : items) {
            if (!slow.contains(item))
                inTurn << item;
        }
    }
    if (record.phase() != SlowCalls::Phase::InTurn) {
        for (const QString& item : slow) {
            // An item that hung in this pass's turn phase is already on the list, and would
            // otherwise hang a second time in the same pass.
            if (record.phase() == SlowCalls::Phase::All || !record.hungInPass(item))
                inTurn << item;
        }
    }
    const auto count = [&] { return tally ? tally() : webCallTally(ctx); };
    for (const QString& item : inTurn) {
        const WebCallTally before = count();
        const bool worked = work(item);
        const WebCallTally after = count();
        // The tallies run on from call to call, so just the difference tells what this item did.
        const bool hung = after.timedOut > before.timedOut;
        // A time-out counts even if further calls of the item were held up after it. Held-up calls
        // alone say nothing about the item.
        if (worked && (hung || after.heldUp == before.heldUp)) {
            slow.removeAll(item);
            if (hung) {
                slow << item;
                if (record.phase() == SlowCalls::Phase::InTurn)
                    record.noteHung(item);
                auditOnceADay(ctx, erpDaemonUser, "Va al final, DGI no contestó a tiempo: " + label(item));
            }
            // Kept after each item, so that a stop halfway loses nothing learned so far.
            record.keep(kind, slow);
        }
        if (stops && stops())
            break;
    }
}

} // namespace telvoran
