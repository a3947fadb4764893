/*
 * Exercises the issuing of electronic documents end to end: a row is stored, one of the entry
 * points runs on it, and the row, the EFACTUR folder, the audit trail and the sandbox authority
 * are then compared. pdaemdgi, penviacfe and pzovenviacfe2 all work on that one shared state, so a
 * signature made by one has to be found again by the others. The record of signings is cached in
 * ctx.cfeRecord, and tests that imitate a restart reset it so that the next use reads its file
 * again. The clock belongs to the fixture and starts on 10 March 2026 at 10:00, from which stamps,
 * file names and once-a-day lines follow. Later fixtures repeat the same checks on both database
 * engines, beside a second connection and with a signing provider.
 */
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/issuing.h"

#include "einvoice/store/cfe_record.h"
#include "einvoice/store/efactur_store.h"
#include "platform/os/files.h"
#include "support/einvoice/invoicing_fixture.h"
#include "tables/currencies.h"
#include "tables/folders.h"
#include "tables/installation.h"
#include "tables/parties.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <array>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace telvoran {
namespace {

using namespace std::chrono_literals;
using sandbox::Behaviour;
using sandbox::ParsedXml;
using sandbox::Service;
using testing::ElementsAre;
using testing::IsEmpty;

// Adds to the invoicing fixture short readers of what issuing leaves behind: the files, the state,
// the envelope reference and the digest. Each reads the row or the folder afresh on every call, so
// a check made after an edit sees the edit.
class Issuing : public InvoicingTest {
protected:
    using InvoicingTest::InvoicingTest;

    // Looks in EFACTUR below the working folder and returns plain files sorted by name; folders
    // are left out, which some tests use to block a name without changing this list. An envelope
    // comes before its copy, since '.' sorts before the 'A' of "AD.xml".
    static QStringList waitingFiles() { return QDir("EFACTUR").entryList(QDir::Files, QDir::Name); }
    static QString waiting(const QString& name) { return QString::fromUtf8(StoreFolder("EFACTUR").read(name)); }

    DgiState stateOf(const DocumentKey& key) { return stored(key).as<DgiState>(DOCUME::DocuStatDG); }
    // The blanks are trimmed because the column may come back padded; a document not yet filed
    // therefore compares equal to an empty string.
    QString referenceOf(const DocumentKey& key) { return trimBlanks(stored(key)[DOCUME::DocuSobre]); }
    QString digestOf(const DocumentKey& key) { return trimBlanks(stored(key)[DOCUME::DocuDigest]); }

