/*
 * Checks how late daemons are found, how their events are numbered and stored, and how subscribers
 * hear of them by mail. The tests set the clock and a few rows, call the daemon's functions
 * directly and compare what is left in INSTAN, the audit trail, the status line and the list of
 * programs started. A watchdog pass has two halves: watchDaemons gives the events of the late
 * daemons, and raiseLateDaemonEvents raises them. Other tests call pevento with a ready event,
 * without that search. Small loopback servers play the mail side.
 */
#include "daemon/event_notice.h"
#include "daemon/events.h"
#include "daemon/watchdog.h"
#include "installation/heartbeat.h"
#include "library/scrambler.h"
#include "platform/net/mail_message.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "sandbox/mail_servers.h"
#include "support/fixture.h"
#include "support/listener.h"
#include "tables/events.h"
#include "tables/installation.h"

#include <array>
#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace telvoran {
namespace {

using namespace std::chrono_literals;

TEST(Watchdog, MeasuresTheDelay)
{
    // Lateness is not plain elapsed time. A beat two days back at 23:00, seen at 06:00, gives 2 ×
    // 1440 + 360 = 3240 minutes, so its own hour does not count. A beat of the day before still
    // gives 0 at 00:30, and one dated after now gives 0 as well.
    const Date day(2026, 3, 10);
    const struct {
        DateTime beat;
        std::chrono::seconds now;
        Decimal minutes;
    } cases[] = {
        {{day, 10h}, 10h + 30min, 0},        {{day, 10h}, 10h + 45min + 30s, 45.5_dec},
        {{day - 1, 23h + 59min}, 31min, 32}, {{day - 1, 8h}, 30min, 0},
        {{day - 2, 23h}, 6h, 3240},          {{day + 1, 1h}, 6h, 0},
    };
    for (const auto& [beat, now, minutes] : cases)
        EXPECT_EQ(minutesLate({day, now}, beat.date, tenthsSinceMidnight(beat)), minutes) << beat;
}

/// An SMTP server on loopback that takes each message whole, and hangs up on it without a word.
class HangingUpServer {
public:
    HangingUpServer()
    {
        // accept fails once the destructor shuts the listener down, and that ends the loop. The
        // close in the loop's step is the hang-up: it runs as soon as converse returns.
        m_thread = std::thread([this] {
            for (int client = 0; (client = accept(m_listener.descriptor(), nullptr, nullptr)) >= 0; close(client))
                converse(client);
        });
    }

    ~HangingUpServer()
    {
        // Wakes the accept that the thread is blocked in; without it the join would not return.
        shutdown(m_listener.descriptor(), SHUT_RDWR);
        m_thread.join();
    }

    HangingUpServer(const HangingUpServer&) = delete;
    HangingUpServer& operator=(const HangingUpServer&) = delete;

    [[nodiscard]] int port() const { return m_listener.port(); }
    [[nodiscard]] int taken() const { return m_taken; }

private:
    void converse(int client)
    {
        const auto say = [client](const char* line) { send(client, line, std::strlen(line), MSG_NOSIGNAL); };
        say("220 hola\r\n");
        QByteArray pending;
        bool inMessage = false;
        std::array<char, 4096> buffer{};
        for (ssize_t size = 0; (size = recv(client, buffer.data(), buffer.size(), 0)) > 0;) {
            pending.append(buffer.data(), size);
            // A read can end in the middle of a line. When it brings one whole command and the
            // letters RC, the command is answered and RC stays in pending until the next read
            // completes it.
            for (qsizetype end = 0; (end = pending.indexOf("\r\n")) >= 0; pending.remove(0, end + 2)) {
                const QByteArray line = pending.left(end);
                if (inMessage && line == ".") {
                    // Counted before the connection closes, so a client that has seen the hang-up
                    // finds its message in taken().
                    ++m_taken;
                    return;
                }
                if (!inMessage) {
                    inMessage = line.startsWith("DATA");
                    say(inMessage ? "354 adelante\r\n" : "250 bien\r\n");
                }
            }
        }
    }

