#include "einvoice/exchange/mailbox.h"
#include "einvoice/exchange/outbox.h"
#include "einvoice/exchange/received_envelopes.h"
#include "exchange_fixture.h"
#include "platform/net/mail_session.h"
#include "support/mail_proxy.h"
#include "tables/installation.h"

#include <QDirIterator>

#include <sys/stat.h>

namespace telvoran {
namespace {

using namespace std::chrono_literals;

const QString plainLogin = "La contraseña de correo puede ir sin cifrar: lo permite MailWithoutTls";

class Mailbox : public ExchangeTest {
protected:
    static QByteArray oneCfeEnvelope(int id) { return supplierEnvelope(id, {{}}); }

    /// Written by hand, as a stranger would: nothing stands between a name and the wire.
    void deliver(const QByteArray& subject, const std::vector<MailAttachment>& attachments,
                 const QByteArray& arrival = "10 Mar 2026 09:00:00 -0300",
                 const QByteArray& sender = "cfe@alla.example")
    {
        QByteArray text = "Received: by casa.example; " + arrival + "\r\nFrom: " + sender + "\r\nSubject: " + subject
                          + "\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nHola\r\n";
        for (const MailAttachment& attachment : attachments) {
            text += "--b\r\nContent-Disposition: attachment; filename*=UTF-8''"
                    + attachment.name.toUtf8().toPercentEncoding() + "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
            for (qsizetype at = 0; at < attachment.bytes.size(); at += 57)
                text += attachment.bytes.mid(at, 57).toBase64() + "\r\n";
        }
        pop3().deliver(text + "--b--\r\n");
    }

    QStringList subjectsOnServer()
    {
        QStringList subjects;
        for (const QByteArray& message : pop3().messages())
            subjects << parseMail(message.left(300)).subject;
        return subjects;
    }

    /// Every file of the working folder that is not in a sub-folder of EFACTUR, but for the database and
    /// the reader's memory of the messages.
    [[nodiscard]] std::map<QString, QByteArray> filesOutside() const
    {
        std::map<QString, QByteArray> files;
        for (QDirIterator each(".", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); each.hasNext();) {
            const QString path = each.next();
            if (!path.contains(u".sqlite") && path != u"./mailbox-ids.txt"
                && !(path.startsWith(u"./EFACTUR/") && path.count(u'/') > 2))
                files[path] = readFile(path).value();
        }
        return files;
    }

    void pass(MailboxResult expected = MailboxResult::Done)
    {
        EXPECT_EQ(pdaemdgi8(ctx), expected);
        EXPECT_EQ(pdaemdgi2(ctx), OutboxResult::Done);
        pdaemdgi6(ctx);
        mailFromOutbox(ctx);
        clock.advance(1min);
    }

    /// The mailbox is reached through the proxy while it lives.
    std::unique_ptr<MailProxy> proxy(const std::vector<Tampering>& tamperings)
    {
        auto proxy = std::make_unique<MailProxy>(pop3().port(), tamperings);
        settings.set("Pop3Port", QString::number(proxy->port()));
        return proxy;
    }
    std::unique_ptr<MailProxy> proxy(const Tampering& tampering) { return proxy(std::vector{tampering}); }

    /// The answers that have gone to suppliers: each the name of its root and the envelope's id.
    QStringList answersMailed()
    {
        QStringList answers;
        for (const sandbox::SubmittedMail& mail : smtp().messages()) {
            const QString text = QString::fromUtf8(parseMail(mail.bytes).attachments.at(0).bytes);
            EXPECT_TRUE(judged(text));
            const auto answer = sandbox::ParsedXml::parse(text);
            answers << answer.name() + answer.text("IDEmisor");
        }
        return answers;
    }

    /// Leaves a message for each envelope, numbered from 1.
    void deliverEnvelopes(int count)
    {
        for (int id = 1; id <= count; ++id)
            deliver("sobre", {{QStringLiteral("Sob_%1.xml").arg(id), supplierEnvelope(id, {{}})}});
    }

