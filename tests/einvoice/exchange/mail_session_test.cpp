/*
 * Tests how mail is sent and fetched, against local SMTP and POP3 servers: which account an
 * address gives, when the password may travel, what the audit trail says, and what a session makes
 * of broken, late or reordered answers. Some tests connect straight to the servers, others through
 * a MailProxy that records or spoils the traffic. sendMail and logInToMailbox go by the settings
 * and write the audit trail through ctx; SmtpSession and Pop3Session are driven directly where a
 * test needs their own state, time bounds or number of messages held.
 */
#include "installation/mail_account.h"
#include "sandbox/mail_servers.h"
#include "support/fixture.h"
#include "support/listener.h"
#include "support/mail_proxy.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telvoran {
namespace {

using namespace std::chrono_literals;

// The body has bare carriage returns as line ends, a line that is a single dot and one that begins
// with two. SMTP ends a message at a lone dot, so these lines arrive whole only if the sender
// doubles the leading dots and sends full line ends.
const MailMessage greeting{.to = {"tu@alla.example"}, .subject = "Hola", .body = "uno\r.\r..dos"};

class MailSessions : public ErpTest {
protected:
    // The marker at the front of the sender decides whether and how the account logs in. The
    // password is always the one the servers here expect, so a refused login comes from the user
    // name and not from the password.
    bool send(const sandbox::SmtpServer& server, const QString& sender, SecondLogin secondLogin = SecondLogin::No,
              const MailMessage& message = greeting)
    {
        MailAccount account = mailAccountOf(sender, server.hostAndPort()).value();
        account.password = "secreto";
        return sendMail(ctx, account, message, secondLogin) == Delivery::Sent;
    }
};

TEST(MailAccounts, FollowTheMarkerAndThePort)
{
    // Joins the account into address|login|mode|host|port, or gives "none" where the address
    // yields no account.
    const auto told = [](const char* address, const char* server) {
        const auto account = mailAccountOf(address, server);
        return !account ? "none"
                        : QStringList{account->address, account->loginUser, account->authenticates ? "login" : "open",
                                      account->host, QString::number(account->smtpPort)}
                              .join(u'|');
    };

    // Without a marker the login is the part before the @. With "[" it is the whole address, and
    // "]" means that no login takes place. The port is 25 without a colon; after one, "587x" is
    // read as 587 and nothing at all as 0. Blanks around both values are dropped.
    EXPECT_EQ(told(" yo@casa.uy ", "correo "), "yo@casa.uy|yo|login|correo|25");
    EXPECT_EQ(told("[ yo@casa.uy", "correo :587x"), "yo@casa.uy|yo@casa.uy|login|correo|587");
    EXPECT_EQ(told("]yo@casa.uy", "correo:"), "yo@casa.uy|yo@casa.uy|open|correo|0");
    EXPECT_EQ(told("[yo", "correo"), "none");
}

TEST_F(MailSessions, LogInASecondTimeOnlyWhenAsked)
{
    // This server knows its user by the whole address, so a first login as "yo" fails.
    const sandbox::SmtpServer server({"yo@casa.example", "secreto"});
    settings.set("MailWithoutTls", "1");

    EXPECT_FALSE(send(server, "yo@casa.example"));
    // The "]" account does not log in at all, so there is no login to repeat and the server
    // refuses the mail.
    EXPECT_FALSE(send(server, "]yo@casa.example", SecondLogin::WithWholeAddress));
    EXPECT_TRUE(send(server, "yo@casa.example", SecondLogin::WithWholeAddress));

    ASSERT_EQ(server.messages().size(), 1U);
    const sandbox::SubmittedMail mail = server.messages().front();
    EXPECT_EQ(mail.login, "yo@casa.example");
    EXPECT_EQ(mail.sender, "yo@casa.example");
    EXPECT_EQ(mail.recipient, "tu@alla.example");
    // The first blank line ends the headers. After it the lone dot and the two dots of the
    // greeting have come through unchanged, with each line end made a full one.
    EXPECT_TRUE(mail.bytes.contains("\r\n\r\nuno\r\n.\r\n..dos"));
}

TEST_F(MailSessions, ReportARecipientThatIsRefusedOrCouldAddACommand)
{
    const sandbox::SmtpServer server;

    // The three are an address the server refuses, one whose line break would begin a second RCPT
    // TO, and an empty one. None may leave a message on the server, which the count of one after
    // the good mail confirms.
    for (const char* address : {"tu@refused.example", "tu@alla.example>\r\nRCPT TO:<otro@mal.example", ""})
        EXPECT_FALSE(send(server, "]yo@casa.example", SecondLogin::No, {.to = {address}})) << address;
    EXPECT_TRUE(send(server, "]yo@casa.example"));

    ASSERT_EQ(server.messages().size(), 1U);
    EXPECT_EQ(server.messages().front().login, "");
}

TEST_F(MailSessions, GoOverToTlsWithATrustedServerOnly)
{
    const sandbox::MailServerSetup setup{"yo", "secreto", sandbox::writeServerCertificate(folder.path("correo"))};
    const sandbox::SmtpServer smtp(setup);
    sandbox::Pop3Server pop3(setup);
    // Lines made of dots are doubled on their way through POP3 and a lone dot ends the answer, so
    // the message must come back byte for byte to show that both are undone.
    const QByteArray message = "Subject: puntos\r\n\r\n.\r\n..\r\n.fin\r\n";
    pop3.deliver(message);
    MailLogin login{.host = "127.0.0.1", .port = pop3.port(), .user = "yo", .password = "secreto"};
    Pop3Session session;

    // Nothing vouches for the server's certificate yet, so both protocols must fail although the
    // password is right.
    EXPECT_FALSE(send(smtp, "yo@casa.example"));
    EXPECT_FALSE(session.logIn(login));

    // The one assignment gives both sides the same authority: sendMail takes it from the settings,
    // while the session driven directly has only its MailLogin to go by.
    settings.set("CaFile", login.caFile = setup.tls->certificateFile);
    ASSERT_TRUE(send(smtp, "yo@casa.example"));
    EXPECT_TRUE(smtp.messages().at(0).encrypted);
    ASSERT_TRUE(session.logIn(login));
    EXPECT_EQ(session.receive(0), message);
}

TEST_F(MailSessions, GiveThePasswordToAServerWithoutTlsOnlyWhenTheSettingSaysSo)
{
    const sandbox::MailServerSetup setup{"yo", "secreto"};
    const sandbox::SmtpServer smtp(setup);
    sandbox::Pop3Server pop3(setup);
    pop3.deliver("Subject: hola\r\n\r\n");
    const MailProxy toSmtp(smtp.port());
    const MailProxy toPop3(pop3.port());
    settings.set("Pop3Port", QString::number(toPop3.port()));
    MailAccount account = mailAccountOf("yo@casa.example", "127.0.0.1:" + QString::number(toSmtp.port())).value();
    account.password = "secreto";
    // True only when the login succeeds and the first message can be fetched as well.
    const auto receives = [&] {
        Pop3Session session;
        return logInToMailbox(ctx, session, mailboxLogin(ctx, account)) && session.receive(0).has_value();
    };
    // SMTP logins usually carry the password in base64, where a search for its plain text would
    // miss it, so the commands that begin a login are looked for too.
    const auto passwordWent = [&] {
        const QByteArray sent = toSmtp.sent() + toPop3.sent();
        return sent.contains("AUTH") || sent.contains("PASS") || sent.contains("secreto");
    };

    EXPECT_EQ(sendMail(ctx, account, greeting, SecondLogin::WithWholeAddress), Delivery::Refused);
    EXPECT_FALSE(receives());
    EXPECT_FALSE(passwordWent());
    // The product is above zero only if both servers were reached; otherwise the password would
    // have stayed home merely for want of a connection.
    EXPECT_GT(toSmtp.connections() * toPop3.connections(), 0);
    const QString refused = "El servidor de correo no ofrece TLS: sin MailWithoutTls no recibe la contraseña";
    // Sending and fetching were both turned away for the same reason, yet the trail holds the line
    // once.
    EXPECT_EQ(auditTrail(), QStringList{refused});

    settings.set("MailWithoutTls", "1");
    EXPECT_EQ(sendMail(ctx, account, greeting, SecondLogin::No), Delivery::Sent);
    EXPECT_TRUE(receives());
    EXPECT_TRUE(passwordWent());
    ASSERT_EQ(smtp.messages().size(), 1U);
    EXPECT_EQ(smtp.messages().front().login, "yo");
    EXPECT_EQ(auditTrail(),
              (QStringList{refused, "La contraseña de correo puede ir sin cifrar: lo permite MailWithoutTls"}));
}

TEST_F(MailSessions, SayOnceADayWhyTlsCouldNotBeHad)
{
    const auto ours = sandbox::writeServerCertificate(folder.path("correo"));
    const auto another = sandbox::writeServerCertificate(folder.path("ajeno"), "correo.example");
    const QString tls = "El servidor de correo no pasa TLS: ";
    struct Case {
        sandbox::ServerCertificate served;
        QString caFile;
        bool cutAtHandshake;
        QString said;
    };
    const Case cases[] = {
        {ours, {}, false, tls + "su certificado no es de confianza"},
        {another, another.certificateFile, false, tls + "su certificado es de otro servidor"},
        {ours, ours.certificateFile, true, tls + "el saludo cifrado se cortó o falló"},
        {ours, folder.path("nada.crt"), false, "El correo no puede usar TLS: no se puede leer el archivo de CaFile"},
    };

    QStringList trail;
    for (const Case& each : cases) {
        const sandbox::MailServerSetup setup{"yo", "secreto", each.served};
        const sandbox::SmtpServer smtp(setup);
        sandbox::Pop3Server pop3(setup);
        pop3.deliver("Subject: hola\r\n\r\n");
        const auto cut = [&](const char* command) {
            return each.cutAtHandshake ? Tampering{Tampering::Way::Cut, command, 1000} : Tampering{};
        };
        const MailProxy toSmtp(smtp.port(), cut("STARTTLS"));
        const MailProxy toPop3(pop3.port(), cut("STLS"));
        settings.set("CaFile", each.caFile);
        settings.set("Pop3Port", QString::number(toPop3.port()));
        MailAccount account = mailAccountOf("yo@casa.example", "127.0.0.1:" + QString::number(toSmtp.port())).value();
        account.password = "secreto";

        // The clock is not moved between the two passes, so both fall on one day and the second
        // must add nothing to the trail.
        for (int day = 0; day < 2; ++day) {
            EXPECT_EQ(sendMail(ctx, account, greeting, SecondLogin::WithWholeAddress), Delivery::Refused);
            Pop3Session session;
            EXPECT_FALSE(logInToMailbox(ctx, session, mailboxLogin(ctx, account)));
        }
        // Two passes, each with one connection for sending and one for fetching, make four cut
        // handshakes. In the other cases the proxies leave the traffic alone.
        EXPECT_EQ(toSmtp.spoilt() + toPop3.spoilt(), each.cutAtHandshake ? 4 : 0);
        EXPECT_TRUE(smtp.messages().empty());
        // The expected trail grows by one line with each case, since the audit trail is not
        // emptied between them: after the third case it holds three lines.
        EXPECT_EQ(auditTrail(), trail << each.said);
    }
}

TEST_F(MailSessions, SayOnceADayThatTheServerRefusesTheLogin)
{
    const sandbox::MailServerSetup setup{"yo", "secreto", sandbox::writeServerCertificate(folder.path("correo"))};
    const sandbox::SmtpServer smtp(setup);
    sandbox::Pop3Server pop3(setup);
    settings.set("CaFile", setup.tls->certificateFile);
    settings.set("Pop3Port", QString::number(pop3.port()));
    MailAccount account = mailAccountOf("yo@casa.example", smtp.hostAndPort()).value();
    // One attempt to send and one to open the mailbox, each with its own expected outcome.
    const auto bothTried = [&](Delivery delivered, bool received) {
        EXPECT_EQ(sendMail(ctx, account, greeting, SecondLogin::WithWholeAddress), delivered);
        Pop3Session session;
        EXPECT_EQ(logInToMailbox(ctx, session, mailboxLogin(ctx, account)), received);
    };

    account.password = "la de antes";
    bothTried(Delivery::Refused, false);
    bothTried(Delivery::Refused, false);
    // The two directions are told apart, so each has its line, but the second round of attempts
    // adds none. The line about sending names the whole address, the one about the mailbox its
    // login.
    const QStringList refused{"El servidor de correo rechaza el ingreso para enviar de yo@casa.example",
                              "El servidor de correo rechaza el ingreso al buzón de yo"};
    EXPECT_EQ(auditTrail(), refused);

    account.password = "secreto";
    bothTried(Delivery::Sent, true);
    // With another host, and port 1 for POP3, the attempts fail before any login can be refused,
    // and such a failure must not be reported as a refusal.
    account.host = "127.0.0.2";
    settings.set("Pop3Port", "1");
    bothTried(Delivery::Refused, false);
    EXPECT_EQ(auditTrail(), refused) << "only a refusal is said";
}

TEST_F(MailSessions, DeleteNothingByTheNumbersOfABrokenSession)
{
    sandbox::Pop3Server server({"yo", "secreto"});
    server.deliver("Subject: uno\r\n\r\n");
    server.deliver("Subject: dos\r\n\r\n");
    Pop3Session session;
    ASSERT_TRUE(session.logIn(
        {.host = "127.0.0.1", .port = server.port(), .user = "yo", .password = "secreto", .withoutTls = true}));

    // The connection breaks, and the server would take a new one.
    for (int descriptor = 3; descriptor < 256; ++descriptor) {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        // A socket whose peer has the server's port is the client's end of the connection. The
        // server's own end has the client's port as its peer and its listening socket has no peer,
        // so both are left alone.
        if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET
            && ntohs(peer.sin_port) == server.port())
            shutdown(descriptor, SHUT_RDWR);
    }

