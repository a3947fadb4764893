#include "einvoice/exchange/daily_report.h"
#include "einvoice/exchange/report_review.h"
#include "einvoice/exchange/report_sending.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/issuing.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/signing/xml_signature.h"
#include "einvoice/store/cfe_record.h"
#include "einvoice/store/efactur_store.h"
#include "library/xml_text.h"
#include "support/einvoice/authority_fixture.h"
#include "support/einvoice/invoicing_fixture.h"
#include "tables/currencies.h"
#include "tables/documents.h"
#include "tables/installation.h"
#include "tables/parties.h"
#include "tables/taxes.h"

#include <QDir>
#include <QRegularExpression>

namespace telvoran {
namespace {

using sandbox::Behaviour;
using sandbox::ParsedXml;
using sandbox::Service;
using testing::ElementsAre;
using testing::IsEmpty;

const Date today(2026, 3, 10);
const Date day = today - 1;
const QString firstName = "Rep_210000000019_20260309_1.xml";

/// The leaves of an element, as "name=value name=value".
QString flat(const ParsedXml& element)
{
    QStringList parts;
    for (const ParsedXml& child : element.children())
        parts << flat(child);
    return parts.isEmpty() ? element.name() + '=' + element.text() : parts.join(' ');
}

QStringList namesIn(const StoreFolder& folder)
{
    QStringList names;
    for (const FileEntry& file : folder.list("*"))
        names << file.name;
    return names;
}

/// The used numbers that a report counts: "series first-last …".
QString countedIn(const ParsedXml& report)
{
    QStringList ranges;
    for (const ParsedXml& range : report.all("RDU_Item"))
        ranges << range.text("Serie") + ' ' + range.text("NroDesde") + '-' + range.text("NroHasta");
    return ranges.join(' ');
}

class DailyReports : public AuthorityTest {
protected:
    explicit DailyReports(Dialect dialect = Dialect::Sqlite) : AuthorityTest(dialect)
    {
        if (!db.isConnected())
            return;
        add({LOGIN::LogiWkSt("CAJA1"), LOGIN::WkstDGIPat(folder.path())});
        makeFolder("EFACTUR");
        for (const auto& [code, name, rate] : {std::tuple{1, "BASICA", 22}, {2, "MINIMA", 10}}) {
            add({IVAS::Cod_iva(code), IVAS::Des_res_iv(name)});
            add({IVAHIS::Cod_iva(code), IVAHIS::IvaFchVig(Date(2007, 7, 1)), IVAHIS::IvaPor(rate)});
        }
        for (const auto& [kind, code] :
             {std::pair{"FCCON", 101}, {"FCCRE", 111}, {"NCRFA", 112}, {"FCTAL", 201}, {"EBOLE", 151}})
            add({VDTIPO::VDTiTip(kind), VDTIPO::VDocuDGI(code)});
    }

    /// Unless `changes` say otherwise: accepted, signed and issued on `day` in branch 1, for 100 pesos plus 22 %.
    /// Unless it is unsigned, or of a kind that is not electronic, the program's record has it as signed so, with a
    /// digest of its own.
    void addDocument(const QString& type, int number, const ColumnValues& changes = {})
    {
        // Read, and built from what the rows held before this one.
        CfeRecord* record = knownCfeRecord(ctx);
        ASSERT_TRUE(record);
        const QString digest = QString("%1-%2").arg(kindOf(type) + seriesOf(type)).arg(number);
        add({DOCUME::DocuTip(type), DOCUME::DocuNro(number), DOCUME::DocuStatDG(DgiState::Accepted),
             DOCUME::DocuFirmaF(day), DOCUME::DocuFchEmi(day), DOCUME::SucuCod(1), DOCUME::DocuMoneda(nationalCurrency),
             DOCUME::DocuMerca(100), DOCUME::DocuPorIva(22), DOCUME::DocuDigest(digest)});
        if (!changes.empty())
            db.update(changes, {DOCUME::DocuTip(type), DOCUME::DocuNro(number)});
        db.commit();
        const Row row = db.find({DOCUME::DocuTip(type), DOCUME::DocuNro(number)});
        const Row customer = db.find({DEUDOR::Nro_deudor(row[DOCUME::Nro_deudor])});
        const int code = issuedCfeType(type, pgete2(ctx, type), customer[DEUDOR::Ruc_deudor],
                                       customer.as<CustomerClass>(DEUDOR::CateTip));
        const auto state = row.as<DgiState>(DOCUME::DocuStatDG);
        if (pgete2(ctx, type) == 0 || state == DgiState::Unsigned)
            return;
        const SignedCfe signing{.cfe = {code, seriesOf(type), number},
                                .issued = row[DOCUME::DocuFchEmi],
                                .signedOn = row[DOCUME::DocuFirmaF],
                                .document = {type, number},
                                .digest = digest,
                                .state = state};
        // Its log holds its CFE, by which the authority's answers are known to be its own, and from which the record
        // of a program upgraded from the version before is built.
        const QString log = QString("<CFE><IdDoc><TipoCFE>%1</TipoCFE><Serie>%2</Serie><Nro>%3</Nro></IdDoc>"
                                    "<Emisor><RUCEmisor>210000000019</RUCEmisor></Emisor>"
                                    "<TmstFirma>%4T10:00:00-03:00</TmstFirma>"
                                    "<InfoAdicionalDoc>%5</InfoAdicionalDoc><DigestValue>%6</DigestValue></CFE>")
                                .arg(code)
                                .arg(signing.cfe.series)
                                .arg(number)
                                .arg(signing.signedOn.toIso(), keyText(signing.document), digest);
        db.update({DOCUME::DocuXML(log)}, {DOCUME::DocuTip(type), DOCUME::DocuNro(number)});
        db.commit();
        ASSERT_TRUE(record->noteSigned(signing));
    }

    /// A report that the program signed, and that stands so.
    void noteReport(Date date, int sequence, ReportFate fate, std::vector<CfeNumber> counts = {})
    {
        ASSERT_TRUE(knownCfeRecord(ctx));
        ASSERT_TRUE(CfeRecord::of(ctx).noteReportSigned(
            {.date = date,
             .sequence = sequence,
             .file = QString("Rep_210000000019_%1_%2.xml").arg(date.toCompact()).arg(sequence),
             .counts = std::move(counts)}));
        if (fate != ReportFate::Signed) {
            ASSERT_TRUE(CfeRecord::of(ctx).noteReportFate(date, sequence, fate));
        }
    }

    /// Builds the report of `day`, which must pass the judge.
    ParsedXml build()
    {
        const DailyReport report = prepdiar(ctx, day);
        EXPECT_EQ(report.outcome, ReportOutcome::Written);
        const QString text = QString::fromUtf8(readFile(report.file).value_or(QByteArray()));
        EXPECT_TRUE(judged(text));
        return ParsedXml::parse(text);
    }

    /// From now on the server cancels every statement that holds this text.
    void interrupt(const QString& text)
    {
        db.watch([text](const QString& statement) {
            return statement.contains(text) ? std::optional(DriverError{"HYT00"}) : std::nullopt;
        });
    }