    const DocumentKey invoice{"FCFAC A", 1234};
    // The name joins the issuer's tax id, the day and the envelope number. For series A that
    // number is the CFE code followed by seven digits of the document number: 111 * 10,000,000 +
    // 1,234 = 1,110,001,234.
    const QString envelopeName = "Sob_210000000019_20260310_1110001234.xml";
    // The customer's copy has the same reference as its envelope and differs only in the AD before
    // the extension.
    const QString copyName = "Sob_210000000019_20260310_1110001234AD.xml";
};

// The plain path, on which the later tests are variations: one document gives a signed row, an
// envelope, a customer's copy and one audit line, and these agree with each other on reference and
// digest.
TEST_F(Issuing, SignsStoresFilesAndAuditsADocumentOnce)
{
    // The comment holds an ampersand, angle brackets and an accented letter, so it survives to the
    // copy only if the text is escaped and encoded properly on the way.
    addDocument(invoice, companyCustomer, {TestLine()},
                {DOCUME::DocuComent("Señal & <saldo>"), DOCUME::DocuAdenda("Gracias")});

    pdaemdgi(ctx, invoice);
    // The second pass must find nothing to do. It adds no file and no audit line, and of the four
    // statuses expected below it accounts for just the last blank one.
    pdaemdgi(ctx, invoice);

    ASSERT_THAT(waitingFiles(), ElementsAre(envelopeName, copyName));
    const QString envelope = waiting(envelopeName);
    const ParsedXml parsed = ParsedXml::parse(envelope);
    const Row row = stored(invoice);
    EXPECT_EQ(stateOf(invoice), DgiState::Signed);
    EXPECT_EQ(row[DOCUME::DocuXML], envelope);
    EXPECT_EQ(row[DOCUME::DocuFirmaT], "2026-03-10T10:00:00-03:00");
    EXPECT_EQ(row[DOCUME::DocuFirmaF], Date(2026, 3, 10));
    // Until the authority answers, the column holds the envelope number, the same figure that ends
    // the reference and the file name.
    EXPECT_EQ(row[DOCUME::DocuIdResp], 1'110'001'234);
    EXPECT_EQ(referenceOf(invoice), "20260310_1110001234");
    EXPECT_EQ(digestOf(invoice), parsed.text("DigestValue"));
    // The envelope is addressed to the authority's tax id from the settings, while the copy
    // checked further down is addressed to the customer's. That is why two files with separate
    // covers are needed for one CFE.
    EXPECT_EQ(parsed.text("RutReceptor"), settings.text("DgiRut"));
    EXPECT_THAT(parsed.text("InfoAdicionalDoc").toStdString(),
                testing::MatchesRegex(R"(FCFAC A    1234      1 \[ telvoran [0-9.]+ \] ZOV Consultores)"));
    EXPECT_THAT(auditTrail(), ElementsAre("ENVIA A DGI FCFAC A   1234 " + digestOf(invoice)));
    EXPECT_THAT(op.statuses, ElementsAre("Procesando Comprobante FCFAC A    1234",
                                         "Procesando Comprobante FCFAC A    1234", " ", " "));

    const QString copy = waiting(copyName);
    EXPECT_EQ(ParsedXml::parse(copy).text("RutReceptor"), customerTaxId);
    // Compared through fit, since the text goes into a field of 60 characters; the parser has
    // already turned the escapes back into the characters typed.
    EXPECT_EQ(ParsedXml::parse(copy).text("Observaciones"), fit("Señal & <saldo>", 60));
    // Taken by value on purpose: replace below changes the string in place, and the originals
    // should stay as they were read.
    for (QString text : {envelope, copy}) {
        EXPECT_TRUE(judged(text));
        // Raising the total by one has to spoil the signature, which shows that judged really
        // verifies it. It also proves the total is 122: had the text not been found, nothing would
        // change and judged would still say true.
        EXPECT_FALSE(judged(text.replace("<MntPagar>122<", "<MntPagar>123<")));
    }
}

// A number without a covering range is a passing condition: the document stays unsigned with an
// empty log, so no one has to clear anything, and the first pass after the range is stored signs
// it.
TEST_F(Issuing, ADocumentWithoutARangeIsAuditedOnceADayAndSignedOnceOneIsStored)
{
    const DocumentKey unranged{"FCFAC C", 77};
    addDocument(unranged, companyCustomer, {TestLine()});
    // Stores a range of numbers 1 to 999 in force from 1 March 2026 to 1 March 2027, which covers
    // document 77 on both days of this test. The alignment of the series is therefore the one
    // thing that decides whether it matches.
    const auto addRange = [&](const QString& series) {
        add({CAETIPO::VDTiTip("FCFAC"), CAETIPO::CAETSerie(series), CAETIPO::CAETInicio(1), CAETIPO::CAETFinal(999),
             CAETIPO::CAETNro(90'260'000'777), CAETIPO::CAETDFch(Date(2026, 3, 1)),
             CAETIPO::CAETHFch(Date(2027, 3, 1))});
    };
    // The documents' series is right-aligned; this one is not.
    addRange("C ");
    const QString line = "Sin Firmar FCFAC C      77: ningún CAE cubre su número y serie";

    pdaemdgi(ctx, unranged);
    // The same complaint on the same day adds no second line.
    pdaemdgi(ctx, unranged);
    EXPECT_EQ(auditTrail(), QStringList{line});
    // On 11 March the complaint is new again, so the trail now holds the line twice, once for each
    // day.
    clock.advance(24h);
    pdaemdgi(ctx, unranged);
    EXPECT_EQ(auditTrail(), QStringList({line, line}));
    EXPECT_EQ(stateOf(unranged), DgiState::Unsigned);
    EXPECT_EQ(stored(unranged)[DOCUME::DocuXML], "");

    addRange(" C");
    pdaemdgi(ctx, unranged);
    EXPECT_EQ(stateOf(unranged), DgiState::Signed);
    // Two complaints and one signing; the range with the wrongly aligned series has left nothing
    // else.
    EXPECT_EQ(auditTrail().size(), 3);
    EXPECT_TRUE(auditTrail().last().startsWith("ENVIA A DGI FCFAC C     77 "));
}

// Two separate rules in one ticket. A time stamp already in the row is used instead of the clock,
// and an empty _dgiprueba.txt in the working folder is enough to address the envelope to the test
// receiver.
TEST_F(Issuing, AStoredStampIsKeptAndTheFlagFileChoosesTheTestReceiver)
{
    settings.set("DgiRutPrueba", "219999830019");
    ASSERT_TRUE(writeFile("_dgiprueba.txt", ""));
    // The issue date is set to 8 March as well, because a stamp older than the issue date would
    // keep the ticket from being signed.
    const auto ticket =
        addDocument({"FCTIK A", 7}, personCustomer, {TestLine()},
                    {DOCUME::DocuFirmaT("2026-03-08T21:15:00-03:00"), DOCUME::DocuFchEmi(Date(2026, 3, 8))});

    pdaemdgi(ctx, ticket);

    // The file is named for 10 March, the day of writing, although the stamp is of the 8th. The
    // number is 101 * 10,000,000 + 7, and there is no customer's copy for this ticket.
    ASSERT_THAT(waitingFiles(), ElementsAre("Sob_210000000019_20260310_1010000007.xml"));
    const ParsedXml envelope = ParsedXml::parse(waiting(waitingFiles().first()));
    EXPECT_EQ(envelope.text("RutReceptor"), "219999830019");
    EXPECT_EQ(envelope.text("Fecha"), "2026-03-08T21:15:00-03:00");
    EXPECT_EQ(envelope.text("TmstFirma"), "2026-03-08T21:15:00-03:00");
    // The date column follows the stamp that was kept, not the clock.
    EXPECT_EQ(stored(ticket)[DOCUME::DocuFirmaF], Date(2026, 3, 8));
}

// Guards against deciding from the folder's modification time whether to look for the flag file
// again. That time is put back after the file is made, so a listing cached by time stamp would
// miss it and send the second ticket to the real receiver.
TEST_F(Issuing, TheFlagFileTakesEffectOnTheNextDocumentWhateverTheWorkingFolderIsStamped)
{
    settings.set("DgiRut", "214844360018");
    settings.set("DgiRutPrueba", "219999830019");
    // As a copy of the folder made before the flag file, and put in its place, would leave it.
    const timespec anHourAgo{time(nullptr) - 3600, 0};
    // utimensat takes the access time first and the modification time second; both get the same
    // hour-old value, read from the system clock, since the fixture's clock does not govern the
    // file system.
    const std::array times{anHourAgo, anHourAgo};
    const auto stampBack = [&] { return utimensat(AT_FDCWD, ".", times.data(), 0) == 0; };
    ASSERT_TRUE(stampBack());
    pdaemdgi(ctx, addDocument({"FCTIK A", 7}, personCustomer, {TestLine()}));
    // The order matters: creating the file touches the folder's modification time, and only then
    // can it be set back. The name is in capitals here and in small letters in the test above, so
    // either spelling has to be recognised.
    ASSERT_TRUE(writeFile("_DGIPRUEBA.TXT", "") && stampBack());
    pdaemdgi(ctx, addDocument({"FCTIK A", 8}, personCustomer, {TestLine()}));

    // Sorted by name, ticket 7 comes first and ticket 8 second, so the indexes below follow the
    // order of signing.
    ASSERT_EQ(waitingFiles().size(), 2);
    EXPECT_EQ(ParsedXml::parse(waiting(waitingFiles()[0])).text("RutReceptor"), "214844360018");
    EXPECT_EQ(ParsedXml::parse(waiting(waitingFiles()[1])).text("RutReceptor"), "219999830019");
}

// The issuer's tax id is checked before anything is signed or numbered, for a series A document
// and for one of series B, which draws its envelope number. Once the id is right, both go through
// without any further step.
TEST_F(Issuing, NothingIsSignedForACompanyTaxIdThatTheAuthorityWouldRefuse)
{
    const DocumentKey drawn{"FCFAC B", 1234};
    addDocument(invoice, companyCustomer);
    addDocument(drawn, companyCustomer);
    // An empty id, one that differs from the company's only in its last digit and so fails the
    // check, and one that is well formed but belongs to someone else than the certificate. Each
    // has its own wording on the trail.
    const std::vector<std::pair<QString, QString>> cases{
        {"", "la empresa no tiene RUT en EMPRES"},
        {"210000000018", "RUT 210000000018 de EMPRES no es válido"},
        {"219999830019", "RUT 219999830019 de EMPRES no es el del certificado"},
    };
    for (const auto& [taxId, reason] : cases) {
        SCOPED_TRACE(taxId.toStdString());
        setCompany({EMPRES::Ruc_empres(taxId)});
        for (const DocumentKey& key : {invoice, drawn}) {
            // Both entry points meet the same obstacle, and the pair of attempts has to leave one
            // line between them.
            pdaemdgi(ctx, key);
            EXPECT_EQ(penviacfe(ctx, key), IssueError::WrongIssuer);
            EXPECT_EQ(stateOf(key), DgiState::Unsigned);
            EXPECT_EQ(stored(key)[DOCUME::DocuXML], "");
            // The filter looks for document and reason together, so the lines left by the earlier
            // ids in this loop are not counted.
            EXPECT_EQ(auditTrail().filter(keyText(key) + ": " + reason).size(), 1) << "once a day";
        }
        EXPECT_THAT(waitingFiles(), IsEmpty());
    }

    setCompany({EMPRES::Ruc_empres(companyTaxId)});
    pdaemdgi(ctx, invoice);
    pdaemdgi(ctx, drawn);
    EXPECT_EQ(stateOf(invoice), DgiState::Signed);
    // Six refused attempts on this document drew no envelope number, otherwise the day's block
    // would not start here. The result, 3,292,000,000, does not fit a signed 32-bit integer, hence
    // the 64-bit arithmetic.
    EXPECT_EQ(stored(drawn)[DOCUME::DocuIdResp], 2'840'000'000 + qint64{Date(2026, 3, 10) - Date(2020, 1, 1)} * 200'000)
        << "the first number of the day";
}

// The tax id in the certificate must be recognised as a whole. A company name that starts with the
// same letters as the id's label must not be mistaken for it, and an id that merely begins with
// the right digits must not match.
TEST_F(Issuing, ACertificateWhoseNameBeginsWithRucSignsAndOneOfThirteenDigitsSignsNothing)
{
    addDocument(invoice, companyCustomer);
    // These thirteen digits are the company's twelve with a 0 added, so a comparison by prefix or
    // by the first twelve digits would let the certificate through.
    sandbox::writeCompanyCertificate(folder.path("largo"), {.company = "RUCAMAR S.A.", .taxId = "2100000000190"});
    setCompany({EMPRES::EmprCertif("largo.pem")});
    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::WrongIssuer);
    EXPECT_THAT(auditTrail(),
                ElementsAre("Sin Firmar FCFAC A    1234: RUT 210000000019 de EMPRES no es el del certificado"));

    sandbox::writeCompanyCertificate(folder.path("rucamar"), {.company = "RUCAMAR S.A.", .taxId = companyTaxId});
    setCompany({EMPRES::EmprCertif("rucamar.pem")});
    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::None);
    const QString envelope = waiting(envelopeName);
    EXPECT_TRUE(judged(envelope));
    // The authority's side has to read the same id from this certificate, so its acceptance is
    // checked beside the signature.
    EXPECT_TRUE(authority.receiveEnvelope(envelope, false).answer.contains("<Estado>AS</Estado>"));
}

// Checks the sandbox authority itself: other tests rely on its acceptance, which means little
// unless it also refuses a wrong issuer.
TEST_F(Issuing, TheStandInRefusesAnEnvelopeWhoseIssuerFailsItsCheckDigit)
{
    pdaemdgi(ctx, addDocument(invoice, companyCustomer));
    const QString envelope = waiting(envelopeName);
    // replace works in place, so it is given a copy, and it changes each occurrence of the id, on
    // the cover and in the CFE alike.
    const QString forged = QString(envelope).replace(companyTaxId, "210000000018");

    const sandbox::Ruling refused = authority.receiveEnvelope(forged, false);
    EXPECT_TRUE(refused.answer.contains("<Estado>BS</Estado>"));
    EXPECT_EQ(refused.complaint, "the cover's issuer has no valid tax id");
    // Sent after the forged one, the true envelope is still accepted: a refusal at the cover must
    // not mark its number as received.
    EXPECT_TRUE(authority.receiveEnvelope(envelope, false).answer.contains("<Estado>AS</Estado>"));
}

// The rule compares the day of the stamp that would be signed with the issue date, whether that
// stamp comes from the clock or is already in the row.
TEST_F(Issuing, ADocumentIsNeverSignedBeforeItsIssueDate)
{
    // The clock has been set a day back, or the stamp of an earlier attempt is older than the sale.
    const DocumentKey stamped{"FCTIK A", 8};
    // Issued on 11 March while the clock says the 10th, so this one needs nothing but the next
    // day.
    const auto ticket =
        addDocument({"FCTIK A", 7}, personCustomer, {TestLine()}, {DOCUME::DocuFchEmi(Date(2026, 3, 11))});
    addDocument(stamped, personCustomer, {TestLine()},
                {DOCUME::DocuFchEmi(Date(2026, 3, 9)), DOCUME::DocuFirmaT("2026-03-08T21:15:00-03:00")});

    // The second pass shows that the complaint is written once a day for each document, not once
    // for each attempt.
    for (int pass = 0; pass < 2; ++pass) {
        pdaemdgi(ctx, ticket);
        pdaemdgi(ctx, stamped);
    }
    EXPECT_THAT(auditTrail(),
                ElementsAre("Sin Firmar FCTIK A       7: la firma del 10/03/26 precede a su emisión 11/03/26",
                            "Sin Firmar FCTIK A       8: la firma del 08/03/26 precede a su emisión 09/03/26"));
    EXPECT_EQ(stateOf(ticket), DgiState::Unsigned);
    EXPECT_EQ(stored(stamped)[DOCUME::DocuXML], "");
    EXPECT_THAT(waitingFiles(), IsEmpty());

    clock.advance(24h);
    // Only the first ticket is tried again: the other keeps its stamp of 8 March, which will
    // precede its issue date of the 9th on any day.
    pdaemdgi(ctx, ticket);
    EXPECT_EQ(stateOf(ticket), DgiState::Signed);
    EXPECT_EQ(stored(ticket)[DOCUME::DocuFirmaF], Date(2026, 3, 11));
}

// What the pick leaves out is not a failure: it gets no progress message, no file and no
// signature. This differs from a document that is picked and then refused, which is named on the
// trail.
TEST_F(Issuing, ThePickPassesOverWhatIsNotItsToIssue)
{
    // Gives this kind a CFE code, so that the missing code cannot be the reason why its document
    // is passed over.
    add({VDTIPO::VDTiTip("FCAB"), VDTIPO::VDocuDGI(101)});
    const std::vector<std::pair<DocumentKey, ColumnValues>> documents{
        {{"EBOLE A", 9}, {}},
        {{"FCAB  A", 9}, {}},
        {{"FCTIK A", 9}, {DOCUME::DocuStatus(-1)}},
        {{"FCTIK A", 10}, {DOCUME::DocuStatDG(DgiState::EnvelopeRejected)}},
    };
    for (const auto& [key, header] : documents)
        pdaemdgi(ctx, addDocument(key, companyCustomer, {TestLine()}, header));
    // No row was ever stored under this key; the pass ends as quietly as for the others.
    pdaemdgi(ctx, {"FCTIK A", 11});

    // A document that is picked announces itself with "Procesando Comprobante"; finding nothing
    // but blanks shows that none of the five got that far.
    EXPECT_THAT(op.statuses, testing::Each(QString(" ")));
    EXPECT_THAT(waitingFiles(), IsEmpty());
}

// Calls penviacfe directly to see its result for each refusal. These reasons go to the trail and
// leave the log empty, so nothing has to be cleared before the next attempt.
TEST_F(Issuing, ADocumentThatCannotBeIssuedStaysUnsignedAndTheTrailSaysWhy)
{
    // Note the first case: a kind without a CFE code returns None although nothing is signed. A
    // caller cannot take None to mean that the document was signed, and must look at its state.
    const struct {
        DocumentKey key;
        IssueError error;
        const char* audited;
    } cases[] = {
        {{"FCNOE A", 9}, IssueError::None, "Sin Firmar FCNOE A       9: su tipo no tiene código de CFE en VDTIPO"},
        {{"FCTIK C", 9}, IssueError::NoAuthorisation, "Sin Firmar FCTIK C       9: ningún CAE cubre su número y serie"},
        {{"FCAJT A", 9}, IssueError::NoPrincipal, "Sin Firmar FCAJT A       9: venta por cuenta ajena sin proveedor"},
        {{"REMIZ A", 9},
         IssueError::NotFillable, // a remittance with a ticket's code
         "Sin Firmar REMIZ A       9: su código de CFE 101 no corresponde a su tipo"},
    };
    // Without this row the last case would stop at the missing code, as the first does, and never
    // reach the check of the code against the kind.
    add({VDTIPO::VDTiTip("REMIZ"), VDTIPO::VDocuDGI(101)});
    QStringList audited;
    for (const auto& [key, error, line] : cases) {
        EXPECT_EQ(penviacfe(ctx, addDocument(key, walkInCustomer)), error) << key.type.toStdString();
        // The repeated call must return the same error and add no line, so that the trail compared
        // at the end holds one line for each case, in their order.
        EXPECT_EQ(penviacfe(ctx, key), error) << key.type.toStdString();
        EXPECT_EQ(stateOf(key), DgiState::Unsigned);
        EXPECT_EQ(stored(key)[DOCUME::DocuXML], "");
        audited << line;
    }
    EXPECT_EQ(auditTrail(), audited);
    EXPECT_THAT(waitingFiles(), IsEmpty());
    // The operator is not interrupted for these refusals; the trail is where they are told.
    EXPECT_THAT(op.errors, IsEmpty());
}

// Missing customer data is written into the document's own log, and that text then holds the
// document back even after the customer has been put right.
TEST_F(Issuing, MissingCustomerDataBlocksTheDocument)
{
    // An address with nothing in it but quotes and an ampersand counts as no address at all.
    db.update({DEUDOR::Dir_deudor("'&'")}, {DEUDOR::Nro_deudor(companyCustomer)});
    addDocument(invoice, companyCustomer);

    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::MissingCustomerData);
    db.update({DEUDOR::Dir_deudor("Sarandí 5")}, {DEUDOR::Nro_deudor(companyCustomer)});
    // The address is good now, but the log still holds the reason, so there is neither a CFE to
    // wrap nor an empty log to sign into. The other entry point reports the same standstill as 9.
    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::NoEnvelope);
    EXPECT_EQ(pzovenviacfe2(ctx, invoice), 9);

    EXPECT_EQ(stored(invoice)[DOCUME::DocuXML], "<Motivos>Faltan Datos del Cliente</Motivos>\r\n(10/03/2026 10:00:00)");
    EXPECT_EQ(stateOf(invoice), DgiState::Unsigned);
}

// Covers the reasons that are marked in the log: missing customer data for two kinds of customer,
// and too many lines. The mark is written once, with the time of the first attempt, and clearing
// the log is what releases the document.
TEST_F(Issuing, EachReasonIsMarkedOnceAndHoldsTheDocumentUntilTheLogIsCleared)
{
    const std::vector<std::tuple<DocumentKey, int, int, IssueError, QString>> cases{
        {{"FCFAC A", 30}, foreignCustomer, 1, IssueError::MissingCustomerData, "Faltan Datos del Cliente"},
        {{"FCFAC A", 31}, personCustomer, 1, IssueError::MissingCustomerData, "Faltan Datos del Cliente"},
        {{"FCFAC A", 32}, companyCustomer, 201, IssueError::TooManyLines, "Excede el Máximo de Líneas: 201 de 200"},
        {{"ERESG A", 33}, companyCustomer, 201, IssueError::TooManyLines, "Excede el Máximo de Líneas: 201 de 200"},
    };
    for (const auto& [key, customer, lines, error, motive] : cases) {
        SCOPED_TRACE(key.number);
        EXPECT_EQ(penviacfe(ctx, addDocument(key, customer, std::vector<TestLine>(lines))), error);
        // A minute later the mark must still read 10:00:00; had the second or third attempt
        // written it again, it would read 10:01:00.
        clock.advance(1min);
        EXPECT_EQ(penviacfe(ctx, key), IssueError::NoEnvelope);
        EXPECT_EQ(pzovenviacfe2(ctx, key), 9);
        EXPECT_EQ(stored(key)[DOCUME::DocuXML], "<Motivos>" + motive + "</Motivos>\r\n(10/03/2026 10:00:00)");
        EXPECT_EQ(stateOf(key), DgiState::Unsigned);
        // Puts the clock back so that the next case is marked at 10:00:00 too and one expected
        // text serves for all.
        clock.advance(-1min);
    }
    EXPECT_THAT(waitingFiles(), IsEmpty());
    // Unlike a missing range or a wrong issuer, these reasons leave no line on the trail.
    EXPECT_THAT(auditTrail(), IsEmpty());

    db.remove({DOCULI::DocuTip("FCFAC A"), DOCULI::DocuNro(32), DOCULI::DocuNroLin(2)});
    setDocument({"FCFAC A", 32}, {DOCUME::DocuXML("")});
    EXPECT_EQ(penviacfe(ctx, {"FCFAC A", 32}), IssueError::None);
    EXPECT_EQ(ParsedXml::parse(stored({"FCFAC A", 32})[DOCUME::DocuXML]).all("Item").size(), 200);
}