    // A message number is good only in the session that listed it. Connecting again and deleting
    // by the old number could hit another message, so remove() has to fail instead.
    EXPECT_FALSE(session.remove(0));
}

/// Seven messages of sizes of their own, and what a session that holds them all finds of them.
class LongListings : public MailSessions {
protected:
    // The bodies hold 10 to 70 letters, so no two messages have the same size and a size can stand
    // for one message. The ids and sizes are kept by index from 0: message 1 is ids[0].
    LongListings()
    {
        for (int number = 1; number <= 7; ++number)
            server.deliver("Subject: " + QByteArray::number(number) + "\r\n\r\n" + QByteArray(number * 10, 'x')
                           + "\r\n");
        Pop3Session whole;
        EXPECT_TRUE(whole.logIn(login(server.port())));
        for (std::size_t index = 0; index < whole.messageCount(); ++index) {
            ids.push_back(whole.uniqueId(index));
            sizes.push_back(whole.listedSize(index));
        }
    }

    static MailLogin login(int port)
    {
        return {.host = "127.0.0.1", .port = port, .user = "yo", .password = "secreto", .withoutTls = true};
    }

    // Sorted, so that the comparison does not depend on the order in which the server keeps its
    // messages.
    [[nodiscard]] QList<QByteArray> subjectsOnServer() const
    {
        QList<QByteArray> subjects;
        for (const QByteArray& message : server.messages())
            subjects << message.first(message.indexOf("\r\n"));
        std::ranges::sort(subjects);
        return subjects;
    }

