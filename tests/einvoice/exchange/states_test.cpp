/*
 * Checks how a signed document's stored state follows what the authority says of it. `pdaemdgi3`
 * queries and stores the state, `pajudgi` adjusts it and returns an outcome with a message, and
 * `pconsultacfe` returns the answer as text. Most tests sign a document, send its envelope with
 * `pdaemdgi2`, which leaves a token in the document's log, and then ask; a log without a token
 * leads to a query by number. Scripted answers are used up in order, so they have to be set before
 * the call that they are meant for.
 */
#include "einvoice/exchange/outbox.h"
#include "einvoice/exchange/state_adjustment.h"
#include "einvoice/exchange/state_query.h"
#include "einvoice/exchange/state_text.h"
#include "einvoice/issuing/issuing.h"
#include "einvoice/store/cfe_record.h"
#include "exchange_fixture.h"
#include "tables/installation.h"

namespace telvoran {
namespace {

using namespace std::chrono_literals;
using sandbox::Behaviour;
using sandbox::Service;

const DocumentKey ticket{"FCTIK A", 123};
const sandbox::CfeId ticketCfe{101, "A", 123};
const QString reasons = "<Motivo>E05</Motivo><Glosa>No cumple validaciones de Formato comprobantes</Glosa>"
                        "<Detalle>Rechazo simulado</Detalle>";

// The constructors are inherited so that a derived suite can choose the database engine, as
// `StatesOnPostgres` does.
class States : public ExchangeTest {
protected:
    using ExchangeTest::ExchangeTest;

