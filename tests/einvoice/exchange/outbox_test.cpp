#include "einvoice/exchange/firm_mail.h"
#include "einvoice/exchange/outbox.h"
#include "einvoice/exchange/state_query.h"
#include "einvoice/exchange/unanswered_mail.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/envelope.h"
#include "einvoice/issuing/issuing.h"
#include "einvoice/services/web_service.h"
#include "einvoice/store/cfe_record.h"
#include "exchange_fixture.h"
#include "library/xml_text.h"
#include "platform/net/mail_message.h"
#include "platform/os/files.h"
#include "support/mail_proxy.h"
#include "tables/installation.h"
#include "tables/parties.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace telvoran {
namespace {

using namespace std::chrono_literals;
using sandbox::Behaviour;
using sandbox::Service;

const DocumentKey ticket{"FCTIK A", 7};
const QString ticketFile = "Sob_210000000019_20260310_1010000007.xml";
const DocumentKey invoice{"FCFAC A", 8};
const QString invoiceCopy = "Sob_210000000019_20260310_1110000008AD.xml";
const QString mailedCopy = "sob_210000000019_20260310_1110000008.xml";

class Outbox : public ExchangeTest {
protected:
    explicit Outbox(Dialect dialect = Dialect::Sqlite) : ExchangeTest(dialect) {}

    /// The outbox's part of a pass: the envelopes, and after all else that the pass does, the mail.
    OutboxResult workOutbox()
    {
        const OutboxResult result = pdaemdgi2(ctx);
        mailFromOutbox(ctx);
        return result;
    }

    /// The authority's refusal of an envelope, for these reasons.
    static QString refusal(const QStringList& reasons)
    {
        QString detail = "<Estado>BS</Estado>";
        for (const QString& reason : reasons)
            detail += "<MotivosRechazo><Motivo>" + reason + "</Motivo><Glosa>-</Glosa></MotivosRechazo>";
        return "<ACKSobre><Caratula><IDRespuesta>77</IDRespuesta><CantidadCFE>1</CantidadCFE></Caratula><Detalle>"
               + detail + "</Detalle></ACKSobre>";
    }

    /// Leaves the addendum copy of an accepted invoice waiting.
    void acceptInvoice()
    {
        issue(invoice, companyCustomer);
        workOutbox();
        pdaemdgi3(ctx, invoice);
        ASSERT_EQ(namesIn(store.waiting), QStringList{invoiceCopy});
    }

    void leaveAcknowledgement(const QString& name, const QString& supplier)
    {
        const QString text = "<ACKSobre><Caratula><RUCEmisor>" + supplier + "</RUCEmisor></Caratula></ACKSobre>";
        ASSERT_TRUE(store.waiting.add(name, text.toUtf8()));
    }

    /// The mail goes through the proxy, and a silent server is given up on within a second or two.
    void mailThrough(const MailProxy& proxy)
    {
        settings.set("MailTimeout", "1");
        settings.set("MailAnswerTimeout", "1");
        setCompany({EMPRES::EmprWeb("127.0.0.1:" + QString::number(proxy.port()))});
    }

    StoreFolder march = store.acceptedIn(Date(2026, 3, 1));
};

TEST_F(Outbox, FilesAnAcceptedEnvelopeBesideItsReplyAndLogsTheToken)
{
    const QString envelope = logOf(issue(ticket));
    clock.time.date = Date(2026, 4, 1);

    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    const StoreFolder april = store.accepted.subFolder("2026-04");
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(namesIn(april), (QStringList{"M_1001_" + ticketFile.toLower(), ticketFile.toLower()}));
    EXPECT_EQ(april.read(ticketFile.toLower()), envelope.toUtf8());
    EXPECT_TRUE(april.read("M_1001_" + ticketFile.toLower()).contains("<Estado>AS</Estado>"));
    EXPECT_EQ(stateOf(ticket), DgiState::Signed);
    EXPECT_EQ(logOf(ticket), envelope
                                 + "\r\n<Fechahora>2026-03-10T10:00:00-03:00</Fechahora>\r\n<ConsultaCFE "
                                   "xmlns=\"http://dgi.gub.uy\"><IdReceptor>1001</IdReceptor><Token>dG9rZW4tMTAwMQ=="
                                   "</Token></ConsultaCFE>\r\n");
    EXPECT_TRUE(op.statuses.contains("Procesando Sobre " + ticketFile.toLower()));
    EXPECT_EQ(standIn.complaints(), QStringList());
}

TEST_F(Outbox, MarksOnlyTheDocumentsThatStillAwaitARejectedEnvelope)
{
    const ColumnValues changes[] = {
        {DOCUME::DocuStatus(-1)}, {DOCUME::DocuFchEmi(Date(2026, 3, 9))}, {DOCUME::DocuStatDG(DgiState::Accepted)}};
    int number = 0;
    for (const ColumnValues& change : changes)
        setDocument(issue({ticket.type, ++number}), change);
    const QString envelope = logOf(issue(ticket));
    standIn.always(Service::Envelope, Behaviour::Reject);

    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    EXPECT_EQ(namesIn(store.rejected).size(), 8);
    EXPECT_EQ(count("DOCUME WHERE DocuStatDG = -2"), 1);
    EXPECT_EQ(stateOf(ticket), DgiState::EnvelopeRejected);
    EXPECT_TRUE(logOf(ticket).startsWith(envelope + "\r\n<MotivosRechazo><Motivo>S04</Motivo>"));
    EXPECT_TRUE(logOf(ticket).endsWith("</MotivosRechazo>\r\n"));
}

TEST_F(Outbox, ReportsAnUnansweredEnvelopeWhateverFollowsIt)
{
    smtp();
    issue(ticket);
    issue({ticket.type, 9});
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);
    standIn.script(Service::Envelope, Behaviour::Silence);
    EXPECT_EQ(workOutbox(), OutboxResult::NoAnswer);
    EXPECT_EQ(namesIn(store.waiting), QStringList{ticketFile});

    standIn.scriptAnswer(Service::Envelope, "<ACKSobre><Estado>XX</Estado></ACKSobre>");
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(namesIn(store.waiting), QStringList{ticketFile});
    EXPECT_EQ(auditTrail().filter("Sobre"), QStringList{"Sobre en espera, DGI no dice AS ni BS: " + ticketFile});
}

