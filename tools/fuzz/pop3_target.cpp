#include "einvoice/exchange/mailbox.h"
#include "fuzz/loopback_server.h"
#include "fuzz/workbench.h"
#include "platform/net/mail_message.h"

#include <QRegularExpression>

#include <mutex>
#include <set>

// An input is what a POP3 server answers, in sections that '\f' divides: its greeting, then its answers
// to CAPA, USER, PASS, LIST and DELE, then to RETR of each message in turn. It answers every other
// command with "-ERR", and QUIT with "+OK".

namespace telvoran::fuzz {

namespace {

using namespace std::chrono_literals;

constexpr char sectionSeparator = '\f';

enum Section { Greeting, Capabilities, User, Password, Listing, Deletion, FirstMessage };

/// A client that waits for more of an answer than it got is let go after this long, if the answer did
/// not plainly end too soon.
constexpr auto patience = 100ms;

// What a client may make of the answers, by the rules of POP3 and not by the program's.

/// Every size that a listing gives each number. A line may say more after the size.
std::multimap<int, qint64> sizesListed(const QByteArray& listing)
{
    static const QRegularExpression line(R"(^\s*\+?(\d{1,9})\s+\+?(\d{1,18}))");
    std::multimap<int, qint64> sizes;
    for (QByteArray each : listing.split('\n')) {
        if (each.startsWith('.'))
            each.remove(0, 1);
        if (const auto match = line.match(QString::fromLatin1(each)); match.hasMatch())
            sizes.insert({match.captured(1).toInt(), match.captured(2).toLongLong()});
    }
    return sizes;
}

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

/// A POP3 server that answers as the input says, and notes what it was asked to delete.
class DialogueServer {
public:
    [[nodiscard]] int port() const { return m_server.port(); }

    void play(const QByteArrayList& sections)
    {
        const std::scoped_lock lock(m_mutex);
        m_sections = sections;
        m_sizes = sizesListed(section(Listing));
        m_wholeMessages.clear();
        m_faults.clear();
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
    [[nodiscard]] QByteArray section(int index) const { return m_sections.value(index); }

    void converse(int client)
    {
        std::set<int> sentWhole; // on this connection, whose numbers are its own
        QByteArray text = [&] {
            const std::scoped_lock lock(m_mutex);
            return section(Greeting);
        }();
        bool ofSeveralLines = false;
        while (LoopbackServer::send(client, text) && !isCutShort(text, ofSeveralLines)) {
            const QByteArray command = LoopbackServer::receive(client, patience).trimmed();
            if (command.isEmpty())
                return;
            const QByteArrayList words = command.split(' ');
            const QByteArray verb = words.value(0).toUpper();
            const int number = words.value(1).toInt();
            ofSeveralLines = verb == "CAPA" || verb == "RETR" || (verb == "LIST" && number == 0);
            const std::scoped_lock lock(m_mutex);
            text = answer(verb, number, sentWhole);
        }
    }

    QByteArray answer(const QByteArray& verb, int number, std::set<int>& sentWhole)
    {
        if (verb == "CAPA")
            return section(Capabilities);
        if (verb == "USER")
            return section(User);
        if (verb == "PASS" || verb == "APOP")
            return section(Password);
        if (verb == "LIST" && number == 0)
            return section(Listing);
        if (verb == "QUIT")
            return "+OK\r\n";
        if (verb == "DELE") {
            if (!sentWhole.contains(number))
                m_faults << "message " + QString::number(number) + " was deleted without being read whole";
            return section(Deletion);
        }
        if (verb != "RETR" || number < 1 || number > m_sections.size() - FirstMessage)
            return "-ERR\r\n";

        const QByteArray retrieved = section(FirstMessage + number - 1);
        if (const auto message = linesOf(retrieved)) {
            const auto [first, last] = m_sizes.equal_range(number);
            if (std::any_of(first, last, [&](const auto& listed) { return listed.second == message->size(); })) {
                sentWhole.insert(number);
                m_wholeMessages.push_back(*message);
            }
        }
        return retrieved;
    }

    mutable std::mutex m_mutex;
    QByteArrayList m_sections;
    std::multimap<int, qint64> m_sizes;
    std::vector<QByteArray> m_wholeMessages;
    QStringList m_faults;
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
    Pop3Target() { m_bench.settings.set("Pop3Port", QString::number(m_server.port())); }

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
            dialogue(plain, withUser, "+OK\r\n1 " + QByteArray::number(mail.size() - 1) + "\r\n.\r\n",
                     {retrieval(mail)}),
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
        for (const QByteArray& saved : Workbench::contentsOf(store.received))
            require(std::ranges::count(attachments, saved) > 0, "a file came from a message that was not read whole");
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
