#pragma once

#include "platform/values/date.h"

#include <QStringList>

#include <chrono>
#include <map>
#include <optional>

// The outbox's mail that its server had whole and said nothing of. The server may have it or not, so
// the file goes again; but only after a wait, in which no mail goes to that server, as each would keep
// the pass waiting as long again for an answer. Then it goes after the files that have not been tried.
// The record lies in the working folder, so that the wait outlasts a start of the program.

namespace telvoran {

struct Context;

class UnansweredMail {
public:
    /// The record of this run of the program, read from the working folder at its first use.
    static UnansweredMail& of(Context& ctx);

    /// Whether no mail goes to the server now: a file got no answer from it less than `wait` ago. A try
    /// that seems to lie ahead tells of a clock set back, and holds nothing.
    [[nodiscard]] bool holdsTheServer(DateTime now, std::chrono::seconds wait) const;
    /// When the file last got no answer; nothing if it never did.
    [[nodiscard]] std::optional<DateTime> lastTry(const QString& name) const;

    // Each of these writes the record again when it changes.
    void note(const QString& name, DateTime when);
    void forget(const QString& name);
    /// Forgets the files that no longer wait, mailed or given up, by the program or by hand.
    void keepOnly(const QStringList& waiting);

private:
    void save() const;

    std::map<QString, DateTime> m_tried;
};

} // namespace telvoran