TEST_F(Outbox, SendsNothingMoreInAPassOnceTheAuthorityRanOutOfTimeTwiceAndTheSlowEnvelopesLast)
{
    // The envelopes that are answered take a tenth of the bound at the most, however loaded the machine.
    settings.set("SoapTimeout", "5");
    const auto pass = [&] {
        const auto calls = webServicePass(ctx);
        return workOutbox();
    };
    const auto sent = [&] {
        QStringList numbers;
        for (const sandbox::Call& call : standIn.received(Service::Envelope))
            numbers << valueOf(call.document, "Nro");
        return numbers;
    };
    for (const int number : {1, 2, 3, 4})
        issue({ticket.type, number});

    // One call that the authority hangs on holds none of the others back.
    standIn.script(Service::Envelope, Behaviour::Hang);
    EXPECT_EQ(pass(), OutboxResult::NoAnswer);
    EXPECT_EQ(sent(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(namesIn(store.waiting).size(), 1U);
    EXPECT_EQ(auditTrail().filter("no respondió"), QStringList());

    // Two leave the authority for the rest of the pass; the envelopes that ran out of time go last from then on.
    for (const int number : {5, 6, 7})
        issue({ticket.type, number});
    standIn.script(Service::Envelope, Behaviour::Hang, 2);
    EXPECT_EQ(pass(), OutboxResult::NoAnswer);
    EXPECT_EQ(sent().mid(4), (QStringList{"5", "6"}));
    EXPECT_EQ(auditTrail().filter("no respondió"),
              QStringList{"El servicio 127.0.0.1 no respondió a tiempo: se lo deja hasta la próxima pasada"});

    EXPECT_EQ(pass(), OutboxResult::Done);
    EXPECT_EQ(sent().mid(6), (QStringList{"7", "1", "5", "6"}));
    EXPECT_EQ(namesIn(store.waiting), QStringList());
}

TEST_F(Outbox, SendsNoEnvelopeAgainThatWentWhenAnotherProgramBlanksItsReference)
{
    issue(ticket);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    const Row filed = stored(ticket);
    ASSERT_FALSE(storedQuery(filed).isEmpty());
    db.update({DOCUME::DocuSobre(QString())}, documentRow(ticket));
    db.commit();

    pdaemdgi(ctx, ticket);
    EXPECT_EQ(stored(ticket)[DOCUME::DocuSobre], filed[DOCUME::DocuSobre]) << "given back";
    EXPECT_EQ(logOf(ticket), filed[DOCUME::DocuXML]) << "with the reply in its log";
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    workOutbox();
    pdaemdgi3(ctx, ticket);
    EXPECT_EQ(stateOf(ticket), DgiState::Accepted);
    EXPECT_EQ(standIn.received(Service::Envelope).size(), 1U);
}

TEST_F(Outbox, TakesNoPathAndNoCountFromAReply)
{
    issue(ticket);
    standIn.scriptAnswer(Service::Envelope, "<ACKSobre><Caratula><IDRespuesta>/../../9</IDRespuesta><CantidadCFE>"
                                            "99999999999999</CantidadCFE></Caratula><Detalle><Estado>AS</Estado>"
                                            "<Token>t</Token></Detalle></ACKSobre>");

    workOutbox();

    EXPECT_TRUE(march.has("M_9_" + ticketFile.toLower()));
    EXPECT_EQ(logOf(ticket).count("<ConsultaCFE"), 1);
}

// The first reply came, and its token is in the log, but it could not be filed: a later refusal, as a
// repetition or for any other reason, takes nothing away from it, and the authority is not asked.
TEST_F(Outbox, FilesAnEnvelopeWhoseAcceptanceTheLogKeepsAmongTheAccepted)
{
    ASSERT_TRUE(march.make());
    const QString notReceived = "<Ackconsultaestadocfe><EstadoCFE></EstadoCFE><Fechahora>0000-00-00T00:00:00</"
                                "Fechahora></Ackconsultaestadocfe>";
    const QStringList reasons[] = {{"S08"}, {"S04"}};
    int number = 6;
    for (const QStringList& each : reasons) {
        const DocumentKey key = issue({ticket.type, ++number});
        const QString name = "sob_210000000019_20260310_101000000" + QString::number(number) + ".xml";
        {
            const BlockedFolder blocked(march);
            EXPECT_EQ(workOutbox(), OutboxResult::Done);
        }
        ASSERT_TRUE(logOf(key).contains("<ConsultaCFE")) << number;
        standIn.scriptAnswer(Service::Envelope, refusal(each));
        standIn.scriptAnswer(Service::CfeState, notReceived);

        EXPECT_EQ(workOutbox(), OutboxResult::Done);

        EXPECT_EQ(namesIn(store.waiting), QStringList()) << number;
        EXPECT_EQ(namesIn(march).filter(name), (QStringList{"M_77_" + name, name})) << number;
        EXPECT_EQ(stateOf(key), DgiState::Signed) << number;
        pdaemdgi3(ctx, key);
        EXPECT_EQ(stateOf(key), DgiState::Accepted) << number;
    }
    EXPECT_EQ(standIn.received(Service::CfeState).size(), 0U);
    EXPECT_EQ(namesIn(store.rejected), QStringList());
}

class OutboxOnPostgres : public Outbox {
protected:
    OutboxOnPostgres() : Outbox(Dialect::PostgreSql) {}
};

// With EFACTUR full the token is stored but the reply cannot be, so the envelope goes again; the
// authority refuses it as one that it has, and it is filed among the accepted with that refusal.
TEST_F(OutboxOnPostgres, FilesAnEnvelopeWhoseReplyDidNotFitAmongTheAcceptedWithItsRepetition)
{
    const QString envelope = logOf(issue(ticket));
    {
        const FullDisk full(100);
        EXPECT_EQ(workOutbox(), OutboxResult::Done);
    }
    ASSERT_EQ(namesIn(store.waiting), QStringList{ticketFile});
    ASSERT_EQ(namesIn(march), QStringList());
    ASSERT_TRUE(logOf(ticket).contains("<ConsultaCFE"));

    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    pdaemdgi3(ctx, ticket);

    // The stand-in numbers its answers: 1001 took the envelope in, 1002 refused it again.
    const QString refusalFile = "M_1002_" + ticketFile.toLower();
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(namesIn(store.rejected), QStringList());
    EXPECT_EQ(namesIn(march), (QStringList{refusalFile, ticketFile.toLower()}));
    EXPECT_EQ(march.read(ticketFile.toLower()), envelope.toUtf8());
    EXPECT_TRUE(march.read(refusalFile).contains("<Motivo>S08</Motivo>"));
    EXPECT_EQ(stateOf(ticket), DgiState::Accepted);
    EXPECT_EQ(logOf(ticket).count("<ConsultaCFE"), 1);
    EXPECT_EQ(standIn.complaints(), QStringList());
}

TEST_F(Outbox, FilesAnEnvelopeRefusedAsARepetitionWhereTheAuthorityPutsItsCfe)
{
    // The first reply never came, so the document holds no token.
    issue(ticket);
    standIn.script(Service::Envelope, Behaviour::LoseReply);
    EXPECT_EQ(workOutbox(), OutboxResult::NoAnswer);
    standIn.script(Service::CfeState, Behaviour::Silence);
    EXPECT_EQ(workOutbox(), OutboxResult::NoAnswer) << "nothing is filed before the CFE's state is known";
    EXPECT_EQ(namesIn(store.waiting), QStringList{ticketFile});

    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    pdaemdgi3(ctx, ticket);
    EXPECT_EQ(namesIn(march), (QStringList{"M_1003_" + ticketFile.toLower(), ticketFile.toLower()}));
    EXPECT_EQ(stateOf(ticket), DgiState::Accepted);
    EXPECT_EQ(auditTrail().filter("Sobre en espera"), QStringList());

    // With one more reason than the repetition, the refusal is the envelope's, and the authority is not asked.
    const DocumentKey refused = issue({ticket.type, 21});
    standIn.scriptAnswer(Service::Envelope, refusal({"S08", "S04"}));
    const std::size_t asked = standIn.received(Service::CfeState).size();
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(standIn.received(Service::CfeState).size(), asked);
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(stateOf(refused), DgiState::EnvelopeRejected);
    EXPECT_TRUE(logOf(refused).endsWith("<Motivo>S08</Motivo><Glosa>-</Glosa></MotivosRechazo>\r\n"));
    EXPECT_EQ(namesIn(store.rejected).size(), 2);

    // A document that was voided meanwhile awaits nothing, and neither does its envelope, whatever time the
    // authority names.
    const DocumentKey voided = issue({ticket.type, 22});
    setDocument(voided, {DOCUME::DocuStatus(-1)});
    standIn.scriptAnswer(Service::Envelope,
                         refusal({"S08"}).replace("</Detalle>", "<ParamConsulta><Fechahora>9999-12-31T00:00:00-03:00"
                                                                "</Fechahora></ParamConsulta></Detalle>"));
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(namesIn(store.rejected).size(), 4);
    EXPECT_EQ(stateOf(voided), DgiState::Signed);
    EXPECT_FALSE(logOf(voided).contains("SobreRepetido"));
}

// Right after a repetition the authority may not have worked the CFE yet, and says that it never came. No
// refusal says when it will have: the stand-in's gives no query parameters, and neither do these.
TEST_F(Outbox, TakesARepetitionsCfeForNotReceivedOnlyAfterAWaitOfItsOwn)
{
    const QString notReceived = "<Ackconsultaestadocfe><EstadoCFE></EstadoCFE><Fechahora>0000-00-00T00:00:00</"
                                "Fechahora></Ackconsultaestadocfe>";
    const auto withTime = [](const QString& time) {
        return refusal({"S08"}).replace("</Detalle>", "<ParamConsulta><Token>t</Token><Fechahora>" + time
                                                          + "</Fechahora></ParamConsulta></Detalle>");
    };
    // Each refused as its own stand-in's repetition would be, or as a refusal of these times.
    const std::optional<QString> refusals[] = {std::nullopt, withTime(""), withTime("mañana"),
                                               withTime("2026-02-30T25:61:00-03:00"),
                                               withTime("2026-03-10T10:00:00-03:00")};
    int number = 30;
    for (const auto& each : refusals) {
        const DocumentKey key = issue({ticket.type, ++number});
        const QString name = "sob_210000000019_20260310_10100000" + QString::number(number) + ".xml";
        standIn.script(Service::Envelope, Behaviour::LoseReply);
        EXPECT_EQ(workOutbox(), OutboxResult::NoAnswer);
        for (int pass = 0; pass < 2; ++pass) {
            if (each)
                standIn.scriptAnswer(Service::Envelope, *each);
            standIn.scriptAnswer(Service::CfeState, notReceived);
            clock.advance(std::chrono::minutes(1));
            EXPECT_EQ(workOutbox(), OutboxResult::Done) << number;
        }
        EXPECT_EQ(namesIn(store.waiting), QStringList{name.left(1).toUpper() + name.mid(1)}) << number;
        EXPECT_EQ(stateOf(key), DgiState::Signed) << number;
        // The trail names the file as EFACTUR holds it.
        EXPECT_EQ(auditTrail().filter(name, Qt::CaseInsensitive),
                  QStringList{"Sobre en espera, DGI no tiene su CFE: Sob_" + name.mid(4)})
            << number;

        // The authority has worked the CFE.
        EXPECT_EQ(workOutbox(), OutboxResult::Done) << number;
        pdaemdgi3(ctx, key);
        EXPECT_EQ(namesIn(store.waiting), QStringList()) << number;
        EXPECT_TRUE(march.has(name)) << number;
        EXPECT_EQ(stateOf(key), DgiState::Accepted) << number;
    }
    EXPECT_EQ(namesIn(store.rejected), QStringList());
}

// What the authority says of a CFE number is another's for a document that the version before signed as a second under
// it: the document is never stored accepted, and the trail names it.
TEST_F(Outbox, NeverTakesTheStateOfAnotherSigningForASecondUnderItsNumber)
{
    const DocumentKey first = issue({"FCFAC A", 40}, companyCustomer);
    EXPECT_EQ(pdaemdgi2(ctx), OutboxResult::Done);
    pdaemdgi3(ctx, first);
    ASSERT_EQ(stateOf(first), DgiState::Accepted);
    ASSERT_TRUE(store.waiting.remove("Sob_210000000019_20260310_1110000040AD.xml")); // as if mailed
    const DocumentKey second{"FCDOT A", 40};
    ASSERT_EQ(signUnrecorded(addDocument(second, companyCustomer)), IssueError::None);
    const std::size_t asked = standIn.received(Service::CfeState).size();

    EXPECT_EQ(pdaemdgi2(ctx), OutboxResult::Done);
    pdaemdgi3(ctx, second);

    EXPECT_EQ(standIn.received(Service::CfeState).size(), asked);
    EXPECT_EQ(stateOf(second), DgiState::EnvelopeRejected);
    EXPECT_TRUE(logOf(second).contains("CFE repetido"));
    EXPECT_EQ(namesIn(store.rejected).filter("1110000040").size(), 2);
    EXPECT_THAT(auditTrail(), testing::Contains(QString(keyText(second) + " repite CFE 111 A 40 de otro")));
    EXPECT_EQ(stateOf(first), DgiState::Accepted);
}

// A record that has no signing of the number at all says nothing of whose it is: the authority is asked, and the only
// holder is never made a second.
TEST_F(Outbox, AsksTheAuthorityAboutARepetitionsCfeThatTheRecordLacks)
{
    issue(ticket);
    standIn.script(Service::Envelope, Behaviour::LoseReply);
    EXPECT_EQ(workOutbox(), OutboxResult::NoAnswer);
    forgetWhatWasSigned();
    const std::size_t asked = standIn.received(Service::CfeState).size();

    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    pdaemdgi3(ctx, ticket);

    EXPECT_GT(standIn.received(Service::CfeState).size(), asked);
    EXPECT_EQ(stateOf(ticket), DgiState::Accepted);
    EXPECT_FALSE(logOf(ticket).contains("CFE repetido"));
    EXPECT_TRUE(march.has(ticketFile.toLower()));
    EXPECT_EQ(auditTrail().filter("repite CFE"), QStringList());
    EXPECT_THAT(auditTrail(), testing::Contains("Registro de CFE: 101 A 7 tomado de " + ticketFile));
}

// A CFE that never came is given up a day after the first refusal, counted in passes of the program's own a quarter
// of an hour apart: no step of the workstation's clock, and no start of the program, ends or stretches the wait,
// and a log too full for anything more keeps it as well. The trail names the envelope every day, and the document
// when it is given up. A time far ahead spares the questions meanwhile, and holds the envelope no longer.
TEST_F(Outbox, GivesUpOnACfeThatNeverComesAfterADayOfItsOwnWhateverTheClockDoes)
{
    const QString farAhead =
        refusal({"S08"}).replace("</Detalle>", "<ParamConsulta><Token>t</Token><Fechahora>9999-12-31T00:00:00-03:00"
                                               "</Fechahora></ParamConsulta></Detalle>");
    const struct {
        const char* name;
        QString refused;
        std::function<void(int pass)> meanwhile; ///< before each pass of the wait after the first
        bool asksInTheWait = true;
    } cases[] = {
        {"the clock runs true", refusal({"S08"}), [](int) {}},
        {"the authority names a time far ahead", farAhead, [](int) {}, false},
        {"the clock is stepped a day ahead", refusal({"S08"}),
         [&](int pass) { clock.time = clock.time + (pass == 1 ? 24h : 0h); }},
        {"the clock was a day behind and is set right", refusal({"S08"}),
         [&](int pass) { clock.time = clock.time + (pass == 1 ? 24h : 0h); }},
        {"the clock is set back a month", refusal({"S08"}),
         [&](int pass) { clock.time = clock.time + (pass == 2 ? -24h * 30 : 0h); }},
        {"the program starts anew at every pass", refusal({"S08"}), [&](int) { ctx.cfeRecord.reset(); }},
        {"the log is too full for a mark", refusal({"S08"}), [](int) {}},
    };
    int number = 6;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const DocumentKey key = issue({ticket.type, ++number});
        const QString name = "sob_210000000019_20260310_" + QString::number(1'010'000'000 + number) + ".xml";
        const QString waiting = "Sobre en espera, DGI no tiene su CFE: Sob_" + name.mid(4);
        if (std::string_view(each.name) == "the log is too full for a mark")
            setDocument(key, {DOCUME::DocuXML(logOf(key).leftJustified(DOCUME::DocuXML.width - 3, u' '))});
        if (std::string_view(each.name) == "the clock was a day behind and is set right")
            clock.time = clock.time + -24h;
        const DateTime firstRefusal = clock.time;
        const std::size_t asked = standIn.received(Service::CfeState).size();
        const auto pass = [&] {
            standIn.scriptAnswer(Service::Envelope, each.refused);
            EXPECT_EQ(workOutbox(), OutboxResult::Done) << number;
        };

        pass();
        EXPECT_EQ(auditTrail().filter(name, Qt::CaseInsensitive), QStringList{waiting});
        // Two passes in each quarter of an hour.
        for (int quarter = 1; quarter < 96 && !HasFailure(); ++quarter) {
            each.meanwhile(quarter);
            clock.advance(7min);
            pass();
            clock.advance(8min);
            pass();
            ASSERT_TRUE(store.waiting.hasInAnyCase(name)) << quarter;
        }
        EXPECT_EQ(stateOf(key), DgiState::Signed);
        EXPECT_EQ(standIn.received(Service::CfeState).size() - asked, each.asksInTheWait ? 191U : 0U);

        clock.advance(15min);
        pass();
        EXPECT_EQ(namesIn(store.waiting), QStringList());
        EXPECT_EQ(namesIn(store.rejected).filter(name), (QStringList{"M_77_" + name, name}));
        EXPECT_EQ(stateOf(key), DgiState::EnvelopeRejected);
        EXPECT_EQ(auditTrail().filter(keyText(key)).filter("DGI no tiene"),
                  QStringList{"DGI no tiene tras un día de espera " + keyText(key)});
        EXPECT_EQ(CfeRecord::of(ctx).holderOf({101, "A", number})->state, DgiState::EnvelopeRejected);
        EXPECT_EQ(CfeRecord::of(ctx).holderOf({101, "A", number})->repetition->firstRefusal,
                  firstRefusal.toWholeSeconds());
        clock.time = DateTime{Date(2026, 3, 10), 10h};
    }
}

// Whatever the passes' spacing, and however the wall clock stands at each start of the program or whatever zone it is
// set to, a CFE that never comes is given up at the first pass after a day of the program's own time.
TEST_F(Outbox, GivesUpOnACfeThatNeverComesAtTheFirstPassAfterADayHoweverThePassesAreSpaced)
{
    const struct {
        const char* name;
        std::chrono::minutes apart;
        std::function<void(int pass)> before; ///< each pass after the first
    } cases[] = {
        {"passes 5 minutes apart", 5min, [](int) {}},
        {"passes 20 minutes apart", 20min, [](int) {}},
        {"passes an hour apart", 60min, [](int) {}},
        {"a start at every pass, on a clock 15 minutes further ahead at each", 20min,
         [&](int) {
             ctx.cfeRecord.reset();
             clock.time = clock.time + 15min;
         }},
        {"the workstation moved to another zone", 5min,
         [&](int pass) {
             if (pass == 40) {
                 clock.offset = 60min;
                 clock.time = clock.time + 4h;
             }
         }},
    };
    int number = 60;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const DocumentKey key = issue({ticket.type, ++number});
        const QString name = "sob_210000000019_20260310_" + QString::number(1'010'000'000 + number) + ".xml";
        const auto pass = [&] {
            standIn.scriptAnswer(Service::Envelope, refusal({"S08"}));
            EXPECT_EQ(workOutbox(), OutboxResult::Done);
        };
        pass();
        const auto passesInADay = (24h + each.apart - 1min) / each.apart;
        for (int later = 1; later < passesInADay && !HasFailure(); ++later) {
            clock.advance(each.apart);
            each.before(later);
            pass();
            ASSERT_TRUE(store.waiting.hasInAnyCase(name)) << later;
        }
        EXPECT_EQ(stateOf(key), DgiState::Signed);
        clock.advance(each.apart);
        each.before(int(passesInADay));
        pass();
        EXPECT_EQ(stateOf(key), DgiState::EnvelopeRejected);
        EXPECT_EQ(namesIn(store.rejected).filter(name), (QStringList{"M_77_" + name, name}));
        clock.time = DateTime{Date(2026, 3, 10), 10h};
        clock.offset = -180min;
    }
}

// A stop between the reply's file and the envelope's move leaves that file, and the envelope is sent
// again and refused, under another id at each sending.
TEST_F(Outbox, LeavesOneReplyBesideARefusedEnvelopeHoweverOftenItsFilingWasCutShort)
{
    ASSERT_TRUE(march.make());
    enum class Left { Refusal, Acceptance, Rejection };
    const struct {
        int number;
        Left left;
        const StoreFolder& folder;
        DgiState state;
    } cases[] = {{7, Left::Refusal, march, DgiState::Accepted},
                 {8, Left::Acceptance, march, DgiState::Accepted},
                 {9, Left::Rejection, store.rejected, DgiState::EnvelopeRejected}};
    for (const auto& each : cases) {
        const DocumentKey key = issue({ticket.type, each.number});
        const QString name = "sob_210000000019_20260310_101000000" + QString::number(each.number) + ".xml";
        const QString left = "M_90" + QString::number(each.number) + '_' + name;
        QString leftReply = refusal({"S08"});
        if (each.left == Left::Refusal) {
            standIn.script(Service::Envelope, Behaviour::LoseReply);
            workOutbox();
        } else if (each.left == Left::Acceptance) {
            const BlockedFolder blocked(march);
            workOutbox();
            leftReply = "<ACKSobre><Detalle><Estado>AS</Estado></Detalle></ACKSobre>";
        } else {
            standIn.scriptAnswer(Service::Envelope, refusal({"S04"}));
            const BlockedFolder blocked(store.rejected);
            workOutbox();
            leftReply = refusal({"S04"});
            standIn.scriptAnswer(Service::Envelope, leftReply);
        }
        ASSERT_TRUE(each.folder.add(left, leftReply.toUtf8()));

        EXPECT_EQ(workOutbox(), OutboxResult::Done);

        EXPECT_EQ(namesIn(store.waiting), QStringList()) << each.number;
        EXPECT_EQ(namesIn(each.folder).filter(name), (QStringList{left, name})) << each.number;
        pdaemdgi3(ctx, key);
        EXPECT_EQ(stateOf(key), each.state) << each.number;
    }
}

TEST_F(Outbox, LeavesTheEnvelopeWaitingWhenItDiesBeforeTheCommit)
{
    struct Killed {};
    issue(ticket);
    db.watch([](const QString& statement) -> std::optional<DriverError> {
        if (statement == u"COMMIT")
            throw Killed();
        return std::nullopt;
    });

    EXPECT_THROW(workOutbox(), Killed);

    db.watch({});
    EXPECT_EQ(namesIn(store.waiting), QStringList{ticketFile});
    EXPECT_EQ(namesIn(march), QStringList());
}

TEST_F(Outbox, AnotherSeriesOfTheSameNumberIsTakenInUnderAnEnvelopeNumberOfItsOwn)
{
    issue(ticket);
    workOutbox();
    const DocumentKey twin = issue({"FCTIK B", ticket.number});

    workOutbox();
    pdaemdgi3(ctx, ticket);
    pdaemdgi3(ctx, twin);

    EXPECT_EQ(stateOf(ticket), DgiState::Accepted);
    EXPECT_EQ(stateOf(twin), DgiState::Accepted);
    // The first of 10 March 2026's block: 2,840,000,000 + 2,260 days since 2020 * 200,000.
    EXPECT_TRUE(march.has(ticketFile.toLower()));
    EXPECT_TRUE(march.has("sob_210000000019_20260310_3292000000.xml"));
    EXPECT_EQ(standIn.complaints(), QStringList());
}

TEST_F(Outbox, SweepsOldBitmapsAndLeavesWhatIsNotItsOwn)
{
    const QStringList kept{"M_sin_emisor.xml", "Rep_1.xml", "Sob_vacio.xml", "hoy.BMP"};
    for (const QString& name : kept + QStringList{"ayer.bmp"}) {
        QFile file(store.waiting.pathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        file.write(name.startsWith(u"Sob") ? "  " : "<a/>");
        file.setFileTime(QDate(2026, 3, name == u"hoy.BMP" ? 10 : 9).startOfDay(), QFile::FileModificationTime);
    }

    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    EXPECT_EQ(namesIn(store.waiting), kept);
    EXPECT_TRUE(standIn.received(Service::Envelope).empty());
}

TEST_F(Outbox, MailsTheCustomerItsCopyOnceTheInvoiceIsAccepted)
{
    smtp();
    acceptInvoice();
    add({DEUDOR::Nro_deudor(90), DEUDOR::Ruc_deudor(customerTaxId), DEUDOR::Nom_deudor("Sucursal Ñ")});
    const QByteArray copy = store.waiting.read(invoiceCopy);
    EXPECT_TRUE(smtp().messages().empty());

    workOutbox();

    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(store.mailed.read(mailedCopy), copy);
    ASSERT_EQ(smtp().messages().size(), 1U);
    EXPECT_EQ(smtp().messages()[0].recipient, "cfe@cliente.example");
    const ReceivedMail mail = parseMail(smtp().messages()[0].bytes);
    EXPECT_EQ(mail.from.name, companyName);
    EXPECT_EQ(mail.to.name, "Sucursal Ñ");
    EXPECT_EQ(mail.subject, mailedCopy);
    EXPECT_EQ(mail.body.trimmed(), "Envío de Sobre con CFE " + mailedCopy);
    EXPECT_EQ(mail.attachments.at(0).name, mailedCopy);
    EXPECT_EQ(mail.attachments.at(0).bytes, copy);
    EXPECT_EQ(count("DEUDOR WHERE ClieMail2 = 'cfe@cliente.example' AND DeudFAElec = ?", {Date(2020, 5, 4)}), 2);
}

// The disk refused the record the line of an acceptance, full or read-only: the row does not take it either, and the
// next pass asks again and tells both, for a CFE with a copy to mail and for one without.
TEST_F(OutboxOnPostgres, TellsTheRecordEveryAcceptanceThatItsDiskRefusedAtTheNextPass)
{
    smtp();
    const std::function<std::shared_ptr<void>()> refusals[] = {
        [] { return std::make_shared<FullDisk>(QFileInfo(CfeRecord::fileName).size()); },
        []() -> std::shared_ptr<void> {
            auto unchangeable = std::make_shared<Unchangeable>(CfeRecord::fileName);
            if (unchangeable->isSet())
                return unchangeable;
            return std::make_shared<FullDisk>(0); // where no file can be made read-only, even for root
        },
    };
    int number = 20;
    for (const auto& refused : refusals) {
        const DocumentKey withCopy{invoice.type, number++};
        const DocumentKey withoutCopy{ticket.type, number++};
        issue(withCopy, companyCustomer);
        issue(withoutCopy);
        workOutbox();
        {
            const auto refusal = refused();
            ctx.cfeRecord.reset(); // the file is opened anew under the refusal
            pdaemdgi3(ctx, withCopy);
            pdaemdgi3(ctx, withoutCopy);
        }
        for (const DocumentKey& key : {withCopy, withoutCopy}) {
            EXPECT_EQ(stateOf(key), DgiState::Signed) << key.number;
            EXPECT_EQ(CfeRecord::of(ctx).holderOf({key == withCopy ? 111 : 101, "A", key.number})->state,
                      DgiState::Signed);
        }

        pdaemdgi3(ctx, withCopy);
        pdaemdgi3(ctx, withoutCopy);
        workOutbox();

        for (const DocumentKey& key : {withCopy, withoutCopy}) {
            EXPECT_EQ(stateOf(key), DgiState::Accepted) << key.number;
            EXPECT_EQ(CfeRecord::of(ctx).holderOf({key == withCopy ? 111 : 101, "A", key.number})->state,
                      DgiState::Accepted);
        }
    }
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(smtp().messages().size(), 2U);
}

// Gone back to the version before for a day, which keeps no record: it signs, sends and stores accepted an invoice
// of its own. Come forward again, the record takes that signing in, its copy goes, and its number is not signed again.
TEST_F(Outbox, TakesInWhatTheVersionBeforeDidWhenGoneBackToForADay)
{
    smtp();
    acceptInvoice();
    workOutbox();
    ASSERT_EQ(smtp().messages().size(), 1U);

    const DocumentKey before{"FCFAC A", 9};
    const std::shared_ptr<CfeRecord> kept = ctx.cfeRecord;
    forgetWhatWasSigned();
    ASSERT_EQ(penviacfe(ctx, addDocument(before, companyCustomer)), IssueError::None);
    // And a number that this version holds spent, which the version before does not know.
    const DocumentKey second{"FCDOT A", invoice.number};
    ASSERT_EQ(penviacfe(ctx, addDocument(second, companyCustomer)), IssueError::None);
    workOutbox();
    pdaemdgi3(ctx, before);
    ASSERT_EQ(stateOf(before), DgiState::Accepted);
    // Asked by its number, the authority gave it the first's acceptance.
    setDocument(second, {DOCUME::DocuStatDG(DgiState::Accepted)});
    ctx.cfeRecord = kept;
    ctx.cfeRecord.reset();
    const std::size_t sent = standIn.received(Service::Envelope).size();

    workOutbox();
    const DocumentKey twin{"FCDOT A", before.number};
    pdaemdgi(ctx, addDocument(twin, companyCustomer));
    workOutbox();

    // The second's copy is never mailed: the authority holds the first.
    EXPECT_EQ(smtp().messages().size(), 2U);
    EXPECT_EQ(namesIn(store.waiting), QStringList{invoiceCopy});
    EXPECT_EQ(stateOf(twin), DgiState::Unsigned);
    EXPECT_EQ(standIn.received(Service::Envelope).size(), sent);
    EXPECT_THAT(auditTrail(),
                testing::Contains(QString("Registro de CFE firmados: 2 CFE que no tenía, firmados desde el 09/03/26")));
    EXPECT_THAT(auditTrail(), testing::Contains(keyText(second) + " repite CFE 111 A 8 de otro"));
}

// Gone back to the version before after the record was written whole, with a kind's counter set back: it reads and
// appends to the record, but reads no ranges of spent numbers, and so it signs a number that only a range holds and
// stores it accepted, by the holder's acceptance. Come forward again, that signing is a second: the trail names it, the
// record never takes the acceptance for its own, its copy is never mailed, and the day leaves it out.
TEST_F(Outbox, TakesTheVersionBeforesSigningUnderASpentRangeForASecond)
{
    smtp();
    signLongAgoAndWriteWhole({{"FCFAC A", 5000}, {"FCFAC A", 5001}});
    ASSERT_EQ(authority.stateOf({111, "A", 5001}), "AE");
    const QByteArray whole = readFile(CfeRecord::fileName).value_or("");
    QByteArray ranges;
    QByteArray passedOver;
    for (const QByteArray& line : whole.split('\n')) {
        if (line.isEmpty())
            continue;
        (line.startsWith("spent\t") ? ranges : passedOver) += line + '\n';
    }
    ASSERT_FALSE(ranges.isEmpty());
    ASSERT_TRUE(writeFile(CfeRecord::fileName, passedOver));
    ctx.cfeRecord.reset();

    const DocumentKey second{"FCDOT A", 5001};
    ASSERT_EQ(penviacfe(ctx, addDocument(second, companyCustomer)), IssueError::None);
    const QString envelope = QString(invoiceCopy).replace("1110000008", "1110005001").remove("AD");
    ASSERT_TRUE(store.waiting.fileInto(store.rejected, envelope));
    setDocument(second, {DOCUME::DocuStatDG(DgiState::Accepted)});
    const auto signed_ = CfeRecord::of(ctx).signingWithDigest(trimBlanks(stored(second)[DOCUME::DocuDigest]));
    ASSERT_TRUE(signed_);
    ASSERT_TRUE(CfeRecord::of(ctx).noteState(signed_->cfe, signed_->digest, DgiState::Accepted));
    // The version before appended its lines to the file that holds the ranges.
    const QByteArray appended = readFile(CfeRecord::fileName).value_or("").mid(passedOver.size());
    ASSERT_TRUE(writeFile(CfeRecord::fileName, whole + appended));
    ctx.cfeRecord.reset();

    workOutbox();
    workOutbox();

    EXPECT_THAT(auditTrail(), testing::Contains(keyText(second) + " repite CFE 111 A 5001 de otro"));
    const auto signings = CfeRecord::of(ctx).signingsOf({111, "A", 5001});
    ASSERT_EQ(signings.size(), 1U);
    EXPECT_TRUE(signings[0].second);
    EXPECT_EQ(signings[0].state, DgiState::Signed);
    EXPECT_FALSE(CfeRecord::of(ctx).holderOf({111, "A", 5001}));
    for (const SignedCfe& each : CfeRecord::of(ctx).signedOn(clock.today()))
        EXPECT_NE(each.cfe, (CfeNumber{111, "A", 5001})) << "the day counts it";
    EXPECT_TRUE(smtp().messages().empty());
    EXPECT_EQ(namesIn(store.waiting), QStringList{QString(envelope).replace(".xml", "AD.xml")});
    // A start after it says nothing more.
    ctx.cfeRecord.reset();
    workOutbox();
    EXPECT_EQ(auditTrail().filter("repite CFE").size(), 1);
}

TEST_F(Outbox, MailsACopyByWhatTheAuthorityDecidedOfItsCfeWhateverTheRowUnderItsKeySaysNow)
{
    smtp();
    acceptInvoice();
    const DocumentKey refused{invoice.type, 9};
    issue(refused, companyCustomer);
    authority.rejectCfe({111, "A", 9});
    pdaemdgi2(ctx);
    pdaemdgi3(ctx, refused);
    ASSERT_EQ(stateOf(refused), DgiState::Rejected);
    const QString refusedCopy = QString(invoiceCopy).replace("1110000008AD", "1110000009AD");
    ASSERT_EQ(namesIn(store.waiting), (QStringList{invoiceCopy, refusedCopy}));

    // Another program renumbers: each key now names another document, in the other's state.
    db.update({DOCUME::DocuStatDG(DgiState::Signed)}, documentRow(invoice));
    db.update({DOCUME::DocuStatDG(DgiState::Accepted)}, documentRow(refused));
    db.commit();
    workOutbox();

    ASSERT_EQ(smtp().messages().size(), 1U);
    EXPECT_EQ(smtp().messages()[0].recipient, "cfe@cliente.example");
    EXPECT_EQ(parseMail(smtp().messages()[0].bytes).subject, mailedCopy);
    EXPECT_EQ(namesIn(store.waiting), QStringList{refusedCopy});
}

TEST_F(Outbox, MailsTheCopiesThatTheVersionBeforeLeftByWhatItsRowsSaidAtTheUpgrade)
{
    smtp();
    const DocumentKey refused{invoice.type, 9};
    const QString refusedCopy = QString(invoiceCopy).replace("1110000008AD", "1110000009AD");
    for (const DocumentKey& key : {invoice, refused})
        ASSERT_EQ(signUnrecorded(addDocument(key, companyCustomer)), IssueError::None);
    // The version before sent both; the authority accepted the first and rejected the second.
    ASSERT_TRUE(march.make());
    ASSERT_TRUE(store.waiting.fileInto(march, QString(invoiceCopy).remove("AD")));
    ASSERT_TRUE(store.waiting.fileInto(store.rejected, QString(refusedCopy).remove("AD")));
    db.update({DOCUME::DocuStatDG(DgiState::Accepted)}, documentRow(invoice));
    db.update({DOCUME::DocuStatDG(DgiState::Rejected)}, documentRow(refused));
    db.commit();
    ctx.cfeRecord.reset();
    ASSERT_FALSE(QFile::exists(CfeRecord::fileName));

    workOutbox();

    ASSERT_EQ(smtp().messages().size(), 1U);
    EXPECT_EQ(parseMail(smtp().messages()[0].bytes).subject, mailedCopy);
    EXPECT_EQ(namesIn(store.waiting), QStringList{refusedCopy});
    EXPECT_TRUE(standIn.received(Service::Envelope).empty()) << "nothing sent again";
}

TEST_F(Outbox, GivesACopyUpOnlyForACustomerThatCannotTakeIt)
{
    smtp();
    acceptInvoice();
    const QByteArray copy = store.waiting.read(invoiceCopy);
    const struct {
        Date since;
        const char* address;
        const char* sender;
        MailResult result;
        bool stays;
    } cases[] = {
        {clock.today() + 1, "cfe@cliente.example", "efactura@casa.example", MailResult::NotAnIssuer, false},
        {clock.today(), "", "efactura@casa.example", MailResult::NoAddress, false},
        {clock.today(), "cfe@refused.example", "efactura@casa.example", MailResult::Failed, true},
        {clock.today(), "cfe@cliente.example", "otro@casa.example", MailResult::Failed, true},
        {clock.today(), "cfe@cliente.example", "efactura", MailResult::BadSender, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(static_cast<int>(each.result));
        authority.listIssuer(customerTaxId, each.since, each.address);
        setCompany({EMPRES::EmprEMailC(each.sender)});
        ASSERT_TRUE(store.waiting.add(invoiceCopy, copy) && store.mailed.add(mailedCopy, copy));

        EXPECT_EQ(pdaemdgi5(ctx, customerTaxId, mailedCopy).result, each.result);
        EXPECT_EQ(workOutbox(), OutboxResult::Done);

        EXPECT_EQ(store.waiting.has(invoiceCopy), each.stays);
        EXPECT_EQ(namesIn(store.mailed), QStringList());
    }
    EXPECT_EQ(pdaemdgi5(ctx, customerTaxId, mailedCopy).result, MailResult::NoFile);
    EXPECT_EQ(pdaemdgi5(ctx, "219000000011", mailedCopy).result, MailResult::NotAnIssuer);
    EXPECT_TRUE(smtp().messages().empty());
}

TEST_F(Outbox, MailsAcknowledgementsInOrderWithASecondLoginAndKeepsAStrangers)
{
    const sandbox::SmtpServer server({"efactura@casa.example", "secreto"});
    setCompany({EMPRES::EmprWeb(server.hostAndPort())});
    leaveAcknowledgement("ME_1_sob_a.xml", supplierTaxId);
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);
    leaveAcknowledgement("ME_2_sob_b.xml", "219000000011");

    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    EXPECT_EQ(namesIn(store.waiting), QStringList{"ME_2_sob_b.xml"});
    EXPECT_EQ(namesIn(store.mailed), (QStringList{"m_1_sob_a.xml", "me_1_sob_a.xml"}));
    ASSERT_EQ(server.messages().size(), 2U);
    const ReceivedMail mail = parseMail(server.messages()[0].bytes);
    EXPECT_EQ(mail.to.name + ' ' + mail.to.address, "Granja Norte cfe@proveedor.example");
    EXPECT_EQ(mail.subject, folder.path("EFACTUR/M_1_sob_a.xml"));
    EXPECT_EQ(mail.attachments.at(0).name, "M_1_sob_a.xml");
    EXPECT_EQ(other().find({ACREED::Nro_acreed(principalSupplier)})[ACREED::ProvFAElec], Date(2019, 1, 2));
}

TEST_F(Outbox, LeavesTheMailOfThePassWaitingOnceTheMailServerHeldItUp)
{
    const sandbox::SmtpServer server({"efactura@casa.example", "secreto"});
    const MailProxy dripping(server.port(), {Tampering::Way::Drip, "EHLO"});
    setCompany({EMPRES::EmprWeb("127.0.0.1:" + QString::number(dripping.port()))});
    settings.set("MailTimeout", "1");
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);
    leaveAcknowledgement("M_2_sob_b.xml", supplierTaxId);

    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    EXPECT_EQ(dripping.connections(), 1) << "no second login, and no second message, in the same pass";
    EXPECT_EQ(namesIn(store.waiting), (QStringList{"M_1_sob_a.xml", "M_2_sob_b.xml"}));
    EXPECT_TRUE(server.messages().empty());
    EXPECT_TRUE(auditTrail().contains("El servidor de correo no terminó a tiempo: se lo deja hasta la próxima pasada"));
}

TEST_F(Outbox, MailsWhatFitsInOneDeadlineHoweverFastEachMessageGoes)
{
    const sandbox::SmtpServer server({"efactura@casa.example", "secreto"});
    settings.set("MailTimeout", "1");
    // Each answer a tenth of its own bound, and forty messages longer than the deadline of three bounds.
    constexpr int files = 40;
    const auto slow = std::make_unique<MailProxy>(
        server.port(), Tampering{.way = Tampering::Way::Delay, .command = "MAIL FROM", .delay = 100ms});
    setCompany({EMPRES::EmprWeb("127.0.0.1:" + QString::number(slow->port()))});
    for (int id = 1; id <= files; ++id)
        leaveAcknowledgement(QStringLiteral("M_%1_sob_a.xml").arg(id), supplierTaxId);

    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    const auto sent = static_cast<qsizetype>(server.messages().size());
    EXPECT_GE(sent, 1);
    EXPECT_LT(sent, files);
    EXPECT_EQ(namesIn(store.waiting).size(), files - sent);
    EXPECT_EQ(namesIn(store.mailed).size(), sent);

    setCompany({EMPRES::EmprWeb(server.hostAndPort())});
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(server.messages().size(), size_t{files}) << "none twice";
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(namesIn(store.mailed).size(), files);
}

TEST_F(Outbox, WaitsForTheAnswerToAMessageThatTheServerHadWholeWhenTheDeadlineCame)
{
    const sandbox::SmtpServer server({"efactura@casa.example", "secreto"});
    settings.set("MailTimeout", "1");
    // The message goes whole at once, and its answer comes a second after the deadline of three, well inside the
    // ten minutes of MailAnswerTimeout.
    const MailProxy slow(server.port(), Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 4s});
    setCompany({EMPRES::EmprWeb("127.0.0.1:" + QString::number(slow.port()))});
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);

    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    setCompany({EMPRES::EmprWeb(server.hostAndPort())});
    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    EXPECT_EQ(server.messages().size(), 1U) << "a message that the server took is not sent again";
    EXPECT_EQ(namesIn(store.mailed), QStringList{"m_1_sob_a.xml"});
}

