#include "einvoice/exchange/mailbox.h"
#include "fuzz/loopback_server.h"
#include "fuzz/workbench.h"
#include "platform/net/mail_message.h"

#include <QRegularExpression>

#include <mutex>
#include <set>

// An input is what a POP3 server answers, in sections that '\f' divides: its greeting, then its answers
// to CAPA, USER, PASS, LIST and DELE, then to RETR of each message in turn. It answers every other
// command with "-ERR", and QUIT with "+OK". A section that begins with '\x10' is sent at two bytes a
// second after its first line.

namespace telvoran::fuzz {

namespace {

using namespace std::chrono_literals;

constexpr char sectionSeparator = '\f';
constexpr char dripMarker = '\x10';
constexpr auto dripInterval = 500ms;

enum Section { Greeting, Capabilities, User, Password, Listing, Deletion, FirstMessage };

/// A client that waits for more of an answer than it got is let go after this long, if the answer did
/// not plainly end too soon.
constexpr auto patience = 100ms;

// What a client may make of the answers, by the rules of POP3 and not by the program's.

/// What follows the line of a positive answer of several lines, up to the line that ends it, which
/// the end of the first line may begin. Nothing when no line ends it.
std::optional<QByteArray> linesOf(const QByteArray& answer)
{
    const qsizetype lineEnd = answer.indexOf('\n');
    if (!answer.startsWith("+OK") || lineEnd < 0)
        return std::nullopt;
    const QByteArray rest = "\r\n" + answer.sliced(lineEnd + 1);
    const qsizetype end = rest.indexOf("\r\n.\r\n");
    if (end < 0)
        return std::nullopt;
    return rest.first(end + 2).replace("\r\n.", "\r\n").sliced(2);
}

/// A client would wait for the rest of such an answer.
bool isCutShort(const QByteArray& answer, bool ofSeveralLines)
{
    return !answer.contains('\n') || (ofSeveralLines && answer.startsWith("+OK") && !linesOf(answer));
}

/// Where a client may take the answer to be over: after its first line, unless it is a positive answer of several
/// lines, which the line "." ends. An answer that nothing ends is over only with its last byte.
qsizetype endOf(const QByteArray& answer, bool ofSeveralLines)
{
    const qsizetype firstLine = answer.indexOf('\n') + 1;
    if (firstLine == 0)
        return answer.size();
    if (!ofSeveralLines || !answer.startsWith("+OK"))
        return firstLine;
    // As `linesOf` reads it: the line "." may follow the first line at once.
    const qsizetype endLine = ("\r\n" + answer.sliced(firstLine)).indexOf("\r\n.\r\n");
    return endLine < 0 ? answer.size() : firstLine + endLine + 3;
}

/// A POP3 server that answers as the input says, and notes what it was asked to delete.
class DialogueServer {
public:
    [[nodiscard]] int port() const { return m_server.port(); }

    void play(const QByteArrayList& sections)
    {
        const std::scoped_lock lock(m_mutex);
        m_sections = sections;
        m_wholeMessages.clear();
        m_faults.clear();
        m_heldUp = false;
        m_owed = false;
        ++m_input;
    }

    /// The messages that it has sent whole.
    [[nodiscard]] std::vector<QByteArray> wholeMessages() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_wholeMessages;
    }

    [[nodiscard]] QStringList faults() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_faults;
    }

private:
    [[nodiscard]] QByteArray section(int index) const
    {
        const QByteArray text = m_sections.value(index);
        return text.startsWith(dripMarker) ? text.sliced(1) : text;
    }
    [[nodiscard]] bool drips(int index) const { return m_sections.value(index).startsWith(dripMarker); }