    sandbox::Pop3Server server{{"yo", "secreto"}};
    std::vector<QByteArray> ids;
    std::vector<qint64> sizes;
};

TEST_F(LongListings, HoldAStretchAtATimeAndDeleteTheMessageNamed)
{
    ASSERT_EQ(ids.size(), 7U);
    Pop3Session session(3);
    // The session may hold three messages at a time. It is told to watch for one id and one size
    // that lie beyond the first three, and for one of each that the mailbox does not have.
    ASSERT_TRUE(session.logIn(login(server.port()), {.uniqueIds = {ids[5], "ninguno"}, .sizes = {sizes[6], 1}}));
    EXPECT_EQ(session.messageCount(), 7U);
    EXPECT_TRUE(session.hasUniqueIds());
    EXPECT_TRUE(session.holds(2));
    EXPECT_FALSE(session.holds(3));
    EXPECT_EQ(session.uniqueId(2), ids[2]);
    // Of those not held, only what it watched for.
    EXPECT_TRUE(session.isListed(ids[0]));
    EXPECT_TRUE(session.isListed(ids[5]));
    // This message is in the mailbox, but it is neither held nor watched for. A false from
    // isListed() therefore does not prove that a message is absent.
    EXPECT_FALSE(session.isListed(ids[4]));
    EXPECT_FALSE(session.isListed("ninguno"));
    EXPECT_TRUE(session.listsSize(sizes[6]));
    EXPECT_FALSE(session.listsSize(1));

    // The stretch starts at the index asked for: reach(4) holds 4 to 6 and lets go of 0 to 2.
    ASSERT_TRUE(session.reach(4));
    EXPECT_FALSE(session.holds(2));
    EXPECT_EQ(session.uniqueId(4), ids[4]);
    EXPECT_EQ(session.listedSize(6), sizes[6]);
    ASSERT_TRUE(session.remove(4));
    ASSERT_TRUE(session.remove(5));
    // Listed again, the messages deleted in the session are not held, and the others keep their places.
    ASSERT_TRUE(session.reach(1));
    EXPECT_TRUE(session.holds(3));
    // Reaching a deleted message still succeeds. Its index stays taken, which is why ids[6] is
    // found at 6 and not at 4.
    ASSERT_TRUE(session.reach(4));
    EXPECT_FALSE(session.holds(4));
    EXPECT_FALSE(session.holds(5));
    EXPECT_EQ(session.uniqueId(6), ids[6]);
    // POP3 carries out deletions only when a session ends properly. Logging in again ends the
    // first one, so this must come before the server's messages are looked at.
    ASSERT_TRUE(session.logIn(login(server.port())));

    EXPECT_EQ(subjectsOnServer(),
              (QList<QByteArray>{"Subject: 1", "Subject: 2", "Subject: 3", "Subject: 4", "Subject: 7"}));
}