TEST_F(Outbox, MailsAllThatASlowServerAnswersForWithinAFewPasses)
{
    const sandbox::SmtpServer server({"efactura@casa.example", "secreto"});
    settings.set("MailTimeout", "1");
    // A server that looks through each message for longer than MailTimeout, and then takes it. The
    // pass's deadline, three times MailTimeout, has room for two such messages or three.
    const MailProxy scanning(server.port(), Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 1500ms});
    setCompany({EMPRES::EmprWeb("127.0.0.1:" + QString::number(scanning.port()))});
    QStringList names;
    for (int id = 1; id <= 6; ++id)
        leaveAcknowledgement(names.emplace_back(QStringLiteral("M_%1_sob_a.xml").arg(id)), supplierTaxId);

    // Each pass begins one at least, however slow the machine; the deadline leaves room for two or three.
    for (int passes = 0; passes < 6; ++passes)
        EXPECT_EQ(workOutbox(), OutboxResult::Done);

    QStringList received;
    for (const sandbox::SubmittedMail& mail : server.messages())
        received << parseMail(mail.bytes).attachments.at(0).name;
    EXPECT_EQ(received, names) << "each once, and in order";
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(namesIn(store.mailed).size(), 6);
    EXPECT_EQ(auditTrail().filter("sin respuesta"), QStringList());
}