    /// Each envelope is filed once, and answered once.
    void expectEachAnsweredOnce(int count, const std::function<QByteArray(int)>& envelope = oneCfeEnvelope)
    {
        const QStringList answers = answersMailed();
        for (int id = 1; id <= count; ++id) {
            EXPECT_EQ(store.accepted.read(QStringLiteral("sob_%1.xml").arg(id)), envelope(id)) << id;
            EXPECT_EQ(answers.count("ACKSobre" + QString::number(id)), 1) << id;
            EXPECT_EQ(answers.count("ACKCFE" + QString::number(id)), 1) << id;
        }
        EXPECT_EQ(answers.size(), 2 * count);
        EXPECT_EQ(subjectsOnServer(), QStringList());
    }

    void withoutProxy() { settings.set("Pop3Port", QString::number(pop3().port())); }
};

TEST_F(Mailbox, SavesEveryAttachmentAndDeletesWhatIsDealtWithOrOld)
{
    deliver("sobre", {{"SOB_1.XML", "uno"}, {"1.pdf", "pdf"}});
    deliver("acuse", {{"M_2.xml", "dos"}});
    deliver("acuse de cfe", {{"me_3.xml", "tres"}});
    deliver("rebote", {}, "10 Mar 2026 09:00:00 -0300", "PostMaster@alla.example");
    deliver("carta", {{"foto.jpg", "jpg"}, {"vacío.txt", ""}});
    deliver("ayer", {}, "9 Mar 2026 03:00:00 +0000");
    deliver("anteayer", {{"lista.txt", "precios"}}, "9 Mar 2026 02:59:59 +0000");
    deliver("sin fecha", {}, "hace tiempo");

    EXPECT_EQ(pdaemdgi8(ctx), MailboxResult::Done);

    EXPECT_EQ(namesIn(store.received),
              (QStringList{"1.pdf", "M_2.xml", "SOB_1.XML", "foto.jpg", "lista.txt", "me_3.xml"}));
    EXPECT_EQ(store.received.read("SOB_1.XML"), "uno");
    EXPECT_EQ(subjectsOnServer(), (QStringList{"carta", "ayer", "sin fecha"}));
}

TEST_F(Mailbox, DeletesNothingThatItCouldNotSave)
{
    deliver("nuevo", {{"Sob_1.xml", "uno"}});
    deliver("viejo", {{"a.pdf", "pdf"}, {"Sob_2.xml", "dos"}}, "1 Mar 2026 09:00:00 -0300");
    {
        const BlockedFolder blocked(store.received);
        pdaemdgi8(ctx);
    }
    EXPECT_EQ(subjectsOnServer(), (QStringList{"nuevo", "viejo"}));

    pdaemdgi8(ctx);

    EXPECT_EQ(namesIn(store.received), (QStringList{"Sob_1.xml", "Sob_2.xml", "a.pdf"}));
    EXPECT_EQ(subjectsOnServer(), QStringList());
}

TEST_F(Mailbox, AnswersOnceWhatStaysOnTheServerWhateverLowerCaseDoesToItsName)
{
    deliver("queda", {{"a.pdf", "pdf"}, {"Sobİ.xml", supplierEnvelope(1, {})}, {"Sobİ.xml", supplierEnvelope(2, {})}});

    pass();
    pass();

    EXPECT_EQ(namesIn(store.waiting).size(), 2);
}

TEST_F(Mailbox, GetsPastAMessageThatItCannotReceiveAndFetchesItNoMore)
{
    deliver("antes", {{"Sob_1.xml", "uno"}});
    pop3().deliver("Subject: enorme\r\n\r\n" + QByteArray(Pop3Session::largestMessage, 'x') + "\r\n");
    deliver("después", {{"Sob_2.xml", "dos"}});
    // The listing makes it look small enough to take.
    const auto lying = proxy({Tampering::Way::Resize, "LIST", -100});

    EXPECT_EQ(pdaemdgi8(ctx), MailboxResult::ServerRefused);
    EXPECT_EQ(lying->sent().count("RETR 2\r\n"), 1);
    const qsizetype sentBefore = lying->sent().size();
    // As an editor on Windows saves it.
    ASSERT_TRUE(writeFile("mailbox-ids.txt", readFile("mailbox-ids.txt").value().replace("\n", "\r\n")));
    EXPECT_EQ(pdaemdgi8(ctx), MailboxResult::Done);
    EXPECT_FALSE(lying->sent().sliced(sentBefore).contains("RETR"));

    EXPECT_EQ(namesIn(store.received), (QStringList{"Sob_1.xml", "Sob_2.xml"}));
    EXPECT_EQ(subjectsOnServer(), QStringList{"enorme"});
    EXPECT_TRUE(op.statuses.contains("El Demonio está Consultando Bandeja de Entrada .."));
    EXPECT_TRUE(auditTrail().contains("Queda en el buzón un correo sin recibir: "
                                      + QString::number(pop3().messages().at(0).size() - 100) + " bytes"));
}

TEST_F(Mailbox, FilesNothingFromAMessageCutShort)
{
    deliver("sobre", {{"Sob_1.xml", supplierEnvelope(1, std::vector<SupplierCfe>(4))}});
    const QByteArray message = pop3().messages().at(0);
    ASSERT_GT(message.size(), 3000);

    // Within the message, just before its last line, and just before the line that ends the transfer.
    const qint64 answerLine = QByteArray("+OK " + QByteArray::number(message.size()) + " octets\r\n").size();
    for (const qint64 cut :
         {qint64{1200}, qint64{3000}, answerLine + message.size() - 10, answerLine + message.size()}) {
        const auto cutting = proxy({Tampering::Way::Cut, "RETR", cut});
        EXPECT_EQ(pdaemdgi8(ctx), MailboxResult::ServerRefused) << cut;
        pdaemdgi6(ctx);
        EXPECT_GT(cutting->spoilt(), 0) << cut;
        for (const StoreFolder* folder : {&store.received, &store.accepted, &store.rejected, &store.waiting})
            EXPECT_EQ(namesIn(*folder), QStringList()) << cut << " " << folder->path().toStdString();
        EXPECT_EQ(subjectsOnServer(), QStringList{"sobre"});
    }

    EXPECT_EQ(auditTrail(), (QStringList{plainLogin, "Queda en el buzón un correo sin recibir: "
                                                         + QString::number(message.size()) + " bytes"}));
    withoutProxy();
    pass();
    EXPECT_EQ(namesIn(store.accepted), QStringList{"sob_1.xml"});
    EXPECT_EQ(subjectsOnServer(), QStringList());
}

TEST_F(Mailbox, TakesEveryEnvelopeWholeWhateverSizeTheListingGivesIt)
{
    smtp();
    for (const qint64 error : {2, -2}) {
        for (int id = 1; id <= 3; ++id)
            deliver("sobre", {{QStringLiteral("Sob_%1_%2.xml").arg(error).arg(id), supplierEnvelope(id, {{}})}});
        const auto resizing = proxy({Tampering::Way::Resize, "LIST", error});

        pass();

        EXPECT_EQ(resizing->spoilt(), 2) << error;
        EXPECT_EQ(subjectsOnServer(), QStringList()) << error;
    }
    for (const qint64 error : {2, -2}) {
        for (int id = 1; id <= 3; ++id) {
            const QString name = QStringLiteral("sob_%1_%2.xml").arg(error).arg(id);
            EXPECT_EQ(store.accepted.read(name), supplierEnvelope(id, {{}})) << name.toStdString();
        }
    }
    EXPECT_EQ(auditTrail(),
              (QStringList{plainLogin, "El servidor de correo da a sus mensajes tamaños que no son los suyos"}));
}

/// A server that drips its answer to that command.
class DrippingMailbox : public Mailbox, public testing::WithParamInterface<const char*> {};

TEST_P(DrippingMailbox, HoldsThePassForOneTransferAndLosesNothing)
{
    smtp();
    for (int id = 1; id <= 3; ++id)
        deliver("sobre", {{QStringLiteral("Sob_%1.xml").arg(id), supplierEnvelope(id, {{}})}});
    settings.set("MailTimeout", "2");
    const auto dripping = proxy({Tampering::Way::Drip, GetParam()});
    const auto envelopesSent = [&] { return standIn.received(sandbox::Service::Envelope).size(); };

    issue({"FCTIK A", 7});
    pass(MailboxResult::ServerRefused);
    ASSERT_EQ(envelopesSent(), 1U);
    EXPECT_EQ(dripping->connections(), 1);
    issue({"FCTIK A", 8});
    pass(MailboxResult::ServerRefused);
    EXPECT_EQ(envelopesSent(), 2U);
    EXPECT_EQ(dripping->connections(), 2);
    EXPECT_EQ(namesIn(store.accepted), QStringList());
    EXPECT_TRUE(auditTrail().contains("El servidor de correo no terminó a tiempo: se lo deja hasta la próxima pasada"));

    withoutProxy();
    pass();
    EXPECT_EQ(namesIn(store.accepted), (QStringList{"sob_1.xml", "sob_2.xml", "sob_3.xml"}));
    EXPECT_EQ(subjectsOnServer(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Answers, DrippingMailbox, testing::Values("LIST", "RETR"));

TEST_F(Mailbox, EndsItsPartOfThePassByADeadlineThatNeitherTheMessagesNorTheirSizesStretch)
{
    smtp();
    constexpr int messages = 41;
    deliverEnvelopes(messages);
    settings.set("MailTimeout", "1");
    // Each of the first forty comes in a tenth of its own bound, but forty of them take longer than the deadline;
    // the last is announced at nearly the largest size that the reader takes, and then drips. The
    // server numbers the messages anew as the deletions take effect, so the last is found by its name.
    const auto slow = proxy({{.way = Tampering::Way::Drip, .command = "RETR", .holding = "Sob_41.xml"},
                             {.way = Tampering::Way::Delay, .command = "RETR", .delay = 100ms},
                             {.way = Tampering::Way::Resize, .command = "LIST", .bytes = 99'990'000, .message = -1}});
    const auto envelopesSent = [&] { return standIn.received(sandbox::Service::Envelope).size(); };

    issue({"FCTIK A", 1});
    pass(MailboxResult::ServerRefused);
    EXPECT_EQ(envelopesSent(), 1U);
    EXPECT_GE(namesIn(store.accepted).size(), 1);
    EXPECT_LT(namesIn(store.accepted).size(), messages - 1);
    EXPECT_EQ(pop3().messages().size() + namesIn(store.accepted).size(), size_t{messages}) << "what was filed has left";
    EXPECT_TRUE(auditTrail().contains("El servidor de correo no terminó a tiempo: se lo deja hasta la próxima pasada"));

    // Each pass takes up behind the messages that it saved, and leaves for last those that did not
    // come in time, until only the one that drips is left. However loaded the machine, each pass
    // saves one at least, or is held up by the one that drips.
    for (int passes = 1; namesIn(store.accepted).size() < messages - 1 || slow->spoilt(Tampering::Way::Drip) == 0;
         ++passes) {
        ASSERT_LT(passes, messages);
        issue({"FCTIK A", 1 + passes});
        pass(MailboxResult::ServerRefused);
        EXPECT_EQ(envelopesSent(), passes + 1U);
    }
    ASSERT_EQ(pop3().messages().size(), 1U);
    EXPECT_TRUE(pop3().messages().front().contains("Sob_41.xml"));

    withoutProxy();
    pass();
    pass();
    expectEachAnsweredOnce(messages);
}

TEST_F(Mailbox, DeletesInThePassWhatItDealtWithThoughAMessageBehindNeverComes)
{
    smtp();
    deliverEnvelopes(3);
    deliver("lento", {{"Sob_4.xml", supplierEnvelope(4, {{}})}});
    settings.set("MailTimeout", "1");
    {
        const auto dripping = proxy({.way = Tampering::Way::Drip, .command = "RETR", .holding = "Sob_4.xml"});
        pass(MailboxResult::ServerRefused);
        EXPECT_EQ(subjectsOnServer(), QStringList{"lento"});
        pass(MailboxResult::ServerRefused);
        EXPECT_EQ(dripping->spoilt(), 2);
    }
    EXPECT_EQ(subjectsOnServer(), QStringList{"lento"});
    withoutProxy();
    pass();
    pass();
    expectEachAnsweredOnce(4);
}

TEST_F(Mailbox, ReadsANewMessageThatTheServerNamesLikeOneDealtWith)
{
    smtp();
    deliverEnvelopes(2);
    // Once the first walk's deletions take effect, a new envelope and a letter come, and the server
    // names them by their places, as it named the two envelopes before them. The envelope is the size
    // of the first, and only its arrival tells them apart.
    std::atomic<bool> delivered = false;
    const auto meanwhile = [&] {
        if (delivered.exchange(true))
            return;
        deliver("sobre", {{"Sob_9.xml", supplierEnvelope(9, {{}})}}, "10 Mar 2026 09:05:00 -0300");
        deliver("carta", {});
    };
    const auto numbering = proxy(
        {{Tampering::Way::Number, "UIDL"}, {.way = Tampering::Way::Delay, .command = "QUIT", .meanwhile = meanwhile}});

    pass();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(subjectsOnServer(), (QStringList{"sobre", "carta"}));
    pass();
    pass();

    EXPECT_GT(numbering->spoilt(Tampering::Way::Number), 0);
    EXPECT_EQ(subjectsOnServer(), QStringList{"carta"});
    const QStringList answers = answersMailed();
    for (const QString id : {"1", "2", "9"})
        EXPECT_EQ(answers.count("ACKSobre" + id), 1) << id.toStdString();
    EXPECT_EQ(answers.size(), 6);
}

TEST_F(Mailbox, TakesLastAMessageThatDidNotComeInTime)
{
    smtp();
    deliverEnvelopes(3);
    settings.set("MailTimeout", "1");
    {
        const auto dripping = proxy({Tampering::Way::Drip, "RETR 1"});
        // The first pass that reaches the first message is held up by it, and the next takes the others
        // first. On a loaded machine a pass may run out of time before it reaches any message.
        for (int passes = 0; passes < 4 && namesIn(store.accepted).isEmpty(); ++passes)
            pass(MailboxResult::ServerRefused);
        EXPECT_GT(dripping->spoilt(), 0);
        EXPECT_EQ(namesIn(store.accepted), (QStringList{"sob_2.xml", "sob_3.xml"}));
    }
    withoutProxy();
    pass();
    pass();
    expectEachAnsweredOnce(3);
}

/// A session that breaks off after three envelopes, within the pass or at its end.
/// With the server's lasting names, or without.
class BrokenMailbox : public Mailbox, public testing::WithParamInterface<std::tuple<Tampering::Way, bool>> {};

TEST_P(BrokenMailbox, AnswersNoEnvelopeAgainNorOneThatCameAgain)
{
    const auto [way, withoutUniqueIds] = GetParam();
    smtp();
    deliverEnvelopes(4);
    settings.set("MailTimeout", "1");
    {
        std::vector<Tampering> tamperings{{way, "RETR 4"}};
        if (withoutUniqueIds)
            tamperings.push_back({Tampering::Way::Refuse, "UIDL"});
        const auto breaking = proxy(tamperings);
        pass(MailboxResult::ServerRefused);
        EXPECT_GT(breaking->spoilt(way), 0);
        EXPECT_EQ(namesIn(store.accepted), (QStringList{"sob_1.xml", "sob_2.xml", "sob_3.xml"}));
        EXPECT_EQ(subjectsOnServer(), QStringList{"sobre"}) << "what the pass dealt with left in that pass";
    }
    withoutProxy();
    pass();
    pass();
    expectEachAnsweredOnce(4);

    // The archive has it already, by its name and bytes: its supplier had its answer.
    deliver("otra vez", {{"Sob_1.xml", supplierEnvelope(1, {{}})}});
    pass();
    pass();
    EXPECT_EQ(answersMailed().size(), 8);
    EXPECT_EQ(subjectsOnServer(), QStringList());
    EXPECT_EQ(readFile("mailbox-ids.txt").value_or("").count('\n'), 1) << "it remembers only what is on the server";
}

INSTANTIATE_TEST_SUITE_P(Ways, BrokenMailbox,
                         testing::Combine(testing::Values(Tampering::Way::Cut, Tampering::Way::Drip), testing::Bool()));

TEST_F(Mailbox, SavesAndAnswersANewMessageUnderANameGivenAgainThoughItHasTheSavedHeader)
{
    smtp();
    deliverEnvelopes(1);
    // Once the first walk's deletion takes effect, a new message comes with the header of the one that
    // it deleted and another envelope, and the server gives it the same name.
    std::atomic<bool> delivered = false;
    const auto meanwhile = [&] {
        if (!delivered.exchange(true))
            deliver("sobre", {{"Sob_1.xml", supplierEnvelope(15, {{}})}});
    };
    const auto numbering = proxy(
        {{Tampering::Way::Number, "UIDL"}, {.way = Tampering::Way::Delay, .command = "QUIT", .meanwhile = meanwhile}});

    pass();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(subjectsOnServer(), QStringList{"sobre"});
    pass();
    pass();

    EXPECT_GT(numbering->spoilt(Tampering::Way::Number), 0);
    const QStringList answers = answersMailed();
    EXPECT_EQ(answers.count("ACKSobre1"), 1);
    EXPECT_EQ(answers.count("ACKSobre15"), 1);
    EXPECT_EQ(answers.size(), 4);
    EXPECT_EQ(subjectsOnServer(), QStringList());
}

/// A server that misses the goodbyes of a pass, and so makes none of its deletions, and the memory of
/// the messages that the daemon then finds.
struct LostGoodbye {
    const char* name;
    bool withoutUniqueIds = false;
    /// The memory as a version before wrote it, with its ids alone; with these line ends.
    QByteArray olderLineEnds{};
};

class MailboxAfterALostGoodbye : public Mailbox, public testing::WithParamInterface<LostGoodbye> {};

TEST_P(MailboxAfterALostGoodbye, AnswersNothingAgainAndEmptiesTheServer)
{
    smtp();
    deliverEnvelopes(3);
    {
        std::vector<Tampering> tamperings{{Tampering::Way::Drop, "QUIT"}};
        if (GetParam().withoutUniqueIds)
            tamperings.push_back({Tampering::Way::Refuse, "UIDL"});
        const auto forgetful = proxy(tamperings);
        pass();
        EXPECT_GT(forgetful->spoilt(Tampering::Way::Drop), 0);
        EXPECT_EQ(subjectsOnServer(), (QStringList{"sobre", "sobre", "sobre"}));
    }
    if (const QByteArray& lineEnd = GetParam().olderLineEnds; !lineEnd.isEmpty()) {
        const QByteArrayList lines = readFile("mailbox-ids.txt").value().split('\n');
        QByteArray older = lines.front() + lineEnd;
        for (const QByteArray& line : lines.sliced(1)) {
            if (line.startsWith("L "))
                older += line.split(' ').sliced(0, 2).join(' ') + lineEnd;
        }
        ASSERT_EQ(older.count("L "), 3);
        ASSERT_TRUE(writeFile("mailbox-ids.txt", older));
    }
    withoutProxy();
    pass();
    pass();

    expectEachAnsweredOnce(3);
}

INSTANTIATE_TEST_SUITE_P(Servers, MailboxAfterALostGoodbye,
                         testing::Values(LostGoodbye{"WithLastingNames"}, LostGoodbye{"WithoutLastingNames", true},
                                         LostGoodbye{"AndTheMemoryOfTheVersionBefore", false, "\n"},
                                         LostGoodbye{"AndThatMemorySavedOnWindows", false, "\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

/// A server of some kind, that a slow message holds up in front of the envelopes or behind them.
struct SlowServer {
    const char* name;
    std::vector<Tampering> tamperings;
    bool slowInFront = false;
    bool steadySizes = true;
    /// Whether the slow message is of the envelopes' size.
    bool ofTheirSize = false;
};

class MailboxHeldUp : public Mailbox, public testing::WithParamInterface<SlowServer> {};

TEST_P(MailboxHeldUp, AnswersEachEnvelopeOnceAndLetsItLeaveWithinTwoPasses)
{
    smtp();
    const auto envelope = [&](int id) {
        return supplierEnvelope(id, std::vector<SupplierCfe>(id == 4 && !GetParam().ofTheirSize ? 2 : 1));
    };
    const auto slowOne = [&] { deliver("lento", {{"Sob_4.xml", envelope(4)}}); };
    if (GetParam().slowInFront)
        slowOne();
    deliverEnvelopes(3);
    if (!GetParam().slowInFront)
        slowOne();
    const std::vector<QByteArray> messages = pop3().messages();
    ASSERT_EQ(messages.front().size() == messages.back().size(), GetParam().ofTheirSize);
    settings.set("MailTimeout", "1");
    {
        std::vector<Tampering> tamperings{{.way = Tampering::Way::Drip, .command = "RETR", .holding = "Sob_4.xml"}};
        tamperings.insert(tamperings.end(), GetParam().tamperings.begin(), GetParam().tamperings.end());
        const auto slow = proxy(tamperings);
        pass(MailboxResult::ServerRefused);
        // Behind the envelopes, it keeps none of them on the server, unless their sizes vary.
        if (!GetParam().slowInFront && GetParam().steadySizes) {
            EXPECT_EQ(subjectsOnServer(), QStringList{"lento"});
        }
        EXPECT_LE(slow->connections(), 4);
        pass(MailboxResult::ServerRefused);
        EXPECT_GT(slow->spoilt(Tampering::Way::Drip), 0);
        for (const Tampering& each : GetParam().tamperings)
            EXPECT_GT(slow->spoilt(each.way), 0);
        EXPECT_EQ(subjectsOnServer(), QStringList{"lento"});
        EXPECT_EQ(namesIn(store.accepted), (QStringList{"sob_1.xml", "sob_2.xml", "sob_3.xml"}));
    }
    withoutProxy();
    pass();
    pass();
    expectEachAnsweredOnce(4, envelope);
}

const Tampering withoutUniqueIds{Tampering::Way::Refuse, "UIDL"};
const Tampering withoutTop{Tampering::Way::Refuse, "TOP"};
const std::vector<Tampering> restamping{{Tampering::Way::Restamp, "TOP"}, {Tampering::Way::Restamp, "RETR"}};
const Tampering varyingSizes{.way = Tampering::Way::Resize, .command = "LIST", .bytes = 1, .alternately = true};

INSTANTIATE_TEST_SUITE_P(
    Servers, MailboxHeldUp,
    testing::Values(SlowServer{"Plain", {}}, SlowServer{"Restamping", restamping},
                    SlowServer{"WithoutLastingNames", {withoutUniqueIds}}, SlowServer{"WithoutTop", {withoutTop}},
                    SlowServer{"WithNeither", {withoutUniqueIds, withoutTop}},
                    SlowServer{"WithVaryingSizes", {varyingSizes}, false, false}, SlowServer{"PlainInFront", {}, true},
                    SlowServer{"WithoutLastingNamesInFront", {withoutUniqueIds}, true},
                    SlowServer{"WithoutLastingNamesInFrontOfItsLikes", {withoutUniqueIds}, true, true, true},
                    SlowServer{"WithoutLastingNamesBehindItsLikes", {withoutUniqueIds}, false, true, true},
                    SlowServer{"WithNeitherInFrontOfItsLikes", {withoutUniqueIds, withoutTop}, true, true, true},
                    SlowServer{"WithVaryingSizesInFront", {varyingSizes}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mailbox, ReadsAsBeforeFromAServerThatGivesNoLastingNames)
{
    smtp();
    deliverEnvelopes(3);
    const auto refusing = proxy({Tampering::Way::Refuse, "UIDL"});

    pass();
    pass();

    expectEachAnsweredOnce(3);
    EXPECT_EQ(refusing->connections(), 8) << "two logins for each walk of a pass";
    EXPECT_EQ(auditTrail(), QStringList{plainLogin});
}

// The reader's memory is its own file: whatever else stands at its name is set aside and said on the trail, nothing
// is read or written through it, and the mail goes on.
TEST_F(Mailbox, SetsAsideWhatStandsAtItsMemorysNameAndGoesOn)
{
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Case> cases{
        {"una tubería", [] { ASSERT_EQ(::mkfifo("mailbox-ids.txt", 0600), 0); }},
        {"un enlace", [] { ASSERT_TRUE(QFile::link("/dev/zero", "mailbox-ids.txt")); }},
        // Another file that holds this mailbox's memory, which the reader would go on adding to.
        {"un enlace", [] { ASSERT_TRUE(QFile::link("otro.txt", "mailbox-ids.txt")); }},
        {"una carpeta", [] { ASSERT_TRUE(QDir().mkdir("mailbox-ids.txt")); }},
    };
    smtp();
    deliverEnvelopes(1);
    pass();
    pass();
    const QByteArray memory = readFile("mailbox-ids.txt").value();
    ASSERT_TRUE(memory.endsWith("@127.0.0.1\n")) << memory.toStdString();

    int envelopes = 1;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        ASSERT_TRUE(removeFile("mailbox-ids.txt"));
        ASSERT_TRUE(writeFile("otro.txt", memory));
        each.make();
        const auto before = filesOutside();
        const QString line = QStringLiteral("Se apartó %1 en lugar de mailbox-ids.txt").arg(each.what);
        const auto said = auditTrail().count(line);
        deliver("sobre", {{QStringLiteral("Sob_%1.xml").arg(++envelopes), supplierEnvelope(envelopes, {{}})}});

        pass();
        pass();

        expectEachAnsweredOnce(envelopes);
        EXPECT_EQ(auditTrail().count(line), said + 1);
        const QStringList asides = QDir().entryList({"mailbox-ids.txt.apartado-*"}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(asides.size(), 1);
        ASSERT_TRUE(QFile::remove(asides.front()) || QDir(asides.front()).removeRecursively());
        EXPECT_EQ(filesOutside(), before);
        EXPECT_EQ(readFile("otro.txt"), memory);
        EXPECT_EQ(readFile("mailbox-ids.txt"), memory);
    }
}

TEST_F(Mailbox, ReportsABadAddressAndARefusedLogin)
{
    pop3();
    EXPECT_EQ(pdaemdgi8(ctx), MailboxResult::Done);
    setCompany({EMPRES::EmprEMailC("[efactura@casa.example")});
    EXPECT_EQ(pdaemdgi8(ctx), MailboxResult::ServerRefused);
    setCompany({EMPRES::EmprEMailC("efactura")});
    EXPECT_EQ(pdaemdgi8(ctx), MailboxResult::BadAddress);
}

TEST_F(Mailbox, AHostileOneChangesNothingOutsideAndLosesNoGoodEnvelope)
{
    smtp();
    ASSERT_TRUE(writeFile("secreto.txt", supplierTaxId));
    const auto good = [](int id) { return supplierEnvelope(id, {{}}); };
    const QByteArray entity =
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + folder.path("secreto.txt").toUtf8() + "\">]>";
    const QByteArray large(20'000'000, 'z');
    deliver("arriba", {{"../Sob_x.xml", good(1)}, {"..\\Rep_x.xml", "<Reporte/>"}});
    deliver("fuera", {{"../../_dgiprueba.txt", "x"}, {folder.path("empresa.pem"), "x"}, {"..", "x"}});
    deliver("primero", {{"Sob_A.xml", good(2)}});
    deliver("segundo", {{"Sob_A.xml", good(3)}});
    deliver("pdf delante", {{"factura.pdf", "%PDF"}, {"copia.xml", good(4)}, {"Sob_A.xml", good(4)}});
    deliver("cortado", {{"Sob_cortado.xml", good(90).chopped(40)}});
    deliver("entidad", {{"Sob_entidad.xml", entity + supplierEnvelope(91, {{}}, {}, "&x;")}});
    deliver("grande", {{"Sob_grande.xml", large}, {"Sob_" + QString(400, u'ñ') + ".xml", good(5)}});
    deliver("extraño", {{"Sob_B.xml", supplierEnvelope(92, {{}}, {}, "219000000011")}});
    pop3().deliver(QByteArray("\0\xff\r\n--\r\n", 8));
    const auto before = filesOutside();

    ASSERT_EQ(pdaemdgi8(ctx), MailboxResult::Done);
    EXPECT_EQ(filesOutside(), before);
    pass();
    deliver("tercero", {{"Sob_A.xml", good(6)}});
    pass();
    pass();
    clock.advance(48h);
    pass();

    QList<QByteArray> filed;
    for (const QString& name : namesIn(store.accepted))
        filed << store.accepted.read(name);
    const QStringList answers = answersMailed();
    for (int id = 1; id <= 6; ++id) {
        EXPECT_EQ(filed.count(good(id)), 1) << id;
        EXPECT_EQ(answers.count("ACKSobre" + QString::number(id)), 1) << id;
        EXPECT_EQ(answers.count("ACKCFE" + QString::number(id)), 1) << id;
    }
    EXPECT_EQ(answers.size(), 12);
    EXPECT_EQ(namesIn(store.rejected), (QStringList{"sob_cortado.xml", "sob_entidad.xml"}));
    EXPECT_TRUE(store.received.holds("Sob_grande.xml", large));
    EXPECT_EQ(subjectsOnServer(), QStringList{""});
    EXPECT_TRUE(standIn.received(sandbox::Service::Envelope).empty());

    // Only the answers to the stranger are left waiting, and they held no pass up.
    auto after = filesOutside();
    EXPECT_EQ(after.erase("./EFACTUR/M_36000000_sob_b.xml") + after.erase("./EFACTUR/ME_36000000_sob_b.xml"), 2U);
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace telvoran
