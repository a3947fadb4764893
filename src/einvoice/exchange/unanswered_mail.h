#pragma once

#include "platform/values/date.h"

#include <QStringList>

#include <chrono>
#include <map>
#include <optional>

// The outbox's mail that its server left without an answer in time: a message that it had whole and said
// nothing of, or one of whose commands outlasted its bound. The server may have such a file or not, so it
// goes again; but only after a wait, and then after the files that have not been tried, so that whatever
// one file does, the rest reaches a server that answers for them. A server that took no message between
// two such files answers for none, and each would keep a pass waiting as long again: it is left alone for
// the wait. The record lies in the working folder, so that the waits outlast a start of the program.

namespace telvoran {

struct Context;

class UnansweredMail {
public:
    /// The record of this run of the program, read from the working folder at its first use.
    static UnansweredMail& of(Context& ctx);

    // A time that seems to lie ahead tells of a clock set back, and holds nothing.
    /// Whether no mail goes to the server now: it took no message between two files that it left without
    /// an answer, the later of them less than `wait` ago.
    [[nodiscard]] bool holdsTheServer(DateTime now, std::chrono::seconds wait) const;
    /// Whether the file waits: it got no answer less than `wait` ago.
    [[nodiscard]] bool holdsTheFile(const QString& name, DateTime now, std::chrono::seconds wait) const;
    /// When the file last got no answer; nothing if it never did.
    [[nodiscard]] std::optional<DateTime> lastTry(const QString& name) const;

    // Each of these writes the record again when it changes.
    /// A file that the server left without an answer.
    void note(const QString& name, DateTime when);
    /// A file that the server took.
    void sent(const QString& name);
    /// A file that no longer waits for the server's answer, for another reason.
    void forget(const QString& name);
    /// Forgets the files that no longer wait, mailed or given up, by the program or by hand.
    void keepOnly(const QStringList& waiting);

private:
    [[nodiscard]] bool isEmpty() const { return m_tried.empty() && !m_serverHeldFrom; }
    void save() const;

    std::map<QString, DateTime> m_tried;
    std::optional<DateTime> m_serverHeldFrom;
    /// Whether the server took a message since the last file that it left without an answer.
    bool m_tookOneSince = false;
};

} // namespace telvoran