TEST_F(LongListings, NameNoneWhenAMessageBeyondTheStretchHasNoName)
{
    // Message 2 lies in the first stretch and message 6 beyond it. One missing name in either
    // place makes the session give up all unique ids, even those it did receive, so that nobody
    // relies on a partial list.
    for (const int message : {2, 6}) {
        const MailProxy proxy(server.port(), {.way = Tampering::Way::Unname, .command = "UIDL", .message = message});
        Pop3Session session(3);
        ASSERT_TRUE(session.logIn(login(proxy.port()), {.uniqueIds = {ids[5]}}));
        EXPECT_FALSE(session.hasUniqueIds()) << message;
        EXPECT_FALSE(session.isListed(ids[5])) << message;
        EXPECT_EQ(session.uniqueId(0), "") << message;
        // Only the names are lost: the session still moves along the mailbox and knows the sizes.
        ASSERT_TRUE(session.reach(5));
        EXPECT_EQ(session.listedSize(5), sizes[5]);
    }
}

TEST_F(LongListings, FollowAListingOutOfOrderOnlyWhileItIsHeldWholeAndSaySoOtherwise)
{
    const MailProxy proxy(server.port(), {.way = Tampering::Way::Reverse, .command = "LIST"});
    // Room for all seven lets the session put each size at its own index, whatever the order of
    // the lines. The ids must still match the sizes.
    Pop3Session whole(7);
    ASSERT_TRUE(logInToMailbox(ctx, whole, login(proxy.port())));
    ASSERT_EQ(whole.messageCount(), 7U);
    for (std::size_t index = 0; index < 7; ++index) {
        EXPECT_EQ(whole.uniqueId(index), ids[index]) << index;
        EXPECT_EQ(whole.listedSize(index), sizes[index]) << index;
    }
    EXPECT_EQ(auditTrail(), QStringList());

    for (int login = 0; login < 2; ++login) {
        // With room for six of the seven, a reversed list cannot be followed a stretch at a time,
        // so the login fails. The second attempt repeats the failure but not the audit line.
        Pop3Session stretch(6);
        EXPECT_FALSE(logInToMailbox(ctx, stretch, this->login(proxy.port())));
    }
    EXPECT_EQ(auditTrail(), QStringList{"El buzón lista más de 6 correos fuera de orden: no se lo lee"});
    EXPECT_EQ(server.messages().size(), 7U);
}