    [[nodiscard]] EfacturStore store() const { return EfacturStore(folder.path("EFACTUR")); }
};

TEST_F(DailyReports, ADayWithoutDocumentsHasOnlyItsCover)
{
    const ParsedXml report = build();
    EXPECT_EQ(flat(report.find("Caratula")), "RUCEmisor=210000000019 FechaResumen=2026-03-09 SecEnvio=1 "
                                             "TmstFirmaEnv=2026-03-10T10:00:00-03:00 CantComprobantes=0");
    EXPECT_EQ(report.children().size(), 2U);
    EXPECT_THAT(namesIn(store().waiting), ElementsAre(firstName));
}

// Tickets of a day whose rows are signed but hold no log, as the version before left some, which the record therefore
// lacks: the day is reported from those rows, signed and accepted ones as used, a rejected one as annulled, with a
// line on the trail. A row whose log holds a CFE of the company's that the record lacks still keeps the day back, and
// the trail names it.
TEST_F(DailyReports, ADayOfSignedRowsWithoutLogsIsReportedFromTheRows)
{
    add({USUARI::UsuaCod(erpDaemonUser)});
    addDocument("FCCON A", 1);
    int number = 10;
    for (const DgiState state : {DgiState::Signed, DgiState::Accepted, DgiState::Accepted, DgiState::Rejected})
        add({DOCUME::DocuTip("FCCON A"), DOCUME::DocuNro(++number), DOCUME::DocuStatDG(state), DOCUME::DocuFirmaF(day),
             DOCUME::DocuFchEmi(day), DOCUME::SucuCod(1), DOCUME::DocuMoneda(nationalCurrency), DOCUME::DocuMerca(100),
             DOCUME::DocuPorIva(22)});
    db.commit();

    const ParsedXml report = build();
    EXPECT_EQ(report.text("CantComprobantes"), "5");
    EXPECT_EQ(countedIn(report), "A 1-1 A 11-14");
    EXPECT_EQ(report.find("RngDocsAnulados").text("NroDesde"), "14");
    EXPECT_EQ(report.find("Rsmn_Tck").find("RsmnData").text("CantDocsEmi"), "4");
    EXPECT_THAT(auditTrail(), testing::Contains("Reporte Diario del 09/03/26 cuenta sin registro "
                                                + keyText({"FCCON A", 11}) + " y 3 más"));
    setCompany({EMPRES::EmprAlElec(day - 20)});
    clock.advance(std::chrono::hours(24 * 10));
    pdaemdgi10(ctx);
    EXPECT_THAT(namesIn(store().waiting).filter("20260309"), ElementsAre(firstName)) << "the recount finds it just";

    store().waiting.remove(firstName);
    add({DOCUME::DocuTip("FCCON A"), DOCUME::DocuNro(20), DOCUME::DocuStatDG(DgiState::Accepted),
         DOCUME::DocuFirmaF(day), DOCUME::DocuFchEmi(day), DOCUME::SucuCod(1),
         DOCUME::DocuXML("<CFE><Emisor><RUCEmisor>210000000019</RUCEmisor></Emisor></CFE>")});
    db.commit();
    EXPECT_EQ(prepdiar(ctx, day).outcome, ReportOutcome::NotWritten);
    EXPECT_THAT(auditTrail(), testing::Contains("Sin Reporte Diario del 09/03/26: " + keyText({"FCCON A", 20})
                                                + " firmado sin registro"));
}

TEST_F(DailyReports, CountsWhatWasSignedThatDayByItsStateAfterAskingTheAuthority)
{
    add({COTIZA::Cod_moneda(indexedUnitCurrency), COTIZA::Fecha_coti(day - 3), COTIZA::MoneIndice(6)});
    addDocument("FCCON A", 2, {DOCUME::DocuStatDG(DgiState::Signed)});
    addDocument("FCCON A", 1, {DOCUME::DocuMerca(30000.01_dec), DOCUME::DocuPorIva(0)});
    addDocument("FCCON A", 3, {DOCUME::DocuStatDG(DgiState::Signed)});
    authority.rememberCfe({101, "A", 3}, "BE");
    addDocument("FCCON A", 4, {DOCUME::DocuStatDG(DgiState::Annulled), DOCUME::DocuStatus(-8)});
    addDocument("FCCON A", 5, {DOCUME::DocuStatDG(DgiState::EnvelopeRejected)});
    addDocument("FCCON A", 6, {DOCUME::DocuStatDG(DgiState::EnvelopeRejected)});
    authority.rememberCfe({101, "A", 6}, "AE");
    addDocument("FCCON A", 7, {DOCUME::DocuStatDG(DgiState::Unsigned)});
    addDocument("FCCON A", 8, {DOCUME::DocuStatus(-1)});
    addDocument("FCCON A", 9, {DOCUME::DocuFirmaF(today)});
    addDocument("FCXXX A", 1);
    addDocument("EBOLE A", 1);
    addDocument("NCRFA A", 1);
    addDocument("FCTAL B", 50, {DOCUME::DocuPorIva(10)});

    const ParsedXml report = build();
    EXPECT_EQ(report.text("CantComprobantes"), "7");
    EXPECT_EQ(flat(report.find("Rsmn_Tck")),
              "TipoComp=101 Fecha=2026-03-09 CodSuc=1 TotMntNoGrv=30000.01 TotMntIVATasaBas=200 MntIVATasaBas=44 "
              "IVATasaMin=10 IVATasaBas=22 TotMntTotal=30244.01 "
              "CantDocsUtil=5 CantDocsMay_topeUI=1 CantDocsAnulados=2 CantDocsEmi=3 "
              "Serie=A NroDesde=1 NroHasta=4 Serie=A NroDesde=6 NroHasta=6 Serie=A NroDesde=3 NroHasta=4");
    EXPECT_EQ(report.find("Rsmn_Tck_Nota_Credito").text("TotMntTotal"), "122");
    EXPECT_EQ(flat(report.find("Rsmn_Tck_Cont")),
              "TipoComp=201 Fecha=2026-03-09 CodSuc=1 TotMntIVATasaMin=100 "
              "MntIVATasaMin=10 IVATasaMin=10 IVATasaBas=22 TotMntTotal=110 CantCFCEmi=1");
}

TEST_F(DailyReports, ATicketToACompanyIsReportedAsTheTicketThatItsCodeMakesIt)
{
    add({COTIZA::Cod_moneda(indexedUnitCurrency), COTIZA::Fecha_coti(day - 3), COTIZA::MoneIndice(6)});
    add({DEUDOR::Nro_deudor(7), DEUDOR::Ruc_deudor("211111110013"), DEUDOR::CateTip(1)});
    addDocument("FCCON A", 1, {DOCUME::Nro_deudor(7), DOCUME::DocuMerca(30000.01_dec), DOCUME::DocuPorIva(0)});

    // Above 5,000 indexed units of 6, as only a ticket counts it.
    EXPECT_EQ(build().find("Rsmn_Tck").text("CantDocsMay_topeUI"), "1");
}

TEST_F(DailyReports, AmountsGoByBranchAndIssueDateInPesos)
{
    add({DEUDOR::Nro_deudor(7), DEUDOR::Ruc_deudor("211111110013"), DEUDOR::CateTip(1)});
    add({MONEDA::Cod_moneda(dollarCurrency)});
    add({SUCU::SucuCod(2), SUCU::SucuCDGI(31)});
    add({COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(day), COTIZA::Imp_cotiz(40)});
    const ColumnValues inDollars{DOCUME::Nro_deudor(7), DOCUME::DocuMoneda(dollarCurrency), DOCUME::DocuCotiza(39)};
    addDocument("FCCRE A", 1, inDollars);
    addDocument("FCCRE A", 2, inDollars);
    db.update({DOCUME::DocuFchEmi(day - 1)}, {DOCUME::DocuNro(2)});
    addDocument("FCCRE A", 3, {DOCUME::Nro_deudor(7), DOCUME::SucuCod(2), DOCUME::DocuDto1(10), DOCUME::DocuDto2(5)});
    for (const int line : {0, 1, 2})
        add({DOCULI::DocuTip("FCCRE A"), DOCULI::DocuNro(3), DOCULI::DocuNroLin(line), DOCULI::Cod_prod(1),
             DOCULI::DocuCantid(1), DOCULI::Precio(500), DOCULI::DocuNetoLi(500)});

    QStringList totals;
    for (const ParsedXml& item : build().find("Rsmn_Fac").all("Mnts_FyT_Item"))
        totals << item.text("Fecha") + ' ' + item.text("CodSuc") + ' ' + item.text("TotMntTotal");
    EXPECT_THAT(totals, ElementsAre("2026-03-09 1 4880", "2026-03-08 1 4758", "2026-03-09 31 855"))
        << "122 at the day's 40; 122 at the document's own 39, for want of a rate; 1000 less 10 % and 5 %";
}

// A note's rates are those of the date of the document that it corrects, before any rate here: as its CFE, the
// report takes its 22 % for a rate other than the basic one, whatever the document before it had.
TEST_F(DailyReports, ARateMissingAtADocumentsDateIsNotTheDocumentBeforesRate)
{
    add({DEUDOR::Nro_deudor(7), DEUDOR::Ruc_deudor("211111110013"), DEUDOR::CateTip(1)});
    addDocument("FCCRE A", 1, {DOCUME::Nro_deudor(7)});
    addDocument("NCRFA A", 2, {DOCUME::Nro_deudor(7), DOCUME::DocuAfcFch(Date(2007, 1, 1))});
    const ParsedXml item = build().find("Rsmn_Fac_Nota_Credito").find("Mnts_FyT_Item");
    EXPECT_EQ(item.text("TotMntIVATasaBas") + ' ' + item.text("TotMntIVAOtra") + ' ' + item.text("MntIVAOtra"),
              " 100 22");
}

TEST_F(DailyReports, ASilentAuthorityIsAskedOnceAndTheStoredStatesAreReported)
{
    addDocument("FCCON A", 1, {DOCUME::DocuStatDG(DgiState::Signed)});
    addDocument("FCCON A", 2);
    standIn.alwaysAtAuthority(Behaviour::Silence);
    EXPECT_EQ(build().text("CantDocsEmi"), "2");
    EXPECT_EQ(standIn.received(Service::CfeState).size(), 1U);
}

TEST_F(DailyReports, ARejectedReportIsFollowedByTheNextSequenceUntilOneIsAccepted)
{
    const auto search = [&] {
        const DailyReport report = prepdiar(ctx, day);
        return std::pair(report.outcome, report.sequence);
    };
    EXPECT_EQ(search(), std::pair(ReportOutcome::Written, 1));
    EXPECT_EQ(search(), std::pair(ReportOutcome::StillWaiting, 1));

    standIn.script(Service::Report, Behaviour::Reject);
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    EXPECT_THAT(namesIn(store().rejected), ElementsAre("M_1001_" + firstName.toLower(), firstName.toLower()));
    EXPECT_EQ(search(), std::pair(ReportOutcome::Written, 2));

    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    EXPECT_THAT(namesIn(store().accepted), ElementsAre("rep_210000000019_20260309_2.xml"));
    EXPECT_EQ(search(), std::pair(ReportOutcome::AlreadyAccepted, 2));
    EXPECT_THAT(namesIn(store().waiting), IsEmpty());
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 BR", "2 AR"));
    EXPECT_THAT(standIn.complaints(), IsEmpty());
}

TEST_F(DailyReports, AReportStaysUntilAnAnswerIsFiled)
{
    for (const int back : {3, 2, 1, 0})
        prepdiar(ctx, day - back);
    ASSERT_TRUE(writeFile("EFACTUR/Rep_blank.xml", "  ") && writeFile("EFACTUR/Sob_1.xml", "<a/>"));
    standIn.script(Service::Report, Behaviour::Silence);
    standIn.scriptAnswer(Service::Report, "<Estado>BA</Estado>");
    standIn.scriptAnswer(Service::Report, "<Caratula><IDReceptor>../../7</IDReceptor></Caratula><Estado>BR</Estado>");

    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::NoAnswer);
    EXPECT_THAT(namesIn(store().waiting), ElementsAre("Rep_210000000019_20260306_1.xml",
                                                      "Rep_210000000019_20260307_1.xml", "Rep_blank.xml", "Sob_1.xml"));
    EXPECT_THAT(namesIn(store().rejected),
                ElementsAre("M_7_rep_210000000019_20260308_1.xml", "rep_210000000019_20260308_1.xml"));
    EXPECT_THAT(namesIn(store().accepted), ElementsAre(firstName.toLower()));
    EXPECT_EQ(standIn.received(Service::Report).size(), 4U);
}

TEST_F(DailyReports, AFailureLeavesNoFileAndWipesNone)
{
    setCompany({EMPRES::EmprAlElec(day)});
    EXPECT_EQ(prepdiar(ctx, day - 1).outcome, ReportOutcome::BeforeElectronicInvoicing);
    ASSERT_EQ(prepdiar(ctx, day).outcome, ReportOutcome::Written);
    const QByteArray waiting = store().waiting.read(firstName);

    addDocument("FCCON A", 1);
    interrupt("DOCULI");
    EXPECT_EQ(prepdiar(ctx, day, 1).outcome, ReportOutcome::NotWritten) << "a document's lines could not be read";
    db.watch({});

    clock.time.date = Date(2050, 1, 1);
    EXPECT_EQ(prepdiar(ctx, day, 1).outcome, ReportOutcome::NotWritten) << "the certificate has just expired";
    EXPECT_EQ(store().waiting.read(firstName), waiting);
    EXPECT_EQ(prepdiar(ctx, today).outcome, ReportOutcome::NoCertificate);
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::NoCertificate);