    /// Sends the answer, slowly if so marked. False when the client has gone. A client that held up a
    /// session in which it deleted messages is owed one more, to make those deletions again.
    bool send(int client, const QByteArray& text, bool slowly, bool ofSeveralLines, int input, bool deleted)
    {
        const qsizetype firstLine = text.indexOf('\n') + 1;
        if (!slowly || firstLine <= 0)
            return LoopbackServer::send(client, text);
        // Until the answer is over, a client that goes away has given up waiting for it. One that goes once it has
        // all that it may take for the answer, such as a first line that is no positive one, was never held up.
        const qsizetype end = endOf(text, ofSeveralLines);
        bool sent = LoopbackServer::send(client, text.first(firstLine));
        for (qsizetype at = firstLine; sent && at < text.size(); ++at) {
            std::this_thread::sleep_for(dripInterval);
            sent = LoopbackServer::send(client, text.sliced(at, 1));
            const std::scoped_lock lock(m_mutex);
            if (!sent && at < end && input == m_input) {
                m_owed = !m_heldUp && deleted;
                m_heldUp = true;
            }
        }
        return sent;
    }

    void converse(int client)
    {
        std::set<int> sentWhole; // on this connection, whose numbers are its own
        m_sending.reset();
        int input = 0;
        QByteArray text;
        bool slowly = false;
        bool deleted = false;
        {
            const std::scoped_lock lock(m_mutex);
            if (m_heldUp && !std::exchange(m_owed, false))
                m_faults << "a server that held the daemon up was asked again in the same pass";
            input = m_input;
            text = section(Greeting);
        }
        bool ofSeveralLines = false;
        while (send(client, text, slowly, ofSeveralLines, input, deleted) && !isCutShort(text, ofSeveralLines)) {
            if (auto sent = std::exchange(m_sending, std::nullopt)) {
                const std::scoped_lock lock(m_mutex);
                sentWhole.insert(sent->first);
                if (input == m_input)
                    m_wholeMessages.push_back(std::move(sent->second));
            }
            const QByteArray command = LoopbackServer::receive(client, patience).trimmed();
            if (command.isEmpty())
                return;
            const QByteArrayList words = command.split(' ');
            const QByteArray verb = words.value(0).toUpper();
            const int number = words.value(1).toInt();
            ofSeveralLines = verb == "CAPA" || verb == "RETR" || (verb == "LIST" && number == 0);
            deleted = deleted || verb == "DELE";
            const std::scoped_lock lock(m_mutex);
            text = answer(verb, number, sentWhole);
            slowly = drips(m_answered);
        }
    }

    /// The section that answers the command, or nothing.
    [[nodiscard]] std::optional<int> sectionFor(const QByteArray& verb, int number) const
    {
        if (verb == "CAPA")
            return Capabilities;
        if (verb == "USER")
            return User;
        if (verb == "PASS" || verb == "APOP")
            return Password;
        if (verb == "LIST" && number == 0)
            return Listing;
        if (verb == "DELE")
            return Deletion;
        if (verb == "RETR" && number >= 1 && number <= m_sections.size() - FirstMessage)
            return FirstMessage + number - 1;
        return std::nullopt;
    }

    QByteArray answer(const QByteArray& verb, int number, std::set<int>& sentWhole)
    {
        const auto answering = sectionFor(verb, number);
        m_answered = answering.value_or(-1);
        if (verb == "QUIT")
            return "+OK\r\n";
        if (!answering)
            return "-ERR\r\n";
        if (verb == "DELE" && !sentWhole.contains(number))
            m_faults << "message " + QString::number(number) + " was deleted without being read whole";
        const QByteArray text = section(*answering);
        // By the rules of POP3, a message is over at the line "."; the size that LIST gave is an estimate.
        if (const auto message = linesOf(text); verb == "RETR" && message)
            m_sending = {number, *message};
        return text;
    }

    mutable std::mutex m_mutex;
    QByteArrayList m_sections;
    std::vector<QByteArray> m_wholeMessages;
    QStringList m_faults;
    int m_answered = -1;                                   ///< the section of the answer under way
    std::optional<std::pair<int, QByteArray>> m_sending{}; ///< the message of that answer, if it is one
    int m_input = 0;                                       ///< counts the inputs played
    bool m_heldUp = false;
    bool m_owed = false; ///< one more session, for the deletions that the one held up lost
    // Last, so that its thread ends before anything that it uses.
    LoopbackServer m_server{[this](int client) { converse(client); }};
};

QByteArray retrieval(const QByteArray& message)
{
    return "+OK " + QByteArray::number(message.size()) + " octets\r\n" + QByteArray(message).replace("\r\n.", "\r\n..")
           + ".\r\n";
}