    LoopbackListener m_listener{4};
    std::atomic<int> m_taken = 0;
    std::thread m_thread;
};

class Events : public ErpTest {
protected:
    // Escalon holds tenths of a second since midnight: 333000 is 09:15, which is 45 minutes before
    // the 10:00 at which the clock starts. The first daemon's beat is dated tomorrow, so the
    // labels daemon is the late one. EvenUlt 41 makes 42 the next number to try.
    Events()
    {
        add({EVENTOS::EvenCod("DEMONIO"), EVENTOS::EvenNom("Atraso"), EVENTOS::EvenUlt(41)});
        add({USUARI::UsuaCod(posDaemonUser), USUARI::UsuaPwd(xencripta(settings, "clave")),
             USUARI::UsuaPwdFec(today + 1)});
        add({USUARI::UsuaCod(labelsDaemonUser), USUARI::UsuaNom("ETIQUETAS"), USUARI::UsuaPwdFec(today),
             USUARI::Escalon(333000), USUARI::UsuaNoLogi("A")});
        add({LOGIN::LogiWkSt("DEPOSITO"), LOGIN::WkstUsua(labelsDaemonUser)});
        add({EMPRES::Cod_empres(ownCompany), EMPRES::Des_empres("Ñandubay")});
    }

    void subscribe(int user, const QString& name, const QString& address)
    {
        add({USUARI::UsuaCod(user), USUARI::UsuaNom(name), USUARI::UsuaeMail(address)});
        add({SUSCRIP::EvenCod("DEMONIO"), SUSCRIP::UsuaCod(user)});
    }

    void setSender(const QString& address, const QString& server)
    {
        db.update({EMPRES::Email_empr(address), EMPRES::EmprWeb(server)}, {EMPRES::Cod_empres(ownCompany)});
    }

    void watch()
    {
        raiseLateDaemonEvents(ctx, watchDaemons(ctx, clock.now(), [] { return false; }));
    }

    // Reads through other(), which sees the tables as another program does, so a change shows only
    // when it has been committed.
    Row user(int code) { return other().find({USUARI::UsuaCod(code)}); }