    clock.time.date = today;
    QDir("EFACTUR").removeRecursively();
    EXPECT_EQ(prepdiar(ctx, today).outcome, ReportOutcome::NoFolder);
}

TEST_F(DailyReports, NoReportIsSignedForACompanyWithoutATaxId)
{
    setCompany({EMPRES::Ruc_empres("")});
    EXPECT_EQ(prepdiar(ctx, day).outcome, ReportOutcome::NoCertificate);
    EXPECT_EQ(prepdiar(ctx, day, 2).outcome, ReportOutcome::NoCertificate);
    EXPECT_THAT(auditTrail(), ElementsAre("Sin Reporte Diario: la empresa no tiene RUT en EMPRES"));
    EXPECT_THAT(namesIn(store().waiting), IsEmpty());
}

TEST_F(DailyReports, AReportThatTheAuthorityKeepsOfAnotherFirmIsNotOurs)
{
    // The stand-in keeps the past reports of the sandbox's own company; one that borrows it reports its days afresh.
    authority.rememberReport(day, 1, "DR", "219004560012");
    authority.rememberReport(day - 1, 1, "DR", companyTaxId);
    for (const Date date : {day, day - 1})
        ASSERT_EQ(prepdiar(ctx, date).outcome, ReportOutcome::Written);
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 DR", "1 AR"));
    EXPECT_THAT(authority.reportsOf(day - 1), testing::Not(testing::Contains("1 AR"))) << "our own holds its sequence";
}

TEST_F(DailyReports, ACertificateWhoseNameBeginsWithRucSignsReportsAndOneOfThirteenDigitsNone)
{
    const sandbox::CertificateRequest ours{.company = "RUCAMAR S.A.", .taxId = companyTaxId};
    sandbox::writeCompanyCertificate(folder.path("rucamar"), ours);
    setCompany({EMPRES::EmprCertif("rucamar.pem")});
    const DailyReport report = prepdiar(ctx, day);
    ASSERT_EQ(report.outcome, ReportOutcome::Written);
    EXPECT_TRUE(judged(QString::fromUtf8(readFile(report.file).value_or(QByteArray()))));
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 AR"));

    sandbox::writeCompanyCertificate(folder.path("largo"), {.company = "RUCAMAR S.A.", .taxId = "2100000000190"});
    setCompany({EMPRES::EmprCertif("largo.pem")});
    EXPECT_EQ(prepdiar(ctx, today).outcome, ReportOutcome::NoCertificate);
    EXPECT_THAT(auditTrail(), ElementsAre("Sin Reporte Diario: RUT 210000000019 de EMPRES no es el del certificado"));
}

// Two rows signed under one CFE number, as an earlier version may have left them: the authority holds one CFE, and
// would refuse the whole day for a report that counts it twice.
TEST_F(DailyReports, ACfeSignedForTwoDocumentsIsCountedOnce)
{
    add({COTIZA::Cod_moneda(indexedUnitCurrency), COTIZA::Fecha_coti(day - 3), COTIZA::MoneIndice(6)});
    add({VDTIPO::VDTiTip("FCCOB"), VDTIPO::VDocuDGI(101)});
    for (int number = 1001; number <= 1005; ++number)
        addDocument("FCCON A", number);
    addDocument("FCCOB A", 1001);

    const ParsedXml report = build();
    EXPECT_EQ(report.text("CantComprobantes"), "5");
    EXPECT_EQ(countedIn(report), "A 1001-1005");
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 AR"));
    EXPECT_THAT(standIn.complaints(), IsEmpty());
}