TEST_F(Outbox, FilesWhatTheServerTookBeforeTheGoodbyeInWhichAStopWouldLeaveItToGoAgain)
{
    acceptInvoice();
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);
    std::vector<QStringList> waitingAtTheGoodbyes;
    const MailProxy proxy(smtp().port(), Tampering{.way = Tampering::Way::Delay, .command = "QUIT", .meanwhile = [&] {
                                                       waitingAtTheGoodbyes.push_back(namesIn(store.waiting));
                                                   }});
    setCompany({EMPRES::EmprWeb("127.0.0.1:" + QString::number(proxy.port()))});

    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    EXPECT_EQ(waitingAtTheGoodbyes, (std::vector<QStringList>{{invoiceCopy}, {}}));
    EXPECT_EQ(namesIn(store.mailed), (QStringList{"m_1_sob_a.xml", mailedCopy}));
}

/// The names of the files that the server has taken, in order.
QStringList attachedTo(const sandbox::SmtpServer& server)
{
    QStringList names;
    for (const sandbox::SubmittedMail& mail : server.messages())
        names << parseMail(mail.bytes).attachments.at(0).name;
    return names;
}

// A refusal is an answer, for the recipient or for the message, early or late: the file goes again in the next pass
// without a wait, and the trail names it and gives the server's answer.
TEST_F(Outbox, MailsAFileThatTheServerRefusedAgainInTheNextPass)
{
    const struct {
        QByteArray command;
        std::chrono::milliseconds delay;
    } cases[] = {{"RCPT TO", 0ms}, {".", 0ms}, {".", 2s}};
    int number = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.command.toStdString() + " " + std::to_string(each.delay.count()));
        const MailProxy refusing(
            smtp().port(), Tampering{.way = Tampering::Way::Refuse, .command = each.command, .delay = each.delay});
        mailThrough(refusing);
        settings.set("MailAnswerTimeout", "20");
        const QString name = QStringLiteral("M_%1_sob_a.xml").arg(++number);
        leaveAcknowledgement(name, supplierTaxId);
        ctx.auditedToday.reset();
        db.execute("DELETE FROM AUDITO");

        for (int passes = 0; passes < 2; ++passes)
            EXPECT_EQ(workOutbox(), OutboxResult::Done);

        EXPECT_EQ(refusing.spoilt(), 2) << "a refusal is an answer, and the file goes again without a wait";
        EXPECT_EQ(namesIn(store.waiting), QStringList{name});
        EXPECT_EQ(namesIn(store.mailed), QStringList());
        EXPECT_EQ(auditTrail().filter("rechaz"),
                  QStringList({"El servidor de correo rechaza un correo: 554 No",
                               "Correo rechazado: " + name + " a cfe@proveedor.example"}));
        EXPECT_EQ(auditTrail().filter("a tiempo"), QStringList()) << "a late refusal is no time-out";
        ASSERT_TRUE(store.waiting.remove(name));
    }
}