// A ticket of 450 lines is not stopped by the limit of 200 that holds for the invoice above, so
// the first thing it runs into is the size of the log column. It is marked and not stored cut
// short, since a CFE with its end missing could not be filed.
TEST_F(Issuing, AnEnvelopeThatTheLogCannotHoldIsMarkedWithItsLength)
{
    const DocumentKey ticket{"FCTIK A", 9};
    EXPECT_EQ(penviacfe(ctx, addDocument(ticket, personCustomer, std::vector<TestLine>(450))), IssueError::NoEnvelope);

    const QString log = stored(ticket)[DOCUME::DocuXML];
    // The first figure is the length the envelope would have had and the second the capacity. The
    // first is captured instead of fixed, as it changes with small changes to the text.
    const auto mark =
        QRegularExpression(R"(^<Motivos>Excede el Largo del Registro: (\d+) de 120832 Caracteres</Motivos>)"
                           R"(\r\n\(10/03/2026 10:00:00\)$)")
            .match(log);
    ASSERT_TRUE(mark.hasMatch()) << log.toStdString();
    // A lower bound of 90,000 characters, to show that the mark gives the length of the real
    // envelope and not some other count.
    EXPECT_GT(mark.captured(1).toInt(), 450 * 200) << "an item takes a couple of hundred characters";
    EXPECT_EQ(stateOf(ticket), DgiState::Unsigned);
    EXPECT_THAT(waitingFiles(), IsEmpty());
}

// A missing rate will be supplied by someone else, so the log stays empty and storing the rate is
// all it takes. Compare missing customer data, where the mark must be cleared by hand.
TEST_F(Issuing, AForeignCurrencyWithoutAnyRateWaitsUnmarkedUntilOneIsStored)
{
    // All rates of the currency go, since an older one might still serve.
    ASSERT_TRUE(db.remove({COTIZA::Cod_moneda(dollarCurrency)}));
    const auto key = addDocument(invoice, companyCustomer, {TestLine()}, {DOCUME::DocuMoneda(dollarCurrency)});

    EXPECT_EQ(penviacfe(ctx, key), IssueError::NoExchangeRate);
    EXPECT_EQ(pzovenviacfe2(ctx, key), 13);
    EXPECT_EQ(stored(key)[DOCUME::DocuXML], "");
    EXPECT_EQ(stateOf(key), DgiState::Unsigned);
    EXPECT_THAT(waitingFiles(), IsEmpty());

    add({COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(clock.today()), COTIZA::Imp_cotiz(40.0005_dec)});
    EXPECT_EQ(penviacfe(ctx, key), IssueError::None);
    // The rate goes out with three decimals and a half is rounded up: 40.0005 becomes 40.001. It
    // is given as a decimal literal because a binary fraction could fall just below the half and
    // round down.
    EXPECT_EQ(ParsedXml::parse(waiting(envelopeName)).text("TpoCambio"), "40.001");
}

// Both ways of having no certificate, expired and not found, leave the row as it was, so the
// document can be signed as soon as a good one is in place.
TEST_F(Issuing, NothingIsStoredWithoutAUsableCertificate)
{
    addDocument(invoice, companyCustomer);
    // The certificate may have been read while it was still valid, so its dates have to be
    // compared with the clock at each signing and not only when it is loaded.
    clock.time.date = Date(2050, 6, 1); // it has expired since it was loaded
    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::NoCertificate);
    EXPECT_THAT(op.messages, testing::SizeIs(1));

    op.errors.clear();
    setCompany({EMPRES::EmprCertif("ausente.pem")});
    EXPECT_EQ(pzovenviacfe2(ctx, invoice), 8);
    // The file that the company names, and then the one named after its first word.
    EXPECT_THAT(op.errors, ElementsAre("No se encontró Certificado Digital: no existe 'ausente.pem' ni 'pérez.pem'"));

    EXPECT_EQ(stateOf(invoice), DgiState::Unsigned);
    EXPECT_EQ(stored(invoice)[DOCUME::DocuXML], "");
}

// Signing and filing are two steps, and the row is committed between them. When the second fails,
// the signature already stored is the one that counts: a later pass must file that CFE and not
// make another.
TEST_F(Issuing, AFileThatCouldNotBeWrittenIsFiledLaterWithTheSameSignature)
{
    addDocument(invoice, companyCustomer);
    ASSERT_TRUE(QDir().rename("EFACTUR", "away"));

    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::FileNotWritten);
    EXPECT_EQ(stateOf(invoice), DgiState::Signed);
    // The reference is left empty as the sign that no file was written, and the audit line waits
    // for the filing too.
    EXPECT_EQ(referenceOf(invoice), "");
    EXPECT_THAT(auditTrail(), IsEmpty());
    EXPECT_TRUE(wasSignedHere(ctx, invoice));
    const QString digest = digestOf(invoice);

    ASSERT_TRUE(QDir().rename("away", "EFACTUR"));
    clock.advance(24h);
    // A day later the file still has the name and the stamp of 10 March, and the digest is the one
    // read before, so nothing was signed again.
    pdaemdgi(ctx, invoice);

    ASSERT_THAT(waitingFiles(), ElementsAre(envelopeName, copyName));
    EXPECT_EQ(referenceOf(invoice), "20260310_1110001234");
    EXPECT_EQ(ParsedXml::parse(waiting(envelopeName)).text("DigestValue"), digest);
    EXPECT_EQ(ParsedXml::parse(waiting(envelopeName)).text("Fecha"), "2026-03-10T10:00:00-03:00");
    EXPECT_TRUE(judged(waiting(envelopeName)));
    EXPECT_TRUE(judged(waiting(copyName)));
}

// An envelope that is waiting may be sent at any moment, so one whose copy could not be written
// must not be left in the folder.
TEST_F(Issuing, NoEnvelopeIsLeftToBeSentWithoutItsCopy)
{
    addDocument(invoice, companyCustomer);
    // A folder that has the copy's name makes writing the copy fail while the envelope could still
    // be written. It does not show in waitingFiles, which lists only files.
    ASSERT_TRUE(makeFolder("EFACTUR/" + copyName));

    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::FileNotWritten);
    EXPECT_THAT(waitingFiles(), IsEmpty());

    ASSERT_TRUE(QDir().rmdir("EFACTUR/" + copyName));
    // With the name free again both files appear, so the first failure has spoiled nothing in the
    // row.
    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::None);
    EXPECT_THAT(waitingFiles(), ElementsAre(envelopeName, copyName));
}

// A crash between writing the files and storing the reference leaves files that the row knows
// nothing of. The next attempt recognises them as its own and needs only to store the reference.
TEST_F(Issuing, FilesThatACrashLeftAreRecordedThoughTheFolderCannotBeWritten)
{
    penviacfe(ctx, addDocument(invoice, companyCustomer));
    // Brings the row back to what it was just before the reference was stored, while both files
    // stay in EFACTUR.
    setDocument(invoice, {DOCUME::DocuSobre("")});
    // Takes the name under which files are written, since permissions do not hold for root.
    ASSERT_TRUE(makeFolder(QString("EFACTUR/.~%1.tmp").arg(QCoreApplication::applicationPid())));
    // Makes sure that the blocked name really stops writing; otherwise the success below could
    // come from files written anew.
    ASSERT_FALSE(writeFile("EFACTUR/any", "bytes"));

    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::None);
    EXPECT_EQ(referenceOf(invoice), "20260310_1110001234");
}

// A signed row may hold a CFE without a signature. It is completed only if no signing is known
// under its number, since a second signature would give one number two documents.
TEST_F(Issuing, AnUnsignedCfeInTheLogOfASignedRowIsSignedAndWrapped)
{
    penviacfe(ctx, addDocument(invoice, companyCustomer));
    const QString log = stored(invoice)[DOCUME::DocuXML];
    const auto start = log.indexOf("<eFact>");
    // Cuts the document's content from its first element up to the signature and puts a plain CFE
    // element around it: the same data, with neither cover nor signature.
    const QString bare = "<CFE version=\"1.0\">" + log.mid(start, log.indexOf("<Signature") - start) + "</CFE>";
    setDocument(invoice, {DOCUME::DocuSobre(""), DOCUME::DocuXML("nothing to sign")});
    // With a text that holds no CFE at all there is nothing to complete, and the row is left as it
    // is.
    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::NoEnvelope);

    // Signed again, its number would have two signatures: only a number that the record lacks is.
    setDocument(invoice, {DOCUME::DocuXML(bare)});
    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::NumberHeld);
    EXPECT_EQ(penviacfe(ctx, addDocument({"FCDOT A", invoice.number}, companyCustomer, {TestLine()},
                                         {DOCUME::DocuStatDG(DgiState::Signed), DOCUME::DocuXML(bare)})),
              IssueError::NumberHeld);
    // The refusal leaves the log as it was found, so the unsigned CFE is still there for whoever
    // looks into it.
    EXPECT_EQ(stored({"FCDOT A", invoice.number})[DOCUME::DocuXML], bare);
    EXPECT_EQ(auditTrail().last(), "Sin Firmar FCDOT A    1234: su CFE 111 A 1234 ya es de FCFAC A 1234");

    forgetWhatWasSigned();
    // The same row as before; only the record of the earlier signing is gone, and that alone turns
    // the refusal into a signature.
    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::None);

    EXPECT_EQ(stored(invoice)[DOCUME::DocuXML], waiting(envelopeName));
    EXPECT_TRUE(judged(waiting(envelopeName)));
}

// Breaks off the work at its first writing statement, then at its second, and so on, and lets a
// later pass finish it each time. However it was cut, one envelope, one digest and one audit line
// must remain.
TEST_F(Issuing, WhereverItCrashesADocumentEndsWithOneSignatureInOneFile)
{
    struct Crash {};
    // Series B draws its envelope numbers, and must draw the same again.
    for (int crashAt = 1;; ++crashAt) {
        SCOPED_TRACE(crashAt);
        // Every other document was stamped on an earlier day than its file is named for.
        for (const QString& stamp : {QString(), QString("2026-03-08T09:00:00-03:00")}) {
            // Even rounds take series A, odd ones series B. The length of the stamp, 0 or 25,
            // keeps the two documents of a round apart: the first round uses numbers 100 and 125,
            // the second 200 and 225.
            const DocumentKey key{crashAt % 2 == 0 ? "FCFAC A" : "FCFAC B",
                                  100 * crashAt + static_cast<int>(stamp.size())};
            addDocument(
                key, companyCustomer, {TestLine()},
                {DOCUME::DocuFirmaT(stamp), DOCUME::DocuFchEmi(stamp.isEmpty() ? clock.today() : Date(2026, 3, 8))});
            // The files are found by the document they name inside, not by their file name, so
            // that an envelope left under some other reference would be found as well.
            const auto filesOfIt = [&] {
                QStringList files;
                for (const QString& name : waitingFiles()) {
                    const QString document = ParsedXml::parse(waiting(name)).text("InfoAdicionalDoc");
                    if (!name.endsWith("AD.xml") && document.startsWith(keyText(key)))
                        files << name;
                }
                return files;
            };
            int writes = 0;
            db.watch([&](const QString& statement) -> std::optional<DriverError> {
                // Only statements that change something are counted; a crash during a SELECT
                // leaves the same data as one before the next write.
                if (!statement.startsWith(u"SELECT") && ++writes == crashAt)
                    throw Crash();
                return std::nullopt;
            });
            try {
                penviacfe(ctx, key);
                // Ending too early would mean that few places were tried. Getting here with 6 or
                // more shows that both documents have been cut at each of the first five writes.
                ASSERT_GT(crashAt, 5);
                return db.watch({});
            } catch (const Crash&) {
                // The watcher goes first so that it cannot throw again while reconnecting. Closing
                // the connection then drops whatever was not committed, as a real crash would.
                db.watch({});
                db.EndConnection();
                db.ConnectOnce();
            }
            // An envelope found at this point may already have gone to the authority, so the
            // signature in it is the one that must survive the recovery.
            const QString mayHaveBeenSent = filesOfIt().isEmpty() ? QString() : waiting(filesOfIt().first());

            clock.advance(24h);
            pdaemdgi(ctx, key);

            // One file, with the name that the row gives: neither an orphan from before the crash
            // nor a second one from the day after.
            ASSERT_THAT(filesOfIt(), ElementsAre("Sob_210000000019_" + referenceOf(key) + ".xml"));
            EXPECT_TRUE(waiting(filesOfIt().first()).contains(digestOf(key)));
            EXPECT_TRUE(mayHaveBeenSent.isEmpty() || mayHaveBeenSent.contains(digestOf(key)));
            EXPECT_EQ(auditTrail().filter(digestOf(key)).size(), 1);
        }
    }
}