TEST_F(MailSessions, GiveUpOnASilentServerWithTheWindowAlive)
{
    const LoopbackListener listener(1);
    settings.set("MailTimeout", "1");
    int pauses = 0;
    // Counts how often the wait hands control back. A wait that blocked for the whole second of
    // MailTimeout would leave this at zero and the window frozen.
    op.onPause = [&] { ++pauses; };

    const auto account = mailAccountOf("yo@casa.example", listener.address());
    EXPECT_NE(sendMail(ctx, *account, greeting, SecondLogin::No), Delivery::Sent);
    EXPECT_GT(pauses, 0);
}

/// A session with the server behind a proxy that spoils some of its answers.
class SpoiltMailSessions : public MailSessions {
protected:
    // Hides the send() of MailSessions and drives the session itself, so that a test can set the
    // two time bounds apart and question the session afterwards. No user is given, so no login
    // takes place. The greeting has no sender of its own and gets one here.
    static bool send(SmtpSession& session, const MailProxy& proxy, std::chrono::seconds timeout,
                     std::chrono::seconds answerTimeout)
    {
        if (!session.logIn(
                {.host = "127.0.0.1", .port = proxy.port(), .timeout = timeout, .answerTimeout = answerTimeout}))
            return false;
        MailMessage message = greeting;
        message.from.address = "yo@casa.example";
        return session.send(message, QDateTime::currentDateTime());
    }