// The authority may list an address as a mail header gives it, with a name before it. One that no mail command can
// carry holds its file back, and the trail says so.
TEST_F(Outbox, MailsToTheAddressThatAListingNamesAndSaysWhichFileWaitsForOneThatMailCannotGoTo)
{
    const sandbox::SmtpServer& server = smtp();
    authority.listIssuer(supplierTaxId, Date(2019, 1, 2), "Proveedor SA <cfe@proveedor.example>");
    authority.listIssuer("219999990011", Date(2019, 1, 2), "cfe@trampa.example, x@y");
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);
    leaveAcknowledgement("ME_1_sob_a.xml", supplierTaxId);
    leaveAcknowledgement("M_2_sob_b.xml", "219999990011");

    for (int passes = 0; passes < 2; ++passes) {
        EXPECT_EQ(workOutbox(), OutboxResult::Done);
        clock.advance(1min);
    }

    EXPECT_EQ(attachedTo(server), (QStringList{"M_1_sob_a.xml", "ME_1_sob_a.xml"}));
    for (const sandbox::SubmittedMail& mail : server.messages())
        EXPECT_EQ(mail.recipient, "cfe@proveedor.example");
    EXPECT_EQ(namesIn(store.waiting), QStringList{"M_2_sob_b.xml"});
    EXPECT_EQ(auditTrail().filter("Correo"),
              QStringList{"Correo sin dirección útil: M_2_sob_b.xml a cfe@trampa.example, x@y"});
}