class Pop3Target final : public Target {
public:
    Pop3Target()
    {
        m_bench.settings.set("Pop3Port", QString::number(m_server.port()));
        // A server that drips holds each pass for a couple of seconds.
        m_bench.settings.set("MailTimeout", "1");
    }

    std::vector<QByteArray> seeds() override
    {
        const QByteArray mail = crlf(m_bench.sampleMail());
        const QByteArray other = crlf("From: postmaster@araza.example\nSubject: .\n\n.\n..\n");
        const auto dialogue = [](const QByteArray& greeting, const QByteArray& capabilities, const QByteArray& listing,
                                 const QByteArrayList& retrievals) {
            return QByteArrayList{greeting, capabilities, "+OK\r\n", "+OK\r\n", listing, "+OK\r\n"} + retrievals;
        };
        const QByteArray plain = "+OK POP3 listo\r\n";
        const QByteArray withUser = "+OK\r\nUSER\r\nUIDL\r\n.\r\n";
        const QByteArray both = "+OK 2 mensajes\r\n1 " + QByteArray::number(mail.size()) + "\r\n2 "
                                + QByteArray::number(other.size()) + "\r\n.\r\n";
        const QByteArrayList dialogues[] = {
            dialogue(plain, withUser, both, {retrieval(mail), retrieval(other)}),
            dialogue("+OK listo <1896.697170952@pop.example>\r\n", "-ERR\r\n", both,
                     {retrieval(mail), retrieval(other)}),
            dialogue(plain, withUser,
                     "+OK\r\n1 " + QByteArray::number(mail.size() + 2) + "\r\n2 " + QByteArray::number(other.size() - 2)
                         + "\r\n.\r\n",
                     {retrieval(mail), retrieval(other)}),
            dialogue(plain, withUser, dripMarker + both, {retrieval(mail), retrieval(other)}),
            dialogue(plain, withUser, both, {dripMarker + retrieval(mail), retrieval(other)}),
            dialogue(plain, withUser, dripMarker + QByteArray("+Rh\r\n1 5\r\n.\r\n"), {retrieval(mail)}),
            dialogue(plain, withUser, both, {retrieval(mail), dripMarker + retrieval(other)}),
            dialogue(plain, withUser, both, {retrieval(mail).chopped(40), retrieval(other)}),
            dialogue(plain, "+OK\r\nSTLS\r\nUSER\r\n.\r\n", both, {retrieval(mail)}),
            dialogue(plain, "+OK\r\nSASL PLAIN\r\n.\r\n", both, {retrieval(mail)}),
        };
        std::vector<QByteArray> seeds;
        for (const QByteArrayList& sections : dialogues)
            seeds.push_back(sections.join(sectionSeparator));
        return seeds;
    }

    void run(const QByteArray& input) override
    {
        m_bench.clear();
        m_server.play(input.split(sectionSeparator));
        pdaemdgi8(m_bench.ctx);

        m_bench.requireUndisturbed();
        const QStringList faults = m_server.faults();
        require(faults.isEmpty(), faults.join(u'\n'));
        std::vector<QByteArray> attachments;
        for (const QByteArray& message : m_server.wholeMessages()) {
            for (const MailAttachment& attachment : parseMail(message).attachments)
                attachments.push_back(attachment.bytes);
        }
        const EfacturStore& store = m_bench.store;
        require(store.waiting.list("*").empty(), "something reached the outbox");
        const std::vector<QByteArray> saved = Workbench::contentsOf(store.received);
        for (const QByteArray& file : saved)
            require(std::ranges::count(attachments, file) > 0, "a file came from a message that was not read whole");
        for (const QByteArray& attachment : attachments)
            require(attachment.isEmpty() || std::ranges::count(saved, attachment) > 0,
                    "an attachment of a message read whole was not saved");
    }

private:
    static QByteArray crlf(QByteArray text) { return text.replace("\r\n", "\n").replace("\n", "\r\n"); }

    Workbench m_bench;
    DialogueServer m_server;
};

} // namespace

std::unique_ptr<Target> pop3Target()
{
    return std::make_unique<Pop3Target>();
}

} // namespace telvoran::fuzz