    const Date today = clock.today();
    const Event late{.code = "DEMONIO", .user = labelsDaemonUser, .account = erpDaemonUser};
};

TEST_F(Events, TheWatchdogBeatsAndRaisesOneOnTheNinthLatePassAndEveryTenth)
{
    // The 5 makes the reset to 0 visible when the watchdog writes its own beat. That beat is
    // 10:00:00.123, or 360001.23 tenths of a second.
    add({USUARI::UsuaCod(erpDaemonUser), USUARI::EscaCod(5)});
    clock.advance(123ms);
    watch();
    EXPECT_EQ(op.statuses, QStringList({"Detectado Atraso de Demonio 668 ETIQUETAS  de  45.00 Minutos.", ""}));
    EXPECT_EQ(user(erpDaemonUser)[USUARI::Escalon], 360001.23_dec);
    EXPECT_EQ(user(erpDaemonUser)[USUARI::EscaCod], 0);
    EXPECT_EQ(user(labelsDaemonUser)[USUARI::Escalon], 333000);
    EXPECT_EQ(user(labelsDaemonUser)[USUARI::UsuaNoLogi], " ");

    for (int pass = 2; pass <= 20; ++pass) {
        watch();
        // EscaCod counts the late passes, and an event comes when the count ends in 9. In whole
        // numbers (8 + 1) / 10 is 0, (9 + 1) / 10 is 1 and (19 + 1) / 10 is 2.
        EXPECT_EQ(count("INSTAN"), (pass + 1) / 10) << pass;
    }

    // After 9998 the count starts again at 1, so there is no 9999, which would also end in 9, and
    // no event.
    db.update({USUARI::EscaCod(9998)}, {USUARI::UsuaCod(labelsDaemonUser)});
    watch();
    EXPECT_EQ(count("INSTAN"), 2);
    EXPECT_EQ(user(labelsDaemonUser)[USUARI::EscaCod], 1);
}

TEST_F(Events, AnEventOfAPassThatStoppedBeforeItsMailIsDueAgainAtTheNext)
{
    db.update({USUARI::EscaCod(8)}, {USUARI::UsuaCod(labelsDaemonUser)});
    db.commit();

    // Keeps the number of events and drops the events themselves, as a pass does that stops
    // between its two halves.
    EXPECT_EQ(watchDaemons(ctx, clock.now(), [] { return false; }).size(), 1U);
    EXPECT_EQ(count("INSTAN"), 0);
    EXPECT_EQ(user(labelsDaemonUser)[USUARI::EscaCod], 8) << "counted only once raised";

    watch();
    EXPECT_EQ(count("INSTAN"), 1);
    EXPECT_EQ(user(labelsDaemonUser)[USUARI::EscaCod], 9);
}

// The lateness has six places in the message: 999960 fits, 1001400 does not, so days are told
// instead. Three late passes stay below the ninth, so no event is raised here.
TEST_F(Events, ADaemonThatNeverRanOrLongAgoIsToldInWordsOrDays)
{
    const struct {
        Date beat;
        const char* message;
    } cases[] = {
        {Date(), "Detectado Atraso de Demonio 668 ETIQUETAS  que nunca Inició."},
        // 695 days and 10 hours are 1,001,400 minutes.
        {today - 695, "Detectado Atraso de Demonio 668 ETIQUETAS  de    695 Días."},
        // 694 days and 10 hours are 999,960 minutes.
        {today - 694, "Detectado Atraso de Demonio 668 ETIQUETAS  de 999960 Minutos."},
    };
    for (const auto& [beat, message] : cases) {
        op.statuses.clear();
        db.update({USUARI::UsuaPwdFec(beat)}, {USUARI::UsuaCod(labelsDaemonUser)});
        watch();
        EXPECT_EQ(op.statuses, QStringList({message, ""})) << beat;
    }
}

// Before 00:15 nothing is stored or started. From 00:15 to 02:00 exactly, and again from 06:00,
// the event is stored and two programs are started; in between it is only stored.
TEST_F(Events, TheClockDecidesWhetherOneIsStoredAndWhetherItRestarts)
{
    const struct {
        std::chrono::milliseconds time;
        int stored;
        int started;
    } cases[] = {{15min - 1ms, 0, 0}, {15min, 1, 2}, {2h, 1, 2}, {2h + 1ms, 1, 0}, {6h - 1ms, 1, 0}, {6h, 1, 2}};
    for (const auto& [time, stored, started] : cases) {
        db.execute("DELETE FROM INSTAN");
        host.started.clear();
        clock.time = {today, time};
        pevento(ctx, late);
        EXPECT_EQ(count("INSTAN"), stored) << time.count();
        EXPECT_EQ(host.started.size(), started) << time.count();
    }
}

TEST_F(Events, ARestartUsesNoShellAndIsAuditedOnlyWhenItStarted)
{
    // The backslash at the end becomes a slash, while the blank and the semicolon reach the
    // program untouched inside one argument. Both programs are tried even though the first cannot
    // start, and the workstation is freed all the same.
    settings.set("KillPath", "/srv/a b; c\\");
    host.canStart = false;
    pevento(ctx, late);
    EXPECT_EQ(host.started,
              QList<QStringList>({{"powershell", "-File", "/srv/a b; c/kill668.ps1"}, {"/opt/telvoran/lombrix"}}));
    EXPECT_TRUE(other().exists({LOGIN::LogiWkSt("DEPOSITO"), LOGIN::WkstUsua(0)}));
    EXPECT_EQ(auditTrail(), QStringList());

    host.canStart = true;
    pevento(ctx, late);
    EXPECT_TRUE(other().exists(
        {AUDITO::UsuaCod(erpDaemonUser), AUDITO::AudiTexto("Se reinició el proceso Demonio de Etiquetas")}));
}

TEST_F(Events, NumbersStepOverThoseTakenAndOutgrowTheCounter)
{
    // The counter goes from 41 to 42, but 42 is taken, so the event gets 43 while the counter
    // stays at 42. At 9999 the counter rises no more, and the next events get 10000 and 10001.
    add({INSTAN::EvenCod("DEMONIO"), INSTAN::InstNro(42)});
    pevento(ctx, late);
    EXPECT_EQ(count("INSTAN WHERE InstNro = 43 AND InstUsua = 668"), 1);
    EXPECT_EQ(count("EVENTOS WHERE EvenUlt = 42"), 1);

    db.update({EVENTOS::EvenUlt(9999)}, {EVENTOS::EvenCod("DEMONIO")});
    pevento(ctx, late);
    pevento(ctx, late);
    EXPECT_EQ(count("INSTAN WHERE InstNro IN (10000, 10001)"), 2);
    EXPECT_EQ(count("EVENTOS WHERE EvenUlt = 9999"), 1);

    // The event names no user, so it gets the one logged in at this workstation. The fixture adds
    // no EVENTOS row for its code, and its number is 0.
    add({LOGIN::LogiWkSt(host.name), LOGIN::WkstUsua(12)});
    pevento(ctx, {.code = "OTRO"});
    EXPECT_EQ(count("INSTAN WHERE EvenCod = 'OTRO' AND InstNro = 0 AND InstUsua = 12"), 1);
}

TEST_F(Events, SubscribersAreMailedAndEachFailureIsAudited)
{
    // It knows only the whole address, so the first login, with the local part, is refused.
    const sandbox::SmtpServer server({"avisos@tienda.example", "clave"});
    settings.set("MailWithoutTls", "1"); // the server speaks no TLS
    setSender("avisos@tienda.example", server.hostAndPort());
    subscribe(1, "ANA", "ana@refused.example");
    subscribe(2, "SIN CORREO", "");
    subscribe(3, "JOSÉ", "jose@tienda.example");
    ASSERT_TRUE(writeFile("detalle.txt", "adjunto"));
    // An hour at which events are stored without a restart, so the audit trail holds lines about
    // the mail alone.
    clock.time.sinceMidnight = 3h + 4min + 5s;

    // The attachment is named in capitals and with a Windows separator, yet detalle.txt is found.
    // The text loses its outer blanks in the body.
    pevento(ctx, {"DEMONIO", labelsDaemonUser, "FCFAC A", 1234, erpDaemonUser, " Sin latido ", ".\\DETALLE.TXT"});

    EXPECT_EQ(auditTrail(),
              (QStringList{"La contraseña de correo puede ir sin cifrar: lo permite MailWithoutTls",
                           "El servidor de correo rechaza un correo: 550 No such mailbox",
                           "Falló Notificación de Evento DEMONIO    a ANA        Motivo: Falló la Sesión de"}));
    ASSERT_EQ(server.messages().size(), 1);
    const ReceivedMail mail = parseMail(server.messages()[0].bytes);
    EXPECT_EQ(mail.from.name, "Notificación de Eventos ZOV");
    EXPECT_EQ(mail.to.name, "JOSÉ");
    EXPECT_EQ(mail.subject, "Atraso");
    EXPECT_EQ(QString(mail.body).remove(u'\r'),
              fit("Ñandubay", 40) + "\n\nNotificación de Evento \n\nTipo de Evento: " + fit("Atraso", 40)
                  + "\n\nOcurrido 10/03/2026 03:04:05\nUsuario 668 ETIQUETAS \nPuesto CAJA1     \n"
                    "Comprobante Asociado FCFAC A    1234       667\n\n"
                    "Adenda: \nSin latido\nArchivo Adjunto: \n.\\DETALLE.TXT\n");
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_EQ(mail.attachments[0].bytes, "adjunto");
}

TEST_F(Events, TheNoticesOfAnEventShareOneDeadlineWithTheMailServer)
{
    // A server that takes the connection and never says a word: each notice waits a whole MailTimeout, and sixty
    // of them would wait a minute.
    constexpr int subscribers = 60;
    // Nothing accepts while pevento runs: the system completes the connections, and the clients
    // wait for a greeting. SOCK_NONBLOCK lets the accept loop below end when no connection is
    // left, instead of blocking.
    const LoopbackListener listener(subscribers, SOCK_NONBLOCK);
    settings.set("MailTimeout", "1");
    setSender("]avisos@tienda.example", listener.address());
    for (int user = 1; user <= subscribers; ++user)
        subscribe(user, QStringLiteral("USUARIO %1").arg(user), QStringLiteral("u%1@tienda.example").arg(user));
    clock.time.sinceMidnight = 3h;

    pevento(ctx, late);

    std::vector<int> connections;
    for (int connection = 0; (connection = accept(listener.descriptor(), nullptr, nullptr)) >= 0;)
        connections.push_back(connection);
    for (const int connection : connections)
        close(connection);
    EXPECT_GE(connections.size(), 1U);
    EXPECT_LE(connections.size(), 6U) << "three times MailTimeout in all, however short each wait";
    // Sixty failures against at most six connections: a subscriber whose turn comes after the
    // deadline is audited without being tried.
    EXPECT_EQ(auditTrail().filter("Falló Notificación de Evento DEMONIO").size(), subscribers);
}

TEST_F(Events, ANoticeWithoutAnAnswerFailsAndTheTrailNamesItsAddressOnceADay)
{
    const HangingUpServer server;
    setSender("]avisos@tienda.example", "127.0.0.1:" + QString::number(server.port()));
    subscribe(1, "ANA", "ana@tienda.example");
    subscribe(2, "JOSÉ", "jose.de.los.santos@sucursal-nor.example");
    clock.time.sinceMidnight = 3h;

    pevento(ctx, late);
    pevento(ctx, late);

    // Two events for two subscribers: each notice is sent once and not repeated after the hang-up.
    // In the trail the address comes once for both events, the failure each time.
    EXPECT_EQ(server.taken(), 4);
    const QString failed = "Falló Notificación de Evento DEMONIO    a ";
    EXPECT_EQ(auditTrail(), (QStringList{"Aviso sin respuesta del correo: ana@tienda.example",
                                         failed + "ANA        Motivo: Falló la Sesión de",
                                         "Aviso sin respuesta del correo: jose.de.los.santos@sucursal-nor.example",
                                         failed + "JOSÉ       Motivo: Falló la Sesión de",
                                         failed + "ANA        Motivo: Falló la Sesión de",
                                         failed + "JOSÉ       Motivo: Falló la Sesión de"}));
}

TEST_F(Events, ANoticeSaysWhatItLacks)
{
    subscribe(1, "ANA", "ana@tienda.example");
    // Each call supplies something that the one before lacked, which shows the order of the
    // checks: recipient, server, form of the address, session. The second call has both an empty
    // server and an address without an @, and the server is what it reports.
    EXPECT_EQ(pkwysendevent(ctx, "DEMONIO", 1, 99), NoticeResult::NoRecipient);
    setSender("avisos", "");
    EXPECT_EQ(pkwysendevent(ctx, "DEMONIO", 1, 1), NoticeResult::NoSender);
    setSender("avisos", "127.0.0.1");
    EXPECT_EQ(pkwysendevent(ctx, "DEMONIO", 1, 1), NoticeResult::BadSenderAddress);
    setSender("avisos@tienda.example", "127.0.0.1:");
    EXPECT_EQ(pkwysendevent(ctx, "DEMONIO", 1, 1), NoticeResult::SessionFailed);
}

} // namespace
} // namespace telvoran