    const sandbox::SmtpServer server;
};

using Wait = SmtpSession::Wait;

TEST_F(SpoiltMailSessions, WaitForTheAnswerForAMessageByItsOwnBoundAndForTheGoodbyeByMailTimeout)
{
    // The two bounds differ and are swapped in the second case, so using one in place of the other
    // shows up: {1s, 2s} must give a wait of 2 s for the answer and 1 s for the goodbye.
    const struct {
        std::chrono::seconds timeout, answerTimeout;
    } cases[] = {{1s, 2s}, {2s, 1s}};
    for (const auto& bounds : cases) {
        const MailProxy silent(server.port(), Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 1h});
        SmtpSession session;

        EXPECT_FALSE(send(session, silent, bounds.timeout, bounds.answerTimeout));

        // The message went out in full and only its answer is lacking, which is kept apart from a
        // stall earlier in the exchange: there the server cannot have accepted the mail.
        EXPECT_TRUE(session.answerMissing());
        EXPECT_FALSE(session.stalled());
        EXPECT_EQ(session.waits(),
                  (std::vector<Wait>{{Wait::For::Answer, bounds.answerTimeout}, {Wait::For::Goodbye, bounds.timeout}}));
    }
}

TEST_F(SpoiltMailSessions, TakeAnAnswerForTheMessageThatComesWhileTheGoodbyeIsWaitedFor)
{
    // The 250 is held back for 2 s. The session stops waiting for it after 1 s and turns to the
    // goodbye, where the late answer still has to count for the message.
    const MailProxy late(server.port(), Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 2s});

    SmtpSession session;
    // A second after the answer's own bound, and well within a tenth of the goodbye's.
    EXPECT_TRUE(send(session, late, 20s, 1s)) << "the answer is read, and a 250 that was read is a mail sent";

    EXPECT_FALSE(session.answerMissing());
    EXPECT_EQ(server.messages().size(), 1U);
}

TEST_F(SpoiltMailSessions, TakeNoAnswerToTheGoodbyeForTheAnswerForTheMessage)
{
    // The answer to the final dot never comes, so the next one to arrive belongs to QUIT. Taking
    // it for the message's own would report a mail as sent without any word from the server about
    // it.
    const MailProxy silent(server.port(), Tampering{.way = Tampering::Way::Withhold, .command = "."});

    SmtpSession session;
    EXPECT_FALSE(send(session, silent, 1s, 1s)) << "the server answered QUIT alone";

    EXPECT_TRUE(session.answerMissing());
    EXPECT_EQ(session.waits(), (std::vector<Wait>{{Wait::For::Answer, 1s}, {Wait::For::Goodbye, 1s}}));
    EXPECT_TRUE(silent.sent().endsWith("QUIT\r\n"));
    EXPECT_EQ(server.messages().size(), 1U) << "it has the message, for all that the program can tell";
}

TEST_F(SpoiltMailSessions, GiveUpOnAStalledRecipientWithinMailTimeout)
{
    // The delay is set on RCPT TO, before any of the message is sent.
    const MailProxy stalling(server.port(), Tampering{.way = Tampering::Way::Delay, .command = "RCPT TO", .delay = 1h});

    SmtpSession session;
    // The hour allowed for the message's answer must play no part here: a session that applied it
    // to the recipient would keep the test waiting that long.
    EXPECT_FALSE(send(session, stalling, 1s, 1h));

    EXPECT_TRUE(session.stalled());
    EXPECT_TRUE(session.recipientStalled());
    // No message was handed over, so no answer to one can be missing.
    EXPECT_FALSE(session.answerMissing());
    EXPECT_EQ(session.waits(), (std::vector<Wait>{{Wait::For::Goodbye, 1s}})) << "no wait of MailAnswerTimeout";
}

} // namespace
} // namespace telvoran