/// A server that has the message whole and says nothing of it, in one way or another.
class SilentMailServer : public Outbox, public testing::WithParamInterface<Tampering> {};

TEST_P(SilentMailServer, FilesNothingWithoutAnAnswerAndMailsItAgainOnlyAfterAWait)
{
    const sandbox::SmtpServer& server = smtp();
    acceptInvoice();
    const QString unanswered = "ME_86399999_sob_217777770011_20261230_1110000552.xml";
    const QString another = "ME_86399999_sob_217777770011_20261230_1110000553.xml";
    leaveAcknowledgement(unanswered, supplierTaxId);
    leaveAcknowledgement(another, supplierTaxId);
    const QStringList waiting = namesIn(store.waiting);
    settings.set("MailTimeout", "1");
    settings.set("MailAnswerTimeout", "2");
    const MailProxy silent(server.port(), GetParam());
    setCompany({EMPRES::EmprWeb("127.0.0.1:" + QString::number(silent.port()))});

    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    EXPECT_EQ(silent.spoilt(), 1);
    EXPECT_EQ(silent.connections(), 1);
    EXPECT_EQ(namesIn(store.waiting), waiting);
    EXPECT_EQ(namesIn(store.mailed), QStringList()) << "nothing is filed as sent without an answer";
    const QStringList lines = auditTrail().filter("sin respuesta");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Correo sin respuesta: ME_86399999_sob_2")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("_1110000552.xml a cfe@proveedor.example")) << lines[0].toStdString();

    // The next file may be the server's own trouble. It is not: the server took nothing between the two,
    // and is left alone for the wait, which outlasts a start of the program.
    clock.advance(1min);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(silent.connections(), 2);
    EXPECT_EQ(auditTrail().filter("sin respuesta").size(), 2) << "each file named";
    ctx.unansweredMail.reset();
    clock.advance(29min);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(silent.connections(), 2) << "none goes every pass";

    // The server is mended. After the wait each file reaches it, those that got no answer last.
    setCompany({EMPRES::EmprWeb(server.hostAndPort())});
    clock.advance(1min);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    QStringList received;
    for (const sandbox::SubmittedMail& mail : server.messages())
        received << parseMail(mail.bytes).attachments.at(0).name;
    const bool serverHadIt = GetParam().way != Tampering::Way::Deaf;
    EXPECT_EQ(received, (serverHadIt ? QStringList{unanswered, another} : QStringList())
                            << mailedCopy << unanswered << another);
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(namesIn(store.mailed), (QStringList{unanswered.toLower(), another.toLower(), mailedCopy}));
    EXPECT_FALSE(QFile::exists("unanswered-mail.txt"));
}

TEST_F(Outbox, NamesAFileTooLongForTheTrailByAMaskThatFindsIt)
{
    const MailProxy hangingUp(smtp().port(), Tampering{.way = Tampering::Way::Cut, .command = "."});
    setCompany({EMPRES::EmprWeb("127.0.0.1:" + QString::number(hangingUp.port()))});
    // The trail's column counts code points: an emoji is one, and is never cut in half.
    const QString name = "ME_86399999_sob_" + QString("x😀").repeated(30) + "_20261230_552.xml";
    leaveAcknowledgement(name, supplierTaxId);
    leaveAcknowledgement("ME_86399999_sob_" + QString("x😀").repeated(30) + "x_20261230_553.xml", supplierTaxId);

    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    const QStringList lines = auditTrail().filter("sin respuesta");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(codePointCount(lines[0]), 80);
    EXPECT_TRUE(lines[0].endsWith(" a cfe@proveedor.example"));
    const QString mask = lines[0].mid(QString("Correo sin respuesta: ").size()).section(" a ", 0, 0);
    EXPECT_EQ(QDir(store.waiting.path()).entryList({mask}), QStringList{name});
}

TEST_F(Outbox, KeepsTheWaitThatItsRecordGivesAsTheOperatorMayHaveSavedIt)
{
    const sandbox::SmtpServer& server = smtp();
    // Saved on Windows, with a line that is no record, and a try that lies ahead of a clock set back: its wait
    // begins again at the start, as the time since the try is not known. And a wait that lasted for ages.
    ASSERT_TRUE(writeFile("unanswered-mail.txt", "2026-03-10T09:45:00 M_1_sob_a.xml\r\nnada\r\n"
                                                 "2026-03-10T11:00:00 M_2_sob_b.xml\r\n"
                                                 "2026-03-10T09:59:00 M_4_sob_d.xml\r\n"
                                                 "2026-03-10T09:59:00 |99999999999999 M_4_sob_d.xml\r\n"));
    for (const char* name : {"M_1_sob_a.xml", "M_2_sob_b.xml", "M_3_sob_c.xml", "M_4_sob_d.xml"})
        leaveAcknowledgement(name, supplierTaxId);

    const auto received = [&] {
        QStringList names;
        for (const sandbox::SubmittedMail& mail : server.messages())
            names << parseMail(mail.bytes).attachments.at(0).name;
        return names;
    };

    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(received(), (QStringList{"M_3_sob_c.xml", "M_4_sob_d.xml"})) << "the untried file first";

    clock.advance(15min);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(received(), (QStringList{"M_3_sob_c.xml", "M_4_sob_d.xml", "M_1_sob_a.xml"}));

    clock.advance(14min);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(received().size(), 3);
    clock.advance(1min);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(received(), (QStringList{"M_3_sob_c.xml", "M_4_sob_d.xml", "M_1_sob_a.xml", "M_2_sob_b.xml"}));
    EXPECT_FALSE(QFile::exists("unanswered-mail.txt"));
}