TEST_F(DailyReports, ARefusalIsInTheTrailWithItsReason)
{
    prepdiar(ctx, day);
    standIn.script(Service::Report, Behaviour::Reject);
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    EXPECT_THAT(auditTrail(),
                ElementsAre("DGI rechazó el Reporte Diario del 09/03/26 (1): R04 No cumple validaciones según"));
}

class ReportReview : public DailyReports {
protected:
    using DailyReports::DailyReports;

    /// The last day that the review looks at.
    const Date last = today - 10;

    /// The reports of a date, from sequence 1 on.
    void listed(Date date, const QStringList& states)
    {
        for (int sequence = 1; sequence <= states.size(); ++sequence)
            authority.rememberReport(date, sequence, states[sequence - 1]);
    }

    /// "state/sequence" of each date that has a row, as another program sees them.
    QStringList recorded()
    {
        QStringList rows;
        for (const Row& row :
             other().all("SELECT Arbitraje_, MoneIndice FROM COTIZA WHERE Cod_moneda = 98 ORDER BY Fecha_coti"))
            rows << row[COTIZA::Arbitraje_].toString() + '/' + row[COTIZA::MoneIndice].toString();
        return rows;
    }

    QStringList rebuilt() { return namesIn(store().waiting).replaceInStrings("Rep_210000000019_", ""); }
};

TEST_F(ReportReview, RebuildsWhatIsMissingRejectedOrQuestioned)
{
    add({USUARI::UsuaCod(erpDaemonUser)});
    setCompany({EMPRES::EmprAlElec(Date(2026, 2, 22))});
    listed(Date(2026, 2, 22), {"BR", "BR", "AR"});
    listed(Date(2026, 2, 23), {"BR", "DR", "BR"});
    listed(Date(2026, 2, 24), QStringList(9, "BR"));
    listed(Date(2026, 2, 25), QStringList(10, "BR"));
    listed(Date(2026, 2, 26), {"ER"});
    listed(Date(2026, 2, 28), {"FR"});

    pdaemdgi10(ctx);
    EXPECT_THAT(recorded(), ElementsAre("1/3", "4/2", "2/9", "2/10", "5/1", "6/1"));
    EXPECT_THAT(rebuilt(), ElementsAre("20260224_10.xml", "20260226_2.xml", "20260227_1.xml"));
    EXPECT_EQ(db.find({USUARI::UsuaCod(erpDaemonUser)})[USUARI::UsuaPwdFec], today);

    pdaemdgi4(ctx);
    pdaemdgi10(ctx);
    EXPECT_THAT(recorded(), ElementsAre("1/3", "4/2", "1/10", "2/10", "1/2", "1/1", "6/1"));
    EXPECT_THAT(rebuilt(), IsEmpty());
    EXPECT_THAT(standIn.complaints(), IsEmpty());
}

TEST_F(ReportReview, SilenceAtAnyQuestionResendsNoAcceptedReport)
{
    setCompany({EMPRES::EmprAlElec(last)});
    listed(last, {"AR"});
    // The list, sequence 2, and sequence 1.
    for (const int answered : {0, 1, 2}) {
        for (const auto failure : {Behaviour::Silence, Behaviour::Fault, Behaviour::Garbage}) {
            standIn.script(Service::ReportState, Behaviour::Normal, answered);
            standIn.always(Service::ReportState, failure);
            pdaemdgi10(ctx);
            EXPECT_THAT(rebuilt(), IsEmpty());
            EXPECT_THAT(recorded(), ElementsAre("0/0"));
        }
    }
    standIn.always(Service::ReportState, Behaviour::Normal);
    interrupt("UPDATE COTIZA");
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), IsEmpty()) << "nor does a state that could not be stored";

    db.watch({});
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), IsEmpty());
    EXPECT_THAT(recorded(), ElementsAre("1/1"));
}

TEST_F(ReportReview, LooksFromAHundredToTenDaysBackAndTakesAnEmptyElementForAnEmptyList)
{
    standIn.scriptAnswer(Service::ReportState, "<Ackconsultaenviosreporte xmlns=\"http://dgi.gub.uy\"/>");
    standIn.script(Service::ReportState, Behaviour::Fault, 89);
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), ElementsAre("20251130_1.xml", "20260228_1.xml"));
}

TEST_F(ReportReview, ACancelLeavesOnlyTheFirstDateToRebuild)
{
    setCompany({EMPRES::EmprAlElec(last - 3)});
    listed(last - 1, {"BR"});
    op.keys = escapeKey;
    op.answers = {Answer::Yes};
    pdaemdgi10(ctx);
    EXPECT_THAT(recorded(), ElementsAre("2/1"));
    EXPECT_THAT(rebuilt(), ElementsAre("20260225_1.xml"));
}

class LateCfes : public ReportReview, public testing::WithParamInterface<Dialect> {
protected:
    LateCfes() : ReportReview(GetParam()) {}

    /// Sends the reports that wait, and then the document's envelope is rejected: its CFE leaves its day.
    void reportAndLeave(const QString& type, int number)
    {
        if (store().waiting.list("Rep_*").empty())
            prepdiar(ctx, day);
        pdaemdgi4(ctx);
        db.update({DOCUME::DocuStatDG(DgiState::EnvelopeRejected)}, {DOCUME::DocuTip(type), DOCUME::DocuNro(number)});
        db.commit();
    }

    /// Upgraded from the version before, which kept no record: the next start builds one from the rows and the tree.
    void upgrade()
    {
        ASSERT_TRUE(QFile::remove(CfeRecord::fileName));
        ctx.cfeRecord.reset();
    }

    /// The trail's lines about days without their report. The nightly state queries name the documents that the
    /// stand-in never saw, which these tests add straight to the database.
    QStringList reportTrail() { return auditTrail().filter(u"Sin Reporte Diario"); }
};

INSTANTIATE_TEST_SUITE_P(OnBothEngines, LateCfes, testing::Values(Dialect::Sqlite, Dialect::PostgreSql));

TEST_P(LateCfes, SignedOnADayWhoseReportHadGoneAreCountedByItsNextReport)
{
    add({USUARI::UsuaCod(erpDaemonUser)});
    setCompany({EMPRES::EmprAlElec(today - 5)});
    const Date waitingDay = today - 3;
    const Date quietDay = today - 2;
    const auto onDay = [](Date date) { return ColumnValues{DOCUME::DocuFirmaF(date), DOCUME::DocuFchEmi(date)}; };
    addDocument("FCCON A", 1);
    addDocument("FCCON A", 2);
    addDocument("FCCON A", 20, onDay(quietDay));
    for (const Date date : {day, quietDay})
        prepdiar(ctx, date);
    pdaemdgi4(ctx);
    addDocument("FCCON A", 10, onDay(waitingDay));
    prepdiar(ctx, waitingDay);

    // Signed with a clock set a day back, or re-signed with an old stamp after its envelope was rejected.
    addDocument("FCCON A", 3);
    addDocument("FCCON A", 11, onDay(waitingDay));
    // Neither counts in a report.
    addDocument("EBOLE A", 5, onDay(quietDay));
    addDocument("FCCON A", 21, {DOCUME::DocuFirmaF(quietDay), DOCUME::DocuStatDG(DgiState::Unsigned)});

    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), ElementsAre("20260307_1.xml", "20260309_2.xml"));
    const auto counted = [&](const QString& name) {
        return ParsedXml::parse(QString::fromUtf8(store().waiting.read("Rep_210000000019_" + name)))
            .text("CantComprobantes");
    };
    EXPECT_EQ(counted("20260307_1.xml"), "2");
    EXPECT_EQ(counted("20260309_2.xml"), "3");

    // A rejected sequence is not used again.
    standIn.script(Service::Report, Behaviour::Normal);
    standIn.script(Service::Report, Behaviour::Reject);
    pdaemdgi4(ctx);
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), ElementsAre("20260309_3.xml"));
    pdaemdgi4(ctx);
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), IsEmpty());
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 AR", "2 BR", "3 AR"));
    EXPECT_THAT(authority.reportsOf(quietDay), ElementsAre("1 AR"));
    EXPECT_THAT(standIn.complaints(), IsEmpty());
}

