/*
 * Issues sales documents end to end and compares the XML they produce with tables of expected
 * texts. A test first adds the rows its cases depend on, then passes the cases to check(), which
 * has issue() store and sign each document and read its envelope back, and then submits that
 * envelope to the sandbox authority. Cases of one table run in order against the same database and
 * authority, so their document keys must differ, and rows added before the table are visible to
 * the whole of it. The last two tests also depend on a flag file in the working folder, and there
 * the order of the steps decides the result.
 */
#include "einvoice/issuing/issuing.h"
#include "platform/os/files.h"
#include "support/einvoice/invoicing_fixture.h"
#include "tables/currencies.h"
#include "tables/folders.h"
#include "tables/places.h"

#include <QFile>

// Every expected amount here is worked out by hand.

namespace telvoran {
namespace {

using sandbox::ParsedXml;

// One row of a test's table. The tables fill it by position, so adding or reordering fields shifts
// the meaning of every row.
struct Case {
    const char* what;
    DocumentKey key;
    int customer;
    // May be empty: the document then gets a single item worked out from the header amounts, as
    // DocuMerca 1000 at DocuPorIva 22 gives one item of 1220 on a ticket.
    std::vector<TestLine> lines;
    ColumnValues header;
    // Name of the element under CFE that holds the document, such as eTck or eFact. The paths in
    // expected are looked up inside it.
    const char* subDocument;
    // Pairs of a path and the texts found there. Several matches are parted by "|", and the texts
    // inside one element by blanks: Totales "UYU 1000 22 220 1220 1 1220" reads currency, net,
    // rate, VAT, total, number of items and amount to pay. An empty text expects nothing at that
    // path.
    Expected expected;
};

class Documents : public InvoicingTest {
protected:
    // Returns the whole envelope, not just the part compared, because check() judges and submits
    // it as it was written. The checks are EXPECTs, so a failing case still reports its other
    // differences and lets the next cases run.
    QString issue(const Case& each)
    {
        addDocument(each.key, each.customer, each.lines, each.header);
        EXPECT_EQ(penviacfe(ctx, each.key), IssueError::None);
        // Issuing leaves the envelope's reference in DocuSobre, so it can be read only after
        // penviacfe. Blanks around it would end up in the file name and the file would not be
        // found.
        const QString reference = trimBlanks(stored(each.key)[DOCUME::DocuSobre]);
        const auto file = readFile("EFACTUR/Sob_210000000019_" + reference + ".xml");
        // A missing file is parsed as empty text, so it shows up as a failed expectation on the
        // part instead of a read of an empty optional.
        const ParsedXml part = ParsedXml::parse(file.value_or("")).find("CFE").find(each.subDocument);
        EXPECT_TRUE(part);
        for (const auto& [path, texts] : each.expected)
            EXPECT_EQ(textsOf(part, path), texts) << path.constData();
        return QString::fromUtf8(file.value_or(""));
    }

    // Takes each document past its expected texts: the envelope must be judged valid, be received
    // without a complaint, and leave its CFE in state AE.
    void check(const std::vector<Case>& cases)
    {
        for (const Case& each : cases) {
            // Names the row in any failure below, including those raised inside issue(); without
            // it the rows of a table could not be told apart.
            SCOPED_TRACE(each.what);
            const QString envelope = issue(each);
            EXPECT_TRUE(judged(envelope));
            const sandbox::Ruling ruling = authority.receiveEnvelope(envelope, false);
            EXPECT_EQ(ruling.complaint, "");
            const ParsedXml id = ParsedXml::parse(envelope).find("IdDoc");
            // Type and series are read from the envelope but the number comes from the document's
            // key, so this also requires that the CFE was signed under the document's own number.
            EXPECT_EQ(authority.stateOf({id.text("TipoCFE").toInt(), id.text("Serie"), each.key.number}), "AE");
        }
    }

    // Header values that make a note refer to another document. FCTIK B number 10 comes out as the
    // reference "1 101 B 10": first reference, type 101, series B, number 10.
    static ColumnValues affecting(const QString& type, int number)
    {
        return {DOCUME::DocuAfcTip(type), DOCUME::DocuAfcNro(number)};
    }