// Both waits, pass by pass every five minutes: a file's own after it got no answer, and the server's after two
// files in a row got none. The wall clock is stepped in the middle of the wait, within a run of the program or
// while it stops and starts again.
TEST_F(Outbox, EndsTheMailWaitsOnTimeWhateverTheClockDoes)
{
    const sandbox::SmtpServer& server = smtp();
    const MailProxy hangingUp(server.port(), Tampering{.way = Tampering::Way::Cut, .command = "."});
    const DateTime start{Date(2026, 3, 10), 10h};
    const struct {
        const char* name;
        std::chrono::hours before; ///< how far the clock is off when the wait begins
        std::chrono::hours step;   ///< in the middle of the wait
        bool restart = false;
        std::chrono::minutes stopped{}; ///< between the two runs, with the clock as it was stepped
    } cases[] = {
        {"the clock runs true", 0h, 0h},
        {"the clock is stepped a day ahead", 0h, 24h},
        {"the clock is stepped a day behind", 0h, -24h},
        {"the clock was a day behind and is set right", -24h, 24h},
        {"the clock was a day ahead and is set right", 24h, -24h},
        {"the program starts again", 0h, 0h, true},
        {"the program stops for ten minutes", 0h, 0h, true, 10min},
        {"the program starts again with the clock a day ahead", 0h, 24h, true},
        {"the program starts again with the clock a day behind", 0h, -24h, true},
        {"the program starts again with the clock set right from a day behind", -24h, 24h, true},
        {"the program starts again with the clock set right from a day ahead", 24h, -24h, true},
    };
    int number = 0;
    for (const auto& each : cases) {
        for (const bool serverHeld : {false, true}) {
            SCOPED_TRACE(std::string(each.name) + (serverHeld ? ", the server held" : ", one file"));
            clock.time = start + each.before;
            mailThrough(hangingUp);
            const QString first = QStringLiteral("M_%1_sob_a.xml").arg(++number);
            const QString second = QStringLiteral("M_%1_sob_a.xml").arg(++number);
            const QString untried = QStringLiteral("M_%1_sob_a.xml").arg(++number);
            leaveAcknowledgement(first, supplierTaxId);
            EXPECT_EQ(workOutbox(), OutboxResult::Done);
            if (&each == &cases[0] && !serverHeld) {
                // The line that the version before reads, and then how long the wait has lasted, and the address.
                EXPECT_EQ(readFile("unanswered-mail.txt"),
                          "2026-03-10T10:00:00 " + first + "\n2026-03-10T10:00:00 |0 " + first
                              + "\n2026-03-10T10:00:00 @s cfe@proveedor.example " + first + "\n");
            }
            // The second file one minute after the first: the server, which took nothing between the two, is
            // held from then on.
            std::chrono::minutes waitEnds = 30min;
            if (serverHeld) {
                leaveAcknowledgement(second, supplierTaxId);
                clock.advance(1min);
                EXPECT_EQ(workOutbox(), OutboxResult::Done);
                waitEnds = 31min;
            }
            ASSERT_EQ(auditTrail().filter(serverHeld ? second : first).size(), 1U);
            setCompany({EMPRES::EmprWeb(server.hostAndPort())});
            if (serverHeld)
                leaveAcknowledgement(untried, supplierTaxId);

            const std::size_t before = server.messages().size();
            std::chrono::minutes minute = serverHeld ? 1min : 0min;
            while (minute < waitEnds && !HasFailure()) {
                // The program stops after a pass, and reads its record as it starts again.
                if (minute == waitEnds - 20min) {
                    if (each.restart)
                        ctx.unansweredMail.reset();
                    clock.time = clock.time + each.step;
                    if (each.restart) {
                        clock.advance(each.stopped);
                        minute += each.stopped;
                        std::ignore = UnansweredMail::of(ctx);
                    }
                }
                clock.advance(5min);
                minute += 5min;
                EXPECT_EQ(workOutbox(), OutboxResult::Done);
                if (minute < waitEnds) {
                    EXPECT_EQ(server.messages().size(), before) << "no mail at minute " << minute.count();
                }
            }
            const QStringList expected = serverHeld ? QStringList{untried, first, second} : QStringList{first};
            EXPECT_EQ(attachedTo(server).mid(qsizetype(before)), expected) << "all goes at the wait's end";
            EXPECT_FALSE(QFile::exists("unanswered-mail.txt"));
        }
    }
}

TEST_F(Outbox, MailsNothingAgainThatWentWhileItsFolderWouldNotChangeAndFilesItLater)
{
    const sandbox::SmtpServer& server = smtp();
    acceptInvoice();
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);
    {
        // ENVIADS takes no file, and a copy cannot even be readied for its customer.
        const BlockedFolder blocked(store.mailed);
        for (int passes = 0; passes < 2; ++passes) {
            EXPECT_EQ(workOutbox(), OutboxResult::Done);
            clock.advance(1min);
        }
        EXPECT_EQ(attachedTo(server), QStringList{"M_1_sob_a.xml"});
    }
    // The program starts again, and its record says what went.
    ctx.unansweredMail.reset();
    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    EXPECT_EQ(attachedTo(server), (QStringList{"M_1_sob_a.xml", mailedCopy}));
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(namesIn(store.mailed), (QStringList{"m_1_sob_a.xml", mailedCopy}));
    EXPECT_FALSE(QFile::exists("unanswered-mail.txt"));
}

TEST_F(Outbox, SendsTheEnvelopesOfThePassBeforeAnyMailWaitsForItsServer)
{
    std::atomic<int> envelopesBefore = -1;
    const MailProxy silent(smtp().port(),
                           Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 1h, .meanwhile = [&] {
                                         envelopesBefore = static_cast<int>(standIn.received(Service::Envelope).size());
                                     }});
    mailThrough(silent);
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);
    issue(ticket);

    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    EXPECT_EQ(envelopesBefore, 1) << "the authority had the envelope before the mail server had its message";
    EXPECT_TRUE(namesIn(march).contains(ticketFile.toLower()));
    EXPECT_EQ(namesIn(store.waiting), QStringList{"M_1_sob_a.xml"});
}

TEST_F(Outbox, GivesUpOnARecipientThatTheServerHoldsOnToAndMailsTheRestWithinThreePasses)
{
    authority.listIssuer("219999990011", Date(2019, 1, 2), "cfe@trampa.example");
    const MailProxy tarpit(
        smtp().port(), Tampering{.way = Tampering::Way::Delay, .command = "RCPT TO:<cfe@trampa.example>", .delay = 1h});
    acceptInvoice();
    mailThrough(tarpit);
    leaveAcknowledgement("M_1_sob_a.xml", "219999990011");
    leaveAcknowledgement("M_2_sob_b.xml", supplierTaxId);
    leaveAcknowledgement("M_3_sob_c.xml", supplierTaxId);

    for (int passes = 0; passes < 3; ++passes) {
        EXPECT_EQ(workOutbox(), OutboxResult::Done);
        clock.advance(1min);
    }

    EXPECT_EQ(attachedTo(smtp()), (QStringList{"M_2_sob_b.xml", "M_3_sob_c.xml", mailedCopy}));
    EXPECT_EQ(namesIn(store.waiting), QStringList{"M_1_sob_a.xml"});
    EXPECT_EQ(tarpit.spoilt(), 1) << "the stalled file waits for its own wait";
    EXPECT_EQ(auditTrail().filter("sin respuesta"),
              QStringList{"Correo sin respuesta: M_1_sob_a.xml a cfe@trampa.example"});
    EXPECT_EQ(auditTrail().filter("no terminó a tiempo"), QStringList()) << "the server is not to blame";
}

TEST_F(Outbox, HoldsOnlyTheMailForAnAddressThatTheServerHoldsOnToAndMailsTheRestWithinThreePassesInEveryCycle)
{
    const MailProxy tarpit(
        smtp().port(),
        Tampering{.way = Tampering::Way::Delay, .command = "RCPT TO:<cfe@proveedor.example>", .delay = 1h});
    mailThrough(tarpit);
    // A supplier's envelope is answered by two files, both for its address.
    leaveAcknowledgement("M_86399999_sob_a.xml", supplierTaxId);
    leaveAcknowledgement("ME_86399999_sob_a.xml", supplierTaxId);

    // A pass a minute, for more than two waits, with a customer's copy accepted every five minutes.
    std::map<int, int> acceptedIn;
    std::map<int, int> mailedIn;
    for (int pass = 1; pass <= 70; ++pass) {
        if (pass % 5 == 0)
            issue({"FCFAC A", pass}, companyCustomer);
        EXPECT_EQ(workOutbox(), OutboxResult::Done);
        const QStringList mailed = attachedTo(smtp());
        for (int number = 5; number <= pass; number += 5) {
            const DocumentKey key{"FCFAC A", number};
            if (!mailedIn.contains(number) && !mailed.filter(QString::number(1110000000 + number)).isEmpty())
                mailedIn[number] = pass;
            if (!acceptedIn.contains(number)) {
                pdaemdgi3(ctx, key);
                if (stateOf(key) == DgiState::Accepted)
                    acceptedIn[number] = pass;
            }
        }
        clock.advance(1min);
        // The program starts again, and its record holds the address as before.
        if (pass == 35)
            ctx.unansweredMail.reset();
    }

    for (const auto& [number, accepted] : acceptedIn) {
        if (accepted < 68) {
            EXPECT_LE(mailedIn[number] - accepted, 3) << "the copy accepted in pass " << accepted;
        }
    }
    EXPECT_EQ(acceptedIn.size(), 14U);
    EXPECT_EQ(namesIn(store.waiting).filter("86399999"),
              (QStringList{"ME_86399999_sob_a.xml", "M_86399999_sob_a.xml"}));
    EXPECT_EQ(tarpit.spoilt(), 3) << "the address is tried once a wait, in passes 1, 31 and 61";
}