/// What a report in EFACTUR counts: "CantComprobantes: series first-last …".
QString countedIn(const QByteArray& report)
{
    const ParsedXml read = ParsedXml::parse(QString::fromUtf8(report));
    return read.text("CantComprobantes") + ": " + countedIn(read);
}

// Its envelope rejected after the report went, a CFE leaves the day's count, and a late one takes its place; then
// another leaves, and the accepted report counts one more than the day holds.
TEST_P(LateCfes, AreFoundByTheNumbersThatTheReportCountsNotByHowMany)
{
    setCompany({EMPRES::EmprAlElec(today - 5)});
    addDocument("FCCON A", 1);
    addDocument("FCCON A", 2);
    reportAndLeave("FCCON A", 2);
    addDocument("FCCON A", 3);

    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), ElementsAre("20260309_2.xml"));
    EXPECT_EQ(countedIn(store().waiting.read("Rep_210000000019_20260309_2.xml")), "2: A 1-1 A 3-3");
    reportAndLeave("FCCON A", 3);
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), ElementsAre("20260309_3.xml"));
    EXPECT_EQ(countedIn(store().waiting.read("Rep_210000000019_20260309_3.xml")), "1: A 1-1");
    pdaemdgi4(ctx);
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), IsEmpty());
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 AR", "2 AR", "3 AR"));
    EXPECT_THAT(reportTrail(), IsEmpty());
    EXPECT_THAT(standIn.complaints(), IsEmpty());
}

// Contingency CFEs, whose numbers the report does not carry, are compared by the numbers that the record keeps of
// what each report counted: one that leaves the day and a late one that takes its place change no count.
TEST_P(LateCfes, ContingencyCfesAreRecountedByTheirNumbers)
{
    setCompany({EMPRES::EmprAlElec(today - 5)});
    addDocument("FCTAL B", 50);
    addDocument("FCTAL B", 51);
    reportAndLeave("FCTAL B", 51);
    addDocument("FCTAL B", 52);

    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), ElementsAre("20260309_2.xml"));
    const auto second = CfeRecord::of(ctx).report(day, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->counts, (std::vector<CfeNumber>{{201, "B", 50}, {201, "B", 52}}));
    EXPECT_EQ(ParsedXml::parse(QString::fromUtf8(store().waiting.read("Rep_210000000019_20260309_2.xml")))
                  .find("Rsmn_Tck_Cont")
                  .text("CantCFCEmi"),
              "2");
    pdaemdgi4(ctx);
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), IsEmpty());
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 AR", "2 AR"));
}

// Renumbered, its kind recoded and its customer corrected after its day's report went: the day holds what was signed,
// which its accepted report counts, and a report built again counts it so, never as the rows have it now.
TEST_P(LateCfes, AreCountedAsTheyWereSignedWhateverTheRowsSayNow)
{
    setCompany({EMPRES::EmprAlElec(today - 5)});
    add({DEUDOR::Nro_deudor(7), DEUDOR::Ruc_deudor("211111110013"), DEUDOR::CateTip(1)});
    addDocument("FCCON A", 1901);
    addDocument("FCCON A", 1902);
    prepdiar(ctx, day);
    pdaemdgi4(ctx);
    db.update({DOCUME::DocuNro(91901)}, {DOCUME::DocuTip("FCCON A"), DOCUME::DocuNro(1901)});
    db.update({DOCUME::Nro_deudor(7)}, {DOCUME::DocuTip("FCCON A"), DOCUME::DocuNro(1902)});
    db.update({VDTIPO::VDocuDGI(111)}, {VDTIPO::VDTiTip("FCCON")});
    db.commit();

    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), IsEmpty());
    EXPECT_THAT(reportTrail(), IsEmpty());
    const DailyReport again = prepdiar(ctx, day, 2);
    ASSERT_EQ(again.outcome, ReportOutcome::Written);
    const ParsedXml report = ParsedXml::parse(QString::fromUtf8(readFile(again.file).value_or("")));
    EXPECT_EQ(countedIn(report), "A 1901-1902");
    EXPECT_EQ(report.find("Rsmn_Tck").text("TotMntTotal"), "244");
    EXPECT_FALSE(report.find("Rsmn_Fac")) << "no invoice was signed";
    pdaemdgi4(ctx);
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 AR", "2 AR"));
}

// The reports of a day are known from the record, not by names made of the company's tax id as it is now: with the tax
// id blank, a day whose accepted report counts every CFE needs nothing, and one that needs a report says why it has
// none.
TEST_P(LateCfes, TheReportsOfADayAreKnownWhateverTheCompanysTaxIdIsNow)
{
    setCompany({EMPRES::EmprAlElec(today - 5)});
    addDocument("FCCON A", 1);
    prepdiar(ctx, day);
    pdaemdgi4(ctx);
    setCompany({EMPRES::EmprAlElec(today - 5), EMPRES::Ruc_empres("")});

    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), IsEmpty());
    EXPECT_THAT(reportTrail(), IsEmpty());

    addDocument("FCCON A", 2);
    pdaemdgi10(ctx);
    EXPECT_THAT(reportTrail(),
                ElementsAre("Sin Reporte Diario: la empresa no tiene RUT en EMPRES",
                            "Sin Reporte Diario del 09/03/26 con todos sus CFE: la empresa no tiene RUT en EM"));
}

// The authority took the first report in, and would refuse another under its sequence as a repetition: it is asked
// about before it goes again, and the day's late CFE goes under the next sequence.
TEST_P(LateCfes, OfADayWhoseReportsReplyWasLostGoUnderTheNextSequence)
{
    setCompany({EMPRES::EmprAlElec(today - 5)});
    addDocument("FCCON A", 1);
    prepdiar(ctx, day);
    const QByteArray first = store().waiting.read(firstName);
    standIn.script(Service::Report, Behaviour::LoseReply);
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::NoAnswer);
    addDocument("FCCON A", 2);

    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), ElementsAre("20260309_1.xml", "20260309_2.xml"));
    EXPECT_EQ(store().waiting.read(firstName), first);
    EXPECT_EQ(countedIn(store().waiting.read("Rep_210000000019_20260309_2.xml")), "2: A 1-2");
    pdaemdgi4(ctx);
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), IsEmpty());
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 AR", "2 AR"));
    EXPECT_THAT(namesIn(store().accepted),
                ElementsAre("rep_210000000019_20260309_1.xml", "rep_210000000019_20260309_2.xml"));
    EXPECT_THAT(reportTrail(), IsEmpty());
}

// A report that went and got no reply is filed as the authority holds it, asked by its date and sequence; sent again
// only when the authority has none of that sequence; and left while the authority says nothing.
TEST_P(LateCfes, AReportWhoseReplyIsMissingIsAskedAboutBeforeItGoesAgain)
{
    addDocument("FCCON A", 1);
    for (const int back : {2, 1, 0})
        ASSERT_EQ(prepdiar(ctx, day - back).outcome, ReportOutcome::Written);
    standIn.script(Service::Report, Behaviour::LoseReply);  // taken in
    standIn.script(Service::Report, Behaviour::Silence, 2); // never reached it
    const auto fate = [&](Date date) { return CfeRecord::of(ctx).report(date, 1).value_or(SignedReport()).state; };
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::NoAnswer);
    authority.rememberReport(day, 1, "BR"); // the last did reach it, refused, and that reply was lost
    for (const int back : {2, 1, 0})
        EXPECT_EQ(fate(day - back), ReportFate::ReplyMissing);

    standIn.always(Service::ReportState, Behaviour::Silence);
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::NoAnswer);
    EXPECT_EQ(standIn.received(Service::Report).size(), 3U) << "not sent while the authority cannot say";

    standIn.always(Service::ReportState, Behaviour::Normal);
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    EXPECT_EQ(standIn.received(Service::Report).size(), 4U);
    EXPECT_THAT(namesIn(store().waiting), IsEmpty());
    EXPECT_THAT(namesIn(store().accepted),
                ElementsAre("rep_210000000019_20260307_1.xml", "rep_210000000019_20260308_1.xml"));
    const QStringList rejected = namesIn(store().rejected);
    ASSERT_EQ(rejected.size(), 2);
    EXPECT_TRUE(rejected[0].startsWith("M_") && rejected[0].endsWith(firstName.toLower())) << rejected[0].toStdString();
    EXPECT_EQ(rejected[1], firstName.toLower());
    EXPECT_THAT(authority.reportsOf(day - 2), ElementsAre("1 AR"));
    EXPECT_THAT(authority.reportsOf(day - 1), ElementsAre("1 AR"));
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 BR"));
    EXPECT_THAT(std::vector({fate(day - 2), fate(day - 1), fate(day)}),
                ElementsAre(ReportFate::Accepted, ReportFate::Accepted, ReportFate::Rejected));
    // What kept each report back, once a day.
    EXPECT_THAT(auditTrail().filter("Reporte"),
                ElementsAre("Reporte Diario del 07/03/26 (1) sin respuesta de DGI",
                            "Reporte Diario del 08/03/26 (1) sin respuesta de DGI",
                            "Reporte Diario del 09/03/26 (1) sin respuesta de DGI",
                            "Reporte Diario del 07/03/26 (1) en espera: DGI no responde si lo tiene",
                            "Reporte Diario del 08/03/26 (1) en espera: DGI no responde si lo tiene",
                            "Reporte Diario del 09/03/26 (1) en espera: DGI no responde si lo tiene",
                            "DGI rechazó el Reporte Diario del 09/03/26 (1): estado BR"));
}

