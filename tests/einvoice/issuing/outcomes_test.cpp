#include "einvoice/issuing/cfe_check.h"
#include "einvoice/issuing/filling.h"
#include "einvoice/issuing/issuing.h"
#include "platform/os/files.h"
#include "sandbox/cfe_rules.h"
#include "support/einvoice/invoicing_fixture.h"
#include "tables/currencies.h"
#include "tables/parties.h"
#include "tables/places.h"

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

// What becomes of each kind of document, worked out by hand from the authority's schemas and rules: it is
// signed, valid and taken in by the stand-in authority, or it stays unsigned with its reason in its log.

namespace telvoran {
namespace {

using sandbox::CfeId;
using sandbox::ParsedXml;

constexpr int euroCurrency = 3; // without any rate
constexpr int uruguayWithoutCode = 3;
constexpr int taxpayerWithoutCountryCode = 6;
constexpr int cardOfEightDigits = 7;
constexpr int wrongCheckDigit = 8;
constexpr int uruguay = 1;
constexpr int personWithoutCountry = 9;

struct Outcome {
    const char* what;
    DocumentKey key;
    int customer;
    std::vector<TestLine> lines;
    ColumnValues header;
    /// The sub-document and `TipoCFE` of a signed document, such as "eTck 101"; empty when it stays unsigned.
    QString signedAs;
    /// When unsigned: why, and its log.
    IssueError error = IssueError::None;
    QString log{};
    /// When signed: texts of its sub-document, worked out by hand.
    Expected figures{};
};

QString mark(const QString& motive)
{
    return "<Motivos>" + motive + "</Motivos>\r\n(10/03/2026 10:00:00)";
}

class Outcomes : public InvoicingTest {
protected:
    Outcomes()
    {
        add({MONEDA::Cod_moneda(euroCurrency), MONEDA::MonEquDGI("EUR")});
        add({PAISES::Cod_pais(uruguayWithoutCode), PAISES::Des_pais("URUGUAY")});
        add({DEUDOR::Nro_deudor(taxpayerWithoutCountryCode), DEUDOR::CateTip(5), DEUDOR::Ruc_deudor("150000020012"),
             DEUDOR::Nom_deudor("Granja Norte"), DEUDOR::Cod_pais(uruguayWithoutCode)});
        add({CAETIPO::VDTiTip("FCFAC"), CAETIPO::CAETSerie(" C"), CAETIPO::CAETInicio(1), CAETIPO::CAETFinal(999),
             CAETIPO::CAETNro(90'260'000'911), CAETIPO::CAETDFch(Date(2026, 1, 1)),
             CAETIPO::CAETHFch(Date(2028, 1, 1))});
    }

    /// The signed envelope, or an empty text.
    QString check(const Outcome& each)
    {
        addDocument(each.key, each.customer, each.lines, each.header);
        const IssueError error = penviacfe(ctx, each.key);
        const Row row = stored(each.key);
        if (each.signedAs.isEmpty()) {
            EXPECT_EQ(error, each.error);
            EXPECT_EQ(row.as<DgiState>(DOCUME::DocuStatDG), DgiState::Unsigned);
            EXPECT_EQ(row[DOCUME::DocuXML], each.log);
            return {};
        }
        EXPECT_EQ(error, IssueError::None);
        const auto file = readFile("EFACTUR/Sob_210000000019_" + trimBlanks(row[DOCUME::DocuSobre]) + ".xml");
        const QString envelope = QString::fromUtf8(file.value_or(""));
        EXPECT_TRUE(judged(envelope));

        const QStringList expected = each.signedAs.split(u' ');
        const ParsedXml part = ParsedXml::parse(envelope).find("CFE").find(expected[0].toLatin1().constData());
        EXPECT_EQ(part.text("TipoCFE"), expected[1]);
        for (const auto& [path, texts] : each.figures)
            EXPECT_EQ(textsOf(part, path), texts) << path.constData();
        const sandbox::Ruling ruling = authority.receiveEnvelope(envelope, false);
        EXPECT_TRUE(ruling.answer.contains("<Estado>AS</Estado>")) << ruling.answer.toStdString();
        EXPECT_EQ(ruling.complaint, "");
        const CfeId cfe{expected[1].toInt(), part.text("Serie"), each.key.number};
        EXPECT_EQ(authority.stateOf(cfe), "AE");
        return envelope;
    }

    void check(const std::vector<Outcome>& outcomes)
    {
        for (const Outcome& each : outcomes) {
            SCOPED_TRACE(each.what);
            check(each);
        }
    }

    /// The copy for the customer of a signed document, if it has one.
    std::optional<QByteArray> copyOf(const DocumentKey& key)
    {
        return readFile("EFACTUR/Sob_210000000019_" + trimBlanks(stored(key)[DOCUME::DocuSobre]) + "AD.xml");
    }

    const std::vector<TestLine> oneLine{TestLine()};
    const std::vector<TestLine> aboveTheThreshold{{.price = 30'001}}; // 5,000 indexed units of 6 are 30,000
};

// clang-format off

// IdDoc_Tck admits 101-103, 131-133, 201-203 and 231-233 and IdDoc_Fact 111-113, 141-143, 211-213 and 241-243,
// so the code decides the part. Receptor_Fact fixes TipoDocRecep 2 and CodPaisRecep UY: an ordinary invoice
// needs a Uruguayan tax id, and the country's code to say so. Receptor_Tck is optional, and takes DocRecepExt for any document of type 4.
TEST_F(Outcomes, TicketsAndInvoicesFollowTheirCodeWhoeverTheCustomerIs)
{
    check({
        {"a ticket to a company", {"FCTIK A", 1}, companyCustomer, oneLine, {}, "eTck 101"},
        {"one above the threshold names it as another document", {"FCTIK A", 100}, companyCustomer,
         aboveTheThreshold, {}, "eTck 101"},
        {"a ticket to a person", {"FCTIK A", 101}, personCustomer, oneLine, {}, "eTck 101"},
        {"a ticket abroad", {"FCTIK A", 102}, foreignCustomer, aboveTheThreshold, {}, "eTck 101"},
        {"a ticket to nobody in particular", {"FCTIK A", 103}, walkInCustomer, oneLine, {}, "eTck 101"},
        {"an invoice to a company", {"FCFAC A", 100}, companyCustomer, oneLine, {}, "eFact 111"},
        {"an invoice to a person", {"FCFAC A", 101}, personCustomer, oneLine, {}, {},
         IssueError::MissingCustomerData, mark("Faltan Datos del Cliente")},
        {"an ordinary invoice abroad", {"FCFAC A", 102}, foreignCustomer, oneLine, {}, {},
         IssueError::MissingCustomerData, mark("Faltan Datos del Cliente")},
        {"an invoice to nobody in particular", {"FCFAC A", 103}, walkInCustomer, oneLine, {}, {},
         IssueError::MissingCustomerData, mark("Faltan Datos del Cliente")},
        {"an invoice without a customer", {"FCFAC A", 104}, 99, oneLine, {}, {},
         IssueError::MissingCustomerData, mark("Faltan Datos del Cliente")},
        {"an invoice to a small taxpayer", {"FCFAC A", 105}, smallTaxpayer, oneLine, {}, "eFact 111"},
        {"an invoice to a taxpayer in Uruguay, whose country has no code", {"FCFAC A", 106},
         taxpayerWithoutCountryCode, oneLine, {}, {}, IssueError::MissingCustomerData,
         mark("Faltan Datos del Cliente")},
        {"an invoice's credit note to a company", {"NCFAC A", 100}, companyCustomer, oneLine, {}, "eFact 112"},
        {"an NCRF note to a company stays an invoice's", {"NCRFA A", 110}, companyCustomer, oneLine, {}, "eFact 112"},
        {"an NCRF note to a person is a ticket's", {"NCRFA A", 101}, personCustomer, oneLine, {}, "eTck 102"},
        {"an NCRF note to a foreign company is an invoice's, which needs a tax id", {"NCRFA A", 102},
         foreignCustomer, oneLine, {}, {}, IssueError::MissingCustomerData, mark("Faltan Datos del Cliente")},
    });
    const ParsedXml receiver = ParsedXml::parse(stored({"FCTIK A", 100})[DOCUME::DocuXML]).find("Receptor");
    EXPECT_EQ(receiver.text("TipoDocRecep") + ' ' + receiver.text("CodPaisRecep") + ' ' + receiver.text("DocRecepExt"),
              "4 UY 211234560019");
}

// Receptor_Fact_Exp and Receptor_Rem take a foreign document; Receptor_Resg any class. An export names a
// Uruguayan by a company's tax id, which a person lacks.
TEST_F(Outcomes, ExportsRemittancesAndWithholdingsGoToAnyone)
{
    std::vector<Outcome> outcomes;
    int number = 200;
    for (const int customer : {companyCustomer, personCustomer, foreignCustomer}) {
        if (customer == personCustomer) {
            outcomes.push_back({"an export", {"FCEXP A", number}, customer, oneLine, {}, {},
                                IssueError::MissingCustomerData, mark("Faltan Datos del Cliente")});
        } else {
            outcomes.push_back({"an export", {"FCEXP A", number}, customer, oneLine, {}, "eFact_Exp 121"});
        }
        outcomes.push_back({"a remittance", {"REMIT A", number}, customer, oneLine, {}, "eRem 181"});
        outcomes.push_back({"an export remittance", {"REMIX A", number}, customer, oneLine, {}, "eRem_Exp 124"});
        outcomes.push_back({"a withholding", {"ERESG A", number}, customer,
                            {{.rate = 10, .product = withholdingProduct}}, {}, "eResg 182"});
        ++number;
    }
    // Without a document or a country, a customer is a Uruguayan one without a document, as the walk-in one is.
    outcomes.push_back({"a remittance to the walk-in customer", {"REMIT A", number}, walkInCustomer, oneLine, {},
                        "eRem 181", {}, {}, {{"Receptor/TipoDocRecep", ""}, {"RznSocRecep", "N/A"}}});
    check(outcomes);
}

// TpoCambio (minimum 0.001) is optional in the schema, but required for every currency but pesos.
TEST_F(Outcomes, AForeignCurrencyNeedsARate)
{
    check({
        {"in pesos", {"FCFAC A", 300}, companyCustomer, oneLine, {}, "eFact 111"},
        {"in dollars, at the day's rate", {"FCFAC A", 301}, companyCustomer, oneLine,
         {DOCUME::DocuMoneda(dollarCurrency)}, "eFact 111"},
        {"in dollars, at its own", {"FCTIK A", 302}, personCustomer, oneLine,
         {DOCUME::DocuMoneda(dollarCurrency), DOCUME::DocuCotiza(40)}, "eTck 101"},
        {"in euros, of which no rate is known", {"FCFAC A", 303}, companyCustomer, oneLine,
         {DOCUME::DocuMoneda(euroCurrency)}, {}, IssueError::NoExchangeRate, ""},
        {"an export in euros", {"FCEXP A", 304}, foreignCustomer, oneLine,
         {DOCUME::DocuMoneda(euroCurrency)}, {}, IssueError::NoExchangeRate, ""},
    });
    EXPECT_EQ(auditTrail().filter("Sin Firmar"), QStringList({"Sin Firmar FCFAC A     303: su moneda no tiene cotización",
                                                             "Sin Firmar FCEXP A     304: su moneda no tiene cotización"}));
}

// Detalle admits 700 items in an e-Ticket and 200 in every other part. No log holds 700 of our items.
TEST_F(Outcomes, TooManyLinesAreNotSigned)
{
    const auto lines = [](int count) { return std::vector<TestLine>(count); };
    check({
        {"an invoice of 200 lines", {"FCFAC A", 400}, companyCustomer, lines(200), {}, "eFact 111"},
        {"an invoice of 201", {"FCFAC A", 401}, companyCustomer, lines(201), {}, {}, IssueError::TooManyLines,
         mark("Excede el Máximo de Líneas: 201 de 200")},
        {"a remittance of 201", {"REMIT A", 402}, companyCustomer, lines(201), {}, {}, IssueError::TooManyLines,
         mark("Excede el Máximo de Líneas: 201 de 200")},
        {"a ticket of 200", {"FCTIK A", 403}, personCustomer, lines(200), {}, "eTck 101"},
        {"a ticket of 701", {"FCTIK A", 404}, personCustomer, lines(701), {}, {}, IssueError::TooManyLines,
         mark("Excede el Máximo de Líneas: 701 de 700")},
    });
    addDocument({"FCTIK A", 405}, personCustomer, lines(700));
    EXPECT_EQ(penviacfe(ctx, {"FCTIK A", 405}), IssueError::NoEnvelope);
    EXPECT_TRUE(stored({"FCTIK A", 405})[DOCUME::DocuXML].startsWith("<Motivos>Excede el Largo del Registro: "));
}

// 10 * 12.345 = 123.45 and 100, less 10%: the totals are 223.45 * 0.9 = 201.105, or 201.11, what the customer
// pays. The items show 123.45 - 12.35 (12.345 rounded) and 100 - 10, a cent less, so the larger of them gives a
// cent less of discount: 123.45 - 12.34. Its price keeps its third decimal, since 10 * 12.35 would be 123.50.
TEST_F(Outcomes, AnExportsTotalsTakeItsGlobalDiscount)
{
    const QString envelope = check({"an export less 10%", {"FCEXP A", 500}, foreignCustomer,
                                    {{.quantity = 10, .price = 12.345_dec}, {}}, {DOCUME::DocuDto1(10)},
                                    "eFact_Exp 121"});
    const ParsedXml part = ParsedXml::parse(envelope).find("eFact_Exp");
    EXPECT_EQ(part.text("MntExpoyAsim"), "201.11");
    EXPECT_EQ(part.text("MntTotal"), "201.11");
    EXPECT_EQ(part.text("MntPagar"), "201.11");
    QStringList items;
    for (const ParsedXml& item : part.all("Item"))
        items << item.text("PrecioUnitario") + " " + item.text("DescuentoMonto") + " " + item.text("MontoItem");
    EXPECT_EQ(items, QStringList({"12.345 12.34 111.11", "100 10 90"}));
}

// The authority refuses an envelope number that it has on record (S08), whatever the series.
TEST_F(Outcomes, OneTypeAndNumberInSeveralSeriesGetsSeveralEnvelopeNumbers)
{
    QStringList numbers;
    for (const char* type : {"FCFAC A", "FCFAC B", "FCFAC C"}) {
        const QString envelope = check({type, {type, 600}, companyCustomer, oneLine, {}, "eFact 111"});
        numbers << ParsedXml::parse(envelope).text("Idemisor");
    }
    // Series A keeps 111 * 10,000,000 + 600; the others take the first two of 10 March 2026's block,
    // 2,840,000,000 + 2,260 days since 2020 * 200,000.
    EXPECT_EQ(numbers, QStringList({"1110000600", "3292000000", "3292000001"}));
}

// Each total adds up the items of its indicator as the authority does: 1 into MntNoGrv, 2 and 3 into the net
// amounts of their rates (less the VAT where the items include it, MntBruto 1), 10 into MntExpoyAsim. MntTotal
// adds those and the VAT, MntPagar adds MontoNF to that. And each equals what the customer pays.
TEST_F(Outcomes, TheTotalsAddUpTheItemsAndWhatTheCustomerPays)
{
    const std::vector<TestLine> basicAndExempt{{}, {.rate = 0, .indicator = 2}};
    const Expected basicAndExemptTotals{{"MntNoGrv", "100"}, {"MntNetoIVATasaBasica", "100"},
                                        {"MntIVATasaBasica", "22"}, {"MntTotal", "222"}, {"MntPagar", "222"}};
    const auto with = [](Expected figures, const Expected& more) {
        figures.insert(figures.end(), more.begin(), more.end());
        return figures;
    };
    // 300 less 100 is 200, and 44 of VAT.
    const Expected creditedTotals{{"MntNetoIVATasaBasica", "200"}, {"MntIVATasaBasica", "44"},
                                  {"MntTotal", "244"}, {"MntPagar", "244"}};
    const ColumnValues affectingAnInvoice{DOCUME::DocuComent("Devolución")};
    const QString missingData = mark("Faltan Datos del Cliente");
    check({
        // 100 at 22% and 100 at 0%, which the line marks 2: 100 + 22 + 100, an exempt item and a basic one.
        {"an invoice of a basic and an exempt line", {"FCFAC A", 700}, companyCustomer, basicAndExempt, {},
         "eFact 111", {}, {}, with(basicAndExemptTotals, {{"IndFact", "3|1"}, {"MontoItem", "100|100"}})},
        {"a ticket of the same, whose items include the VAT", {"FCTIK A", 701}, walkInCustomer, basicAndExempt, {},
         "eTck 101", {}, {}, with(basicAndExemptTotals, {{"IndFact", "3|1"}, {"MontoItem", "122|100"}})},
        {"a credit note of 300 and a negative price of 100", {"NCFAC A", 702}, companyCustomer,
         {{.price = 300}, {.price = -100}}, affectingAnInvoice, "eFact 112", {}, {},
         with(creditedTotals, {{"Cantidad", "1|-1"}, {"PrecioUnitario", "300|100"}, {"MontoItem", "300|-100"}})},
        {"one of 3 and a negative quantity of 1", {"NCFAC A", 703}, companyCustomer,
         {{.quantity = 3}, {.quantity = -1}}, affectingAnInvoice, "eFact 112", {}, {},
         with(creditedTotals, {{"Cantidad", "3|-1"}, {"PrecioUnitario", "100|100"}, {"MontoItem", "300|-100"}})},
        {"a ticket at the threshold, to a customer without data", {"FCTIK A", 704}, walkInCustomer,
         {{.price = 30'000}}, {}, "eTck 101", {}, {}, {{"Receptor", ""}, {"MntTotal", "36600"}}},
        {"one above it", {"FCTIK A", 705}, walkInCustomer, aboveTheThreshold, {}, {},
         IssueError::MissingCustomerData, missingData},
        {"one above it to a person, by the identity card and its check digit", {"FCTIK A", 706}, personCustomer,
         aboveTheThreshold, {}, "eTck 101", {}, {}, {{"Receptor", "3 UY 12345672"}, {"MntTotal", "36601.22"}}},
        {"an export to a customer without data", {"FCEXP A", 707}, walkInCustomer, oneLine, {}, {},
         IssueError::MissingCustomerData, missingData},
        {"an export to a Uruguayan person, who has no company's tax id", {"FCEXP A", 708}, personCustomer, oneLine,
         {}, {}, IssueError::MissingCustomerData, missingData},
        {"an export to a foreign company", {"FCEXP A", 709}, foreignCustomer, oneLine, {}, "eFact_Exp 121", {}, {},
         {{"TipoDocRecep", "4"}, {"CodPaisRecep", "BR"}, {"DocRecepExt", "BR-4455"}, {"IndFact", "10"},
          {"MntExpoyAsim", "100"}, {"MntTotal", "100"}, {"MntPagar", "100"}}},
    });
}

// Totals come from the lines' rounded net amounts, items from their prices, and repeated lines round the same way:
// the items take the difference a cent at a time, through their discounts or surcharges, so that each is still
// its quantity times its price, less its discount and with its surcharge. Each total is worked out by hand.
TEST_F(Outcomes, RepeatedLinesAreSignedWithTheTotalsThatTheyCharged)
{
    const auto repeated = [](int count, const TestLine& line) { return std::vector<TestLine>(count, line); };
    const TestLine halfKilo{.quantity = 0.5_dec, .price = 26.09_dec};          // 13.045, a net of 13.05
    const TestLine weighed{.quantity = 0.5_dec, .price = 8.72951_dec};         // 10.65 a kilo with VAT, a net of 4.36
    const TestLine quarter{.quantity = 0.25_dec, .price = 28.18_dec};          // 7.045, a net of 7.05
    const TestLine scanned{.price = 25.05_dec, .discount = 10};                // 22.545, a net of 22.55
    const TestLine discounted{.price = 1.69_dec, .discount = 10, .bonus = 5}; // 1.44495, a net of 1.44
    const TestLine light{.quantity = 0.347_dec, .price = 8.72951_dec};         // 3.02914, a net of 3.03
    const auto basic = [](const char* net, const char* vat, const char* total) {
        return Expected{{"MntNetoIVATasaBasica", net}, {"MntIVATasaBasica", vat}, {"MntTotal", total}};
    };
    check({
        // 130.50 less 5% is 123.975; its VAT 27.28. Each item is 0.5 * 31.8298 = 15.91 less 0.80, a ticket of
        // 151.10: of the 16 cents, the first six items take two and the other four one.
        {"ten half kilos less 5%", {"FCTIK A", 800}, walkInCustomer, repeated(10, halfKilo), {DOCUME::DocuDto1(5)},
         "eTck 101", {}, {},
         {{"MntNetoIVATasaBasica", "123.98"}, {"MntIVATasaBasica", "27.28"}, {"MntTotal", "151.26"},
          {"PrecioUnitario", QStringList(10, "31.8298").join(u'|')},
          {"DescuentoMonto", "0.78|0.78|0.78|0.78|0.78|0.78|0.79|0.79|0.79|0.79"},
          {"MontoItem", "15.13|15.13|15.13|15.13|15.13|15.13|15.12|15.12|15.12|15.12"}}},
        // 87.20 and 19.18; the items of 0.5 * 10.65 = 5.33 made 106.60, and each gives a cent or two back.
        {"twenty weighed lines", {"FCTIK A", 801}, walkInCustomer, repeated(20, weighed), {}, "eTck 101", {}, {},
         basic("87.2", "19.18", "106.38")},
        {"forty quarter kilos", {"FCTIK A", 802}, walkInCustomer, repeated(40, quarter), {}, "eTck 101", {}, {},
         basic("282", "62.04", "344.04")},
        // 225.50 less 5% is 214.225, and 47.13 of VAT.
        {"ten scans less 10% each and 5% on the ticket", {"FCTIK A", 803}, walkInCustomer, repeated(10, scanned),
         {DOCUME::DocuDto1(5)}, "eTck 101", {}, {}, basic("214.23", "47.13", "261.36")},
        // 225.45 less 5% is 214.1775.
        {"the same goods on one line", {"FCTIK A", 804}, walkInCustomer, {{.quantity = 10, .price = 25.05_dec,
         .discount = 10}}, {DOCUME::DocuDto1(5)}, "eTck 101", {}, {}, basic("214.18", "47.12", "261.3")},
        // 14.40 less 3% is 13.968.
        {"ten net prices less 10% and 5% each and 3% on the invoice", {"FCFAC A", 805}, companyCustomer,
         repeated(10, discounted), {DOCUME::DocuDto1(3)}, "eFact 111", {}, {}, basic("13.97", "3.07", "17.04")},
        {"the same lines abroad", {"FCEXP A", 806}, foreignCustomer, repeated(10, discounted), {DOCUME::DocuDto1(3)},
         "eFact_Exp 121", {}, {}, {{"MntExpoyAsim", "13.97"}, {"MntTotal", "13.97"}}},
        // 606.00 less 15% is 515.10, and 113.32 of VAT.
        {"two hundred weighed lines less 15%", {"FCTIK A", 807}, walkInCustomer, repeated(200, light),
         {DOCUME::DocuDto1(15)}, "eTck 101", {}, {}, basic("515.1", "113.32", "628.42")},
    });
}

// An export remittance charges nothing: its items carry each line's quantity times its price after its own
// discounts, to the cent, and its total is what they carry. The quantity takes three decimals and the price six, and
// there is no discount to take up what rounding leaves: where the line's own price at the written quantity misses
// the line's amount, the item shows the price that the written quantity needs for it. Item_Rem_Exp admits IndFact 5
// and 8 alone, so a deposit is an item like any other, at its own price.
TEST_F(Outcomes, AnExportRemittanceCarriesEveryLineAtItsOwnAmount)
{
    const auto carried = [](const char* quantities, const char* prices, const char* amounts, const char* total) {
        return Expected{{"Cantidad", quantities}, {"PrecioUnitario", prices}, {"MontoItem", amounts},
                        {"IndFact", ""},          {"MntExpoyAsim", total},    {"MntTotal", total},
                        {"MntPagar", total}};
    };
    check({
        // 1.22333 less 12.5% is 1.07041375, and 8,250 of them 8,830.9134375: 8,830.91. At 1.070414, the price to six
        // decimals, they would be 8,830.9155, a cent more; at 1.070413 they are 8,830.90725.
        {"8,250 at 1.22333 less 12.5%", {"REMIX A", 600}, foreignCustomer,
         {{.quantity = 8'250, .price = 1.22333_dec, .discount = 12.5_dec}}, {}, "eRem_Exp 124", {}, {},
         carried("8250", "1.070413", "8830.91", "8830.91")},
        // 0.0005 kilos at 99,999.99 are 49.999995, 50.00; written as 0.001 kilos, at 99,999.99 they would be 100.00,
        // and 50.00 needs 50,000.
        {"half a gram at 99,999.99 and a kilo at 100", {"REMIX A", 601}, foreignCustomer,
         {{.quantity = 0.0005_dec, .price = 99'999.99_dec}, {}}, {}, "eRem_Exp 124", {}, {},
         carried("0.001|1", "50000|100", "50|100", "150")},
        // 1.2345 at 100 are 123.45; 1.235 at 100 would be 123.50. 123.45 / 1.235 is 99.9595141..., and 1.235 at
        // 99.959514 are 123.44999979.
        {"1.2345 at 100", {"REMIX A", 604}, foreignCustomer, {{.quantity = 1.2345_dec}}, {}, "eRem_Exp 124", {}, {},
         carried("1.235", "99.959514", "123.45", "123.45")},
        {"goods and a deposit given back", {"REMIX A", 602}, foreignCustomer,
         {{}, {.price = 10, .rate = 99.98_dec, .indicator = 7}}, {}, "eRem_Exp 124", {}, {},
         carried("1|1", "100|10", "100|10", "110")},
        {"goods and a deposit", {"REMIX A", 603}, foreignCustomer, {{}, {.price = 20, .rate = 0, .indicator = 6}}, {},
         "eRem_Exp 124", {}, {}, carried("1|1", "100|20", "100|20", "120")},
        // A negative quantity takes back an item of the same CFE: the same product at the same price.
        {"three kilos and one taken back", {"REMIX A", 605}, foreignCustomer, {{.quantity = 3}, {.quantity = -1}},
         {}, "eRem_Exp 124", {}, {}, carried("3|-1", "100|100", "300|-100", "200")},
        // The item of 1.2345 kilos shows the price that 1.235 needs, and the kilo taken back its own: both were sold
        // at 100.
        {"1.2345 kilos and one taken back", {"REMIX A", 606}, foreignCustomer, {{.quantity = 1.2345_dec}, {.quantity = -1}},
         {}, "eRem_Exp 124", {}, {}, carried("1.235|-1", "99.959514|100", "123.45|-100", "23.45")},
    });
}

// What an export remittance's items cannot carry as the sale has it keeps the document unsigned, with the line.
TEST_F(Outcomes, AnExportRemittanceThatItsItemsCannotCarryWaits)
{
    const auto waits = [](const char* what, int number, std::vector<TestLine> lines, const QString& motive) {
        return Outcome{what,       {"REMIX A", number}, foreignCustomer, std::move(lines), {}, {},
                       IssueError::Refused, mark("Error en Totales del Comprobante: " + motive)};
    };
    check({
        // 8.33821 less 15% is 7.0874785, and 17,740 of them 125,731.86859: 125,731.87. At 7.087478 they are
        // 125,731.85972, and at 7.087479 125,731.87746: no price of six decimals makes the line's amount.
        waits("17,740 at 8.33821 less 15%", 610, {{.quantity = 17'740, .price = 8.33821_dec, .discount = 15}},
              "Línea 2 MontoItem 125731.88 de 125731.87"),
        // 2.25999 less 12.5% is 1.97749125, and 11,529 of them 22,798.49662: 22,798.50. At 1.977491 they are
        // 22,798.493739, and at 1.977492 22,798.505268.
        waits("11,529 at 2.25999 less 12.5%", 615, {{.quantity = 11'529, .price = 2.25999_dec, .discount = 12.5_dec}},
              "Línea 2 MontoItem 22798.49 de 22798.5"),
        // 0.0004 kilos are written as none, which no price makes 0.04.
        waits("0.4 grams at 100", 611, {{}, {.quantity = 0.0004_dec}}, "Línea 4 MontoItem 0 de 0.04"),
        // The schema admits a negative quantity only to take back an item of the same CFE.
        waits("goods and a deposit of another price given back", 612, {{}, {.quantity = -1, .price = 10}},
              "Línea 4 Cantidad -1 no elimina un ítem del propio CFE"),
        waits("a deposit given back as a negative price", 613, {{}, {.price = -10, .rate = 0, .indicator = 7}},
              "Línea 4 Cantidad -1 no elimina un ítem del propio CFE"),
        waits("more taken back than carried", 614, {{}, {.quantity = -2}},
              "Línea 4 Cantidad -2 no elimina un ítem del propio CFE"),
    });
}

// The non-billable total is one bucket, deposits less what is given back, less the discount on the whole, rounded
// once: 0.15 less 0.06 is 0.09, and less 10% 0.081. Rounding each apart would give 0.14 less 0.05.
TEST_F(Outcomes, TheNonBillableTotalIsRoundedOnce)
{
    check({{"a ticket of goods, a deposit and a return less 10%", {"FCTIK A", 610}, walkInCustomer,
            {{}, {.price = 0.15_dec, .rate = 0, .indicator = 6}, {.price = 0.06_dec, .rate = 0, .indicator = 7}},
            {DOCUME::DocuDto1(10)}, "eTck 101", {}, {},
            {{"IndFact", "3|6|7"}, {"MontoItem", "109.8|0.14|0.06"}, {"MontoNF", "0.08"}, {"MntTotal", "109.8"},
             {"MntPagar", "109.88"}}}});
}

// A person is identified by the identity card, and one without any country is taken as Uruguayan.
TEST_F(Outcomes, APersonWithoutACountryIsNamedAsAUruguayan)
{
    add({DEUDOR::Nro_deudor(personWithoutCountry), DEUDOR::CateTip(2), DEUDOR::Ruc_deudor("1234567"),
         DEUDOR::Nom_deudor("Pedro Sosa")});
    check({
        {"a ticket above the threshold", {"FCTIK A", 620}, personWithoutCountry, aboveTheThreshold, {}, "eTck 101", {},
         {}, {{"Receptor", "3 UY 12345672"}}},
        {"a remittance", {"REMIT A", 621}, personWithoutCountry, oneLine, {}, "eRem 181", {}, {},
         {{"TipoDocRecep", "3"}, {"CodPaisRecep", "UY"}, {"DocRecep", "12345672"}}},
    });
}

// MontoType, of every net, VAT and whole total of a ticket or invoice, admits nothing below zero.
TEST_F(Outcomes, ANoteWhoseTotalsFallBelowZeroIsNotSigned)
{
    const ColumnValues affectingAnInvoice{DOCUME::DocuComent("Devolución")};
    const auto belowZero = [](const char* total) {
        return mark(QString("Error en Totales del Comprobante: %1 -100 bajo cero").arg(total));
    };
    check({
        {"exempt", {"NCFAC A", 810}, companyCustomer, {{.price = -100, .rate = 0}}, affectingAnInvoice, {},
         IssueError::Refused, belowZero("MntNoGrv")},
        {"at 10%", {"NCFAC A", 811}, companyCustomer, {{.price = -100, .rate = 10}}, affectingAnInvoice, {},
         IssueError::Refused, belowZero("MntNetoIvaTasaMin")},
        {"at 22%, a negative quantity", {"NCFAC A", 812}, companyCustomer, {{.quantity = -1}}, affectingAnInvoice,
         {}, IssueError::Refused, belowZero("MntNetoIVATasaBasica")},
        {"a ticket's", {"NCTIK A", 813}, walkInCustomer, {{.price = -100}}, affectingAnInvoice, {},
         IssueError::Refused, belowZero("MntNetoIVATasaBasica")},
        {"an export's", {"NCEXP A", 814}, foreignCustomer, {{.price = -100}}, affectingAnInvoice, {},
         IssueError::Refused, belowZero("MntTotal")},
    });
}

// EnvioCFE_entreEmpresas takes its RutReceptor from the CFE's DocRecep, and requires 12 digits of it.
TEST_F(Outcomes, OnlyACustomerThatItsCfeNamesByATaxIdGetsACopy)
{
    add({DEUDOR::Nro_deudor(cardOfEightDigits), DEUDOR::CateTip(2), DEUDOR::Ruc_deudor("12345678"),
         DEUDOR::Nom_deudor("Ana Ruiz"), DEUDOR::Cod_pais(uruguay)});
    struct Copy {
        Outcome outcome;
        bool copied;
    };
    const std::vector<Copy> copies{
        {{"an invoice to a company", {"FCFAC A", 720}, companyCustomer, oneLine, {}, "eFact 111"}, true},
        {{"a ticket to it, which names nobody", {"FCTIK A", 721}, companyCustomer, oneLine, {}, "eTck 101"}, false},
        {{"one above the threshold, which names it as a document", {"FCTIK A", 722}, companyCustomer,
          aboveTheThreshold, {}, "eTck 101"},
         false},
        {{"a ticket to an identity card of 8 digits", {"FCTIK A", 723}, cardOfEightDigits, oneLine, {}, "eTck 101"},
         false},
        {{"a ticket to a blank tax id", {"FCTIK A", 724}, walkInCustomer, oneLine, {}, "eTck 101"}, false},
    };
    for (const auto& [outcome, copied] : copies) {
        SCOPED_TRACE(outcome.what);
        check(outcome);
        const auto copy = copyOf(outcome.key);
        ASSERT_EQ(copy.has_value(), copied);
        if (copied) {
            EXPECT_TRUE(judged(QString::fromUtf8(*copy)));
            EXPECT_EQ(ParsedXml::parse(*copy).find("Caratula").text("RutReceptor"), customerTaxId);
        }
    }
}

// What the fillings should never hand it: a line whose net amount is not what its price and quantity make, which
// no rounding explains, and
// a receiver whose tax id fails its check digit on a kind that does not require one.
TEST_F(Outcomes, TheLastCheckKeepsWhatTheAuthorityWouldRefuseUnsigned)
{
    add({DEUDOR::Nro_deudor(wrongCheckDigit), DEUDOR::CateTip(1), DEUDOR::Ruc_deudor("211234560018"),
         DEUDOR::Nom_deudor("Otra"), DEUDOR::Dir_deudor("Rivera 2"), DEUDOR::Cod_pais(uruguay)});
    const DocumentKey netOff{"FCFAC A", 730};
    const DocumentKey grossOff{"FCTIK A", 733};
    // Rounding the quantity to 4 decimals and the price to 5 explains 5 cents on 10,000 units of 0.01, and a cent
    // more for the net amount: 6 cents.
    const DocumentKey tooFar{"FCFAC A", 734};
    const DocumentKey atTheEdge{"FCFAC A", 735};
    const DocumentKey remittedTooFar{"REMIX A", 736};
    const std::vector<std::tuple<DocumentKey, int, TestLine, Decimal>> offLines{
        {netOff, companyCustomer, {}, 90},
        {grossOff, walkInCustomer, {}, 90},
        {tooFar, companyCustomer, {.quantity = 10'000, .price = 0.01_dec}, 100.07_dec},
        {atTheEdge, companyCustomer, {.quantity = 10'000, .price = 0.01_dec}, 100.06_dec},
        {remittedTooFar, foreignCustomer, {.quantity = 1'000, .price = 0.01_dec}, 14.99_dec},
    };
    for (const auto& [key, customer, line, net] : offLines) {
        addDocument(key, customer, {line});
        ASSERT_TRUE(db.update({DOCULI::DocuNetoLi(net)}, {DOCULI::DocuTip(key.type), DOCULI::DocuNro(key.number)}));
    }
    db.commit();
    const DocumentKey remittance = addDocument({"REMIT A", 731}, wrongCheckDigit);
    const DocumentKey invoice = addDocument({"FCFAC A", 732}, wrongCheckDigit);

    // The fixture numbers its lines 2, 4, 6.
    const std::vector<std::tuple<DocumentKey, IssueError, QString>> cases{
        {netOff, IssueError::Refused, "Error en Totales del Comprobante: Línea 2 DocuNetoLi 90 de 100"},
        {grossOff, IssueError::Refused, "Error en Totales del Comprobante: Línea 2 DocuNetoLi 90 de 100"},
        {tooFar, IssueError::Refused, "Error en Totales del Comprobante: Línea 2 DocuNetoLi 100.07 de 100"},
        {remittedTooFar, IssueError::Refused, "Error en Totales del Comprobante: Línea 2 DocuNetoLi 14.99 de 10"},
        {remittance, IssueError::Refused, "Receptor no Admitido: 2 211234560018"},
        {invoice, IssueError::MissingCustomerData, "Faltan Datos del Cliente"},
    };
    for (const auto& [key, error, motive] : cases) {
        SCOPED_TRACE(key.number);
        EXPECT_EQ(penviacfe(ctx, key), error);
        clock.advance(1min);
        EXPECT_EQ(penviacfe(ctx, key), IssueError::NoEnvelope);
        EXPECT_EQ(stored(key)[DOCUME::DocuXML], mark(motive));
        EXPECT_EQ(stored(key).as<DgiState>(DOCUME::DocuStatDG), DgiState::Unsigned);
        clock.advance(-1min);
    }
    EXPECT_EQ(readFile("EFACTUR/Sob_210000000019_20260310_1110000730.xml"), std::nullopt);
    EXPECT_EQ(penviacfe(ctx, atTheEdge), IssueError::None);
}

// Whatever filled it, a CFE is not signed whose item shows another price than its line's, or a discount that its
// price and the discount on the whole do not make, by more than the rounding of its class spreads.
TEST_F(Outcomes, NoItemShowsAPriceOrADiscountThatItsLineDidNotHave)
{
    const DocumentKey invoice = addDocument({"FCFAC A", 740}, companyCustomer, {{}, {.quantity = 2, .price = 50}},
                                            {DOCUME::DocuDto1(10)});
    const DocumentKey remitted =
        addDocument({"REMIX A", 741}, foreignCustomer, {{}, {.price = 10, .rate = 0, .indicator = 7}});
    using Change = std::function<void(dgi_CFEDefType&)>;
    const std::vector<std::tuple<DocumentKey, Change, std::optional<QString>>> cases{
        {invoice, [](dgi_CFEDefType&) {}, std::nullopt},
        {invoice,
         [](dgi_CFEDefType& cfe) {
             auto& item = *cfe.efact.detalle.items.begin();
             item.preciounitario = 95;
             item.descuentomonto = 9.5_dec;
             item.montoitem = 85.5_dec;
         },
         "Error en Totales del Comprobante: Línea 2 PrecioUnitario 95 de 100"},
        {invoice,
         [](dgi_CFEDefType& cfe) {
             auto& item = *std::next(cfe.efact.detalle.items.begin());
             item.descuentomonto = 9.5_dec;
             item.montoitem = 90.5_dec;
         },
         "Error en Totales del Comprobante: Línea 4 DescuentoMonto 9.5 de 10"},
        {remitted, [](dgi_CFEDefType&) {}, std::nullopt},
        {remitted,
         [](dgi_CFEDefType& cfe) {
             auto& item = *cfe.erem_exp.detalle.items.begin();
             item.preciounitario = 95;
             item.montoitem = 95;
         },
         "Error en Totales del Comprobante: Línea 2 PrecioUnitario 95 de 100"},
    };
    for (const auto& [key, change, refusal] : cases) {
        SCOPED_TRACE(refusal.value_or("none").toStdString());
        const auto document = readSalesDocument(ctx, key);
        ASSERT_TRUE(document);
        dgi_CFEDefType cfe = cfeOf(*document);
        change(cfe);
        EXPECT_EQ(refusalOf(cfe, *document), refusal);
    }
}

// clang-format on

// The stand-in refuses an item whose amount is not its quantity times its price, less its discount and with its
// surcharge, rounded to the cent, whatever the totals say.
TEST(StandInAuthority, RefusesAnItemThatDoesNotAddUp)
{
    const auto faultOf = [](const char* item) {
        return sandbox::cfeAmountsFault(ParsedXml::parse(
            QString("<CFE><eFact><Encabezado><IdDoc><TipoCFE>111</TipoCFE></IdDoc><Totales></Totales></Encabezado>"
                    "<Detalle><Item><NroLinDet>1</NroLinDet>%1</Item></Detalle></eFact></CFE>")
                .arg(item)));
    };
    const std::vector<std::pair<const char*, QString>> cases{
        {"<Cantidad>7</Cantidad><PrecioUnitario>12.3457</PrecioUnitario><MontoItem>86.42</MontoItem>", ""},
        {"<Cantidad>-1</Cantidad><PrecioUnitario>100</PrecioUnitario><DescuentoMonto>-10</DescuentoMonto>"
         "<MontoItem>-90</MontoItem>",
         ""},
        {"<Cantidad>1</Cantidad><PrecioUnitario>100</PrecioUnitario><DescuentoMonto>0.01</DescuentoMonto>"
         "<RecargoMnt>0.02</RecargoMnt><MontoItem>100.01</MontoItem>",
         ""},
        {"<Cantidad>7</Cantidad><PrecioUnitario>12.35</PrecioUnitario><MontoItem>86.42</MontoItem>",
         "item 1 is 86.42, and its quantity times its price, less its discount and with its surcharge, 86.45"},
        {"<Cantidad>1</Cantidad><PrecioUnitario>100</PrecioUnitario><MontoItem>-100</MontoItem>",
         "item 1 is -100, and its quantity times its price, less its discount and with its surcharge, 100"},
    };
    for (const auto& [item, fault] : cases) {
        SCOPED_TRACE(item);
        EXPECT_EQ(faultOf(item), fault);
    }
}

} // namespace
} // namespace telvoran
