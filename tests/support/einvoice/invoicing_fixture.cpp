/*
 * Fills a new installation with the company, rates, document kinds, parties and products that
 * issuing needs, and gives tests helpers to add documents, sign them and make them old.
 * `addDocument` relies on the rows that the constructor stored. Signing goes through `penviacfe`,
 * which takes the clock and the record of signed documents from the context, so the helpers change
 * these two to stage a situation. `signUnrecorded` puts the earlier record back, while
 * `forgetWhatWasSigned` leaves the new one in place.
 */
#include "support/einvoice/invoicing_fixture.h"

#include "einvoice/issuing/document_rules.h"
#include "einvoice/store/cfe_record.h"
#include "einvoice/store/efactur_store.h"
#include "platform/values/text.h"
#include "tables/currencies.h"
#include "tables/installation.h"
#include "tables/parties.h"
#include "tables/places.h"
#include "tables/products.h"
#include "tables/taxes.h"

#include <QDir>

namespace telvoran {

namespace {

constexpr int uruguay = 1;
constexpr int brazil = 2;

} // namespace

// Gives the texts of all elements with the path's last name, joined by bars. With "A/B" it looks
// for B inside the A that is found; with "B" alone it searches the whole part. Only the first and
// last names count, so "A/B/C" searches A for C. Line feeds become spaces, and no match gives an
// empty text.
QString textsOf(const sandbox::ParsedXml& part, const QByteArray& path)
{
    const auto names = path.split('/');
    const sandbox::ParsedXml scope = names.size() > 1 ? part.find(names.first()) : part;
    QStringList texts;
    for (const sandbox::ParsedXml& element : scope.all(names.last()))
        texts << element.text().replace(u'\n', u' ').trimmed();
    return texts.join(u'|');
}

InvoicingTest::InvoicingTest(Dialect dialect) : AuthorityTest(dialect)
{
    if (!db.isConnected())
        return;
    addCompany();
    addRates();
    addKinds();
    addParties();
    addProducts();
}

void InvoicingTest::addCompany()
{
    add({PAISES::Cod_pais(uruguay), PAISES::Des_pais("URUGUAY"), PAISES::PaisSufijo("UY")});
    add({PAISES::Cod_pais(brazil), PAISES::Des_pais("BRASIL"), PAISES::PaisSufijo("BR")});
    add({DEPART::Cod_dep(1), DEPART::Des_dep("San José")});
    add({LOCALI::Cod_loc(1), LOCALI::Des_loc("Libertad")});
    // Updates the row that the `SigningTest` constructor inserted, so that one must have run
    // already.
    setCompany({EMPRES::Dir_empres("Ruta 1 km 51"), EMPRES::Cod_dep(1), EMPRES::Cod_loc(1)});
    add({SUCU::SucuCod(1), SUCU::SucuCDGI(4)});
    // The row carries the host's own name, which ties this computer to branch 1 and to the test's
    // folder.
    add({LOGIN::LogiWkSt(host.name), LOGIN::SucuCod(1), LOGIN::WkstUsua(erpDaemonUser),
         LOGIN::WkstDGIPat(folder.path())});
    // `signLongAgoAndWriteWhole` uses this same relative folder name, so the two must stay alike.
    EXPECT_TRUE(makeFolder("EFACTUR"));
    EXPECT_FALSE(efacturStore(ctx).makeSubFolders());
}

void InvoicingTest::addRates()
{
    // One early date for both rates keeps them in force on every later day, including those to
    // which a test moves the clock back.
    const Date longAgo(2007, 7, 1);
    add({IVAS::Cod_iva(1), IVAS::Des_res_iv("BASICO")});
    add({IVAS::Cod_iva(2), IVAS::Des_res_iv("MINIMO")});
    add({IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(longAgo), IVAHIS::IvaPor(22)});
    add({IVAHIS::Cod_iva(2), IVAHIS::IvaFchVig(longAgo), IVAHIS::IvaPor(10)});
    add({MONEDA::Cod_moneda(nationalCurrency), MONEDA::MonEquDGI("UYU")});
    add({MONEDA::Cod_moneda(dollarCurrency), MONEDA::MonEquDGI("USD")});
    // The dollar's only quotation is three days old, so a document of today has to use an earlier
    // day's rate. The indexed unit below has an index instead of a rate.
    add({COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(clock.today() - 3), COTIZA::Imp_cotiz(39.1255_dec)});
    add({COTIZA::Cod_moneda(indexedUnitCurrency), COTIZA::Fecha_coti(longAgo), COTIZA::MoneIndice(6)});
}

void InvoicingTest::addKinds()
{
    // Several kinds share one code: FCFAC and FCDOT are both 111.
    const std::vector<std::pair<QString, int>> kinds{
        {"FCTIK", 101}, {"NCTIK", 102}, {"DCTIK", 103}, {"FCAJT", 131}, {"FCFAC", 111}, {"NCFAC", 112}, {"DCFAC", 113},
        {"FCAJF", 141}, {"NCRFA", 112}, {"FCEXP", 121}, {"NCEXP", 122}, {"DCEXP", 123}, {"REMIX", 124}, {"REMIT", 181},
        {"NDREM", 181}, {"ERESG", 182}, {"ERDEV", 182}, {"EBOLE", 151}, {"FCDOT", 111}, {"FCCON", 211}, {"NCEXC", 222}};
    for (const auto& [kind, code] : kinds) {
        db.insert(VDTIPO::table, {VDTIPO::VDTiTip(kind), VDTIPO::VDocuDGI(code)});
        for (const char* series : {" A", " B"}) {
            // Each kind gets a range from 1 to 999,999 in both series. The authorisation number
            // ends in the code, so 101 gives 90260000101, the number that
            // `signLongAgoAndWriteWhole` repeats; kinds with the same code share it. The series is
            // stored with a leading blank.
            db.insert(CAETIPO::table, {CAETIPO::VDTiTip(kind), CAETIPO::CAETSerie(series), CAETIPO::CAETInicio(1),
                                       CAETIPO::CAETFinal(999'999), CAETIPO::CAETNro(90'260'000'000 + code),
                                       CAETIPO::CAETDFch(Date(2026, 1, 1)), CAETIPO::CAETHFch(Date(2028, 1, 1))});
        }
    }
    db.commit();
}

void InvoicingTest::addParties()
{
    // The five customers differ in category, 1 to 5. This one's names and address carry quotation
    // marks, an apostrophe and accents, which must survive on the way into XML.
    add({DEUDOR::Nro_deudor(companyCustomer), DEUDOR::CateTip(1), DEUDOR::Ruc_deudor(customerTaxId),
         DEUDOR::Nom_deudor("El Ñandú"), DEUDOR::DeuRazSoc("\"El Ñandú\" S.R.L."), DEUDOR::Dir_deudor("O'Higgins 1520"),
         DEUDOR::Cod_pais(uruguay), DEUDOR::Cod_dep(1), DEUDOR::Cod_loc(1)});
    add({DEUDOR::Nro_deudor(personCustomer), DEUDOR::CateTip(2), DEUDOR::Ruc_deudor("1234567"),
         DEUDOR::Nom_deudor("María Gómez"), DEUDOR::DeuRazSoc("Kiosco María"), DEUDOR::Cod_pais(uruguay)});
    // Has neither name nor tax number, so a document for this customer has nothing to take from
    // the row.
    add({DEUDOR::Nro_deudor(walkInCustomer), DEUDOR::CateTip(3)});
    add({DEUDOR::Nro_deudor(foreignCustomer), DEUDOR::CateTip(4), DEUDOR::Ruc_deudor("BR-4455"),
         DEUDOR::Nom_deudor("Gaúcho Ltda"), DEUDOR::Dir_deudor("Rua Sete 80"), DEUDOR::Cod_pais(brazil)});
    add({DEUDOR::Nro_deudor(smallTaxpayer), DEUDOR::CateTip(5), DEUDOR::Ruc_deudor("150000010017"),
         DEUDOR::Nom_deudor("Huerta Sur"), DEUDOR::Cod_pais(uruguay)});
    add({ACREED::Nro_acreed(principalSupplier), ACREED::Ruc_acreed("217777770011"), ACREED::Nom_acreed("Granja Norte"),
         ACREED::Cod_pais(uruguay)});
}

void InvoicingTest::addProducts()
{
    add({MEDIDA::Cod_medida(1), MEDIDA::Des_medida("KILOGRAMO")});
    add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(1), SUBFAM::Cod_medida(1)});
    // The code comes from a default `TestLine`, so a line that names no product of its own refers
    // to this row.
    add({PRODUC::Cod_prod(TestLine().product), PRODUC::Des_prod("Yerba \"MONTAÑA\" Nº1"),
         PRODUC::ProdCodAlt("7730000000017"), PRODUC::Cod_famili(1), PRODUC::SFamCod(1)});
    add({PRODUC::Cod_prod(withholdingProduct), PRODUC::Des_prod("Dto. \"Socio\""), PRODUC::ProdDetAbr("2183114")});
}