// While the service that answers questions about reports says nothing, a report that the record knows never went
// goes without waiting for it, since the question is for replies that were lost; one that the record does not know,
// as the version before left one waiting, may have gone, and waits, with the service that keeps it back named on the
// trail.
TEST_P(LateCfes, ASilentReportQuestionKeepsNoNewReportBack)
{
    addDocument("FCCON A", 1);
    ASSERT_EQ(prepdiar(ctx, day - 1).outcome, ReportOutcome::Written);
    upgrade();
    ASSERT_EQ(prepdiar(ctx, day).outcome, ReportOutcome::Written);
    standIn.always(Service::ReportState, Behaviour::Silence);

    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::NoAnswer);

    EXPECT_EQ(standIn.received(Service::Report).size(), 1U);
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 AR"));
    EXPECT_THAT(namesIn(store().accepted), ElementsAre(firstName.toLower()));
    EXPECT_THAT(namesIn(store().waiting), ElementsAre("Rep_210000000019_20260308_1.xml"));
    EXPECT_THAT(auditTrail().filter("Reporte"),
                ElementsAre("Reporte Diario del 08/03/26 (1) en espera: DGI no responde si lo tiene"));
}

// A report whose reply was lost, and which the authority then lists as questioned or with no state, is not accepted:
// it stays, and is asked about again, and never goes again under its sequence.
TEST_P(LateCfes, AReportListedQuestionedOrWithoutStateIsNotTakenAsAccepted)
{
    addDocument("FCCON A", 1);
    for (const QString& state : {QString("ER"), QString()}) {
        const Date date = state.isEmpty() ? day - 1 : day;
        ASSERT_EQ(prepdiar(ctx, date).outcome, ReportOutcome::Written);
        standIn.script(Service::Report, Behaviour::Silence);
        EXPECT_EQ(pdaemdgi4(ctx), ReportSending::NoAnswer);
        authority.rememberReport(date, 1, state);
        const std::size_t sent = standIn.received(Service::Report).size();

        EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);

        EXPECT_EQ(standIn.received(Service::Report).size(), sent) << state.toStdString();
        EXPECT_THAT(namesIn(store().accepted), IsEmpty()) << state.toStdString();
        EXPECT_EQ(store().waiting.list("Rep_*").size(), state.isEmpty() ? 2U : 1U);
        EXPECT_EQ(CfeRecord::of(ctx).report(date, 1).value_or(SignedReport()).state, ReportFate::ReplyMissing);
    }
}

// The working folder, or the record alone, put back from before three reported days: the record no longer knows that
// their reports went. The night's report of the last day is built again as sequence 1 where the tree lost it; the
// authority lists it accepted, and it is taken in as accepted and filed in ACEPTADS. The review asks the authority
// about the other two before it builds any, and takes them in so. No day gets a further sequence, and only ACEPTADS
// holds a report of them: the one that went, where it still lies there.
TEST_P(LateCfes, AfterARestoreADayThatTheAuthorityHoldsAcceptedIsNotReportedAgain)
{
    const auto onDay = [](Date date) { return ColumnValues{DOCUME::DocuFirmaF(date), DOCUME::DocuFchEmi(date)}; };
    for (const bool recordAlone : {false, true}) {
        SCOPED_TRACE(recordAlone ? "the record alone" : "the working folder");
        const int last = recordAlone ? 3 : 6;
        const QByteArray before = readFile(CfeRecord::fileName).value_or("");
        // The middle day holds a contingency CFE too, whose number no report carries.
        addDocument("FCTAL B", 100 + last, onDay(today - last - 1));
        for (int back = 2; back >= 0; --back) {
            addDocument("FCCON A", last - back, onDay(today - last - back));
            ASSERT_EQ(prepdiar(ctx, today - last - back).outcome, ReportOutcome::Written);
        }
        ASSERT_EQ(pdaemdgi4(ctx), ReportSending::Done);
        const QStringList accepted = namesIn(store().accepted);
        ASSERT_TRUE(writeFile(CfeRecord::fileName, before));
        for (const QString& name : recordAlone ? QStringList() : accepted)
            ASSERT_TRUE(store().accepted.remove(name));
        ctx.cfeRecord.reset();

        std::ignore = prepdiar(ctx, today - last);
        pdaemdgi4(ctx);
        for (int night = 0; night < 2; ++night) {
            pdaemdgi10(ctx);
            pdaemdgi4(ctx);
        }

        for (int back = 0; back < 3; ++back) {
            const Date date = today - last - back;
            EXPECT_THAT(authority.reportsOf(date), ElementsAre("1 AR")) << date.toText().toStdString();
            EXPECT_EQ(CfeRecord::of(ctx).report(date, 1).value_or(SignedReport()).state, ReportFate::Accepted);
            std::vector<CfeNumber> counted{{101, "A", last - back}};
            if (back == 1)
                counted.push_back({201, "B", 100 + last});
            EXPECT_EQ(CfeRecord::of(ctx).report(date, 1).value_or(SignedReport()).counts, counted);
            EXPECT_THAT(auditTrail(), testing::Contains(QString("Reporte Diario del %1 (1) aceptado antes: "
                                                                "DGI ya lo tiene")
                                                            .arg(date.toText())));
        }
        EXPECT_THAT(namesIn(store().rejected), IsEmpty());
        EXPECT_THAT(store().waiting.list("Rep_*"), IsEmpty());
        for (int back = 0; back < 3; ++back) {
            const QString named = QString("_%1_").arg((today - last - back).toCompact());
            EXPECT_EQ(namesIn(store().accepted).filter(named).size(), recordAlone || back == 0 ? 1 : 0) << back;
        }
    }
    EXPECT_THAT(auditTrail().filter("rechazó"), IsEmpty());
    EXPECT_THAT(standIn.complaints(), IsEmpty());
}

// The version before left two reports waiting: it may have sent either and lost the reply. Each is asked about
// first; the one that the authority holds is filed as it holds it, and only the other goes.
TEST_P(LateCfes, AReportThatTheVersionBeforeLeftWaitingIsAskedAboutBeforeItGoes)
{
    addDocument("FCCON A", 1);
    for (const int back : {1, 0})
        ASSERT_EQ(prepdiar(ctx, day - back).outcome, ReportOutcome::Written);
    authority.rememberReport(day, 1, "AR");
    upgrade();

    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    EXPECT_EQ(standIn.received(Service::Report).size(), 1U) << "only the report that the authority lacked went";
    EXPECT_THAT(namesIn(store().waiting), IsEmpty());
    EXPECT_THAT(namesIn(store().accepted), ElementsAre("rep_210000000019_20260308_1.xml", firstName.toLower()));
    EXPECT_THAT(authority.reportsOf(day - 1), ElementsAre("1 AR"));
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 AR"));
    EXPECT_EQ(CfeRecord::of(ctx).report(day, 1).value_or(SignedReport()).state, ReportFate::Accepted);
    EXPECT_THAT(auditTrail().filter("Reporte"), IsEmpty());
}