// Lets each statement fail in turn, reads included, without ending the program. A failed read must
// not be taken for an empty result, which could otherwise end in a CFE with another content or
// without its issuer.
TEST_F(Issuing, AStatementThatTheServerInterruptsNeverChangesWhatIsSignedAndFiled)
{
    penviacfe(ctx, addDocument(invoice, companyCustomer));
    const QString digest = digestOf(invoice);

    // The count of statements, plus one, decides whether to go on. If a pass runs 40 statements,
    // failures are tried at 1 to 40, and round 41 runs without any; its count of 41 is below 42,
    // which ends the loop.
    for (int failAt = 1, statements = 1; statements >= failAt; ++failAt) {
        SCOPED_TRACE(failAt);
        // The stamp is not cleared, and so the signature comes out the same every time although
        // the clock moves on; the digest can then be compared with the first one.
        setDocument(invoice, {DOCUME::DocuStatDG(DgiState::Unsigned), DOCUME::DocuXML(""), DOCUME::DocuSobre("")});
        ASSERT_TRUE(removeFile("EFACTUR/" + envelopeName) && removeFile("EFACTUR/" + copyName));
        forgetWhatWasSigned();
        clock.advance(1s); // or the audit line needs more statements each time
        statements = 0;
        db.watch([&](const QString&) {
            // HYT00 is the ODBC state for a timeout. Just one statement fails, and those after it
            // are answered normally, as with a server that is busy for a moment.
            return ++statements == failAt ? std::optional(DriverError{"HYT00", 0, "timed out"}) : std::nullopt;
        });
        pdaemdgi(ctx, invoice);
        db.watch({});
        statements += 1; // once more, with no failure

        pdaemdgi(ctx, invoice);

        ASSERT_THAT(waitingFiles(), ElementsAre(envelopeName, copyName));
        ASSERT_EQ(ParsedXml::parse(waiting(envelopeName)).text("DigestValue"), digest);
        // The issuer is checked by itself because it is read from another table than the document,
        // and a failure there must not leave it blank.
        ASSERT_EQ(ParsedXml::parse(waiting(envelopeName)).text("RUCEmisor"), companyTaxId);
    }
}