    // The default line is one unit at 100 with 22% VAT: an item of 122 on a ticket, which includes
    // VAT, and of 100 on a boleta, which bears none.
    const std::vector<TestLine> oneLine{TestLine()};
    // Sets the currency alone. The rate then comes from the stored quotations, 39.126 unless a
    // case supplies DocuCotiza or refers to a document of another date.
    const ColumnValue inDollars = DOCUME::DocuMoneda(dollarCurrency);
};

// clang-format off

TEST_F(Documents, Tickets)
{
    // Ticket items include VAT, so an item equals its net plus its VAT: 219.31 + 48.25 = 267.56.
    // Lines without price, quantity or product are left out and the rest numbered anew, hence four
    // items from seven lines. The receiver is named only above 30,000 pesos before VAT: a line of
    // exactly 30,000 leaves it out although it comes to 36,600 with VAT, while 750.01 dollars at
    // 40 make 30,000.40 and bring it in.
    check({
        // The discounts of 10% and 5% leave 0.855. Basic: 256.50 -> 219.31, VAT 48.25. Minimum: 83.33 -> 71.25,
        // VAT 7.125 -> 7.13. Gross units: 85.5 * 1.22 = 104.31, and 33.33333 * 1.1 -> 36.6667, written so since
        // 2.5 * 36.67 would be 91.68 against 91.67. The item of indicator 7 is subtracted as it stands, and is
        // discounted as the others are: 0.40 - 0.06.
        {"every rate, with discounts on lines and on the whole", {"FCTIK A", 10}, walkInCustomer,
         {{.quantity = 3, .discount = 10, .bonus = 5},
          {.quantity = 2.5_dec, .price = 33.33333_dec, .rate = 10, .product = 999},
          {.price = 0}, {.quantity = 0}, {.product = 0},
          {.price = 50, .rate = 0, .product = withholdingProduct},
          {.price = -0.4_dec, .rate = 99.98_dec, .product = 999}},
         {DOCUME::DocuDto1(10), DOCUME::DocuDto2(5)}, "eTck",
         {{"TmstFirma", "2026-03-10T10:00:00-03:00"},
          {"TipoCFE", "101"}, {"Serie", "A"}, {"Nro", "10"}, {"FchEmis", "2026-03-10"}, {"MntBruto", "1"}, {"FmaPago", "1"},
          {"Emisor", "210000000019 Perez  Cia S.A. 4 Ruta 1 km 51 Libertad San Jose"}, {"Receptor", ""},
          {"TpoMoneda", "UYU"}, {"TpoCambio", ""}, {"MntNoGrv", "42.75"},
          {"MntNetoIvaTasaMin", "71.25"}, {"IVATasaMin", "10"}, {"MntIVATasaMin", "7.13"},
          {"MntNetoIVATasaBasica", "219.31"}, {"IVATasaBasica", "22"}, {"MntIVATasaBasica", "48.25"},
          {"MntTotal", "388.69"}, {"MontoNF", "-0.34"}, {"MntPagar", "388.35"}, {"CantLinDet", "4"},
          {"NroLinDet", "1|2|3|4"}, {"IndFact", "3|2|1|7"},
          {"NomItem", "yerba montana n1|hijo natural|Dto. \"Socio\"|hijo natural"},
          {"CodItem", "Interno 1001000000|Alternativ 7730000000017"}, {"UniMed", "KILO|UNID|UNID|UNID"},
          {"Cantidad", "3|2.5|1|1"}, {"PrecioUnitario", "104.31|36.6667|50|0.4"},
          {"DescuentoMonto", "45.37|13.29|7.25|0.06"}, {"MontoItem", "267.56|78.38|42.75|0.34"},
          {"DRG_Item", "1 D 2 Descuento Global 14.5 1|2 D 2 Descuento Global 14.5 2|3 D 2 Descuento Global 14.5 3"},
          {"CAEData", "90260000101 1 999999 2028-01-01"}, {"Referencia", ""}}},
        {"a total of 0", {"FCTIK A", 11}, walkInCustomer, {{.discount = 100}}, {}, "eTck",
         {{"Totales", "UYU 0 1 0"}, {"PrecioUnitario", "0"}, {"MontoItem", "0"}}},
        {"no lines, and no customer row", {"FCTIK A", 12}, 99, {},
         {DOCUME::DocuMerca(1000), DOCUME::DocuPorIva(22)}, "eTck",
         {{"Totales", "UYU 1000 22 220 1220 1 1220"}, {"Item", "1 3 Rec.TB 1 N/A 1220 1220"}}},
        // 1000 less 10% is 900, with 198 of VAT; the summary shows 1220 less 122.
        {"no lines, less 10%", {"FCTIK A", 20}, walkInCustomer, {},
         {DOCUME::DocuMerca(1000), DOCUME::DocuPorIva(22), DOCUME::DocuDto1(10)}, "eTck",
         {{"Totales", "UYU 900 22 198 1098 1 1098"}, {"Item", "1 3 Rec.TB 1 N/A 1220 122 1098"},
          {"DRG_Item", "1 D 2 Descuento Global 10 3"}}},
        {"just at 5,000 indexed units", {"FCTIK A", 13}, personCustomer, {{.price = 30'000}}, {}, "eTck",
         {{"Receptor", ""}}},
        {"above them, in dollars", {"FCTIK A", 14}, personCustomer, {{.price = 750.01_dec}},
         {inDollars, DOCUME::DocuCotiza(40)}, "eTck", {{"Receptor", "3 UY 12345672"}, {"TpoCambio", "40"}}},
        {"marks that a ticket does not admit", {"FCTIK A", 15}, walkInCustomer,
         {{.indicator = 13}, {.rate = 5}, {.price = 50, .indicator = 7}, {.price = 20, .rate = 99.99_dec}},
         {DOCUME::DocuProvee(principalSupplier)}, "eTck",
         {{"IndFact", "3|4|7|6"}, {"MontoItem", "122|105|50|20"}, {"MntNetoIVAOtra", "100"}, {"MntIVAOtra", "5"},
          {"MntTotal", "227"}, {"MontoNF", "-30"}, {"MntPagar", "197"}, {"Compl_Fiscal", ""}}},
        {"on a principal's behalf", {"FCAJT A", 16}, walkInCustomer, oneLine,
         {DOCUME::DocuProvee(principalSupplier)}, "eTck",
         {{"Compl_Fiscal_Data", "210000000019 2 UY 217777770011 Granja Norte"}}},
        {"a credit note", {"NCTIK A", 17}, walkInCustomer, oneLine, affecting("FCTIK B", 10), "eTck",
         {{"TipoCFE", "102"}, {"Referencia/Referencia", "1 101 B 10"}}},
        {"an NCRF note to a consumer", {"NCRFA A", 18}, personCustomer, oneLine, affecting("VIEJA A", 3), "eTck",
         {{"TipoCFE", "102"}, {"CAE_ID", "90260000112"}, {"Referencia/Referencia", "1 1 Devolucion"}}},
    });
}

TEST_F(Documents, Invoices)
{
    // 51 characters, one more than the receiver's last text holds: the expected value ends at the
    // "Y", so the "Z" must be cut.
    add({FOLDER::CarpTipo("PEDI"), FOLDER::CarpNro(5), FOLDER::CarpDes2(QString(49, u'x') + "YZ")});
    // An amount falling due after today makes invoice 20 a credit sale, FmaPago 2.
    add({VENCIM::DocuTip("FCFAC A"), VENCIM::DocuNro(20), VENCIM::DocuMonto(5), VENCIM::DocuFchVto(clock.today() + 1)});
    // Invoice 21 has two due dates that must not count as credit: a later one for an amount of 0,
    // and one of 5 that falls due today. It is expected as a cash sale, FmaPago 1.
    add({VENCIM::DocuTip("FCFAC A"), VENCIM::DocuNro(21), VENCIM::DocuMonto(0), VENCIM::DocuFchVto(clock.today() + 1)});
    add({VENCIM::DocuTip("FCFAC A"), VENCIM::DocuNro(21), VENCIM::DocuMonto(5), VENCIM::DocuFchVto(clock.today())});
    // The rate on the day of the invoice that credit note 22 refers to. The note must show 38, not
    // the 39.126 of its own day.
    add({COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(Date(2026, 2, 2)), COTIZA::Imp_cotiz(38)});
    // Invoice items are net, unlike those of tickets: the debit note shows an item of 200 and a
    // total of 220. Its reason loses the angle brackets and the accent on the way into the XML.
    check({
        // The unit is 1.2346, for an amount of 8.6422, and is written so: 7 * 1.23 would be 8.61. VAT: 8.64 * 0.22
        // = 1.9008.
        {"in dollars, on credit", {"FCFAC A", 20}, companyCustomer, {{.quantity = 7, .price = 1.23456_dec}},
         {inDollars, DOCUME::CarpTipo("PEDI"), DOCUME::CarpNro(5)}, "eFact",
         {{"TipoCFE", "111"}, {"FmaPago", "2"}, {"MntBruto", ""},
          {"Receptor", "2 UY 211234560019 El Nandu S.R.L. OHiggins 1520 Libertad San Jose URUGUAY " + QString(49, u'x') + "Y"},
          {"Totales", "USD 39.126 8.64 22 1.9 10.54 1 10.54"}, {"PrecioUnitario", "1.2346"}, {"MontoItem", "8.64"}}},
        {"to a customer without an address, of an unknown branch", {"FCFAC A", 21}, smallTaxpayer, oneLine,
         {DOCUME::SucuCod(0)}, "eFact", {{"FmaPago", "1"}, {"DirRecep", "N/A"}, {"CdgDGISucur", "0"}}},
        {"a credit note, at the rate and on the terms of its invoice", {"NCFAC A", 22}, companyCustomer, oneLine,
         {inDollars, DOCUME::DocuAfcTip("FCFAC A"), DOCUME::DocuAfcNro(20), DOCUME::DocuAfcFch(Date(2026, 2, 2))},
         "eFact", {{"TpoCambio", "38"}, {"FmaPago", "2"}, {"Referencia/Referencia", "1 111 A 20"}}},
        {"a debit note with a reason", {"DCFAC A", 23}, companyCustomer, {},
         {DOCUME::DocuMerca(200), DOCUME::DocuPorIva(10), DOCUME::DocuComent("Mora <30> días")}, "eFact",
         {{"Item", "1 2 Rec.TB 1 N/A 200 200"}, {"MntTotal", "220"}, {"Referencia/Referencia", "1 1 Mora 30 dias"}}},
        {"on a principal's behalf", {"FCAJF A", 2}, companyCustomer, oneLine,
         {DOCUME::DocuProvee(principalSupplier)}, "eFact", {{"FmaPago", "1"}, {"DocMdte", "217777770011"}}},
        {"a contingency invoice", {"FCCON A", 952'001}, companyCustomer, oneLine, {}, "eFact",
         {{"TipoCFE", "211"}, {"FmaPago", "1"}}},
    });
}

// The country's name is free text in the table. It must reach PaisRecep as spelt there, while the
// receiver's document stays of type 2, which therefore cannot hang on the name.
TEST_F(Documents, AnInvoiceToAUruguayanIsValidHoweverTheCountryIsSpelt)
{
    db.update({PAISES::Des_pais("R.O. del Uruguay")}, {PAISES::PaisSufijo("UY")});
    check({{"by its code", {"FCFAC A", 24}, companyCustomer, oneLine, {}, "eFact",
            {{"TipoDocRecep", "2"}, {"DocRecep", "211234560019"}, {"PaisRecep", "R.O. del Uruguay"}}}});
}

TEST_F(Documents, Exports)
{
    // CarpNro4 supplies the sale clause: the case that points at this folder expects CIF, and the
    // one without a folder expects N/A.
    add({FOLDER::CarpTipo("CEXP"), FOLDER::CarpNro(1), FOLDER::CarpNro4("CIF")});
    // Exports carry no VAT: 10 * 12.345 gives 123.45 under indicator 10. The line of indicator 6
    // stays out of that total and is added only to the amount to pay, 123.45 + 30 = 153.45.
    check({
        {"with the terms of its folder", {"FCEXP A", 130}, foreignCustomer,
         {{.quantity = 10, .price = 12.345_dec}, {.price = 30, .indicator = 6}},
         {inDollars, DOCUME::CarpTipo("CEXP"), DOCUME::CarpNro(1)}, "eFact_Exp",
         {{"ClauVenta", "CIF"}, {"ModVenta", "1"}, {"ViaTransp", "8"}, {"DocRecepExt", "BR-4455"},
          {"Receptor", "4 BR BR-4455 Gaucho Ltda Rua Sete 80 N/A N/A BRASIL"},
          {"Totales", "USD 39.126 123.45 123.45 2 30 153.45"}, {"IndFact", "10|6"}, {"MontoItem", "123.45|30"}}},
        {"without folder or lines", {"FCEXP A", 150}, foreignCustomer, {}, {DOCUME::DocuMerca(70)}, "eFact_Exp",
         {{"ClauVenta", "N/A"}, {"ViaTransp", "1"}, {"Item", "1 10 Rec.TB 1 N/A 70 70"}, {"MntTotal", "70"}}},
        {"a debit note", {"DCEXP A", 9}, foreignCustomer, {}, {DOCUME::DocuMerca(5)}, "eFact_Exp",
         {{"ClauVenta", "N/A"}, {"NomItem", "Recargo"}, {"Referencia/Referencia", "1 A"}}},
        {"a contingency credit note", {"NCEXC A", 9}, foreignCustomer, oneLine, affecting("FCEXP A", 130), "eFact_Exp",
         {{"TipoCFE", "222"}, {"Referencia/Referencia", "1 121 A 130"}}},
    });
}

TEST_F(Documents, Remittances)
{
    // Unlike tickets, remittances keep lines without a price or a quantity, and their items bear
    // the stored line numbers, which go up by two: 2 and 4. Quantities are rounded to three
    // decimals, 1.2345 to 1.235. The export's discounts go into its unit price, written to six
    // decimals because 100 * 1.06 would give 106 against the 105.56 of the item.
    check({
        {"to a person, with an unpriced and an empty line", {"REMIT A", 40}, personCustomer,
         {{.quantity = 1.2345_dec, .price = 0}, {.quantity = 0}}, {}, "eRem",
         {{"TipoTraslado", "1"}, {"Receptor", "3 UY 12345672 Kiosco Maria N/A N/A"}, {"Totales", "1"},
          {"NroLinDet", "2|4"}, {"Cantidad", "1.235|0"}, {"IndFact", ""}}},
        {"a return without lines", {"NDREM A", 41}, smallTaxpayer, {}, affecting("REMIT A", 40), "eRem",
         {{"Receptor", "Huerta Sur N/A N/A"}, {"IndFact", "8"}, {"Referencia/Referencia", "1 181 A 40"}}},
        // 1.23457 * 0.855 = 1.05555735, and a hundred of them 105.555735.
        {"an export", {"REMIX A", 42}, foreignCustomer,
         {{.quantity = 100, .price = 1.23457_dec, .discount = 10, .bonus = 5}}, {inDollars}, "eRem_Exp",
         {{"ClauVenta", "CIF"}, {"ModVenta", "2"}, {"ViaTransp", "1"}, {"PrecioUnitario", "1.055557"},
          {"MontoItem", "105.56"}, {"Totales", "USD 39.126 105.56 105.56 1 105.56"}}},
        {"an export to a free zone", {"REMIX A", 1}, companyCustomer, oneLine, {}, "eRem_Exp",
         {{"ClauVenta", "CIF"}, {"ViaTransp", "1"}, {"DocRecep", "211234560019"}, {"PaisRecep", "URUGUAY"}}},
    });
}

TEST_F(Documents, WithholdingReceipts)
{
    // The price is chosen so that 10% of it, 10.005, falls on half a cent and the order of
    // rounding and adding shows in the totals.
    const TestLine withheld{.price = 100.05_dec, .rate = 10, .product = withholdingProduct};
    // A withholding given back has indicator 9 and a positive amount in its item, and is
    // subtracted in the totals: the return shows an item of 10.01 and a total of -10.01. A
    // negative quantity on an ordinary receipt ends the same way, with 12 and -12. Without lines,
    // the amount is DocuMerca at the rate of DocuPorIva, 22% of 100.
    check({
        // Each line withholds 10.005, which its item shows as 10.01: the code's total and the grand total add
        // the items, 10.01 + 10.01 + 3, where rounding the lines' sum would give 23.01.
        {"two lines of one code, and one without a code", {"ERESG A", 50}, companyCustomer,
         {withheld, withheld, {.rate = 3}}, {}, "eResg",
         {{"Receptor", "2 UY 211234560019 El Nandu S.R.L."}, {"MntTotRetenido", "23.02"},
          {"Totales/RetencPercep", "2183114 20.02|N/A 3"},
          {"Item", "2 2183114 10 100.05 10.01|4 2183114 10 100.05 10.01|6 N/A 3 100 3"}, {"Referencia", ""}}},
        {"a return", {"ERDEV A", 1}, personCustomer, {withheld}, {}, "eResg",
         {{"Receptor", "3 UY 12345672 Maria Gomez"}, {"MntTotRetenido", "-10.01"},
          {"Totales/ValRetPerc", "-10.01"}, {"Item", "2 9 2183114 10 100.05 10.01"},
          {"Referencia/Referencia", "1 1 Devolucion"}}},
        {"a negative line", {"ERESG A", 51}, foreignCustomer,
         {{.quantity = -1, .rate = 12, .product = withholdingProduct}}, {}, "eResg",
         {{"Receptor", "4 BR BR-4455 Gaucho Ltda BRASIL"}, {"MntTotRetenido", "-12"}, {"Item", "2 9 2183114 12 100 12"}}},
        {"no lines", {"ERESG A", 52}, companyCustomer, {}, {DOCUME::DocuMerca(100), DOCUME::DocuPorIva(22)}, "eResg",
         {{"MntTotRetenido", "22"}}},
    });
}

TEST_F(Documents, Boletas)
{
    // The receiver decides the indicator of the goods: 14 for the small taxpayer, 13 for the
    // person and the company. A line of indicator 6 keeps its own and counts only towards the
    // amount to pay: 102 + 3 = 105.
    check({
        {"from a small taxpayer", {"EBOLE A", 60}, smallTaxpayer,
         {{.quantity = 4, .price = 25.5_dec, .rate = 0}, {.price = 3, .rate = 0, .indicator = 6}}, {}, "eBoleta",
         {{"MntBruto", "1"}, {"TipoDocRecep", "2"}, {"IndFact", "14|6"}, {"Totales", "UYU 102 2 3 105"}}},
        // A purchase bears no VAT, whatever the rate of its line.
        {"from a person", {"EBOLE A", 61}, personCustomer, oneLine, {}, "eBoleta",
         {{"DocRecep", "12345672"}, {"IndFact", "13"}, {"MontoItem", "100"}, {"MntTotal", "100"}}},
        {"from a company, without lines", {"EBOLE A", 62}, companyCustomer, {}, {DOCUME::DocuMerca(9)}, "eBoleta",
         {{"IndFact", "13"}, {"MntTotal", "9"}}},
    });
}

// The values of the authority's certification test set, by type code and number, go only into documents made
// while the installation works with its test or certification services. A real document has its own.
TEST_F(Documents, TheCertificationSetOnlyWhileWorkingWithTheAuthoritysTestServices)
{
    // Builds the same documents for either run. The numbers must stay as they are, since type and
    // number select the test set's values; the series differs so that the second run does not
    // store the keys of the first again.
    const auto cases = [](const char* series, bool forCertification) {
        const auto key = [&](const char* kind, int number) { return DocumentKey{QString(kind) + ' ' + series, number}; };
        // The first value is expected while the flag file is there, the second without it.
        const auto either = [&](const char* prescribed, const char* own) { return forCertification ? prescribed : own; };
        return std::vector<Case>{
            {"a ticket paid in cash", key("FCTIK", 2), walkInCustomer, {TestLine()}, {}, "eTck",
             {{"FmaPago", either("2", "1")}}},
            {"a bare debit note", key("DCTIK", 19), walkInCustomer, {TestLine()}, {}, "eTck",
             {{"Referencia/Referencia", either("1 101 A 4", "1 A")}}},
            {"an export invoice", key("FCEXP", 2), foreignCustomer, {TestLine()}, {}, "eFact_Exp",
             {{"FmaPago", either("2", "1")}, {"ClauVenta", either("FOB", "N/A")}, {"ViaTransp", either("2", "1")},
              {"Referencia/Referencia", either("1 124 A 1", "")}}},
            {"an export credit note", key("NCEXP", 2), foreignCustomer, {TestLine()}, {}, "eFact_Exp",
             {{"ClauVenta", either("FOB", "N/A")}, {"ViaTransp", "8"},
              {"NomItem", either("Dto.pago adelantado", "yerba montana n1")},
              {"Referencia/Referencia", either("1 1 121 A 1 Devolucion", "1 1 Devolucion")}}},
            {"an export remittance", key("REMIX", 1), companyCustomer, {TestLine()}, {}, "eRem_Exp",
             {{"ClauVenta", either("FOB", "CIF")}, {"ModVenta", either("1", "2")}, {"ViaTransp", either("2", "1")}}},
            {"a withholding return", key("ERDEV", 1), personCustomer,
             {{.price = 100.05_dec, .rate = 10, .product = withholdingProduct}}, {}, "eResg",
             {{"Referencia/Referencia", either("1 1 111 A 25 Devolucion|2 111 A 30", "1 1 Devolucion")}}},
            {"a contingency invoice", key("FCCON", 952'001), companyCustomer, {TestLine()}, {}, "eFact",
             {{"FmaPago", either("2", "1")}}},
        };
    };
    // Must come first: the flag file written next stays in place for the rest of the test, and
    // would put the test set's values into these documents too.
    check(cases("A", false));
    // An empty file is enough, as its presence is the flag. Without it the second run would prove
    // nothing, so the test stops here if it cannot be written.
    ASSERT_TRUE(writeFile("_dgihomologacion.txt", ""));
    check(cases("B", true));
}

// A flag that the working folder cannot show, here a name that leads nowhere, neither puts the test set's values
// into a document nor keeps them out: the document waits, and the trail says why.
TEST_F(Documents, ADocumentOfTheCertificationSetWaitsWhileItsFlagsCannotBeSeen)
{
    // The link points at itself, so following it never reaches a file, yet the name does exist in
    // the folder. This is neither a flag that is present nor one that is absent.
    ASSERT_TRUE(QFile::link("_dgihomologacion.txt", "_dgihomologacion.txt"));
    // Number 2 is one for which the test set fixes values, as the cash ticket of the test above
    // shows; 3 is not.
    const DocumentKey ticket{"FCTIK A", 2};
    addDocument(ticket, walkInCustomer, oneLine, {});
    EXPECT_EQ(penviacfe(ctx, ticket), IssueError::NotFillable);
    // No envelope reference may be left on the document, or it would look issued.
    EXPECT_EQ(trimBlanks(stored(ticket)[DOCUME::DocuSobre]), "");
    EXPECT_TRUE(auditTrail().contains("No se puede leer la carpeta de trabajo para buscar _dgihomologacion.txt"));

    // A document that the test set has no values for does not look.
    const DocumentKey other{"FCTIK A", 3};
    addDocument(other, walkInCustomer, oneLine, {});
    // The broken link is still in place, so success here shows that the flag is consulted only for
    // the numbers that need it.
    EXPECT_EQ(penviacfe(ctx, other), IssueError::None);

    // The link has to go first, because writing to its name would follow it; the && keeps that
    // order and skips the write if the removal fails.
    ASSERT_TRUE(QFile::remove("_dgihomologacion.txt") && writeFile("_dgihomologacion.txt", ""));
    // The same ticket, not stored again: the earlier refusal must leave it in a state from which
    // it can still be issued once the flag is readable.
    EXPECT_EQ(penviacfe(ctx, ticket), IssueError::None);
}

// clang-format on

} // namespace
} // namespace telvoran