// The version before counted contingency CFEs by how many, and its reports carry no numbers of them: such a report is
// held to how many of each contingency type its file says it counts. A day whose old report is right gets no report
// of the next sequence; one whose report now counts a contingency CFE too many, or one too few, does.
TEST_P(LateCfes, AReportOfTheVersionBeforeIsHeldToHowManyContingencyCfesItCounts)
{
    setCompany({EMPRES::EmprAlElec(today - 5)});
    const Date leftDay = today - 2;
    const Date lateDay = today - 3;
    const auto onDay = [](Date date) { return ColumnValues{DOCUME::DocuFirmaF(date), DOCUME::DocuFchEmi(date)}; };
    addDocument("FCCON A", 1);
    addDocument("FCTAL B", 50);
    addDocument("FCTAL B", 51);
    addDocument("FCTAL B", 60, onDay(leftDay));
    addDocument("FCTAL B", 70, onDay(lateDay));
    for (const Date date : {lateDay, leftDay, day})
        ASSERT_EQ(prepdiar(ctx, date).outcome, ReportOutcome::Written);
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    upgrade();

    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), IsEmpty()) << "every old report counts its day rightly";

    db.update({DOCUME::DocuStatDG(DgiState::EnvelopeRejected)}, {DOCUME::DocuTip("FCTAL B"), DOCUME::DocuNro(60)});
    db.commit();
    addDocument("FCTAL B", 71, onDay(lateDay));
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), ElementsAre("20260307_2.xml", "20260308_2.xml"));
    const auto contingent = [&](const QString& name) {
        return ParsedXml::parse(QString::fromUtf8(store().waiting.read("Rep_210000000019_" + name)))
            .find("Rsmn_Tck_Cont")
            .text("CantCFCEmi");
    };
    EXPECT_EQ(contingent("20260307_2.xml"), "2");
    EXPECT_EQ(contingent("20260308_2.xml"), "");
    pdaemdgi4(ctx);
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), IsEmpty());
    EXPECT_THAT(authority.reportsOf(lateDay), ElementsAre("1 AR", "2 AR"));
    EXPECT_THAT(authority.reportsOf(leftDay), ElementsAre("1 AR", "2 AR"));
    EXPECT_THAT(authority.reportsOf(day), ElementsAre("1 AR"));
    EXPECT_THAT(reportTrail(), IsEmpty());
    EXPECT_THAT(standIn.complaints(), IsEmpty());
}

// Stopped after the record had the report and before its file was written: it never went, and is built again.
TEST_P(LateCfes, AReportThatLostItsFileIsBuiltAgainInItsPlace)
{
    setCompany({EMPRES::EmprAlElec(today - 5)});
    addDocument("FCCON A", 1);
    noteReport(day, 1, ReportFate::Signed, {{101, "A", 1}});
    pdaemdgi10(ctx);
    EXPECT_THAT(rebuilt(), ElementsAre("20260309_1.xml"));
    EXPECT_EQ(countedIn(store().waiting.read(firstName)), "1: A 1-1");
    pdaemdgi10(ctx);
    EXPECT_THAT(reportTrail(), IsEmpty());
    EXPECT_THAT(standIn.received(Service::ReportState), IsEmpty());
}

// The authority's answer about a report whose reply was lost lists every report of the date: however many, it is
// read once, and the one of that sequence that it holds files the report.
TEST_P(LateCfes, ALongAnswerAboutALostReplyIsReadOnce)
{
    addDocument("FCCON A", 1);
    ASSERT_EQ(prepdiar(ctx, day).outcome, ReportOutcome::Written);
    ASSERT_TRUE(CfeRecord::of(ctx).noteReportFate(day, 1, ReportFate::ReplyMissing));
    constexpr int listed = 16'000;
    QString answer = "<Ackconsultaenviosreporte>";
    for (int item = 1; item <= listed; ++item)
        answer += QString("<DatosReporte><IdReceptor>%1</IdReceptor><Estado>%2</Estado></DatosReporte>")
                      .arg(item)
                      .arg(item == listed ? "AR" : "BR");
    standIn.scriptAnswer(Service::ReportState, answer + "</Ackconsultaenviosreporte>");

    const qsizetype before = startTagsLookedAt();
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    // Each item's own tag and its state's; a reading from the start for each item looks at 256 million.
    EXPECT_LT(startTagsLookedAt() - before, 3 * listed);
    EXPECT_THAT(standIn.received(Service::Report), IsEmpty());
    EXPECT_THAT(namesIn(store().accepted), ElementsAre(firstName.toLower()));
}

// Stopped after the record had the answer and before the file moved: the file goes where the answer said.
TEST_P(LateCfes, AReportWhoseAnswerIsInTheRecordIsFiledWithoutGoingAgain)
{
    for (const int back : {1, 0})
        ASSERT_EQ(prepdiar(ctx, day - back).outcome, ReportOutcome::Written);
    ASSERT_TRUE(CfeRecord::of(ctx).noteReportFate(day - 1, 1, ReportFate::Rejected, "R04"));
    ASSERT_TRUE(CfeRecord::of(ctx).noteReportFate(day, 1, ReportFate::Accepted));
    EXPECT_EQ(pdaemdgi4(ctx), ReportSending::Done);
    EXPECT_THAT(standIn.received(Service::Report), IsEmpty());
    EXPECT_THAT(namesIn(store().accepted), ElementsAre(firstName.toLower()));
    EXPECT_THAT(namesIn(store().rejected), ElementsAre("rep_210000000019_20260308_1.xml"));
}

// One day has spent its sequences; another's report went and the authority cannot say whether it came; a third's
// waits blank, which the program never signed: the record knows no report of that day, which an older copy of it put
// back would leave, so the authority is asked which it holds before one is built, and while it cannot say, none is.
TEST_P(LateCfes, ADayThatCannotHaveItsReportIsNamedInTheTrailOnceADay)
{
    setCompany({EMPRES::EmprAlElec(today - 5)});
    const auto onDay = [](Date date) { return ColumnValues{DOCUME::DocuFirmaF(date), DOCUME::DocuFchEmi(date)}; };
    addDocument("FCCON A", 1, onDay(today - 4));
    addDocument("FCCON A", 2, onDay(today - 3));
    addDocument("FCCON A", 3, onDay(today - 2));
    for (int sequence = 1; sequence <= 10; ++sequence)
        noteReport(today - 4, sequence, ReportFate::Rejected, {{101, "A", 1}});
    noteReport(today - 3, 1, ReportFate::ReplyMissing);
    ASSERT_TRUE(writeFile("EFACTUR/Rep_210000000019_20260307_1.xml", "<Reporte/>"));
    ASSERT_TRUE(writeFile("EFACTUR/Rep_210000000019_20260308_1.xml", ""));
    standIn.always(Service::ReportState, Behaviour::Silence);

    for (const int night : {1, 2}) {
        SCOPED_TRACE(night);
        pdaemdgi10(ctx);
        EXPECT_THAT(rebuilt(), ElementsAre("20260307_1.xml", "20260308_1.xml"));
        EXPECT_EQ(store().waiting.read("Rep_210000000019_20260307_1.xml"), "<Reporte/>");
        EXPECT_EQ(store().waiting.read("Rep_210000000019_20260308_1.xml"), "");
        EXPECT_THAT(reportTrail(),
                    ElementsAre("Sin Reporte Diario del 06/03/26 con todos sus CFE: ya usó 10 secuencias",
                                "Sin Reporte Diario del 07/03/26 con todos sus CFE: DGI no responde",
                                "Sin Reporte Diario del 08/03/26 con todos sus CFE: DGI no responde"));
    }
    EXPECT_EQ(standIn.received(Service::ReportState).size(), 4U);

    standIn.always(Service::ReportState, Behaviour::Normal);
    pdaemdgi10(ctx);
    EXPECT_EQ(countedIn(store().waiting.read("Rep_210000000019_20260308_1.xml")), "1: A 3-3");
    addDocument("FCCON A", 4);
    interrupt("DOCULI");
    clock.advance(std::chrono::hours(24));
    pdaemdgi10(ctx);
    EXPECT_EQ(reportTrail().back(), "Sin Reporte Diario del 09/03/26 con todos sus CFE: la base de datos falló");
}