/// The draw reads the references through an index, whose texts the engines compare each in its own way.
class Draws : public Issuing, public testing::WithParamInterface<Dialect> {
protected:
    Draws() : Issuing(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(OnBothEngines, Draws, testing::Values(Dialect::Sqlite, Dialect::PostgreSql));

// Two kinds with one CFE code compete for the same number. Whoever is signed first keeps it,
// whichever kind that is, and the other one waits with the holder named on the trail.
TEST_P(Draws, ACfeNumberThatAnotherKindHoldsIsNotSignedAgainAndTheTrailNamesTheHolder)
{
    // FCFAC and FCDOT share type 111 and their ranges overlap, FCDOT's being those of branch 1; series B draws its
    // envelope numbers.
    db.execute("DELETE FROM CAETIPO WHERE VDTiTip = ?", {CAETIPO::VDTiTip("FCDOT")});
    for (const char* series : {" A", " B"}) {
        add({VTIPSUC::VDTiTip("FCDOT"), VTIPSUC::SucuCod(1), VTIPSUC::CAESSerie(series), VTIPSUC::CAESInicio(1),
             VTIPSUC::CAESFinal(999'999), VTIPSUC::CAESNro(90'260'000'999), VTIPSUC::CAESDFch(Date(2026, 1, 1)),
             VTIPSUC::CAESHFch(Date(2028, 1, 1))});
    }
    for (const QString series : {"A", "B"}) {
        SCOPED_TRACE(series.toStdString());
        const DocumentKey first{"FCFAC " + series, 1234};
        const DocumentKey twin{"FCDOT " + series, 1234};
        // Only a signed document holds its number.
        addDocument(first, companyCustomer);
        // Here FCDOT comes first and FCFAC has to wait; with 1234 below it is the other way round,
        // so that no kind is preferred to the other.
        pdaemdgi(ctx, addDocument({"FCDOT " + series, 77}, companyCustomer));
        pdaemdgi(ctx, addDocument({"FCFAC " + series, 77}, companyCustomer));

        pdaemdgi(ctx, first);
        pdaemdgi(ctx, addDocument(twin, companyCustomer));

        EXPECT_EQ(stateOf({"FCDOT " + series, 77}), DgiState::Signed);
        EXPECT_EQ(stateOf({"FCFAC " + series, 77}), DgiState::Unsigned);
        EXPECT_EQ(stateOf(first), DgiState::Signed);
        EXPECT_EQ(stateOf(twin), DgiState::Unsigned);
        EXPECT_EQ(stored(twin)[DOCUME::DocuXML], "");
        EXPECT_THAT(auditTrail(), testing::IsSupersetOf({"Sin Firmar FCFAC " + series + "      77: su CFE 111 " + series
                                                             + " 77 ya es de FCDOT " + series + " 77",
                                                         "Sin Firmar FCDOT " + series + "    1234: su CFE 111 " + series
                                                             + " 1234 ya es de FCFAC " + series + " 1234"}));
    }
    // In each series two documents are signed, 77 of one kind and 1234 of the other, each with its
    // customer's copy: four in all.
    EXPECT_EQ(waitingFiles().filter("AD.xml").size(), 4);
}

// FCFAC and FCDOT share type 111 and all their numbers. What the holder signed finds it, whatever became of its kind,
// its ranges, its row or its customer afterwards; a row that holds another number is not taken for the holder.
TEST_P(Draws, ASpentCfeNumberIsFoundByWhatWasSignedWhateverTheTablesSayNow)
{
    // Checks the state at once, as a holder that was not signed would make the refusal that
    // follows meaningless.
    const auto signedFirst = [&](const DocumentKey& key, int customer, const ColumnValues& header = {}) {
        pdaemdgi(ctx, addDocument(key, customer, {TestLine()}, header));
        EXPECT_EQ(stateOf(key), DgiState::Signed);
    };
    // Looks at the last line of the trail, so the expected mark has to come from this very attempt
    // and not from an earlier block.
    const auto waits = [&](const DocumentKey& key, int customer, const QString& mark, const ColumnValues& header = {}) {
        pdaemdgi(ctx, addDocument(key, customer, {TestLine()}, header));
        EXPECT_EQ(stateOf(key), DgiState::Unsigned);
        EXPECT_EQ(stored(key)[DOCUME::DocuXML], "");
        EXPECT_EQ(auditTrail().last(), "Sin Firmar " + keyText(key) + ": " + mark);
    };
    // Commits so that the change stands by itself, like one made by another program, and is not
    // undone if the pass that follows rolls back.
    const auto change = [&](const Sql& statement, const Parameters& parameters) {
        ASSERT_TRUE(db.execute(statement, parameters));
        db.commit();
    };

    {
        SCOPED_TRACE("one kind a type");
        // FCFAC A 1300 holds another type's number, under another grant: no other document is read for the ticket.
        pdaemdgi(ctx, addDocument({"FCFAC A", 1300}, companyCustomer));
        int holderReads = 0;
        db.watch([&](const QString& statement) {
            holderReads += statement.contains("DocuStatDG <> 0") ? 1 : 0;
            return std::optional<DriverError>();
        });
        signedFirst({"FCTIK A", 1300}, personCustomer);
        db.watch({});
        // The ticket's number is 101 A 1300 and the invoice's 111 A 1300, so the type alone tells
        // them apart and the documents need not be searched.
        EXPECT_EQ(holderReads, 0);
    }
    {
        SCOPED_TRACE("the holder's row is renumbered");
        signedFirst({"FCDOT A", 1004}, companyCustomer);
        signedFirst({"FCDOT A", 5}, companyCustomer);
        change("UPDATE DOCUME SET DocuNro = ? WHERE DocuTip = ? AND DocuNro = ?",
               {91004, DOCUME::DocuTip("FCDOT A"), 1004});
        // Document 5 becomes 1005 but its CFE is still 111 A 5. So FCFAC A 5 has to wait for it,
        // while FCFAC A 1005 is free to sign, even though a row of the other kind now shows 1005.
        change("UPDATE DOCUME SET DocuNro = ? WHERE DocuTip = ? AND DocuNro = ?",
               {1005, DOCUME::DocuTip("FCDOT A"), 5});
        waits({"FCFAC A", 1004}, companyCustomer, "su CFE 111 A 1004 ya es de FCDOT A 91004");
        waits({"FCFAC A", 5}, companyCustomer, "su CFE 111 A 5 ya es de FCDOT A 1005");
        pdaemdgi(ctx, addDocument({"FCFAC A", 1005}, companyCustomer));
        EXPECT_EQ(stateOf({"FCFAC A", 1005}), DgiState::Signed) << "FCDOT A 1005 holds CFE 111 A 5";
    }
    {
        SCOPED_TRACE("the holder's log is cleared by another program");
        signedFirst({"FCDOT A", 1010}, companyCustomer);
        setDocument({"FCDOT A", 1010}, {DOCUME::DocuXML("")});
        waits({"FCFAC A", 1010}, companyCustomer, "su CFE 111 A 1010 ya es de FCDOT A 1010");
    }
    {
        SCOPED_TRACE("the holder's customer is corrected");
        // The reference to the returned sale that a credit note needs; both notes of this block
        // use it.
        const ColumnValues returned{DOCUME::DocuAfcTip("VIEJA A"), DOCUME::DocuAfcNro(3)};
        signedFirst({"NCRFA A", 1101}, personCustomer, returned);
        // The customer had no company's tax id when the note was signed, which made it a ticket's
        // note, code 102. With the customer now a company the code would come out differently, so
        // it must be read from what was signed.
        change("UPDATE DEUDOR SET CateTip = ?, Ruc_deudor = ? WHERE Nro_deudor = ?",
               {1, DEUDOR::Ruc_deudor(customerTaxId), personCustomer});
        waits({"NCTIK A", 1101}, walkInCustomer, "su CFE 102 A 1101 ya es de NCRFA A 1101", returned);
    }
    {
        SCOPED_TRACE("the holder's kind is moved to another code");
        signedFirst({"FCDOT A", 1007}, companyCustomer);
        change("UPDATE VDTIPO SET VDocuDGI = ? WHERE VDTiTip = ?", {101, VDTIPO::VDTiTip("FCDOT")});
        waits({"FCFAC A", 1007}, companyCustomer, "su CFE 111 A 1007 ya es de FCDOT A 1007");
        // Puts the code back, since the next block needs FCDOT to share type 111 again.
        change("UPDATE VDTIPO SET VDocuDGI = ? WHERE VDTiTip = ?", {111, VDTIPO::VDTiTip("FCDOT")});
    }
    {
        SCOPED_TRACE("the holder's kind gets a new range over its old one");
        signedFirst({"FCDOT A", 1001}, companyCustomer);
        change("UPDATE CAETIPO SET CAETInicio = ? WHERE VDTiTip = ?", {2000, CAETIPO::VDTiTip("FCDOT")});
        waits({"FCFAC A", 1001}, companyCustomer, "su CFE 111 A 1001 ya es de FCDOT A 1001");
    }
    // One mark each for 1004, 5, 1010, 1101, 1007 and 1001.
    EXPECT_EQ(auditTrail().filter("ya es de").size(), 6) << "each mark once a day";
}

// What the program signed holds its number, whatever is done to the ERP's tables afterwards; what it did not sign
// holds none. The mark names the holder where its row is now.
TEST_P(Draws, ASpentNumberWaitsWhateverTheTablesSayNowAndOnlyASpentOne)
{
    const auto execute = [&](const Sql& statement, const Parameters& parameters = {}) {
        ASSERT_TRUE(db.execute(statement, parameters));
        db.commit();
    };
    // The lines are renumbered together with the header, so that the document stays whole under
    // its new number.
    const auto renumber = [&](const QString& type, int from, int to) {
        for (const char* table : {"DOCUME", "DOCULI"}) {
            execute(QString("UPDATE %1 SET DocuNro = ? WHERE DocuTip = ? AND DocuNro = ?").arg(table),
                    {to, DOCUME::DocuTip(type), from});
        }
    };
    const auto recode = [&](const QString& kind, int code) {
        execute("UPDATE VDTIPO SET VDocuDGI = ? WHERE VDTiTip = ?", {code, VDTIPO::VDTiTip(kind)});
    };
    // edit runs between the two signings, and holderToday is the end of the audit line. The words
    // "ya es de" go with a holder whose row can still be identified, and "ya fue de" with one that
    // is known just from the earlier signing.
    struct Shape {
        const char* name;
        DocumentKey holder;
        std::function<void()> edit;
        DocumentKey second;
        QString holderToday;
    };
    const Shape shapes[] = {
        {"the kind is moved to another code with its range renewed",
         {"FCDOT A", 2001},
         [&] {
             recode("FCDOT", 113);
             execute("UPDATE CAETIPO SET CAETInicio = ?, CAETNro = ? WHERE VDTiTip = ?",
                     {3000, qint64(90'260'009'113), CAETIPO::VDTiTip("FCDOT")});
         },
         {"FCFAC A", 2001},
         " ya es de FCDOT A 2001"},
        {"the kind's rows are deleted",
         {"FCDOT A", 2002},
         [&] {
             execute("DELETE FROM VDTIPO WHERE VDTiTip = ?", {VDTIPO::VDTiTip("FCDOT")});
             execute("DELETE FROM CAETIPO WHERE VDTiTip = ?", {CAETIPO::VDTiTip("FCDOT")});
         },
         {"FCFAC A", 2002},
         " ya es de FCDOT A 2002"},
        {"the holder is renumbered and its kind recoded",
         {"FCFAC A", 2003},
         [&] {
             renumber("FCFAC A", 2003, 92003);
             execute("UPDATE DOCUME SET DocuTip = ? WHERE DocuTip = ? AND DocuNro = ?",
                     {DOCUME::DocuTip("FCTIK A"), DOCUME::DocuTip("FCFAC A"), 92003});
         },
         {"FCDOT A", 2003},
         " ya es de FCTIK A 92003"},
        {"the holder is renumbered with its reference blank",
         {"FCFAC A", 2004},
         [&] {
             renumber("FCFAC A", 2004, 92004);
             execute("UPDATE DOCUME SET DocuSobre = ? WHERE DocuNro = ?", {DOCUME::DocuSobre(""), 92004});
         },
         {"FCDOT A", 2004},
         " ya es de FCFAC A 92004"},
        {"the holder is renumbered within its kind and a new row takes its number",
         {"FCFAC A", 2005},
         [&] { renumber("FCFAC A", 2005, 92005); },
         {"FCFAC A", 2005},
         " ya es de FCFAC A 92005"},
        {"a series B holder is renumbered",
         {"FCDOT B", 2006},
         [&] { renumber("FCDOT B", 2006, 92006); },
         {"FCFAC B", 2006},
         " ya es de FCDOT B 92006"},
        {"a series B holder's log and digest are cleared",
         {"FCDOT B", 2007},
         [&] {
             // Without log and digest nothing in the row ties it to the signing any more, hence
             // "ya fue de". In the test above, where only the log was cleared, the digest was
             // enough for "ya es de".
             setDocument({"FCDOT B", 2007}, {DOCUME::DocuXML(""), DOCUME::DocuDigest("")});
         },
         {"FCFAC B", 2007},
         " ya fue de FCDOT B 2007"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        pdaemdgi(ctx, addDocument(shape.holder, companyCustomer));
        // An assertion, because the shapes build on it: without a holder the second document would
        // simply be signed.
        ASSERT_EQ(stateOf(shape.holder), DgiState::Signed);
        shape.edit();
        pdaemdgi(ctx, addDocument(shape.second, companyCustomer));
        EXPECT_EQ(stateOf(shape.second), DgiState::Unsigned);
        EXPECT_EQ(stored(shape.second)[DOCUME::DocuXML], "");
        EXPECT_EQ(auditTrail().last(), "Sin Firmar " + keyText(shape.second) + ": su CFE 111 "
                                           + seriesOf(shape.second.type) + ' ' + QString::number(shape.second.number)
                                           + shape.holderToday);
        // FCDOT as it was.
        db.execute("DELETE FROM VDTIPO WHERE VDTiTip = ?", {VDTIPO::VDTiTip("FCDOT")});
        db.execute("DELETE FROM CAETIPO WHERE VDTiTip = ?", {CAETIPO::VDTiTip("FCDOT")});
        // Some shapes delete these rows and others change them, so they are removed in any case
        // and added again, which gives the next shape the same start.
        db.commit();
        add({VDTIPO::VDTiTip("FCDOT"), VDTIPO::VDocuDGI(111)});
        for (const char* series : {" A", " B"}) {
            add({CAETIPO::VDTiTip("FCDOT"), CAETIPO::CAETSerie(series), CAETIPO::CAETInicio(1),
                 CAETIPO::CAETFinal(999'999), CAETIPO::CAETNro(90'260'000'111), CAETIPO::CAETDFch(Date(2026, 1, 1)),
                 CAETIPO::CAETHFch(Date(2028, 1, 1))});
        }
    }

    // A credit note to a ticket's customer, signed as a ticket's note, spends no invoice's note of its number.
    const ColumnValues returned{DOCUME::DocuAfcTip("VIEJA A"), DOCUME::DocuAfcNro(3)};
    pdaemdgi(ctx, addDocument({"NCRFA A", 2010}, personCustomer, {TestLine()}, returned));
    setDocument({"NCRFA A", 2010}, {DOCUME::DocuXML("")});
    // The first note was signed with code 102 and this one gets 112, so equal numbers do not
    // collide. The first one's log has been blanked, so its code can no longer be read from there.
    pdaemdgi(ctx, addDocument({"NCFAC A", 2010}, companyCustomer, {TestLine()}, returned));
    EXPECT_EQ(stateOf({"NCFAC A", 2010}), DgiState::Signed);
    // A row that says it is signed, with a number of its own, holds nothing that the program signed.
    addDocument({"FCDOT A", 2011}, companyCustomer, {TestLine()}, {DOCUME::DocuStatDG(DgiState::Signed)});
    int rowsOfOthers = 0;
    db.watch([&](const QString& statement) {
        // Counts the searches for a holder among the rows, by digest or by a text inside the log.
        // The number is known to be free without them, and a row that merely claims to be signed
        // is not consulted.
        rowsOfOthers +=
            statement.startsWith("SELECT") && (statement.contains("DocuDigest = ?") || statement.contains("LIKE"));
        return std::optional<DriverError>();
    });
    pdaemdgi(ctx, addDocument({"FCFAC A", 2011}, companyCustomer));
    db.watch({});
    EXPECT_EQ(stateOf({"FCFAC A", 2011}), DgiState::Signed);
    EXPECT_EQ(rowsOfOthers, 0);
}

// The number has to be drawn past every place that may still show one in use: the reply column,
// the reference and, when both are gone, the envelope in the log. Series A takes no part, as its
// numbers come from the document.
TEST_P(Draws, SeriesButADrawEnvelopeNumbersThatNoOtherDocumentHolds)
{
    const DocumentKey invoiceB{"FCFAC B", invoice.number};
    const DocumentKey noteB{"NCFAC B", invoice.number};
    const DocumentKey laterB{"FCFAC B", invoice.number + 1};
    penviacfe(ctx, addDocument(invoice, companyCustomer));
    penviacfe(ctx, addDocument(invoiceB, companyCustomer));
    // Once the CFE is accepted, the authority's reply id takes the place of the number, but not in the reference.
    setDocument(invoiceB, {DOCUME::DocuIdResp(1001)});
    penviacfe(ctx, addDocument(noteB, companyCustomer));
    // 10 March 2026 is 2,260 days after 2020 began: its block begins at 2,840,000,000 + 2,260 * 200,000.
    EXPECT_EQ(referenceOf(invoice), "20260310_1110001234");
    EXPECT_EQ(referenceOf(invoiceB), "20260310_3292000000");
    EXPECT_EQ(referenceOf(noteB), "20260310_3292000001");
    EXPECT_EQ(stored(noteB)[DOCUME::DocuIdResp], 3'292'000'001);

    // A row that lost both, its file written and sent, still holds the number in its log.
    setDocument(noteB, {DOCUME::DocuIdResp(1002), DOCUME::DocuSobre("")});
    EXPECT_EQ(penviacfe(ctx, addDocument(laterB, companyCustomer)), IssueError::None);
    EXPECT_EQ(referenceOf(laterB), "20260310_3292000002");
    // Filed again, the note gets back the number from its own envelope and does not draw a new
    // one.
    EXPECT_EQ(penviacfe(ctx, noteB), IssueError::None);
    EXPECT_EQ(referenceOf(noteB), "20260310_3292000001");

    clock.advance(24h);
    const auto nextDay = addDocument({"FCFAC B", 1}, companyCustomer);
    EXPECT_EQ(penviacfe(ctx, nextDay), IssueError::None);
    // One day later the block starts 200,000 further on: 3,292,000,000 + 200,000 = 3,292,200,000.
    EXPECT_EQ(referenceOf(nextDay), "20260311_3292200000");
    for (const QString& name : waitingFiles())
        EXPECT_TRUE(judged(waiting(name))) << name.toStdString();
}

// A file is named for the day it is written, which after midnight, or for a time stamp kept from an earlier
// attempt, is not the day of the stamp from whose block the number came.
TEST_P(Draws, ANumberFiledOnAnotherDayIsNotDrawnAgain)
{
    const auto sign = [&](int number) {
        const DocumentKey key{"FCFAC B", number};
        EXPECT_EQ(penviacfe(ctx, addDocument(key, companyCustomer)), IssueError::None);
        return key;
    };
    const auto first = sign(1);
    // The number is left in the reference alone, under the next day's date, so a search limited to
    // references of 10 March would draw 3,292,000,000 again.
    setDocument(first, {DOCUME::DocuIdResp(1001), DOCUME::DocuSobre("20260311_3292000000")});
    const auto second = sign(2);
    EXPECT_EQ(referenceOf(second), "20260310_3292000001");
    setDocument(second, {DOCUME::DocuIdResp(1002), DOCUME::DocuSobre("20260309_3292000001")});
    // Now the two references lie on either side of the day of the stamp, two days after and one
    // day before, and both still have to be seen.
    setDocument(first, {DOCUME::DocuSobre("20260312_3292000000")});
    EXPECT_EQ(referenceOf(sign(3)), "20260310_3292000002");
}

// Two documents signed under one CFE number, as an earlier version or another program may have left them.
TEST_F(Issuing, TheStandInRefusesASecondCfeUnderOneNumber)
{
    for (const QString series : {"A", "B"}) {
        SCOPED_TRACE(series.toStdString());
        const DocumentKey first{"FCFAC " + series, 1234};
        const DocumentKey twin{"FCDOT " + series, 1234};
        EXPECT_EQ(penviacfe(ctx, addDocument(first, companyCustomer)), IssueError::None);
        // Signs without consulting or filling the record, the one way to get a second signature
        // under a held number here.
        signUnrecorded(addDocument(twin, companyCustomer));
        ASSERT_EQ(stateOf(twin), DgiState::Signed);

        const QString firstEnvelope = stored(first)[DOCUME::DocuXML];
        EXPECT_TRUE(authority.receiveEnvelope(firstEnvelope, false).answer.contains("<Estado>AS</Estado>"));
        const sandbox::Ruling again = authority.receiveEnvelope(firstEnvelope, false);
        // The same envelope sent twice is refused as a repetition but brings no complaint, which
        // sets it apart from a second CFE under the same number.
        EXPECT_TRUE(again.answer.contains("<Motivo>S08</Motivo>")) << "the same envelope again is a repetition";
        EXPECT_EQ(again.complaint, "");

        const sandbox::Ruling second = authority.receiveEnvelope(stored(twin)[DOCUME::DocuXML], false);
        EXPECT_EQ(second.complaint, "CFE 111/" + series + "/1234 was accepted before under another signature");
        if (series == u"A") {
            // Its envelope number is the first's, and the stand-in complains of the CFE it brings.
            EXPECT_TRUE(second.answer.contains("<Motivo>S08</Motivo>"));
        } else {
            // In series B the twin drew an envelope number of its own, so the cover is accepted,
            // and the refusal of the CFE shows only when its state is asked for.
            EXPECT_TRUE(second.answer.contains("<Estado>AS</Estado>"));
            const QString id = ParsedXml::parse(second.answer).text("IDRespuesta");
            const sandbox::Ruling states = authority.envelopeState(
                QString("<ConsultaCFE xmlns=\"http://dgi.gub.uy\"><IdReceptor>%1</IdReceptor><Token>%2</Token>"
                        "</ConsultaCFE>")
                    .arg(id, ParsedXml::parse(second.answer).text("Token")));
            EXPECT_TRUE(states.answer.contains("<Estado>BE</Estado>") && states.answer.contains("E02"));
        }
        // Whatever became of the second, the CFE accepted first keeps its state.
        EXPECT_EQ(authority.stateOf({111, series, 1234}), "AE");
    }
}

// The version before kept no record: what it left in the rows and in the tree is taken in at the first start, so
// that an upgrade frees no spent number and forgets no wait.
TEST_F(Issuing, TakesInWhatTheVersionBeforeSignedAtTheFirstStart)
{
    const DocumentKey renumbered{"FCDOT A", 5};
    const DocumentKey waiting{"FCFAC A", 6};
    for (const DocumentKey& key : {invoice, renumbered, waiting})
        ASSERT_EQ(signUnrecorded(addDocument(key, companyCustomer)), IssueError::None);
    // Before the upgrade, the first is accepted and filed away, the second renumbered with its log cleared, and the
    // third waits after a repetition.
    const EfacturStore store("EFACTUR");
    ASSERT_TRUE(store.accepted.subFolder("2026-03").make());
    // Only the envelope is moved, as it is once accepted; the copy stays where it was.
    ASSERT_TRUE(store.waiting.fileInto(store.accepted.subFolder("2026-03"), envelopeName));
    setDocument(invoice, {DOCUME::DocuStatDG(DgiState::Accepted)});
    setDocument(renumbered, {DOCUME::DocuXML(""), DOCUME::DocuDigest("")});
    ASSERT_TRUE(db.execute("UPDATE DOCUME SET DocuNro = ? WHERE DocuTip = ? AND DocuNro = ?",
                           {905, DOCUME::DocuTip(renumbered.type), renumbered.number}));
    ASSERT_TRUE(db.execute("UPDATE DOCULI SET DocuNro = ? WHERE DocuTip = ? AND DocuNro = ?",
                           {905, DOCULI::DocuTip(renumbered.type), renumbered.number}));
    db.commit();
    // The refusal was noted at 04:00 and the clock says 10:00, so the wait taken over must amount
    // to six hours.
    setDocument(waiting, {DOCUME::DocuXML(QString(stored(waiting)[DOCUME::DocuXML])
                                          + "\r\n<SobreRepetido>2026-03-10T04:00:00</SobreRepetido>\r\n")});
    // A daily report that lists a range of used numbers, from 3 to 4. It is expected back as two
    // single numbers.
    const QString report =
        "<Reporte><Caratula><FechaResumen>2026-03-09</FechaResumen><SecEnvio>2</SecEnvio>"
        "</Caratula><RsmnFac><TipoComp>111</TipoComp><RsmnData><RngDocsUtil><RDU_Item><Serie>A</Serie>"
        "<NroDesde>3</NroDesde><NroHasta>4</NroHasta></RDU_Item></RngDocsUtil></RsmnData></RsmnFac>"
        "</Reporte>";
    ASSERT_TRUE(store.accepted.add("rep_210000000019_20260309_2.xml", report.toUtf8()));
    ctx.cfeRecord.reset();
    // Without this the test could pass on a record that had been written before, instead of one
    // built from rows and files.
    ASSERT_FALSE(QFile::exists(CfeRecord::fileName));

    pdaemdgi(ctx, addDocument({"FCDOT A", invoice.number}, companyCustomer));
    pdaemdgi(ctx, addDocument(renumbered, companyCustomer));
    // Each twin bears the number with which the holder was signed, so the second one has 5
    // although the holder's row now says 905.
    pdaemdgi(ctx, addDocument({"FCDOT A", waiting.number}, companyCustomer));

    for (const auto& [second, holder] :
         {std::pair{invoice.number, "ya es de FCFAC A 1234"}, std::pair{renumbered.number, "ya fue de FCDOT A 5"},
          std::pair{waiting.number, "ya es de FCFAC A 6"}}) {
        const DocumentKey key{"FCDOT A", second};
        EXPECT_EQ(stateOf(key), DgiState::Unsigned) << second;
        EXPECT_THAT(auditTrail(), testing::Contains(QString("Sin Firmar " + keyText(key) + ": su CFE 111 A "
                                                            + QString::number(second) + ' ' + holder)));
    }
    const CfeRecord& record = CfeRecord::of(ctx);
    EXPECT_TRUE(record.wasBuilt());
    EXPECT_EQ(record.holderOf({111, "A", invoice.number})->state, DgiState::Accepted);
    // A name taken from the tree comes in small letters, so it has to be compared in that form.
    EXPECT_EQ(record.holderOf({111, "A", invoice.number})->envelopeFile, envelopeName.toLower());
    const auto wait = record.holderOf({111, "A", waiting.number})->repetition;
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->firstRefusal, (DateTime{Date(2026, 3, 10), 4h}));
    EXPECT_EQ(wait->waited, 6h); // six hours of a day, by the clock of the version before
    ASSERT_EQ(record.reportsOf(Date(2026, 3, 9)).size(), 1U);
    EXPECT_EQ(record.reportsOf(Date(2026, 3, 9))[0].state, ReportFate::Accepted);
    EXPECT_EQ(record.reportsOf(Date(2026, 3, 9))[0].counts, (std::vector<CfeNumber>{{111, "A", 3}, {111, "A", 4}}));
    EXPECT_THAT(auditTrail(), testing::Contains(QString("Registro de CFE firmados: 3 CFE y 1 reportes de antes")));
}

// The tree keeps the suppliers' envelopes too, among the accepted and the rejected: none of them is a signing of ours.
TEST_F(Issuing, TakesNoSuppliersEnvelopeForASigningOfOursAtTheFirstStart)
{
    ASSERT_EQ(signUnrecorded(addDocument(invoice, companyCustomer)), IssueError::None);
    const QString supplier = "219999999990";
    const QString theirs = waiting(envelopeName).replace(companyTaxId, supplier);
    const EfacturStore store("EFACTUR");
    const QString name = QString(envelopeName).replace(companyTaxId, supplier);
    ASSERT_TRUE(store.accepted.add(name, theirs.toUtf8()));
    ASSERT_TRUE(store.rejected.add(name, theirs.toUtf8()));
    for (const QString& ours : waitingFiles())
        ASSERT_TRUE(store.waiting.remove(ours));
    // Every trace of our own signing is removed from the row, and its files are gone already; what
    // is left of the number bears the supplier's tax id.
    setDocument(invoice, {DOCUME::DocuStatDG(DgiState::Unsigned), DOCUME::DocuXML(""), DOCUME::DocuDigest(""),
                          DOCUME::DocuSobre("")});
    ctx.cfeRecord.reset();
    ASSERT_FALSE(QFile::exists(CfeRecord::fileName));

    pdaemdgi(ctx, invoice);

    EXPECT_EQ(stateOf(invoice), DgiState::Signed);
    EXPECT_TRUE(CfeRecord::of(ctx).wasBuilt());
    // One signing, the new one; the two files in the tree have added none.
    EXPECT_EQ(CfeRecord::of(ctx).signingsOf({111, "A", invoice.number}).size(), 1U);
    EXPECT_EQ(CfeRecord::of(ctx).holderOf({111, "A", invoice.number})->digest, digestOf(invoice));
}

// A copy of the working folder put back from a backup holds an older record; what was signed since is taken in.
TEST_F(Issuing, TakesInWhatARestoredRecordLacks)
{
    ASSERT_EQ(penviacfe(ctx, addDocument({"FCFAC A", 1}, companyCustomer)), IssueError::None);
    const QByteArray backup = readFile(CfeRecord::fileName).value_or("");
    ASSERT_EQ(penviacfe(ctx, addDocument(invoice, companyCustomer)), IssueError::None);
    ASSERT_TRUE(writeFile(CfeRecord::fileName, backup));
    // Drops the copy in memory, so that the restored file is what the next pass reads.
    ctx.cfeRecord.reset();

    pdaemdgi(ctx, addDocument({"FCDOT A", invoice.number}, companyCustomer));

    EXPECT_EQ(stateOf({"FCDOT A", invoice.number}), DgiState::Unsigned);
    EXPECT_EQ(CfeRecord::of(ctx).holderOf({111, "A", invoice.number})->document, invoice);
    // The comparison goes back to the day before the last one in the record: the last signing
    // there is of 10 March, so rows from 9 March on are read.
    EXPECT_THAT(auditTrail(),
                testing::Contains(QString("Registro de CFE firmados: 1 CFE que no tenía, firmados desde el 09/03/26")));
}

// Where the record cannot vouch for a range, a number that it lacks is signed only once the authority says that it
// never had it. Each shape leaves FCFAC A 1234 signed and held by the authority, and nothing in the record of it.
class Unvouched : public Issuing, public testing::WithParamInterface<Dialect> {
protected:
    Unvouched() : Issuing(GetParam()) {}

    /// Signs the holder, which the authority takes in; its envelope is filed among the accepted.
    void signHolder()
    {
        ASSERT_EQ(penviacfe(ctx, addDocument(invoice, companyCustomer)), IssueError::None);
        ASSERT_EQ(authority.receiveEnvelope(waiting(envelopeName), false).complaint, "");
        const EfacturStore store("EFACTUR");
        ASSERT_TRUE(store.accepted.subFolder("2026-03").make());
        ASSERT_TRUE(store.waiting.fileInto(store.accepted.subFolder("2026-03"), envelopeName));
    }

    // The reference stays in the row, but with no log, no digest and the state unsigned, the row
    // no longer shows that its number was signed.
    void clearHoldersLog()
    {
        setDocument(invoice, {DOCUME::DocuStatDG(DgiState::Unsigned), DOCUME::DocuXML(""), DOCUME::DocuDigest("")});
    }

    /// The twin, and a document whose number the authority never had.
    void expectTheTwinWaitsAndAFreshNumberSigns(const QString& why)
    {
        ctx.cfeRecord.reset();
        const DocumentKey twin{"FCDOT A", invoice.number};
        pdaemdgi(ctx, addDocument(twin, companyCustomer));
        EXPECT_EQ(stateOf(twin), DgiState::Unsigned);
        EXPECT_THAT(auditTrail(),
                    testing::Contains(QString("Sin Firmar " + keyText(twin) + ": su CFE 111 A 1234 ya lo tiene DGI")));
        EXPECT_THAT(auditTrail(), testing::Contains("CFE 111 A se consultan a DGI: el registro " + why));

        const DocumentKey fresh{"FCFAC A", 1300};
        pdaemdgi(ctx, addDocument(fresh, companyCustomer));
        EXPECT_EQ(stateOf(fresh), DgiState::Signed);
    }
};

INSTANTIATE_TEST_SUITE_P(OnBothEngines, Unvouched, testing::Values(Dialect::Sqlite, Dialect::PostgreSql));

// A damaged line can no longer say which number it was about, so the record cannot answer for the
// range and the authority is asked instead.
TEST_P(Unvouched, ASpoiledLine)
{
    signHolder();
    QByteArray bytes = readFile(CfeRecord::fileName).value_or("");
    const qsizetype at = bytes.indexOf(digestOf(invoice).toLatin1());
    ASSERT_GT(at, 0);
    // Replaces one letter of the digest and keeps the length, so the line looks intact and only
    // its contents give the damage away.
    bytes[at] = bytes[at] == 'A' ? 'B' : 'A';
    ASSERT_TRUE(writeFile(CfeRecord::fileName, bytes));
    clearHoldersLog();

    expectTheTwinWaitsAndAFreshNumberSigns("tiene líneas ilegibles");
}

// The record is older than the holder and the row has been cleared, so it can be known that
// signings are missing, but not that this number is one of them.
TEST_P(Unvouched, ARestoreOfAnOlderFolderWithTheHoldersLogCleared)
{
    ASSERT_EQ(penviacfe(ctx, addDocument({"FCFAC A", 1}, companyCustomer)), IssueError::None);
    const QByteArray backup = readFile(CfeRecord::fileName).value_or("");
    signHolder();
    ASSERT_TRUE(writeFile(CfeRecord::fileName, backup));
    clearHoldersLog();

    expectTheTwinWaitsAndAFreshNumberSigns("no tenía algunos");
}

// A signing under a clock a year ahead, the clock put right, and a power loss that takes the last lines: the rows
// of the days before the record's last are compared too.
TEST_P(Unvouched, ASigningUnderAClockAYearAheadThenAPowerLoss)
{
    const auto today = clock.time;
    clock.time.date = clock.time.date + 365;
    // The issue date is moved along with the clock, so that the document belongs to the same day
    // as its signature.
    ASSERT_EQ(penviacfe(ctx, addDocument({"FCFAC A", 1}, companyCustomer, {TestLine()},
                                         {DOCUME::DocuFchEmi(clock.time.date)})),
              IssueError::None);
    clock.time = today;
    const QByteArray beforeTheLoss = readFile(CfeRecord::fileName).value_or("");
    signHolder();
    ASSERT_TRUE(writeFile(CfeRecord::fileName, beforeTheLoss));

    ctx.cfeRecord.reset();
    const DocumentKey twin{"FCDOT A", invoice.number};
    pdaemdgi(ctx, addDocument(twin, companyCustomer));
    EXPECT_EQ(stateOf(twin), DgiState::Unsigned);
    // The holder is named from its row here, since its log was not cleared; there is no need to
    // ask the authority.
    EXPECT_THAT(auditTrail(), testing::Contains(QString("Sin Firmar " + keyText(twin)
                                                        + ": su CFE 111 A 1234 ya es de FCFAC A 1234")));
    EXPECT_THAT(auditTrail(),
                testing::Contains(QString("Registro de CFE firmados: 1 CFE que no tenía, de cualquier día")));
}

// What the record wrote as ranges is known: whatever makes a start compare the rows of the days that it keeps only the
// numbers of, the holder of such a number is settled, never a second of itself, and the next start compares no more
// than a start after nothing at all.
class WrittenWhole : public Issuing, public testing::WithParamInterface<Dialect> {
protected:
    WrittenWhole() : Issuing(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(OnBothEngines, WrittenWhole, testing::Values(Dialect::Sqlite, Dialect::PostgreSql));

// Once the record has written old signings as ranges, it knows that a number is spent but not by
// whom. A comparison with the rows must not add the holder again as a signing that was missing.
TEST_P(WrittenWhole, NoHolderOfARangeIsEverASecond)
{
    std::vector<DocumentKey> holders;
    for (int number = 5000; number < 5005; ++number)
        holders.push_back({"FCFAC A", number});
    // Signs 5000 to 5004 in the past and has the record written anew, after which these numbers
    // are kept as a range.
    signLongAgoAndWriteWhole(holders);
    const DateTime today = clock.time;
    const struct {
        const char* name;
        std::function<void()> shape;
    } shapes[] = {
        {"a spoiled line",
         [&] {
             // The line has the form of a proper one but ends in a check that does not fit, so it
             // has to be treated as spoiled. In the next shape not even its kind can be read.
             ASSERT_TRUE(
                 appendToOwnFile(CfeRecord::fileName, "state\t101\tB\t900000\tlater-0\t2\t\t0000\n", Flush::Durably));
         }},
        {"a line spoiled past telling what it was",
         [&] { ASSERT_TRUE(appendToOwnFile(CfeRecord::fileName, "c?e\t1\t0000\n", Flush::Durably)); }},
        {"a signing under a clock a year ahead, then set right",
         [&] {
             clock.time.date = today.date + 365;
             ASSERT_EQ(penviacfe(ctx, addDocument({"FCFAC A", 7000}, companyCustomer)), IssueError::None);
             clock.time = today;
         }},
        {"a clock set back 200 days", [&] { clock.time.date = today.date - 200; }},
    };
    int twin = 5000;
    for (const auto& each : shapes) {
        SCOPED_TRACE(each.name);
        each.shape();
        ctx.cfeRecord.reset();
        // Each shape takes the next number of the range, 5000 to 5003 for the four of them, since
        // a twin refused before would no longer be a new document.
        const DocumentKey second{"FCDOT A", twin++};
        pdaemdgi(ctx, addDocument(second, companyCustomer));
        EXPECT_EQ(stateOf(second), DgiState::Unsigned);
        EXPECT_THAT(auditTrail(), testing::Contains("Sin Firmar " + keyText(second) + ": su CFE 111 A "
                                                    + QString::number(second.number) + " ya fue firmado antes"));
        for (const DocumentKey& holder : holders) {
            const CfeNumber cfe{111, "A", holder.number};
            // Empty and yet spent is the mark of a number kept in a range: there is no signing to
            // show, but the number is not free.
            EXPECT_TRUE(CfeRecord::of(ctx).signingsOf(cfe).empty()) << holder.number;
            EXPECT_TRUE(CfeRecord::of(ctx).isSpent(cfe));
        }
        // Neither a repeated CFE nor a missing one may be reported, which is what a holder counted
        // twice would lead to.
        EXPECT_EQ(auditTrail().filter("repite CFE"), QStringList());
        EXPECT_EQ(auditTrail().filter("que no tenía"), QStringList());

        // The next start compares the rows of the record's last days alone.
        ctx.cfeRecord.reset();
        QStringList compared;
        db.watch([&](const QString& statement) {
            if (statement.contains("DocuDigest, DocuFirmaF FROM DOCUME"))
                compared << statement;
            return std::optional<DriverError>();
        });
        // Any document will do here: it is the first use after the reset that makes the
        // comparison, and the watcher collects its query.
        pdaemdgi(ctx, addDocument({"FCDOT A", twin + 100}, companyCustomer));
        db.watch({});
        ASSERT_EQ(compared.size(), 1);
        EXPECT_TRUE(compared[0].contains("DocuFirmaF >= ?")) << compared[0].toStdString();
        // Two of the shapes change the clock, one of them for good, so the next one starts again
        // from the same day.
        clock.time = today;
    }
}

// A doubt lasts across starts until its numbers are placed, whatever a start can see then: here a restore three days
// after the holders were signed, their logs cleared and their trail lines gone or written on another workstation, and
// one invoice signed in the doubted range before the next start.
TEST_P(Unvouched, ADoubtOutlastsTheStartThatFoundIt)
{
    const struct {
        const char* name;
        const char* trail;
    } shapes[] = {
        {"the holders' trail lines purged", "DELETE FROM AUDITO WHERE AudiTexto LIKE 'ENVIA A DGI %'"},
        {"the holders' trail lines of another workstation",
         "UPDATE AUDITO SET LogiWkSt = 'OTRA' WHERE AudiTexto LIKE 'ENVIA A DGI %'"},
    };
    int base = 1000;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        ASSERT_EQ(penviacfe(ctx, addDocument({"FCFAC A", base}, companyCustomer)), IssueError::None);
        const QByteArray backup = readFile(CfeRecord::fileName).value_or("");
        const DocumentKey first{"FCFAC A", base + 10};
        const DocumentKey second{"FCFAC A", base + 11};
        const DocumentKey kept{"FCFAC A", base + 12};
        // The third keeps its log. It lets the start notice that signings are missing, while the
        // first two can be learnt of only by asking the authority.
        for (const DocumentKey& key : {first, second, kept})
            ASSERT_EQ(penviacfe(ctx, addDocument(key, companyCustomer)), IssueError::None);
        for (const QString& name : waitingFiles()) {
            if (!name.endsWith("AD.xml")) {
                ASSERT_EQ(authority.receiveEnvelope(waiting(name), false).complaint, "");
            }
            // Both envelopes and copies go, so no file in the folder can give the numbers away
            // either.
            ASSERT_TRUE(StoreFolder("EFACTUR").remove(name)); // sent and filed away
        }
        ASSERT_TRUE(writeFile(CfeRecord::fileName, backup));
        for (const DocumentKey& key : {first, second})
            setDocument(key, {DOCUME::DocuStatDG(DgiState::Unsigned), DOCUME::DocuXML(""), DOCUME::DocuDigest("")});
        ASSERT_TRUE(db.execute(shape.trail));
        db.commit();
        clock.advance(72h);

        ctx.cfeRecord.reset();
        const DocumentKey firstTwin{"FCDOT A", first.number};
        pdaemdgi(ctx, addDocument(firstTwin, companyCustomer));
        EXPECT_EQ(stateOf(firstTwin), DgiState::Unsigned);
        EXPECT_EQ(auditTrail().last(), "Sin Firmar " + keyText(firstTwin) + ": su CFE 111 A "
                                           + QString::number(first.number) + " ya lo tiene DGI");
        const DocumentKey inTheRange{"FCFAC A", base + 5};
        // The authority has no such number, so it is signed although it lies in the doubted range.
        // This is the signing that must not end the doubt.
        pdaemdgi(ctx, addDocument(inTheRange, companyCustomer));
        EXPECT_EQ(stateOf(inTheRange), DgiState::Signed);

        ctx.cfeRecord.reset(); // a kill, a stop, a restart of the computer
        const DocumentKey secondTwin{"FCDOT A", second.number};
        // The second twin is tried only after the new start, so the answer cannot come from what
        // the first one learnt.
        pdaemdgi(ctx, addDocument(secondTwin, companyCustomer));
        EXPECT_EQ(stateOf(secondTwin), DgiState::Unsigned);
        EXPECT_EQ(auditTrail().last(), "Sin Firmar " + keyText(secondTwin) + ": su CFE 111 A "
                                           + QString::number(second.number) + " ya lo tiene DGI");
        EXPECT_EQ(authority.stateOf({111, "A", second.number}), "AE");
        // A number that nobody has used so far is still in doubt: one or two answers from the
        // authority settle those numbers and not the range.
        EXPECT_TRUE(CfeRecord::of(ctx).doubtOver({111, "A", base + 1}));
        // The second shape works with numbers from 2000 on, clear of those that the first one has
        // spent.
        base += 1000;
    }
}

// The envelope of ours that still waits in EFACTUR, sent or not, holds its number where the record lacks it: the
// authority truthfully says that it never received it, and yet no other document is signed under it nor filed
// under its name.
TEST_P(Unvouched, AnEnvelopeThatWaitsHoldsItsNumber)
{
    ASSERT_EQ(penviacfe(ctx, addDocument({"FCFAC A", 1}, companyCustomer)), IssueError::None);
    const QByteArray backup = readFile(CfeRecord::fileName).value_or("");
    ASSERT_EQ(penviacfe(ctx, addDocument(invoice, companyCustomer)), IssueError::None);
    const QByteArray envelope = StoreFolder("EFACTUR").read(envelopeName);
    ASSERT_TRUE(writeFile(CfeRecord::fileName, backup));
    clearHoldersLog();

    ctx.cfeRecord.reset();
    const DocumentKey twin{"FCDOT A", invoice.number};
    pdaemdgi(ctx, addDocument(twin, companyCustomer));

    EXPECT_EQ(stateOf(twin), DgiState::Unsigned);
    EXPECT_EQ(auditTrail().last(), "Sin Firmar " + keyText(twin) + ": su CFE 111 A 1234 ya fue de FCFAC A 1234");
    EXPECT_THAT(auditTrail(), testing::Contains("Registro de CFE: 111 A 1234 tomado de " + envelopeName));
    // The holder's file must be the very same as before: the twin would have had the same name in
    // series A.
    EXPECT_EQ(StoreFolder("EFACTUR").read(envelopeName), envelope);
    // Confirms that the authority knows nothing of the number, so the refusal can only have come
    // from the waiting file.
    EXPECT_EQ(authority.stateOf({111, "A", invoice.number}), "");
}

// A power loss between a signing's two lines leaves the record with the signing and without its envelope: the start
// gives it back its envelope from the row, which names it.
TEST_F(Issuing, ASigningTornFromItsFilingRegainsItsEnvelopeAtTheStart)
{
    ASSERT_EQ(penviacfe(ctx, addDocument({"FCFAC A", 1}, companyCustomer)), IssueError::None);
    ASSERT_EQ(penviacfe(ctx, addDocument(invoice, companyCustomer)), IssueError::None);
    QByteArray bytes = readFile(CfeRecord::fileName).value_or("");
    // The invoice was filed last, so the last such line is its own; the first document keeps both
    // of its lines.
    const qsizetype filed = bytes.lastIndexOf("filed");
    ASSERT_GT(filed, 0);
    const qsizetype begin = bytes.lastIndexOf('\n', filed) + 1;
    // Removes from after the previous line break up to and including the line's own, so that the
    // file has one line less and no damaged one.
    bytes.remove(begin, bytes.indexOf('\n', filed) + 1 - begin);
    ASSERT_TRUE(writeFile(CfeRecord::fileName, bytes));
    ctx.cfeRecord.reset();
    ASSERT_EQ(CfeRecord::of(ctx).holderOf({111, "A", invoice.number})->envelopeFile, "");
    // Reading the record has not compared it with the rows, as the empty name above shows. It is
    // dropped again so that the pass below begins as a fresh start would.
    ctx.cfeRecord.reset();

    pdaemdgi(ctx, addDocument({"FCDOT A", invoice.number}, companyCustomer));

    EXPECT_EQ(CfeRecord::of(ctx).holderOf({111, "A", invoice.number})->envelopeFile, envelopeName);
    EXPECT_EQ(CfeRecord::of(ctx).holderOf({111, "A", invoice.number})->envelopeReference, "20260310_1110001234");
    EXPECT_THAT(auditTrail(),
                testing::Contains(QString("Registro de CFE firmados: 111 A 1234 retoma su sobre 20260310_1110001234")));
    EXPECT_EQ(stateOf({"FCDOT A", invoice.number}), DgiState::Unsigned);
}

// FCFAC and FCDOT share code 111, so equal numbers in series A give equal file names for a day. A
// name in use by another document's envelope or copy is not overwritten.
TEST_F(Issuing, TwoKindsOfOneCodeNeverReplaceEachOthersFiles)
{
    pdaemdgi(ctx, addDocument(invoice, companyCustomer));
    const QString first = waiting(envelopeName);
    const auto twin = addDocument({"FCDOT A", invoice.number}, companyCustomer);

    // Two documents signed with one number, as other programs may leave them, still never share a file.
    EXPECT_EQ(signUnrecorded(twin), IssueError::FileNotWritten);
    EXPECT_EQ(waiting(envelopeName), first);

    // The first envelope has been sent, but its copy waits, and will for ever if it is rejected.
    ASSERT_TRUE(removeFile("EFACTUR/" + envelopeName));
    // The envelope's name is free now, but the copy's is not, and the pair can only be written
    // together.
    EXPECT_EQ(penviacfe(ctx, twin), IssueError::FileNotWritten);
    EXPECT_THAT(waitingFiles(), ElementsAre(copyName));

    clock.advance(24h);
    EXPECT_EQ(penviacfe(ctx, twin), IssueError::None);
    // Filed a day later, the same number gets another date in its name, and with it both names are
    // free.
    EXPECT_EQ(referenceOf(twin), "20260311_1110001234");
    EXPECT_TRUE(ParsedXml::parse(waiting(copyName)).text("InfoAdicionalDoc").startsWith("FCFAC A"));
}

// A ticket names its customer above 5,000 indexed units at their value of the day: on a day without one, nobody can
// tell whether it must. It waits, saying why where the ERP shows it and on the trail, until the value is stored.
class WithoutIndexValue : public Issuing, public testing::WithParamInterface<Dialect> {
protected:
    // Takes away all values of the indexed unit and stores one for tomorrow, which must not be
    // used today. The deletion is committed, so a pass that rolls back does not bring the values
    // back.
    WithoutIndexValue() : Issuing(GetParam())
    {
        db.execute("DELETE FROM COTIZA WHERE Cod_moneda = ?", {COTIZA::Cod_moneda(indexedUnitCurrency)});
        db.commit();
        // Not in force before its day.
        add({COTIZA::Cod_moneda(indexedUnitCurrency), COTIZA::Fecha_coti(clock.today() + 1), COTIZA::MoneIndice(6)});
    }

    QString logOf(const DocumentKey& key) { return stored(key)[DOCUME::DocuXML]; }
};

INSTANTIATE_TEST_SUITE_P(OnBothEngines, WithoutIndexValue, testing::Values(Dialect::Sqlite, Dialect::PostgreSql));

// The note is written into the log, where the ERP shows it, but unlike the mark for missing
// customer data it does not hold the ticket: once the value is stored, the next pass goes on by
// itself.
TEST_P(WithoutIndexValue, ATicketWaitsSayingSoAndIsSignedOnceTheValueIsStored)
{
    // To nobody in particular, who can be left unnamed only up to 30,000 pesos: 122, and 36,601.22.
    const DocumentKey small{"FCTIK A", 1};
    const DocumentKey large{"FCTIK A", 2};
    pdaemdgi(ctx, addDocument(small, walkInCustomer));
    // With the value at 6 the limit is 5,000 * 6 = 30,000 pesos. 30,001 plus 22 percent is
    // 36,601.22, above it, while the small ticket comes to 122.
    pdaemdgi(ctx, addDocument(large, walkInCustomer, {{.price = 30'001}}));
    const QString note =
        "<Motivos>La UI (moneda 97) no tiene cotización al 10/03/2026</Motivos>\r\n(10/03/2026 10:00:00)";
    for (const DocumentKey& each : {small, large}) {
        EXPECT_EQ(stateOf(each), DgiState::Unsigned);
        EXPECT_EQ(logOf(each), note);
    }
    // A later pass of the day changes nothing.
    clock.advance(1h);
    pdaemdgi(ctx, small);
    // An hour later the note still gives 10:00:00: it is not written again while the reason stays
    // the same.
    EXPECT_EQ(logOf(small), note);
    EXPECT_EQ(auditTrail().filter("Sin Firmar"),
              QStringList({"Sin Firmar " + keyText(small) + ": la UI (moneda 97) no tiene cotización al 10/03/2026",
                           "Sin Firmar " + keyText(large) + ": la UI (moneda 97) no tiene cotización al 10/03/2026"}));

    add({COTIZA::Cod_moneda(indexedUnitCurrency), COTIZA::Fecha_coti(clock.today()), COTIZA::MoneIndice(6)});
    pdaemdgi(ctx, small);
    pdaemdgi(ctx, large);
    EXPECT_EQ(stateOf(small), DgiState::Signed);
    EXPECT_EQ(waitingFiles(), QStringList({"Sob_210000000019_20260310_1010000001.xml"}));
    const ParsedXml ticket = ParsedXml::parse(logOf(small)).find("eTck");
    EXPECT_EQ(ticket.text("Nro"), "1");
    // The small ticket goes out without a customer's document, which is allowed below the limit.
    EXPECT_EQ(ticket.text("TipoDocRecep"), "");
    EXPECT_EQ(stateOf(large), DgiState::Unsigned);
    // Now that the limit is known, the large one turns out to need its customer. Its note is
    // replaced by the new reason, with the time of this pass, 11:00.
    EXPECT_EQ(logOf(large), "<Motivos>Faltan Datos del Cliente</Motivos>\r\n(10/03/2026 11:00:00)");
}

class IssuingBesideOthers : public Issuing {
protected:
    // The test needs two connections to one database, with one waiting for a row that the other
    // has locked, so it runs on PostgreSQL alone.
    IssuingBesideOthers() : Issuing(Dialect::PostgreSql) {}
};

// Another program changes the row after it has been read and before it is written. The signing has
// to notice this under the lock and give up its own result.
TEST_F(IssuingBesideOthers, WhatAnotherProgramStoresMeanwhileIsNotOverwritten)
{
    addDocument(invoice, companyCustomer);
    bool interfered = false;
    db.watch([&](const QString& statement) -> std::optional<DriverError> {
        // The lines are read once the header is known, so this is the moment between reading and
        // writing. The exchange lets it happen once, and the change is left uncommitted, which
        // keeps the row locked.
        if (statement.contains(u"FROM DOCULI") && !std::exchange(interfered, true))
            other().update({DOCUME::DocuStatDG(DgiState::Signed), DOCUME::DocuXML("theirs")}, documentRow(invoice));
        return std::nullopt;
    });
    // The pause comes when the program has to wait for the locked row; committing then lets it go
    // on and find the row changed.
    op.onPause = [&] { other().commit(); };

    EXPECT_EQ(penviacfe(ctx, invoice), IssueError::NoEnvelope);

    db.watch({});
    EXPECT_EQ(stored(invoice)[DOCUME::DocuXML], "theirs");
    EXPECT_THAT(waitingFiles(), IsEmpty());
    // A further document is signed normally, so giving up has left no open transaction or lock
    // behind.
    EXPECT_EQ(penviacfe(ctx, addDocument({"FCFAC A", 1235}, companyCustomer)), IssueError::None);
}

class Provider : public Issuing {
protected:
    // The certificate for the provider has its own password and serial number and is a different
    // one from the company's, which signs the CFE.
    Provider()
    {
        settings.set("UcfeCertPassword", "proveedor");
        settings.set("DgiQrHost", "https://qr.example");
        sandbox::writeCompanyCertificate(folder.path("kwynd7"), {.serialNumber = "77", .password = "proveedor"});
    }

    const DocumentKey key{"FCDOT A", 1234};
};

// Here the document is signed and sent by pzovenviacfe2 at once, and the envelope for the
// authority follows in a later pass of pdaemdgi, which must use the same signature.
TEST_F(Provider, GetsTheSignedCfeWhichTheLoopThenFilesToo)
{
    addDocument(key, companyCustomer, {TestLine()}, {DOCUME::DocuFchEmi(Date(2026, 3, 9))});
    // The time is picked so that each part of it can be recognised in the request. HoraReq drops
    // the fraction, giving 050403, and the Uuid ends in the milliseconds since midnight:
    // 18,000,000 + 240,000 + 3,000 + 250 = 18,243,250.
    clock.time.sinceMidnight = 5h + 4min + 3s + 250ms;

    EXPECT_EQ(pzovenviacfe2(ctx, key), 0);

    EXPECT_EQ(stateOf(key), DgiState::Signed);
    // This entry point sends the CFE but writes no file; filing is left to the loop.
    EXPECT_THAT(waitingFiles(), IsEmpty());
    EXPECT_THAT(standIn.complaints(), IsEmpty());
    const ParsedXml request = ParsedXml::parse(standIn.received(Service::ProviderInbox).at(0).message).find("req");
    QStringList fields;
    // The inner element comes first, then the one around it, so the list fixes the order of the
    // fields in both.
    for (const ParsedXml& parent : {request.find("Req"), request}) {
        for (const ParsedXml& field : parent.children())
            fields << (field.text().size() > 200 ? field.name() : field.name() + u'=' + field.text());
    }
    EXPECT_THAT(fields, ElementsAre("Certificado", "CfeXmlOTexto", "CodComercio=ZOV", "CodTerminal=ZOV-01",
                                    "DatosQr=https://qr.example/consultaQR/cfe?210000000019,111,A,1234,09/03/2026,"
                                        + digestOf(key),
                                    "FechaReq=20260310", "HoraReq=050403", "IdReq=1", "NumeroCfe=1234", "Serie=A",
                                    "TipoCfe=111", "TipoMensaje=300", "Uuid=2026031005040318243250", "Req",
                                    "RequestDate=20260310", "Tout=30000", "CodComercio=ZOV", "CodTerminal=ZOV-01"));

    pdaemdgi(ctx, key);
    const ParsedXml envelope = ParsedXml::parse(waiting(envelopeName));
    EXPECT_TRUE(judged(waiting(envelopeName)));
    // Cover and CFE bear the same certificate, and the line below shows that it is not the one
    // that was sent to the provider.
    EXPECT_EQ(envelope.text("X509Certificate"), envelope.find("CFE").text("X509Certificate"));
    EXPECT_NE(envelope.text("X509Certificate"), request.text("Certificado"));
}

// A signed CFE is sent again as often as asked, word for word and without a new signature, also
// after a refusal or an unreadable answer by the provider. Only one that the authority has
// rejected is held back.
TEST_F(Provider, ADocumentSignedBeforeIsSentAsItIsUnlessItWasRejected)
{
    pdaemdgi(ctx, addDocument(key, companyCustomer));
    const QString log = stored(key)[DOCUME::DocuXML];
    clock.advance(19h);
    standIn.script(Service::ProviderInbox, Behaviour::Reject);
    standIn.script(Service::ProviderInbox, Behaviour::Garbage);

    // The provider's refusal gives 11 and an answer that cannot be read gives -1. Neither changes
    // the row, so the third call can still succeed.
    EXPECT_EQ(pzovenviacfe2(ctx, key), 11);
    EXPECT_EQ(pzovenviacfe2(ctx, key), -1);
    setDocument(key, {DOCUME::DocuStatDG(DgiState::Accepted)});
    EXPECT_EQ(pzovenviacfe2(ctx, key), 0);
    setDocument(key, {DOCUME::DocuStatDG(DgiState::Rejected)});
    EXPECT_EQ(pzovenviacfe2(ctx, key), 9);

    // Four calls but three requests: the last one, for the rejected document, ended with 9 before
    // anything was sent.
    ASSERT_EQ(standIn.received(Service::ProviderInbox).size(), 3);
    EXPECT_TRUE(log.contains(standIn.received(Service::ProviderInbox).back().document.trimmed()));
    EXPECT_EQ(stored(key)[DOCUME::DocuXML], log);
}

// A CFE that went to the provider has no envelope file of ours; another program that blanks its log before the loop
// files it does not make it a signing that was never committed.
TEST_F(Provider, ASigningThatWentIsNotSignedAgainOnceItsLogIsBlanked)
{
    addDocument(key, companyCustomer);
    ASSERT_EQ(pzovenviacfe2(ctx, key), 0);
    const QString digest = digestOf(key);
    setDocument(key, {DOCUME::DocuStatDG(DgiState::Unsigned), DOCUME::DocuXML(""), DOCUME::DocuDigest("")});
    ctx.cfeRecord.reset();

    // Both entry points are tried, as either could sign the document anew; the provider must still
    // have received one request in all.
    EXPECT_NE(pzovenviacfe2(ctx, key), 0);
    pdaemdgi(ctx, key);

    EXPECT_EQ(stateOf(key), DgiState::Unsigned);
    EXPECT_EQ(standIn.received(Service::ProviderInbox).size(), 1);
    EXPECT_EQ(CfeRecord::of(ctx).signingsOf({111, "A", key.number}).size(), 1U);
    EXPECT_EQ(CfeRecord::of(ctx).holderOf({111, "A", key.number})->digest, digest);
    EXPECT_THAT(auditTrail(), testing::Contains(QString("Sin Firmar " + keyText(key)
                                                        + ": su CFE 111 A 1234 ya fue de FCDOT A 1234")));
}

// A folder row of this type and number identifies such an installation. The document is signed as
// usual and the call counts as a success, but nothing goes to the provider.
TEST_F(Provider, IsNotCalledOnTheFirstFirmsInstallations)
{
    add({FOLDER::CarpTipo("BRIV"), FOLDER::CarpNro(1)});

    EXPECT_EQ(pzovenviacfe2(ctx, addDocument(key, companyCustomer)), 0);

    EXPECT_EQ(stateOf(key), DgiState::Signed);
    EXPECT_THAT(standIn.received(Service::ProviderInbox), IsEmpty());
}

} // namespace
} // namespace telvoran