    /// Gives the document's log once the authority has taken its envelope in.
    QString send(const DocumentKey& key)
    {
        issue(key);
        EXPECT_EQ(pdaemdgi2(ctx), OutboxResult::Done);
        return logOf(key);
    }
};

TEST_F(States, AreAskedByTokenFromTheTimeThatTheAuthorityNamed)
{
    // The authority allows the query 60 seconds after it takes the envelope in. The first call
    // comes too early and must leave state and status line alone; the second comes at exactly 60
    // seconds and is answered.
    authority.setQueryDelay(60s);
    const QString log = send(ticket);
    // Signing and sending may have shown statuses of their own; clearing them leaves just those of
    // the queries.
    op.statuses.clear();

    pdaemdgi3(ctx, ticket);
    EXPECT_EQ(stateOf(ticket), DgiState::Signed);
    EXPECT_EQ(op.statuses, QStringList());

    clock.advance(60s);
    pdaemdgi3(ctx, ticket);
    EXPECT_EQ(stateOf(ticket), DgiState::Accepted);
    // 1001 is the `IdReceptor` that the envelope's reply left in the log.
    EXPECT_EQ(stored(ticket)[DOCUME::DocuIdResp], 1001);
    EXPECT_EQ(logOf(ticket), log);
    EXPECT_EQ(op.statuses, (QStringList{"Consultando Estado de Comprobante FCTIK A     123", " "}));

    pdaemdgi3(ctx, ticket);
    // One query in all: neither the early call nor the one after the acceptance reached the
    // service.
    EXPECT_EQ(standIn.received(Service::EnvelopeState).size(), 1U);
}

TEST_F(States, ARejectionByTokenStandsOnlyWhenNoOtherEnvelopeWasAccepted)
{
    const DocumentKey repeated{ticket.type, 124};
    authority.rejectCfe(ticketCfe);
    const QString log = send(ticket);
    // This has to come before the second `send`: the authority then already holds 124 as accepted
    // when the new envelope arrives. The state by token is a rejection, and the query by number
    // finds the acceptance, which is why the log ends in "sin Token".
    authority.rememberCfe({101, "A", 124}, "AE");
    const QString repeatedLog = send(repeated);

    pdaemdgi3(ctx, ticket);
    pdaemdgi3(ctx, repeated);

    EXPECT_EQ(stateOf(ticket), DgiState::Rejected);
    EXPECT_EQ(logOf(ticket), log + reasons + "\r\n");
    // The CFE type 101 followed by the number 123 in seven digits, not a receiver's id such as the
    // 1001 of an accepted document.
    EXPECT_EQ(stored(ticket)[DOCUME::DocuIdResp], 1010000123);
    EXPECT_EQ(stateOf(repeated), DgiState::Accepted);
    EXPECT_EQ(logOf(repeated), repeatedLog + "\r\n---\r\nAprobado sin Token");
    EXPECT_EQ(stored(repeated)[DOCUME::DocuIdResp], 1003);
}

// What the authority says of a number that the record has for another document's signing is that one's: neither the
// state query nor the adjustment takes it for a document that does not hold the number.
TEST_F(States, OfANumberThatAnotherSigningHoldsAreNotTaken)
{
    const DocumentKey first = issue({"FCFAC A", 40}, companyCustomer);
    pdaemdgi2(ctx);
    pdaemdgi3(ctx, first);
    ASSERT_EQ(stateOf(first), DgiState::Accepted);
    // A row that another program marked as sent, with no signing in its log: its number is its kind's.
    const DocumentKey moved = addDocument({"FCDOT A", 40}, companyCustomer, {TestLine()},
                                          {DOCUME::DocuStatDG(DgiState::Signed), DOCUME::DocuXML("log")});
    // Counted before the two calls, because the first document's own pass may have used the
    // service. The same count afterwards shows that nothing was asked about `moved`.
    const std::size_t asked = standIn.received(Service::CfeState).size();

    pdaemdgi3(ctx, moved);
    const AdjustmentResult adjusted = pajudgi(ctx, moved);

    EXPECT_EQ(standIn.received(Service::CfeState).size(), asked);
    EXPECT_EQ(stateOf(moved), DgiState::Signed);
    EXPECT_EQ(adjusted.outcome, Adjustment::NotItsNumber);
    EXPECT_THAT(auditTrail(),
                testing::Contains(QString("Estado sin consultar: FCDOT A      40 no tiene su número de CFE")));
}

TEST_F(States, WithoutATokenAreAskedByNumberAndChangeEvenWhenTheLogIsFull)
{
    // Five characters are left in the field, while the separator and "Aprobado sin Token" need 25.
    // The note is then left out whole, not cut short, and the state changes all the same.
    const QString fullLog(DOCUME::DocuXML.width - 5, u'x');
    const struct {
        const char* atAuthority;
        QString log;
        DgiState state;
        QString appended;
    } cases[] = {
        {"AE", "log", DgiState::Accepted, "\r\n---\r\nAprobado sin Token"},
        {"BE", "log", DgiState::Rejected, "\r\n---\r\nRechazado sin Token"},
        {"CE", "log", DgiState::Signed, ""},
        {"AE", fullLog, DgiState::Accepted, ""},
    };
    // Each case gets a document of its own, numbered from 1 in the order of the table, so no case
    // sees the state or the log of another.
    int number = 0;
    for (const auto& each : cases) {
        const DocumentKey key = addDocument({ticket.type, ++number}, walkInCustomer, {},
                                            {DOCUME::DocuStatDG(DgiState::Signed), DOCUME::DocuXML(each.log)});
        authority.rememberCfe({101, "A", number}, each.atAuthority);

        pdaemdgi3(ctx, key);

        EXPECT_EQ(stateOf(key), each.state) << number;
        EXPECT_TRUE(logOf(key) == each.log + each.appended) << number;
    }
}

TEST_F(States, GoByTheLineOfThisSignatureAndKeepAnIdThatDoesNotFit)
{
    // An id of eleven digits is too large for the field. The test puts it into the log because
    // that is where the query takes the id from; the document must still be accepted and keep the
    // 1010000123 that it had.
    const QString log = send(ticket).replace("<IdReceptor>1001", "<IdReceptor>12345678901");
    setDocument(ticket, {DOCUME::DocuXML(log)});
    const auto line = [](const char* number, const char* time, const char* state) {
        return QStringLiteral("<ACKCFE_Det><TipoCFE>101</TipoCFE><NroCFE>%1</NroCFE><TmstCFE>2026-03-10T%2-03:00"
                              "</TmstCFE><Estado>%3</Estado></ACKCFE_Det>")
            .arg(number, time, state);
    };
    // Of the three lines only the last is this signing's: the first is for number 12, the second
    // for 123 but signed at 09:00 instead of 10:00. Taking either would give CE and leave the
    // document as signed. The oversized `CantenSobre` must not spoil the reading of the rest.
    standIn.scriptAnswer(Service::EnvelopeState, "<ACKCFE><CantenSobre>999999999999</CantenSobre>"
                                                     + line("12", "10:00:00", "CE") + line("123", "09:00:00", "CE")
                                                     + line("123", "10:00:00", "AE") + "</ACKCFE>");

    pdaemdgi3(ctx, ticket);

    EXPECT_EQ(stateOf(ticket), DgiState::Accepted);
    EXPECT_EQ(stored(ticket)[DOCUME::DocuIdResp], 1010000123);
}

TEST_F(States, ANoteIssuedAsATicketsIsAskedAsOne)
{
    issue(ticket);
    const DocumentKey note = addDocument({"NCRFA A", 5}, walkInCustomer, {TestLine()},
                                         {DOCUME::DocuAfcTip(ticket.type), DOCUME::DocuAfcNro(ticket.number)});
    ASSERT_EQ(penviacfe(ctx, note), IssueError::None);
    // The authority holds a refused 112 A 5, so a query under type 112 would bring BE. The AE
    // below shows that the note, which refers to a ticket, is asked under the type of a ticket's
    // note.
    authority.rememberCfe({112, "A", 5}, "BE");
    pdaemdgi2(ctx);

    EXPECT_EQ(pconsultacfe(ctx, note), "AE\r\nAceptado");
    pdaemdgi3(ctx, note);
    EXPECT_EQ(stateOf(note), DgiState::Accepted);
}

TEST_F(States, TheirTextTellsWhatEachEnvelopeSaid)
{
    addDocument(ticket, walkInCustomer);
    EXPECT_EQ(pconsultacfe(ctx, {"OTROS A", 1}), "");
    EXPECT_EQ(pconsultacfe(ctx, ticket), "??\r\nNo Recibido");
    standIn.script(Service::CfeState, Behaviour::Fault);
    EXPECT_EQ(pconsultacfe(ctx, ticket), "  \r\nNo hubo respuesta de DGI");

    // Two envelopes hold the same CFE, the first refused and the second accepted, so the text has
    // to weigh them against each other.
    authority.rememberCfe(ticketCfe, "BE", "T1");
    authority.rememberCfe(ticketCfe, "AE", "T2");
    // The scripted BE makes `pconsultacfe` go on to the envelopes that held the CFE and ask for
    // the state of each. As T2 was accepted, the text opens with AE although the first answer was
    // BE.
    const auto askRejected = [&] {
        standIn.scriptAnswer(Service::CfeState,
                             "<Ackconsultaestadocfe><EstadoCFE>BE</EstadoCFE></Ackconsultaestadocfe>");
        return pconsultacfe(ctx, ticket);
    };
    EXPECT_EQ(askRejected(), "AE\r\nAceptado\r\nBE\r\nRechazado\r\n" + reasons
                                 + "\r\n<TS>T1</TS>\r\n<TS>T2</TS>\r\nCantidad de Envíos:   2");

    // Served in order: the first envelope's state is heard, the second's is not. A rejection
    // cannot stand while one envelope has not answered, as that one may have been accepted, so the
    // verdict is undecided.
    standIn.script(Service::EnvelopeState, Behaviour::Normal);
    standIn.script(Service::EnvelopeState, Behaviour::Silence);
    EXPECT_EQ(verdictOf(askRejected()), CfeVerdict::Undecided);

    // Without the list of envelopes there is none to count, and the text carries neither AE nor
    // BE.
    standIn.script(Service::CfeEnvelopes, Behaviour::Silence);
    EXPECT_EQ(askRejected(), "Cantidad de Envíos:   0");
}

TEST_F(States, AreAdjustedToTheAuthoritysAndAudited)
{
    // `status` and `before` are what the row holds, `after` the state that must be stored; a null
    // `atAuthority` means that the authority does not know the CFE. Some rows must stay as they
    // are: a state of -2 is not turned into -1 by BE, CE decides nothing, and a document with
    // status -1 keeps its state 1 even against AE.
    const struct {
        int status;
        int before;
        const char* atAuthority;
        int after;
        Adjustment outcome;
        const char* message;
    } cases[] = {
        {0, 1, "AE", 2, Adjustment::Accepted, "DGI: Ajuste de Estado DGI de FCTIK A       1  1 -> 2"},
        {-8, -3, "AE", 2, Adjustment::Accepted, "DGI: Ajuste de Estado DGI de FCTIK A       2 -3 -> 2"},
        {0, 2, "BE", -1, Adjustment::Rejected, "DGI: Ajuste de Estado DGI de FCTIK A       3  2 -> -1"},
        {0, 1, nullptr, 1, Adjustment::UnknownToAuthority, "FCTIK A       4  Comprobante Desconocido por DGI"},
        {0, 2, "AE", 2, Adjustment::Unchanged, ""},
        {0, -2, "BE", -2, Adjustment::Unchanged, ""},
        {0, 1, "CE", 1, Adjustment::Unchanged, ""},
        {-1, 1, "AE", 1, Adjustment::Unchanged, ""},
        {0, -2, nullptr, -2, Adjustment::UnknownToAuthority, "FCTIK A       9  Comprobante Desconocido por DGI"},
    };
    // Documents are numbered from 1 in table order, which is where the numbers inside the expected
    // messages come from: the fourth row speaks of FCTIK A 4.
    int number = 0;
    for (const auto& each : cases) {
        const DocumentKey key = addDocument({ticket.type, ++number}, walkInCustomer, {},
                                            {DOCUME::DocuStatus(each.status), DOCUME::DocuStatDG(each.before)});
        if (each.atAuthority)
            authority.rememberCfe({101, "A", number}, each.atAuthority);

        const AdjustmentResult result = pajudgi(ctx, key);

        EXPECT_EQ(result.outcome, each.outcome) << number;
        EXPECT_EQ(result.message, each.message);
        EXPECT_EQ(stored(key)[DOCUME::DocuStatDG], each.after) << number;
    }
    // Of the documents that it does not know, the trail names once a day those that were sent.
    EXPECT_EQ(pajudgi(ctx, {ticket.type, 4}).outcome, Adjustment::UnknownToAuthority);
    // The ninth document, unknown too but with state -2, gets its message as a result and no line
    // here. The second call for number 4 adds no line either.
    EXPECT_EQ(auditTrail(), (QStringList{cases[0].message, cases[1].message, cases[2].message, cases[3].message}));

    standIn.script(Service::CfeState, Behaviour::Silence);
    EXPECT_EQ(pajudgi(ctx, {ticket.type, 1}).outcome, Adjustment::NoAnswer);
    // This comes last because it leaves the company without a usable certificate, and no later
    // query could be made.
    setCompany({EMPRES::EmprCertif("ninguno.pem")});
    EXPECT_EQ(pajudgi(ctx, {ticket.type, 1}).outcome, Adjustment::NoCertificate);
}

// Runs on PostgreSQL, as the test needs a second connection that holds a lock on a single row.
class StatesOnPostgres : public States {
protected:
    StatesOnPostgres() : States(Dialect::PostgreSql) {}
};

TEST_F(StatesOnPostgres, WaitForALockedRowAndNeverAuditAheadOfTheState)
{
    send(ticket);
    // The other connection locks the row before the adjustment starts, so `pajudgi` has to wait.
    // Its pause hook is the only place where the lock is let go; without that commit the row would
    // stay locked.
    ASSERT_TRUE(other().findForUpdate(documentRow(ticket)));
    op.onPause = [&] { other().commit(); };
    QStringList writes;
    // Keeps the first word of each statement that is not a SELECT, and returns nothing so that the
    // statement runs as usual.
    db.watch([&](const QString& statement) {
        if (!statement.startsWith(u"SELECT"))
            writes << statement.section(u' ', 0, 0);
        return std::nullopt;
    });

    EXPECT_EQ(pajudgi(ctx, ticket).outcome, Adjustment::Accepted);

    db.watch({});
    // The state is updated first, the audit line inserted next, and one commit closes both, so the
    // trail cannot tell of a change that was not stored.
    EXPECT_EQ(writes.mid(0, 3), (QStringList{"UPDATE", "INSERT", "COMMIT"}));
    EXPECT_EQ(stateOf(ticket), DgiState::Accepted);
}

/// Another program swaps the numbers of two documents, before their envelopes go or after.
class SwappedNumbers : public States, public testing::WithParamInterface<bool> {};

TEST_P(SwappedNumbers, NeitherTakesTheOthersStateUntilTheyArePutRight)
{
    const bool afterTheEnvelopes = GetParam();
    const DocumentKey other{ticket.type, 124};
    issue(ticket);
    issue(other);
    // Only 123 is refused, so the two documents end in different states and a mix-up between them
    // would show.
    authority.rejectCfe(ticketCfe);
    if (afterTheEnvelopes) {
        EXPECT_EQ(pdaemdgi2(ctx), OutboxResult::Done);
    }
    // Read after the optional sending, so in that case both logs already hold their tokens. They
    // are also what puts the rows right at the end.
    const QString ticketLog = logOf(ticket), otherLog = logOf(other);
    // Changes nothing but the log of each row. The first argument goes under 123, the second under
    // 124.
    const auto swap = [&](const QString& under123, const QString& under124) {
        db.update({DOCUME::DocuXML(under123)}, documentRow(ticket));
        db.update({DOCUME::DocuXML(under124)}, documentRow(other));
        db.commit();
    };
    swap(otherLog, ticketLog);

    // In the case where nothing was sent before, the envelopes leave now, while each row holds the
    // other's signing. Their tokens must then be written to neither row.
    EXPECT_EQ(pdaemdgi2(ctx), OutboxResult::Done);
    EXPECT_EQ(logOf(ticket), otherLog) << "no token of the other's envelope";
    EXPECT_EQ(logOf(other), ticketLog);
    // The second round shows that asking again changes nothing, and that the trail still names
    // each document just once.
    for (int pass = 0; pass < 2; ++pass) {
        pdaemdgi3(ctx, ticket);
        pdaemdgi3(ctx, other);
        EXPECT_EQ(pajudgi(ctx, ticket).outcome, Adjustment::NotItsNumber);
    }
    EXPECT_EQ(stateOf(ticket), DgiState::Signed);
    EXPECT_EQ(stateOf(other), DgiState::Signed);
    const CfeRecord& record = CfeRecord::of(ctx);
    // The record must not learn the wrong state either: both signings stay as signed until the
    // rows are right again.
    EXPECT_EQ(record.holderOf({101, "A", 123})->state, DgiState::Signed);
    EXPECT_EQ(record.holderOf({101, "A", 124})->state, DgiState::Signed);
    // Without a token each would be asked by the other's number; with one, the other's envelope has no line for it.
    const QStringList unasked{"Estado sin consultar: FCTIK A     123 no tiene su número de CFE",
                              "Estado sin consultar: FCTIK A     124 no tiene su número de CFE"};
    EXPECT_EQ(auditTrail().filter("Estado sin consultar"), afterTheEnvelopes ? QStringList() : unasked);

    // With its own log back under each number, a single query settles both, in the rows and in the
    // record alike.
    swap(ticketLog, otherLog);
    pdaemdgi3(ctx, ticket);
    pdaemdgi3(ctx, other);
    EXPECT_EQ(stateOf(ticket), DgiState::Rejected);
    EXPECT_EQ(stateOf(other), DgiState::Accepted);
    EXPECT_EQ(record.holderOf({101, "A", 123})->state, DgiState::Rejected);
    EXPECT_EQ(record.holderOf({101, "A", 124})->state, DgiState::Accepted);
}

INSTANTIATE_TEST_SUITE_P(BeforeOrAfterTheEnvelopesGo, SwappedNumbers, testing::Bool());

} // namespace
} // namespace telvoran