// Stores the lines, then the header with the sum of their net amounts, and returns the key so that
// a call can be passed straight on. The header values are applied last and may therefore replace
// the defaults, such as the currency or the date.
DocumentKey InvoicingTest::addDocument(const DocumentKey& key, int customer, const std::vector<TestLine>& lines,
                                       const ColumnValues& header)
{
    Decimal goods;
    int lineNumber = 0;
    for (const TestLine& line : lines) {
        // Discount and bonus apply one after the other, not as a sum. 2 units at 50 with 10 and 5
        // per cent give 100 * 90 * 95 / 10000 = 85.50. Each line is rounded before it is added, so
        // the total matches the stored lines to the cent.
        const Decimal net =
            (line.quantity * line.price * (100 - line.discount) * (100 - line.bonus) / 10'000).rounded(2);
        goods += net;
        lineNumber += 2; // with gaps, as deleted lines leave them
        EXPECT_TRUE(
            db.insert(DOCULI::table,
                      {DOCULI::DocuTip(key.type), DOCULI::DocuNro(key.number), DOCULI::DocuNroLin(lineNumber),
                       DOCULI::Cod_prod(line.product), DOCULI::DocuCantid(line.quantity), DOCULI::Precio(line.price),
                       DOCULI::DocuDescLi(line.discount), DOCULI::DocuBoniLi(line.bonus), DOCULI::DocuNetoLi(net),
                       DOCULI::Por_iva(line.rate), DOCULI::DLinIndFac(line.indicator)}));
    }
    add({DOCUME::DocuTip(key.type), DOCUME::DocuNro(key.number), DOCUME::Nro_deudor(customer), DOCUME::SucuCod(1),
         DOCUME::DocuFchEmi(clock.today()), DOCUME::DocuMoneda(nationalCurrency), DOCUME::DocuMerca(goods)});
    if (!header.empty())
        setDocument(key, header);
    return key;
}

void InvoicingTest::setDocument(const DocumentKey& key, const ColumnValues& values)
{
    EXPECT_TRUE(db.update(values, documentRow(key)));
    db.commit();
}

Row InvoicingTest::stored(const DocumentKey& key)
{
    return other().find(documentRow(key));
}

void InvoicingTest::forgetWhatWasSigned()
{
    // Static, so that no two calls in one run of the program share a file name and each starts
    // with a record of its own.
    static int forgotten = 0;
    const QString elsewhere = QString("forgotten-record-%1.txt").arg(++forgotten);
    ctx.cfeRecord = CfeRecord::read(ctx, elsewhere);
    EXPECT_TRUE(ctx.cfeRecord->noteBuilt({}, {}, clock.now()));
    ctx.cfeRecord->compared();
}

IssueError InvoicingTest::signUnrecorded(const DocumentKey& key)
{
    // Holding the shared pointer keeps the earlier record alive while the context uses another.
    // The signing is noted in that other one, so the record put back knows nothing of it.
    const std::shared_ptr<CfeRecord> kept = ctx.cfeRecord;
    forgetWhatWasSigned();
    const IssueError result = penviacfe(ctx, key);
    ctx.cfeRecord = kept;
    return result;
}

// Signs the documents 200 days back, files them as accepted, and then adds enough later signings
// for `compact` to drop the old ones from the record. The order matters: the clock must be back at
// today before the later signings are noted, and they must be noted before `compact` runs.
void InvoicingTest::signLongAgoAndWriteWhole(const std::vector<DocumentKey>& keys)
{
    const DateTime today = clock.time;
    // Only the date moves; the time of day stays. From 10 March 2026 this gives 22 August 2025, so
    // the month's folder is "2025-08".
    clock.time.date = today.date - 200;
    const EfacturStore store("EFACTUR");
    const StoreFolder month = store.accepted.subFolder(clock.today().toIso().left(7));
    EXPECT_TRUE(month.make());
    for (const DocumentKey& key : keys) {
        // `addDocument` dates the document by the clock, which is why it is called after the date
        // has been moved.
        EXPECT_EQ(penviacfe(ctx, addDocument(key, companyCustomer)), IssueError::None);
        setDocument(key, {DOCUME::DocuStatDG(DgiState::Accepted)});
        // The digest stored with the document leads to its signing; blanks around the column's
        // value would spoil the match.
        const auto signing = CfeRecord::of(ctx).signingWithDigest(trimBlanks(stored(key)[DOCUME::DocuDigest]));
        ASSERT_TRUE(signing);
        EXPECT_TRUE(CfeRecord::of(ctx).noteState(signing->cfe, signing->digest, DgiState::Accepted));
    }
    for (const QString& name : QDir("EFACTUR").entryList({"*.xml"}, QDir::Files)) {
        // Files whose names end in "AD.xml" are not handed to the authority, but they are moved to
        // the month's folder with the others.
        if (!name.endsWith("AD.xml")) {
            EXPECT_EQ(authority.receiveEnvelope(QString::fromUtf8(store.waiting.read(name)), false).complaint, "");
        }
        EXPECT_TRUE(store.waiting.fileInto(month, name));
    }
    clock.time = today;
    std::vector<SignedCfe> later;
    // The bound is included, so there is one signing for each day from `daysKeptWhole` days ago up
    // to today, numbered from 900,000 upwards.
    for (int day = 0; day <= CfeRecord::daysKeptWhole; ++day) {
        const Date signedOn = today.date - CfeRecord::daysKeptWhole + day;
        later.push_back({.cfe = {101, "B", 900'000 + day},
                         .authorisation = 90'260'000'101,
                         .issued = signedOn,
                         .stamp = signedOn.toIso() + "T10:00:00-03:00",
                         .signedOn = signedOn,
                         .document = {"FCTIK B", 900'000 + day},
                         .digest = QString("later-%1").arg(day),
                         .envelopeNumber = 1,
                         .envelopeReference = signedOn.toCompact() + "_1",
                         .envelopeFile = "Sob_" + QString(companyTaxId) + '_' + signedOn.toCompact() + "_1.xml",
                         .state = DgiState::Accepted});
    }
    EXPECT_TRUE(CfeRecord::of(ctx).noteBuilt(later, {}, clock.now()));
    EXPECT_TRUE(CfeRecord::of(ctx).compact());
    for (const DocumentKey& key : keys) {
        // The code is fixed at 111, so the keys given must be of a kind with that code, such as
        // FCFAC. After compacting, the signing's details are gone, but its number must still count
        // as spent.
        const CfeNumber cfe{111, seriesOf(key.type), key.number};
        EXPECT_TRUE(CfeRecord::of(ctx).signingsOf(cfe).empty() && CfeRecord::of(ctx).isSpent(cfe)) << key.number;
    }
}

} // namespace telvoran