// A record of unanswered mail that lacks the addresses: the files have their address from the authority again, the
// server is held only on what the record shows, and the customer's copy goes within three passes, while the supplier's
// address waits.
class RecordWithoutAddresses : public Outbox {
protected:
    const QString answer = "M_86399999_sob_a.xml";
    const QString other = "ME_86399999_sob_a.xml";

    /// `tries` of the supplier's address: the untried answer goes, and waits.
    void mailsTheCopyWhileTheSupplierWaits(const QByteArray& record, int tries)
    {
        const MailProxy tarpit(
            smtp().port(),
            Tampering{.way = Tampering::Way::Delay, .command = "RCPT TO:<cfe@proveedor.example>", .delay = 1h});
        mailThrough(tarpit);
        leaveAcknowledgement(answer, supplierTaxId);
        leaveAcknowledgement(other, supplierTaxId);
        ASSERT_TRUE(writeFile("unanswered-mail.txt", record));

        EXPECT_EQ(workOutbox(), OutboxResult::Done);
        issue(invoice, companyCustomer);
        for (int passes = 0; passes < 3; ++passes) {
            clock.advance(1min);
            EXPECT_EQ(workOutbox(), OutboxResult::Done);
            pdaemdgi3(ctx, invoice);
        }

        EXPECT_EQ(attachedTo(smtp()), QStringList{mailedCopy});
        EXPECT_EQ(tarpit.spoilt(), tries) << "the supplier's address waits";
        EXPECT_TRUE(
            readFile("unanswered-mail.txt").value_or("").contains("@u cfe@proveedor.example " + answer.toUtf8()));
    }
};

// As the version before writes it: the supplier's two answers stalled at its address, and the server left alone.
TEST_F(RecordWithoutAddresses, OfTheVersionBefore)
{
    mailsTheCopyWhileTheSupplierWaits("2026-03-10T09:50:00 " + answer.toUtf8() + "\n2026-03-10T09:55:00 "
                                          + other.toUtf8() + "\n2026-03-10T09:55:00 *\n",
                                      0);
}

// Ours, cut short after its first file's line: the other answer has not been tried.
TEST_F(RecordWithoutAddresses, CutShort)
{
    mailsTheCopyWhileTheSupplierWaits("2026-03-10T09:55:00 " + answer.toUtf8() + "\n2026-03-10T09:55:00 |0 "
                                          + answer.toUtf8() + "\n2026-03-10T09:55:00 @r cfe@prov",
                                      1);
}

TEST_F(Outbox, GivesUpOnAMessageThatCannotGoInTimeAndMailsTheRestInTheNextPass)
{
    // A server that stops reading after its go-ahead for the first text: what does not fit in the
    // connection's buffers never goes.
    const MailProxy stuck(smtp().port(), Tampering{.way = Tampering::Way::Deaf, .command = "DATA", .times = 1});
    mailThrough(stuck);
    const QByteArray cover = "<ACKSobre><Caratula><RUCEmisor>" + QByteArray(supplierTaxId) + "</RUCEmisor></Caratula>";
    ASSERT_TRUE(store.waiting.add("M_1_sob_a.xml", cover + QByteArray(16'000'000, ' ') + "</ACKSobre>"));
    leaveAcknowledgement("M_2_sob_b.xml", supplierTaxId);

    for (int passes = 0; passes < 2; ++passes) {
        EXPECT_EQ(workOutbox(), OutboxResult::Done);
        clock.advance(1min);
    }

    EXPECT_EQ(attachedTo(smtp()), QStringList{"M_2_sob_b.xml"});
    EXPECT_EQ(namesIn(store.waiting), QStringList{"M_1_sob_a.xml"});
    EXPECT_EQ(auditTrail().filter("sin respuesta"),
              QStringList{"Correo sin respuesta: M_1_sob_a.xml a cfe@proveedor.example"});
}

TEST_F(Outbox, MailsTheRestWhileTheServerLeavesOneMessageUnansweredAndTriesThatOneAfterItsWait)
{
    const MailProxy picky(
        smtp().port(), Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 1h, .within = "M_2_sob_b.xml"});
    mailThrough(picky);
    for (const char* name : {"M_1_sob_a.xml", "M_2_sob_b.xml", "M_3_sob_c.xml", "M_4_sob_d.xml"})
        leaveAcknowledgement(name, supplierTaxId);

    for (int passes = 0; passes < 2; ++passes) {
        EXPECT_EQ(workOutbox(), OutboxResult::Done);
        clock.advance(1min);
    }
    EXPECT_EQ(attachedTo(smtp()), (QStringList{"M_1_sob_a.xml", "M_2_sob_b.xml", "M_3_sob_c.xml", "M_4_sob_d.xml"}))
        << "the second only as the server took it and said nothing";
    EXPECT_EQ(namesIn(store.waiting), QStringList{"M_2_sob_b.xml"});
    EXPECT_EQ(picky.spoilt(), 1);

    // After its wait it goes again, last; the server, which took others meanwhile, is not left alone for it.
    clock.advance(30min);
    leaveAcknowledgement("M_5_sob_e.xml", supplierTaxId);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(picky.spoilt(), 2);
    clock.advance(1min);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    EXPECT_EQ(namesIn(store.waiting), QStringList{"M_2_sob_b.xml"});
    EXPECT_EQ(attachedTo(smtp()).mid(4), (QStringList{"M_5_sob_e.xml", "M_2_sob_b.xml"}));
    EXPECT_EQ(picky.spoilt(), 2) << "and it waits again";
}

TEST_F(Outbox, MailsOnceWhatTheServerAnswersForAfterMailAnswerTimeoutButWithinMailTimeout)
{
    const MailProxy late(smtp().port(), Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 2s});
    mailThrough(late);
    // The answer comes a second after MailAnswerTimeout, and well within a tenth of the wait for the goodbye.
    settings.set("MailTimeout", "20");
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);

    for (int passes = 0; passes < 2; ++passes) {
        EXPECT_EQ(workOutbox(), OutboxResult::Done);
        clock.advance(31min);
    }

    EXPECT_EQ(smtp().messages().size(), 1U);
    EXPECT_EQ(namesIn(store.mailed), QStringList{"m_1_sob_a.xml"});
    EXPECT_EQ(auditTrail().filter("sin respuesta"), QStringList());
}

TEST_F(Outbox, SetsAsideWhatStandsInPlaceOfItsRecordOfUnansweredMailAndGoesOn)
{
    ASSERT_TRUE(writeFile("otro.txt", "ajeno\n"));
    const struct {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        {"una tubería", [] { return mkfifo("unanswered-mail.txt", 0600) == 0; }},
        {"un enlace", [] { return QFile::link("/dev/zero", "unanswered-mail.txt"); }},
        {"un enlace", [] { return QFile::link("otro.txt", "unanswered-mail.txt"); }},
        {"una carpeta", [] { return QDir().mkdir("unanswered-mail.txt"); }},
    };
    const MailProxy silent(smtp().port(), Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 1h});
    mailThrough(silent);
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);
    for (const auto& each : cases) {
        ASSERT_TRUE(each.make()) << each.what;
        ctx.unansweredMail.reset();
        clock.advance(31min);

        EXPECT_EQ(workOutbox(), OutboxResult::Done) << each.what;

        EXPECT_EQ(auditTrail().filter("unanswered-mail.txt").last(),
                  QString("Se apartó %1 en lugar de unanswered-mail.txt").arg(each.what));
        EXPECT_TRUE(readFile("unanswered-mail.txt").value_or("").sliced(19).startsWith(" M_1_sob_a.xml\n"))
            << each.what;
        for (const QString& aside :
             QDir().entryList({"unanswered-mail.txt.apartado-*"}, QDir::AllEntries | QDir::System))
            QFile::remove(aside) || QDir(aside).removeRecursively();
        ASSERT_TRUE(removeFile("unanswered-mail.txt"));
    }
    EXPECT_EQ(silent.spoilt(), 4) << "the file went at each pass, as its record was gone";
    EXPECT_EQ(readFile("otro.txt"), "ajeno\n") << "nothing written through the link";
}

TEST_F(Outbox, ForgetsNoUnansweredFileInAPassThatCannotListTheFolder)
{
    const MailProxy silent(smtp().port(), Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 1h});
    mailThrough(silent);
    leaveAcknowledgement("M_1_sob_a.xml", supplierTaxId);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);
    ASSERT_EQ(silent.spoilt(), 1);

    const QString efactur = store.waiting.path();
    ASSERT_TRUE(QDir().rename(efactur, efactur + ".fuera"));
    clock.advance(1min);
    mailFromOutbox(ctx);
    ASSERT_TRUE(QDir().rename(efactur + ".fuera", efactur));
    clock.advance(1min);
    EXPECT_EQ(workOutbox(), OutboxResult::Done);

    EXPECT_EQ(silent.connections(), 1) << "the file still waits for its wait";
    EXPECT_TRUE(readFile("unanswered-mail.txt").value_or("").contains(" M_1_sob_a.xml\n"));
}

std::string silenceOf(const testing::TestParamInfo<Tampering>& server)
{
    switch (server.param.way) {
    case Tampering::Way::Deaf:
        return "ReadsNothingAfterItsGoAhead";
    case Tampering::Way::Delay:
        return "ReadsAllAndNeverAnswers";
    case Tampering::Way::Withhold:
        return "AnswersOnlyTheGoodbye";
    default:
        return "TakesItAndHangsUp";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, SilentMailServer,
                         testing::Values(Tampering{.way = Tampering::Way::Deaf, .command = "DATA"},
                                         Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 1h},
                                         Tampering{.way = Tampering::Way::Withhold, .command = "."},
                                         Tampering{.way = Tampering::Way::Cut, .command = "."}),
                         silenceOf);

} // namespace
} // namespace telvoran
