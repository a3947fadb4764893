#include "einvoice/services/authority.h"
#include "einvoice/services/central_bank.h"
#include "einvoice/services/provider_inbox.h"
#include "einvoice/services/web_service.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/xml_signature.h"
#include "platform/os/files.h"
#include "sandbox/cfe_rules.h"
#include "support/einvoice/authority_fixture.h"
#include "support/einvoice/sample_envelope.h"

#include <QDir>
#include <QScopeGuard>

#include <functional>
#include <set>

namespace telvoran {
namespace {

using sandbox::Behaviour;
using sandbox::ParsedXml;
using sandbox::Service;
using testing::ElementsAre;
using testing::IsEmpty;

// The last day of the range in which the sample invoice is found, and the date of the report and
// of the bank's rate.
const Date day(2026, 3, 10);

// The helpers parse replies so that tests can compare single elements. A call that failed gives an
// empty reply, which parses to an element that tests false.
class Services : public AuthorityTest {
protected:
    ParsedXml send(const QString& envelope) { return ParsedXml::parse(xcall(ctx, "sobre", envelope)); }

    // Asks for the state of an envelope with the id and token taken from the answer to send().
    // Both go into the XML unescaped, so they must hold no markup.
    ParsedXml askByToken(const QString& id, const QString& token)
    {
        return ParsedXml::parse(xcall(ctx, "estado",
                                      "<ConsultaCFE xmlns=\"http://dgi.gub.uy\"><IdReceptor>" + id
                                          + "</IdReceptor><Token>" + token + "</Token></ConsultaCFE>"));
    }

    /// The arguments of a service's last call, as "name=value".
    QStringList lastArguments(Service service, const char* wrapper)
    {
        // The service must have had a call already, as back() on an empty list is undefined. The
        // arguments keep the order of the message, so ElementsAre checks their order too.
        QStringList arguments;
        for (const auto& child : ParsedXml::parse(standIn.received(service).back().message).find(wrapper).children())
            arguments << child.name() + '=' + child.text();
        return arguments;
    }