TEST_F(ReportReview, ReceiptIdsAreComparedWhole)
{
    for (const QString id : {"12", "123", "12"}) {
        standIn.scriptAnswer(Service::ReportState, "<Ackconsultaenviosreporte><DatosReporte><IdReceptor>" + id
                                                       + "</IdReceptor><Estado>AR</Estado></DatosReporte>"
                                                         "</Ackconsultaenviosreporte>");
    }
    EXPECT_EQ(pstatrep(ctx, last).sequence, 1);
}

class ReportedCfes : public InvoicingTest {
protected:
    /// Signs the document, and has the stand-in accept its envelope; returns the envelope's totals.
    ParsedXml accepted(const DocumentKey& key)
    {
        EXPECT_EQ(penviacfe(ctx, key), IssueError::None);
        const Row row = stored(key);
        const auto file = readFile("EFACTUR/Sob_210000000019_" + trimBlanks(row[DOCUME::DocuSobre]) + ".xml");
        const QString envelope = QString::fromUtf8(file.value_or(""));
        EXPECT_TRUE(authority.receiveEnvelope(envelope, false).answer.contains("<Estado>AS</Estado>"));
        EXPECT_EQ(row[DOCUME::DocuFirmaF], clock.today());
        return ParsedXml::parse(envelope).find("Totales");
    }

    /// Today's report, signed.
    QString report()
    {
        const DailyReport built = prepdiar(ctx, clock.today());
        EXPECT_EQ(built.outcome, ReportOutcome::Written);
        return QString::fromUtf8(readFile(built.file).value_or(""));
    }

    /// The report with these texts replaced, and signed again.
    QString forged(QString report, const std::vector<std::pair<QString, QString>>& changes)
    {
        report.remove(QRegularExpression("<Signature[\\s\\S]*</Signature>"));
        for (const auto& [from, to] : changes)
            report.replace(from, to);
        return xCryptoSign(ctx, report, "Reporte");
    }
};

// The report adds up what the accepted CFEs say. An export remittance's item is its line's quantity times its price
// to the cent, deposits included: 1.22333 less 12.5 % is 1.07041375, and 8,250 of them are 8,830.91; with a deposit
// of 10, 8,840.91. A ticket's line without a product is in no CFE.
TEST_F(ReportedCfes, AddUpToTheTotalsOfTheCfesThatTheyCount)
{
    const DocumentKey remittance{"REMIX A", 1};
    const DocumentKey ticket{"FCTIK A", 1};
    addDocument(
        remittance, foreignCustomer,
        {{.quantity = 8'250, .price = 1.22333_dec, .discount = 12.5_dec}, {.price = 10, .rate = 0, .indicator = 6}});
    addDocument(ticket, walkInCustomer, {TestLine(), {.price = 50, .product = 0}});
    // The other classes, that the stand-in adds up too. A withholding and its return share a type.
    const std::vector<TestLine> everyRate{{.quantity = 3, .price = 1.05_dec},
                                          {.quantity = 2, .price = 3.33_dec, .rate = 10},
                                          {.price = 7.77_dec, .rate = 5},
                                          {.price = 9.99_dec, .rate = 0},
                                          {.price = 0.15_dec, .rate = 0, .indicator = 6},
                                          {.price = 0.06_dec, .rate = 0, .indicator = 7}};
    const std::vector<DocumentKey> others{
        addDocument({"FCFAC A", 1}, companyCustomer, everyRate, {DOCUME::DocuDto1(7)}),
        addDocument({"NCFAC A", 1}, companyCustomer, everyRate, {DOCUME::DocuComent("Devolución")}),
        addDocument({"FCEXP A", 1}, foreignCustomer, everyRate, {DOCUME::DocuDto1(3)}),
        addDocument({"REMIT A", 1}, companyCustomer, everyRate),
        addDocument({"ERESG A", 1}, companyCustomer,
                    {{.price = 100.05_dec, .rate = 10, .product = withholdingProduct}}),
        addDocument({"ERDEV A", 2}, companyCustomer, {{.price = 100.05_dec, .rate = 7, .product = withholdingProduct}}),
    };
    QHash<QString, QString> filed;
    std::vector<DocumentKey> all{remittance, ticket};
    all.insert(all.end(), others.begin(), others.end());
    for (const DocumentKey& key : all) {
        SCOPED_TRACE(key.type.toStdString());
        const ParsedXml totals = accepted(key);
        filed[key.type] = totals.text("MntExpoyAsim") + ' ' + totals.text("MntNetoIVATasaBasica") + ' '
                          + totals.text("MntIVATasaBasica");
    }
    EXPECT_EQ(filed["REMIX A"], "8840.91  ");
    EXPECT_EQ(filed["FCTIK A"], " 100 22");

    const QString text = report();
    EXPECT_EQ(authority.receiveReport(text, false).complaint, "") << "the stand-in adds up what it accepted";
    const ParsedXml report = ParsedXml::parse(text);
    const ParsedXml exported = report.find("Rsmn_Rem_Exp").find("Mnts_Rem_Exp_Item");
    EXPECT_EQ(exported.text("TotMntExpyAsim"), "8840.91");
    EXPECT_EQ(exported.text("TotMntTotal"), "8840.91");
    const ParsedXml sold = report.find("Rsmn_Tck").find("Mnts_FyT_Item");
    EXPECT_EQ(sold.text("TotMntIVATasaBas") + ' ' + sold.text("MntIVATasaBas") + ' ' + sold.text("TotMntTotal"),
              "100 22 122");
}

// A dollar ticket of 750.01 at 22 %, under 40 pesos the dollar: 30,000.40 pesos, and 22 % of them is 6,600.088, so
// 6,600.09 of VAT, where the CFE's own VAT of 165.00 dollars would make 6,600.00. With a ticket of 100 pesos and 22 of
// VAT in the same summary: 30,100.40, 6,622.09 and 36,722.49 in all.
TEST_F(ReportedCfes, InAnotherCurrencyAreConvertedBeforeTheirVatIsWorkedOut)
{
    add({COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(clock.today()), COTIZA::Imp_cotiz(40)});
    const ParsedXml inDollars = accepted(addDocument({"FCTIK A", 1}, personCustomer, {{.price = 750.01_dec}},
                                                     {DOCUME::DocuMoneda(dollarCurrency), DOCUME::DocuCotiza(40)}));
    EXPECT_EQ(inDollars.text("TpoMoneda") + ' ' + inDollars.text("MntIVATasaBasica"), "USD 165");
    accepted(addDocument({"FCTIK A", 2}, walkInCustomer));

    const QString text = report();
    const ParsedXml item = ParsedXml::parse(text).find("Rsmn_Tck").find("Mnts_FyT_Item");
    EXPECT_EQ(item.text("TotMntIVATasaBas") + ' ' + item.text("MntIVATasaBas") + ' ' + item.text("TotMntTotal"),
              "30100.4 6622.09 36722.49");
    EXPECT_EQ(authority.receiveReport(text, false).complaint, "");

    EXPECT_EQ(
        authority.receiveReport(forged(text, {{"6622.09<", "6622<"}, {"36722.49<", "36722.4<"}}), false).complaint,
        "Rsmn_Tck MntIVATasaBas: 6600 where 30000.4 in pesos at 22 % makes 6600.09 of 4/" + clock.today().toIso())
        << "the VAT of the CFE, converted";
    EXPECT_EQ(authority.receiveReport(forged(text, {{"36722.49<", "36722.4<"}}), false).complaint,
              "Rsmn_Tck TotMntTotal of 4/" + clock.today().toIso() + ": 36722.4 where its parts make 36722.49");
}

} // namespace
} // namespace telvoran
