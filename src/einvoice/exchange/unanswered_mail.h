#pragma once

#include "platform/values/date.h"

#include <QStringList>

#include <chrono>
#include <map>
#include <optional>

// The outbox's mail that its server left without an answer in time: a message that it had whole and said
// nothing of, or one of whose commands outlasted its bound. The server may have such a file or not, so it
// goes again; but only after a wait, and then after the files that have not been tried, so that whatever
// one file does, the rest reaches a server that answers for them. Where the server held on to the file's
// recipient, the other files for that address wait as long, since it holds on to all the address's mail.
// A server that took no message between two such files answers for none, and each would keep a pass waiting
// as long again: it is left alone for the wait; unless both are files whose recipient it held on to, for one
// address, which says nothing of the others.
//
// A file that the server took, and that could not be filed among the sent, as EFACTUR would not change, is
// kept here too, so that it is filed in a later pass without going again, while it stays as it was.
//
// A wait is counted by the steady clock, so that no step of the wall clock ends or stretches it. The record
// lies in the working folder, so that the waits outlast a start of the program: it keeps how long each wait
// had lasted when it was last written, and the wall clock counts the time between the two runs only where
// its reading is one to trust, no earlier than the record's and less than a wait after it.

namespace telvoran {

class Clock;
struct Context;

/// How long a file that the mail server left without an answer waits, and the server after two in a row.
std::chrono::seconds mailResendWait(const Context& ctx);

class UnansweredMail {
public:
    UnansweredMail(const Clock& clock, std::chrono::seconds wait) : m_clock(clock), m_wait(wait) {}

    /// The record of this run of the program, read from the working folder at its first use.
    static UnansweredMail& of(Context& ctx);

    /// Whether no mail goes to the server now: it took no message between two files that it left without an
    /// answer, but for one address whose recipient it held on to, the later of them less than a wait ago.
    [[nodiscard]] bool holdsTheServer() const;
    /// Whether the file waits: it got no answer less than a wait ago.
    [[nodiscard]] bool holdsTheFile(const QString& name) const;
    /// Whether the mail for that address waits: the server held on to it for a file less than a wait ago.
    [[nodiscard]] bool holdsTheAddress(const QString& address) const;
    /// How long ago the file last got no answer; nothing if it never did.
    [[nodiscard]] std::optional<std::chrono::seconds> waitedFor(const QString& name) const;

    // Each of these writes the record again when it changes.
    /// A file for that address that the server left without an answer, now; and whether it held on to the
    /// address.
    void note(const QString& name, const QString& address, bool heldTheAddress = false);
    /// A file that the server took.
    void sent(const QString& name);
    /// A file that no longer waits for the server's answer, for another reason, or that was filed.
    void forget(const QString& name);
    /// A file of those bytes that the server took, and that waits to be filed among the sent.
    void mailedUnfiled(const QString& name, const QByteArray& bytes);
    /// Whether the file, with those bytes, was taken by the server and waits only to be filed.
    [[nodiscard]] bool wasMailed(const QString& name, const QByteArray& bytes) const;
    /// Forgets the files that no longer wait, mailed or given up, by the program or by hand.
    void keepOnly(const QStringList& waiting);
    /// The files whose address the record lacks, as the version before wrote it or a record was cut short: each
    /// holds back only itself until its address is known again.
    [[nodiscard]] QStringList lackingAddress() const;
    /// The address of such a file, as the authority lists it now. The record does not show why it got no answer: so it
    /// holds neither its address nor, with other mail for that address, the server, which is left alone only where
    /// the record shows mail for other addresses left without an answer since it last took one.
    void learnAddress(const QString& name, const QString& address);
    /// Writes down how long each wait has lasted by now, for a start of the program to go on from there.
    void keepCount() const;

private:
    using Steady = std::chrono::steady_clock::time_point;

    struct Wait {
        DateTime tried;    ///< by the wall clock, as the version before reads it
        Steady since;      ///< by this run's steady clock, when the wait began
        QString address{}; ///< of a file; empty when the record of the version before does not say
        /// Whether the server has taken no message since it left the file without an answer.
        bool sinceTaking = true;
        bool heldTheAddress = false;
        /// Whether the address came from the authority after the file got no answer, so that the record cannot show
        /// why.
        bool causeUnknown = false;
    };

    void read(const QByteArray& bytes);
    [[nodiscard]] bool isEmpty() const { return m_tried.empty() && !m_serverHeld && m_mailed.empty(); }
    [[nodiscard]] bool tookOneSince() const;
    [[nodiscard]] std::chrono::seconds lasted(const Wait& wait) const;
    /// Whether the server took no message since a file for another address, which it left without an answer.
    [[nodiscard]] bool silentElsewhere(const Wait& wait) const;
    void save() const;

    const Clock& m_clock;
    std::chrono::seconds m_wait;
    std::map<QString, Wait> m_tried;
    std::optional<Wait> m_serverHeld;
    /// The digests of the files that went and wait to be filed, by name.
    std::map<QString, QByteArray> m_mailed;
};

} // namespace telvoran