    // The CDATA section carries the signed document with its markup unescaped, so the signature
    // still covers the same characters. A document holding "]]>" would end the section early.
    QString inboxRequest(const QString& cfe) const
    {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Invoke><req>"
               "<CfeXmlOTexto><![CDATA[ "
               + cfe + " ]]></CfeXmlOTexto></req></Invoke></s:Body></s:Envelope>";
    }
};

TEST_F(Services, AnEnvelopeIsAcceptedAndEveryQueryKnowsItOverOneConnection)
{
    // The 7 becomes the invoice's number, and the queries below look for it as type 111, series A,
    // number 7.
    const QString envelope = signedSampleEnvelope(ctx, 7);
    const auto answer = send(envelope);
    EXPECT_EQ(answer.name(), "xmlData");
    ASSERT_EQ(answer.text("Estado"), "AS");
    // The text must arrive unchanged to the character, since a change within a signed document
    // would break its digest.
    EXPECT_EQ(standIn.received(Service::Envelope).at(0).document, envelope);

    EXPECT_EQ(askByToken(answer.text("IDRespuesta"), answer.text("Token")).find("ACKCFE_Det").text("Estado"), "AE");
    // The series is given with a blank in front, and the arguments checked next show that it goes
    // out trimmed.
    EXPECT_EQ(ParsedXml::parse(xStatCFE(ctx, 111, " A", 7)).text("EstadoCFE"), "AE");
    EXPECT_THAT(lastArguments(Service::CfeState, "Cfeid"), ElementsAre("TipoCFE=111", "Serie=A", "Nro=7"));
    // A number that was not sent still gets a reply, and the zero year in its time is what tells
    // it from a known one.
    EXPECT_EQ(ParsedXml::parse(xStatCFE(ctx, 111, "A", 8)).text("Fechahora").left(4), "0000");
    EXPECT_EQ(ParsedXml::parse(xEnviosCFE(ctx, 111, "A", 7)).text("Token"), answer.text("Token"));
    // An empty series and number 0 do not narrow the search: the range of two days still finds
    // invoice 7.
    EXPECT_EQ(ParsedXml::parse(xDiaCFE(ctx, companyTaxId, 111, day - 1, day)).text("Nro"), "7");
    EXPECT_THAT(lastArguments(Service::ReceivedCfes, "Consultacferecibidos"),
                ElementsAre("RUCEmisor=210000000019", "TipoCFE=111", "Serie=", "Nro=0", "FechaDesde=2026-03-09",
                            "FechaHasta=2026-03-10"));
    EXPECT_THAT(standIn.complaints(), IsEmpty());

    std::set<int> connections;
    for (const auto service : {Service::Envelope, Service::EnvelopeState, Service::CfeState, Service::ReceivedCfes}) {
        for (const auto& call : standIn.received(service)) {
            connections.insert(call.connection);
            EXPECT_TRUE(call.offeredCertificate);
        }
    }
    EXPECT_EQ(connections.size(), 1U);
}

TEST_F(Services, AReportIsAcceptedOnceAndListed)
{
    const QString report = xCryptoSign(ctx,
                                       "<Reporte><Caratula version=\"1.0\"><RUCEmisor>210000000019</RUCEmisor>"
                                       "<FechaResumen>2026-03-10</FechaResumen><SecEnvio>1</SecEnvio>"
                                       "<TmstFirmaEnv>2026-03-11T02:00:00-03:00</TmstFirmaEnv>"
                                       "<CantComprobantes>0</CantComprobantes></Caratula></Reporte>",
                                       "Reporte");
    // The service's name is given in capitals here and in small letters below, and both reach the
    // report service.
    EXPECT_EQ(ParsedXml::parse(xcall(ctx, "REPORTE", report)).text("Estado"), "AR");
    // The same report again repeats sequence 1, which the first sending has used up, so it is
    // refused for its sequence although its signature still holds.
    EXPECT_EQ(ParsedXml::parse(xcall(ctx, "reporte", report)).text("Glosa"),
              "La secuencia indicada en el reporte no es correcta");
    // Two sendings give two entries, although only the first was accepted.
    EXPECT_EQ(ParsedXml::parse(xStatRep(ctx, day)).all("DatosReporte").size(), 2U);
    // Without a sequence in the call, the argument still goes out, but empty.
    EXPECT_THAT(lastArguments(Service::ReportState, "Consultaenviosreporte"),
                ElementsAre("FechaResumen=2026-03-10", "Secuencia=", "IdEmisor=0"));
    EXPECT_THAT(standIn.complaints(), IsEmpty());

    // The sequence is raised after signing, so the digest no longer fits the text. The refusal is
    // for the signature this time, as the complaint shows.
    EXPECT_EQ(
        ParsedXml::parse(xcall(ctx, "reporte", QString(report).replace("<SecEnvio>1", "<SecEnvio>2"))).text("Estado"),
        "BR");
    EXPECT_THAT(standIn.complaints(), ElementsAre("WS_eFactura.EFACRECEPCIONREPORTE: the digest does not match"));
}

TEST_F(Services, TheStandInRejectsDuplicatesMiscountsAndBrokenSignatures)
{
    standIn.script(Service::Envelope, Behaviour::LoseReply);
    EXPECT_FALSE(send(signedSampleEnvelope(ctx, 1)));
    EXPECT_EQ(send(signedSampleEnvelope(ctx, 1)).text("Motivo"), "S08");
    EXPECT_EQ(authority.stateOf({111, "A", 1}), "AE");

    // The envelope claims two documents and holds one. It is refused as a whole, so its invoice
    // gets no state.
    EXPECT_EQ(send(signedSampleEnvelope(ctx, 2).replace("<CantCFE>1", "<CantCFE>2")).text("Estado"), "BS");
    EXPECT_EQ(authority.stateOf({111, "A", 2}), "");

    // A word changed inside a signed document does not stop the envelope from being answered with
    // an id and a token. The bad signature shows only when the state is asked for.
    const auto answer = send(signedSampleEnvelope(ctx, 3).replace("Yerba", "Hierba"));
    EXPECT_EQ(askByToken(answer.text("IDRespuesta"), answer.text("Token")).text("Glosa"),
              "Firma electrónica no es válida");
    // The right id with another token gets an empty reply.
    EXPECT_FALSE(askByToken(answer.text("IDRespuesta"), "b3Rybw=="));
    EXPECT_EQ(standIn.complaints().size(), 3);
}

TEST_F(Services, TheStandInRefusesWhatTheAuthoritysRulesRefuseWithoutItsSchemas)
{
    // Its own rules, which the schemas would share in part.
    const QByteArray schemas = qgetenv("DGI_SCHEMA_DIR");
    qunsetenv("DGI_SCHEMA_DIR");
    const auto restore = qScopeGuard([&] { qputenv("DGI_SCHEMA_DIR", schemas); });
    using Change = std::function<void(dgi_CFEDefTypeeFact&)>;
    // Each case has a name, the number of items, a change made before signing, and the expected
    // refusal. S04 refuses the envelope, E05 only the document in it, and an empty text means
    // acceptance. The changes start from a net amount of 100 with 22 of tax, so 122 is both the
    // total and the amount to pay.
    const std::vector<std::tuple<const char*, int, Change, QString>> cases{
        {"a ticket's code in an invoice", 1, [](auto& invoice) { invoice.encabezado.iddoc.tipocfe = 101; }, "S04"},
        {"a foreign document", 1, [](auto& invoice) { invoice.encabezado.receptor.tipodocrecep = 4; }, "S04"},
        {"a receiver abroad", 1, [](auto& invoice) { invoice.encabezado.receptor.codpaisrecep = "BR"; }, "S04"},
        {"201 items", 201, [](auto&) {}, "S04"},
        {"dollars without a rate", 1, [](auto& invoice) { invoice.encabezado.totales.tpomoneda = "USD"; }, "E05"},
        {"a basic total 3 cents off", 1,
         [](auto& invoice) { invoice.encabezado.totales.mntnetoivatasabasica = 99.97_dec; }, "E05"},
        {"two cents off, as two roundings leave it", 1,
         [](auto& invoice) {
             // The total follows the tax, 100 + 21.98 = 121.98, so nothing is off but the tax
             // itself, by two cents from 22. That much is let through, while the three cents of
             // the case above are not.
             auto& totals = invoice.encabezado.totales;
             totals.mntivatasabasica = 21.98_dec;
             totals.mnttotal = totals.mntpagar = 121.98_dec;
         },
         ""},
        {"a total a peso above its parts", 1, [](auto& invoice) { invoice.encabezado.totales.mnttotal = 123; }, "E05"},
        {"an amount to pay a peso below the total", 1, [](auto& invoice) { invoice.encabezado.totales.mntpagar = 121; },
         "E05"},
        {"what is not billable, left out of the amount to pay", 1,
         [](auto& invoice) { invoice.encabezado.totales.montonf = 1; }, "E05"},
        {"both a peso off", 1,
         [](auto& invoice) { invoice.encabezado.totales.mnttotal = invoice.encabezado.totales.mntpagar = 123; }, "E05"},
        {"a tax id with a wrong check digit", 1,
         [](auto& invoice) { invoice.encabezado.receptor.docrecep = "211111110013"; }, "E05"},
        {"a tax id whose check would be 10", 1,
         [](auto& invoice) { invoice.encabezado.receptor.docrecep = "211111110040"; }, "E05"},
        {"a tax id of 11 digits", 1, [](auto& invoice) { invoice.encabezado.receptor.docrecep = "21111111001"; },
         "E05"},
    };
    // The loop adds one before use, so the cases take the numbers 11, 12 and so on. With a number
    // of its own, no case is a duplicate, and stateOf() cannot find the state of another case.
    int number = 10;
    for (const auto& [what, lines, change, refusal] : cases) {
        SCOPED_TRACE(what);
        dgi_EnvioCFE envelope = sampleEnvelope(ctx, ++number);
        dgi_CFEDefType cfe = sampleInvoice(number, lines);
        change(cfe.efact);
        // The sample's own invoice gives way to the changed one, so the envelope still holds a
        // single document, matching its count.
        envelope.cfes.remove();
        envelope.cfes.add(cfe);
        // Signing comes after the change, so the signature holds and the refusal can be only for
        // the rule under test.
        const auto answer = send(xCryptoSign(ctx, envelope.toXml(), "CFE"));
        const QString state = authority.stateOf({111, "A", number});
        // An envelope refused as a whole leaves no trace of its invoice. Otherwise the envelope is
        // accepted, and the invoice is looked up for its own state.
        if (refusal == "S04") {
            EXPECT_EQ(answer.text("Motivo"), "S04");
            EXPECT_EQ(state, "");
        } else {
            EXPECT_EQ(answer.text("Estado"), "AS");
            EXPECT_EQ(state, refusal.isEmpty() ? "AE" : "BE");
            // For the accepted case the expected reason is empty, which is also what an answer
            // without a reason reads as.
            EXPECT_EQ(askByToken(answer.text("IDRespuesta"), answer.text("Token")).text("Motivo"), refusal);
        }
    }
    // One complaint is due for each refused case, 13 of the 14 here. Counting them from the table
    // keeps the check right when a case is added.
    const auto refused = std::ranges::count_if(cases, [](const auto& each) { return !std::get<3>(each).isEmpty(); });
    EXPECT_EQ(standIn.complaints().size(), refused);
}

// Weights 2, 9, 8, 7, 6, 3 and 4 from the left of seven digits: 1234567 gives 148, and so the digit 2.
TEST(StandIn, AnIdentityCardEndsInItsCheckDigit)
{
    // Builds the smallest ticket that has a receiver, with document type 3, the identity card. An
    // empty result means no fault.
    const auto faultOf = [](const char* document) {
        return sandbox::cfeReceiverFault(ParsedXml::parse(
            QString("<CFE><eTck><Encabezado><Receptor><TipoDocRecep>3</TipoDocRecep><DocRecep>%1</DocRecep>"
                    "</Receptor></Encabezado></eTck></CFE>")
                .arg(document)));
    };
    // The check digit brings the sum to the next multiple of ten: 150 - 148 = 2 here, and 270 -
    // 261 = 9 for the card below.
    EXPECT_EQ(faultOf("12345672"), "");
    EXPECT_EQ(faultOf("9876549"), ""); // six digits: 0 * 2 + 9 * 9 + 8 * 8 + ... + 4 * 4 = 261
    // A wrong digit, a missing one, a hyphen, an empty text and a digit too many. "1234567" is
    // read as 123456 with the check digit 7, but 9 + 16 + 21 + 24 + 15 + 24 = 109 asks for 1.
    for (const char* wrong : {"12345673", "1234567", "1234567-2", "", "123456720"}) {
        SCOPED_TRACE(wrong);
        EXPECT_NE(faultOf(wrong), "");
    }
}

// Two lines of 10.005 under one code, shown as 10.01 each, and one of 3 under another.
TEST(StandIn, AWithholdingReceiptsTotalAddsItsTotalsByCode)
{
    // Fills in the receipt's total and the total of its first code. The second code stays at 3, so
    // a sound total is the first code's plus 3.
    const auto faultOf = [](const char* total, const char* firstCode) {
        return sandbox::cfeAmountsFault(
            ParsedXml::parse(QString("<CFE><eResg><Encabezado><IdDoc><TipoCFE>182</TipoCFE></IdDoc><Totales>"
                                     "<MntTotRetenido>%1</MntTotRetenido>"
                                     "<RetencPercep><CodRet>2183114</CodRet><ValRetPerc>%2</ValRetPerc></RetencPercep>"
                                     "<RetencPercep><CodRet>N/A</CodRet><ValRetPerc>3</ValRetPerc></RetencPercep>"
                                     "</Totales></Encabezado></eResg></CFE>")
                                 .arg(total, firstCode)));
    };
    // 2 * 10.01 + 3 = 23.02. The total must add the amounts as shown by code; adding the unrounded
    // lines, 2 * 10.005 + 3, gives the 23.01 that is refused below.
    EXPECT_EQ(faultOf("23.02", "20.02"), "");
    // Signs are kept when adding: -20.02 + 3 = -17.02.
    EXPECT_EQ(faultOf("-17.02", "-20.02"), "");
    EXPECT_EQ(faultOf("23.01", "20.02"), "MntTotRetenido is 23.01, and its totals by code add to 23.02");
    // This total leaves out the 3 of the second code.
    EXPECT_NE(faultOf("20.02", "20.02"), "");
}

TEST_F(Services, EveryFailureOfTheTransportIsAnEmptyReply)
{
    // A short bound, because the Hang case ends only by running out of time.
    settings.set("SoapTimeout", "1");
    int pauses = 0;
    op.onPause = [&] { ++pauses; };
    for (const auto behaviour : {Behaviour::Silence, Behaviour::Fault, Behaviour::Garbage, Behaviour::Hang}) {
        standIn.script(Service::CfeState, behaviour);
        // The count starts again for each behaviour, so after the loop it holds the pauses of the
        // last one, Hang. The order of the list matters for the check below.
        pauses = 0;
        EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
    }
    EXPECT_GT(pauses, 0) << "the window stays alive";
    // The long bound is back before the large reply below, so that size and not time decides.
    settings.set("SoapTimeout", "60");

    // The closing tag of the outer element is missing, so a reply cut short counts as none,
    // although its state could be read.
    standIn.scriptAnswer(Service::CfeState, "<Ackconsultaestadocfe><EstadoCFE>AE</EstadoCFE>");
    EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
    // The blanks alone fill the limit, and the tags around them take the reply past it.
    standIn.scriptAnswer(Service::CfeState, "<Ackconsultaestadocfe>" + QString(SoapTransport::maxReplyBytes, u' ')
                                                + "</Ackconsultaestadocfe>");
    // Comparing the size keeps a failure from printing the whole reply.
    EXPECT_EQ(xStatCFE(ctx, 111, "A", 1).size(), 0);
    EXPECT_NE(xStatCFE(ctx, 111, "A", 1), "") << "and the next call works";
}

TEST_F(Services, InAPassAServerThatRanOutOfTimeTwiceIsCalledNoMoreAndOthersAre)
{
    // The calls that are answered take a tenth of the bound at the most, however loaded the machine.
    settings.set("SoapTimeout", "5");
    // The request to the provider is signed before the pass begins, so the pass holds nothing but
    // calls.
    const QString request = inboxRequest(xCryptoSign(ctx, sampleInvoice(1).toString(), "CFE"));
    // Just the next two calls for a document's state hang; a third that went out would be
    // answered.
    standIn.script(Service::CfeState, Behaviour::Hang, 2);
    {
        // The pass lasts as long as this object, up to the closing brace, so it must have a name.
        // A temporary would end the pass at once.
        const auto calls = webServicePass(ctx);
        EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
        EXPECT_EQ(auditTrail(), QStringList()) << "one time-out may be the call's own";
        // The second time-out makes the pass give the server up. The next two calls come back
        // empty without going out.
        EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
        EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
        EXPECT_EQ(xStatRep(ctx, Date(2026, 3, 9), 1), "") << "another service of the same server";
        EXPECT_EQ(xEnvioUCFE(ctx, request), 0) << "another server";
    }
    // Three calls were made and two arrived. The report query did not arrive either, as giving up
    // covers the server and not just the service that hung.
    EXPECT_EQ(standIn.received(Service::CfeState).size(), 2U);
    EXPECT_EQ(standIn.received(Service::ReportState).size(), 0U);

    EXPECT_NE(xStatCFE(ctx, 111, "A", 1), "") << "the pass is over";
    // The same two time-outs outside a pass do not hold back the third call.
    standIn.script(Service::CfeState, Behaviour::Hang, 2);
    EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
    EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
    EXPECT_NE(xStatCFE(ctx, 111, "A", 1), "") << "outside a pass every call goes";
    // Two calls arrived in the pass, one right after it and three more here. The single audit line
    // below dates from the pass.
    EXPECT_EQ(standIn.received(Service::CfeState).size(), 6U);
    EXPECT_EQ(auditTrail(),
              QStringList{"El servicio 127.0.0.1 no respondió a tiempo: se lo deja hasta la próxima pasada"});
}

TEST_F(Services, AServerThatIsNotTrustedGetsNothing)
{
    // First the certificate of a stranger, then no file at all. An empty CaFile does not switch
    // the check off; it stops the call just the same.
    for (const QString& caFile : {sandbox::writeServerCertificate("other").certificateFile, QString()}) {
        settings.set("CaFile", caFile);
        EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
    }
    EXPECT_THAT(standIn.received(Service::CfeState), IsEmpty());
}

// Without TLS no call goes out, and the daemon never gets past its probe of the authority.
TEST_F(Services, TheProbeNamesOnceADayWhyTheAuthorityCannotBeHadOverTls)
{
    const auto stranger = sandbox::writeServerCertificate(folder.path("extraño"));
    ASSERT_TRUE(QDir().mkpath(folder.path("ajeno")));
    const sandbox::StandIn anotherHost(folder.path("ajeno"), "dgi.example");
    std::map<QString, QString> another;
    for (const auto& [name, value] : anotherHost.settings())
        another[name] = value;
    // The working values are kept, as the cases overwrite both settings and the end of the test
    // needs them back.
    const QString trusted = settings.text("CaFile");
    const QString queries = settings.text("DgiUrlConsultas");
    // The provider's stand-in speaks plain HTTP, and so no TLS.
    const QString plain = "https://" + settings.text("UcfeHosts").section(u',', 0, 0);
    const QString tls = "La conexión con DGI no pasa TLS: ";
    // What each case sets, and the audit line it must leave. The first three fail at the server,
    // the last two at the CaFile itself.
    const struct {
        QString caFile;
        QString queries;
        QString said;
    } cases[] = {
        {stranger.certificateFile, queries, tls + "su certificado no es de confianza"},
        {another["CaFile"], another["DgiUrlConsultas"], tls + "su certificado es de otro servidor"},
        {trusted, plain, tls + "el saludo cifrado se cortó o falló"},
        {folder.path("nada.crt"), queries,
         "La conexión con DGI no puede usar TLS: no se puede leer el archivo de CaFile"},
        {folder.path("basura.crt"), queries,
         "La conexión con DGI no puede usar TLS: no se puede leer el archivo de CaFile"},
    };
    // This file exists but holds no certificate, while nada.crt does not exist. Both give the same
    // line.
    ASSERT_TRUE(writeFile("basura.crt", "no es un certificado"));
    QStringList trail;
    for (const auto& each : cases) {
        settings.set("CaFile", each.caFile);
        settings.set("DgiUrlConsultas", each.queries);
        EXPECT_FALSE(authorityAnswers(ctx)) << each.said.toStdString();
        // The second probe on the same day must fail too, without another line in the trail.
        EXPECT_FALSE(authorityAnswers(ctx)) << each.said.toStdString();
        // The last two cases share their text, so five cases leave four lines.
        if (!trail.contains(each.said))
            trail << each.said;
        EXPECT_EQ(auditTrail(), trail);
    }
    // The failures come before a request is sent, so the issuer service has received nothing.
    EXPECT_THAT(standIn.received(Service::Issuer), IsEmpty());

    // Any other call to the authority names it too, as the probe is made only until the first answer.
    clock.advance(std::chrono::hours(24));
    // The settings of the last case are still in force, so the line that comes again is the one
    // about an unreadable CaFile.
    EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
    EXPECT_EQ(auditTrail(), trail << trail.back()) << "a new day, and the line again";

    settings.set("CaFile", trusted);
    settings.set("DgiUrlConsultas", queries);
    EXPECT_TRUE(authorityAnswers(ctx));
    // A probe that succeeds writes no line.
    EXPECT_EQ(auditTrail(), trail);
}

TEST_F(Services, NothingIsSentWithoutAMessage)
{
    // A name that is no known service gives an empty reply.
    EXPECT_EQ(xcall(ctx, "otra", ""), "");
    EXPECT_EQ(xRespRep(ctx, "12"), "");
    // The clock passes the certificate's last day, so nothing can be signed. Two calls fail, but
    // the operator is told once.
    clock.time.date = Date(2050, 1, 1);
    EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
    EXPECT_EQ(xStatCFE(ctx, 111, "A", 1), "");
    EXPECT_THAT(op.messages, ElementsAre("Este Certificado caducó en 2049-12-31T00:00:00Z"));
    // The transport has not even been set up: the calls ended before they needed one.
    EXPECT_FALSE(ctx.soap);
}

TEST_F(Services, FlagFilesChooseTheReceptionButNeverTheQueries)
{
    Settings production;
    production.set("DgiHost", "dgi.invalid");
    const Context installed{db, clock, op, host, production};

    EXPECT_EQ(authorityAddress(installed, "sobre"), "https://dgi.invalid/efactura/ws_efactura");
    ASSERT_TRUE(writeFile("_DGIPRUEBA.TXT", "x"));
    // With the flag file there, the address still comes from DgiHost and not from this DgiUrl.
    production.set("DgiUrl", "https://production.invalid/");
    EXPECT_EQ(authorityAddress(installed, "reporte"), "https://dgi.invalid:6443/ePrueba/ws_eprueba");
    // Both flag files exist from here on, and the second wins. One name is in capitals and the
    // other in small letters, and both are found.
    ASSERT_TRUE(writeFile("_dgihomologacion.txt", "x"));
    EXPECT_EQ(authorityAddress(installed, "estado"), "https://dgi.invalid:6443/efactura/ws_certificacion");
    // The query service keeps its own port and path with both flag files present.
    EXPECT_EQ(authorityAddress(installed, "ruc"), "https://dgi.invalid:6440/efactura/ws_consultas");
}

TEST_F(Services, AFirmThatIsNotListedIsToldFromNoAnswer)
{
    authority.listIssuer("211111110013", Date(2019, 6, 1), "cfe@cliente.invalid");
    // Blanks around the tax id do not keep the firm from being found.
    EXPECT_EQ(xRutFecha(ctx, " 211111110013 "), Date(2019, 6, 1));
    EXPECT_EQ(xRutMail(ctx, "211111110013"), "cfe@cliente.invalid");

    // A value with markup in it. The arguments checked below show it arriving whole as the text of
    // one element, so it was escaped and could not add elements of its own.
    const QString hostile = "2</dgi:Filtro_eFacDocNro><x>&";
    // An answer that does not list the firm is still an answer: the result has a value, and its
    // date is empty.
    EXPECT_TRUE(askAboutIssuer(ctx, hostile).value().since.isEmpty());
    EXPECT_THAT(lastArguments(Service::Issuer, "Consultarucemisores"),
                ElementsAre("Filtro_eFacDocNro=" + hostile,
                            "Filtro_eFacDenominacion=", "Filtro_eFacRUCEmisorAudFchHora=2013-05-20T15:18:58Z"));
    EXPECT_TRUE(askAboutIssuer(ctx, "B-123"));
    // Four questions led to three calls, so at least one was answered without going out.
    EXPECT_EQ(standIn.received(Service::Issuer).size(), 3U);

    for (const auto behaviour : {Behaviour::Silence, Behaviour::Fault, Behaviour::Garbage}) {
        standIn.script(Service::Issuer, behaviour);
        // A failed call gives no value at all. Callers rely on this to tell "not listed" from "not
        // known".
        EXPECT_FALSE(askAboutIssuer(ctx, "211111110013"));
    }
    EXPECT_THAT(standIn.complaints(), IsEmpty());
}

TEST_F(Services, TheBankGivesTheRateOfOneDate)
{
    standIn.setDollarRate(day, 41.235_dec);
    EXPECT_EQ(xgetCot(ctx, day, companyTaxId), 41.235_dec);
    // A date without a rate gives 0, and so does a failed call below. A caller must take 0 as "no
    // rate" and not as an amount.
    EXPECT_EQ(xgetCot(ctx, day - 1, companyTaxId), 0);
    standIn.script(Service::DollarRate, Behaviour::Silence);
    EXPECT_EQ(xgetCot(ctx, day, companyTaxId), 0);
    EXPECT_THAT(standIn.complaints(), IsEmpty());
}

TEST_F(Services, OnlyACodeOfZeroFromTheProviderMeansAccepted)
{
    const QString request = inboxRequest(xCryptoSign(ctx, sampleInvoice(1).toString(), "CFE"));
    EXPECT_EQ(xEnvioUCFE(ctx, request), 0);
    // A changed word breaks the signature, and the provider's refusal comes through as its own
    // code, 11.
    EXPECT_EQ(xEnvioUCFE(ctx, QString(request).replace("Yerba", "Hierba")), 11);

    // A prefix, blanks, leading zeros and a decimal comma are understood. Everything without a
    // readable number in CodRta itself gives -1. In the case with nil the 0 stands after the
    // element, and reading on to it would turn a refusal into an acceptance.
    const std::pair<QString, Decimal> cases[] = {
        {"<a:CodRta xmlns:a=\"u\">12</a:CodRta>", 12}, {"<CodRta> 00 </CodRta>", 0}, {"<CodRta>1,5</CodRta>", 1.5_dec},
        {"<CodRta nil=\"true\"/>0<b/>", -1},           {"<CodRta></CodRta>", -1},    {"<CodRta>ok</CodRta>", -1},
        {"<Error>falta CodRta</Error>", -1},           {"<CodRtaX>0</CodRtaX>", -1},
    };
    for (const auto& [answer, code] : cases) {
        standIn.scriptAnswer(Service::ProviderInbox, answer);
        EXPECT_EQ(xEnvioUCFE(ctx, request), code) << answer.toStdString();
    }
    // No reply gives -1 as well, so a failed call cannot pass for acceptance either.
    standIn.script(Service::ProviderInbox, Behaviour::Silence);
    EXPECT_EQ(xEnvioUCFE(ctx, request), -1);
}

TEST_F(Services, TheConsolidatingFolderUsesTheFirstProviderHost)
{
    const QString request = inboxRequest(xCryptoSign(ctx, sampleInvoice(1).toString(), "CFE"));
    // The first host stays the working one, and the second is an address where nothing is expected
    // to answer. The result then tells which of the two was called.
    settings.set("UcfeHosts", settings.text("UcfeHosts").section(',', 0, 0) + ", 127.0.0.1:1");
    EXPECT_EQ(xEnvioUCFE(ctx, request), -1);
    // The current folder decides: in one named like this, in whatever case, the call goes to the
    // first host and succeeds.
    ASSERT_TRUE(makeFolder("ConsolidADO") && QDir::setCurrent("ConsolidADO"));
    EXPECT_EQ(xEnvioUCFE(ctx, request), 0);
}

} // namespace
} // namespace telvoran
