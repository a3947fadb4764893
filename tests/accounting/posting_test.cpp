/*
 * Posts whole documents and compares the lines they leave with the expected ones. Preferences,
 * folders and accounts are set before `post`, as they decide where an amount goes; the sale is
 * then read from entry 42 and its cost from 43. Lines come in order: the items or one single
 * amount, the customer, VAT, and what rounding leaves over. Later documents often join the same
 * entry, so `linesOf` picks out the lines of one. A second fixture adds purchases and recipes for
 * the cost of sales.
 */
#include "books.h"
#include "prices/missing_price_dialog.h"
#include "tables/installation.h"
#include "tables/recipes.h"
#include "tables/stock.h"

// Every expected amount here was worked out by hand.

namespace telvoran {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using PostingTest = BooksTest;

ColumnValues inFolder(const char* type, int number)
{
    return {DOCUME::CarpTipo(type), DOCUME::CarpNro(number)};
}

TEST_F(PostingTest, AnInvoiceBecomesSalesCustomerVatAndRoundingLines)
{
    const auto key =
        post("FCDO  A", 183.01_dec, {item(shirt, 1, 100), item(shirt, 2, 25)},
             {DOCUME::Cod_sector(5), DOCUME::Cod_seccio(6), DOCUME::CarpTipo("OBRA"), DOCUME::CarpNro(77)});

    // 150 net and 33 of VAT make 183, so the cent left of 183.01 goes to the rounding account.
    // Dollars are each line's pesos at 40: 183.01 / 40 is 4.575, so 4.58.
    EXPECT_THAT(entry(salesEntry), ElementsAre("4101 H 100 0 2.5", "4101 H 50 0 1.25", "1101 D 183.01 0 4.58",
                                               "2101 H 33 0 0.83", "5901 H 0.01 0 0"));
    // Sale and rounding lines carry the document's folder and sector, the customer's line the
    // customer's own folder, and the VAT line none.
    EXPECT_THAT(lines("Nro_renglo > 1",
                      {LINAST::Line_conce, LINAST::CarpTipo, LINAST::CarpNro, LINAST::Cod_sector, LINAST::Cod_seccio}),
                ElementsAre("Camisa OBRA 77 5 6", "Almacén Núñez CLIE 150 0 0", "Almacén Núñez  0 0 0",
                            "Redondeo OBRA 77 5 6"));
    EXPECT_THAT(lines("Nro_renglo = 1", {LINAST::Asto_compr, LINAST::FechaAsien, LINAST::Fec_cotiza, LINAST::RengSucu,
                                         LINAST::SinCotAuto}),
                ElementsAre("FCDO  A       1    150 10/03/26 10/03/26 1 1"));
    EXPECT_EQ(stored(key)[DOCUME::DocuNAsie], salesEntry);
    EXPECT_EQ(count("CABAST"), 1);
    EXPECT_THAT(auditTrail(), IsEmpty());
    expectBooksInStep();
}

TEST_F(PostingTest, SeparateDiscountsANegativeLineAndTwoVatCodesBalance)
{
    prefer({PREFVE::PrefSepDes("S")});
    post("FCDO", 185.88_dec,
         {item(shirt, 3, 33.335_dec, {DOCULI::DocuDescLi(10), DOCULI::DocuNetoLi(90)}),
          item(rice, 2, 50, {DOCULI::DocuBoniLi(-20), DOCULI::DocuNetoLi(120)}), item(shirt, -1, 20)},
         {DOCUME::DocuDto1(10), DOCUME::DocuDto2(5)});

    // The document's 10 % and 5 % are taken in turn and leave 0.855; with its own 10 % the first
    // line keeps 0.7695. The rice has a negative discount, so its 2.6 is a surcharge on 4201. The
    // base at 22 % is 76.95 less 17.10 for the returned shirt. Before rounding, credits come to
    // 228.94 and debits to 228.93.
    EXPECT_THAT(entry(salesEntry), ElementsAre("4101 H 100.01 0 2.5", "5201 D 23.05 0 0.58", // 100.005 less 23.05 %
                                               "4102 H 100 0 2.5", "4201 H 2.6 0 0.07",      // 1.2 x 0.855 is 1.026
                                               "4101 D 20 0 0.5", "4201 H 2.9 0 0.07",       // a discount given back
                                               "1101 D 185.88 0 4.65",                       //
                                               "2101 H 13.17 0 0.33", "2102 H 10.26 0 0.26", // on 59.85 and 102.60
                                               "5901 D 0.01 0 0"));
}

TEST_F(PostingTest, LinesThatEachRoundUpAreMadeGoodByTheRoundingLine)
{
    // 10.05 less 10 % is 9.045, three times.
    const auto key = post("FCDO", 33.11_dec, {3, item(shirt, 1, 10.05_dec)}, {DOCUME::DocuDto1(10)});
    // Three times 9.05 is 27.15, while VAT is taken on the exact 27.135 and gives 5.97: credits of
    // 33.12 stand against 33.11.
    EXPECT_THAT(linesOf(key),
                ElementsAre("4101 H 9.05", "4101 H 9.05", "4101 H 9.05", "1101 D 33.11", "2101 H 5.97", "5901 D 0.01"));

    // Without an account for role 11 no rounding line is written and a difference stays in the
    // entry, as with the 5 below that has no items.
    db.remove({CONAUT::ConNroPant(11)});
    EXPECT_THAT(linesOf(post("FCDO", 102, {item(shirt, 1, 100), item(rice, -1, 20)})), //
                ElementsAre("4101 H 100", "4102 D 20", "1101 D 102", "2101 H 22"))
        << "a negative base has no VAT line";
    EXPECT_THAT(linesOf(post("FCDO", 5)), ElementsAre("1101 D 5"));
}

TEST_F(PostingTest, ADollarCreditNoteIsValuedAtTheDateOfItsInvoice)
{
    prefer({PREFVE::PrefCstVta("S")});
    post("NCDO", 12.26_dec, {item(shirt, 4, 2.5125_dec, {DOCULI::LogCosMN(12.5_dec), DOCULI::LogCosUS(0.3_dec)})},
         {DOCUME::DocuMoneda(dollarCurrency), DOCUME::DocuAfcFch(lastMonth)});

    // 10.05 and 2.21 dollars at 39.5 are 396.975 and 87.295, a cent more than the 484.27 of 12.26: the rounding
    // account takes it in pesos alone.
    EXPECT_THAT(entry(salesEntry), ElementsAre("4101 D 396.98 0 10.05", "1102 H 484.27 12.26 12.26",
                                               "2101 D 87.3 0 2.21", "5901 H 0.01 0 0"));
    // Four shirts at the costs stored in the line, 12.50 pesos and 0.30 dollars. A credit note
    // brings goods back, so stock is debited.
    EXPECT_THAT(entry(costEntry), ElementsAre("1301 D 50 0 1.2", "5101 H 50 0 1.2"));
    // Though the amounts use the rate of 20 February, the lines store the entry's own day as their
    // rate date.
    EXPECT_THAT(lines("Nro_renglo = 1", {LINAST::Fec_cotiza, LINAST::FechaAsien}),
                ElementsAre("10/03/26 10/03/26", "10/03/26 10/03/26"));
    expectBooksInStep();
}

// A dollar invoice whose lines each round up in pesos: each 0.33 at 39.875 is 13.15875, so 13.16; the VAT of 7.26
// dollars is 289.4925 and the 40.26 owed 1,605.3675. Credits of 1,316.00 and 289.49 stand against 1,605.37.
TEST_F(PostingTest, ADollarInvoiceBalancesInPesosToo)
{
    db.update({COTIZA::Imp_cotiz(39.875_dec)}, {COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(today)});
    db.commit();
    const ColumnValues inDollars{DOCUME::DocuMoneda(dollarCurrency)};
    post("FCDO", 40.26_dec, {100, item(shirt, 1, 0.33_dec)}, inDollars);
    std::vector<QString> expected(100, "4101 H 13.16 0 0.33");
    expected.insert(expected.end(), {"1102 D 1605.37 40.26 40.26", "2101 H 289.49 0 7.26", "5901 D 0.12 0 0"});
    EXPECT_THAT(entry(salesEntry), testing::ElementsAreArray(expected));

    // 20 of them: 263.20 and 1.45 dollars of VAT, 57.82, against 8.05 dollars, 320.99. Rounding lines add up.
    const auto twenty = post("FCDO", 8.05_dec, {20, item(shirt, 1, 0.33_dec)}, inDollars);
    // The first 20 lines are the items. The rounding is not found under this document, since it
    // was added to the line already there: 0.12 and 0.03 make the 0.15 below.
    EXPECT_THAT(linesOf(twenty).mid(20), ElementsAre("1102 D 320.99", "2101 H 57.82"));
    EXPECT_THAT(lines("Cod_imputa = 5901", {LINAST::Debe_haber, LINAST::Imp_mn, LINAST::Dol_ajusta}),
                ElementsAre("D 0.15 0"));
    expectBooksInStep();

    db.remove({CONAUT::ConNroPant(11)});
    const auto unrounded = post("FCDO", 8.05_dec, {20, item(shirt, 1, 0.33_dec)}, inDollars);
    EXPECT_THAT(linesOf(unrounded).mid(20), ElementsAre("1102 D 320.99", "2101 H 57.82"))
        << "without a rounding account, as in its own currency";
}

TEST_F(PostingTest, EqualLinesAreMergedAndLoseTheirTexts)
{
    prefer({PREFVE::PrefAsient("R")});
    post("FCDO", 183, {item(shirt, 1, 100), item(shirt, 1, 50)});
    post("FCDO", 12.2_dec, {item(shirt, 1, 10)}, inFolder("GE01", 9));
    post("FCDO", 24.4_dec, {item(shirt, 1, 20)});

    // The first line gathers 100, 50 and 20; the 10 in folder GE01 stays apart. Dollars are added
    // up already rounded: 4.58, 0.31 and 0.61 make 5.5, where 219.6 / 40 would give 5.49.
    EXPECT_THAT(entry(salesEntry),
                ElementsAre("4101 H 170 0 4.25", "1101 D 219.6 0 5.5", "2101 H 39.6 0 1", "4101 H 10 0 0.25"));
    // A merged line belongs to no single document, so its concept and voucher are emptied. The one
    // in GE01 keeps both, but of its folder just the type, with number 0.
    EXPECT_THAT(lines("Cod_imputa = 4101", {LINAST::CarpTipo, LINAST::CarpNro, LINAST::Line_conce, LINAST::Asto_compr}),
                ElementsAre(" 0  ", "GE01 0 Camisa FCDO          2    150"));
    expectBooksInStep();
}

TEST_F(PostingTest, OtherTypesArePostedAsOneAmount)
{
    // OBRA has an account for the type and another for its folder 1; ORDT 8 leads to OBRA 1; COBR
    // 3 leads through 17 to an account that replaces the customer's.
    add({CARPTI::CarpTipo("OBRA"), CARPTI::CTipImputa(30)});
    add({FOLDER::CarpTipo("OBRA"), FOLDER::CarpNro(1), FOLDER::Carpimputa(12.5_dec)});
    add({FOLDER::CarpTipo("ORDT"), FOLDER::CarpNro(8), FOLDER::AsoCarpTip("OBRA"), FOLDER::AsoCarpNro(1)});
    add({FOLDER::CarpTipo("COBR"), FOLDER::CarpNro(3), FOLDER::CarpDepo(17)});
    add({AUXRUB::AuxRTipo("OBR"), AUXRUB::AuxRNro(17), AUXRUB::Cod_moneda(1), AUXRUB::AuxRImputa(1117)});

    // The amount is the total less VAT, 122 - 22 = 100; the rice item of 999 plays no part. OBRA 2
    // is not on file, so the type's 30 is used, and OBRA 0 counts as no folder. Where no VAT line
    // is made, with ERESG or with code 16, which has no account, the 22 falls to rounding.
    const std::vector<std::tuple<QString, ColumnValues, QStringList>> cases{
        {"DCDO", {}, {"4201 H 100", "1101 D 122", "2101 H 22"}},
        {"NCRF", {}, {"5201 D 100", "1101 H 122", "2101 D 22"}},
        {"DCDO", inFolder("IFIV", 1), {"9050 H 100", "1101 D 122", "2101 H 22"}},
        {"DCDO", inFolder("OBRA", 2), {"30 H 100", "1101 D 122", "2101 H 22"}},
        {"DCDO", inFolder("OBRA", 0), {"4201 H 100", "1101 D 122", "2101 H 22"}},
        {"DCDO", inFolder("ORDT", 8), {"12.5 H 100", "1101 D 122", "2101 H 22"}},
        {"DCDO", inFolder("COBR", 3), {"4201 H 100", "1117 D 122", "2101 H 22"}},
        {"DCDO", inFolder("COBR", 4), {"4201 H 100", "1101 D 122", "2101 H 22"}},
        {"ERESG", {}, {"5201 D 100", "1101 H 122", "5901 D 22"}},
        {"DCDO", {DOCUME::DocuCodIva(16)}, {"4201 H 100", "1101 D 122", "5901 H 22"}},
    };
    for (auto [type, values, expected] : cases) {
        // Put in front, so that a case can still set its own tax code: the later value wins.
        values.insert(values.begin(), {DOCUME::DocuIva(22), DOCUME::DocuCodIva(1)});
        const auto key = post(type, 122, {item(rice, 1, 999)}, values);
        EXPECT_EQ(linesOf(key), expected) << "document " << key.number;
    }
    EXPECT_THAT(lines("CarpNro <> 150 AND CarpTipo <> ''", {LINAST::CarpTipo, LINAST::CarpNro}),
                ElementsAre("IFIV 1", "OBRA 2", "OBRA 0", "OBRA 1"));

    // The RESERVA text sends the amount to 9070, and that account then takes the text's place in
    // the document. The invoice of 0 keeps its text.
    const auto reserved = post("DCDO", 50, {}, {DOCUME::DocuDUA("RESERVA 12")});
    EXPECT_THAT(linesOf(reserved), ElementsAre("9070 H 50", "1101 D 50"));
    EXPECT_EQ(stored(reserved)[DOCUME::DocuDUA], "9070.000  ");
    EXPECT_EQ(stored(post("FCDO", 0, {}, {DOCUME::DocuDUA("RESERVA 12")}))[DOCUME::DocuDUA], "RESERVA 12");
}

TEST_F(PostingTest, TheSecondFirmPostsWithholdingsByLineAndMovesLongTerms)
{
    markInstallation("KWY");
    add({IMPUTA::Cod_imputa(4102)});
    const std::vector longTerms{item(shirt, 1, 100, {DOCULI::DLinPlazo(999)}),
                                item(rice, 1, 10, {DOCULI::DLinPlazo(999)})};
    const std::vector withheld{item(shirt, 1, 100), item(rice, 1, 10)};

    // Long terms move the shirt's sales from 4101 to 4102; the rice is on 4102 already and stays
    // there.
    EXPECT_THAT(linesOf(post("FCDO", 133, longTerms)),
                ElementsAre("4102 H 100", "4102 H 10", "1101 D 133", "2101 H 22", "2102 H 1"));
    EXPECT_THAT(linesOf(post("ERDEV", 110, withheld, inFolder("GECT", 5))),
                ElementsAre("9075 D 100", "9075 D 10", "1101 H 110"));
    // Once role 75 has no account, each item falls back on its subfamily's, and the credit goes to
    // 4902 instead of the customer's 1101.
    db.remove({CONAUT::ConNroPant(75)});
    EXPECT_THAT(linesOf(post("ERESG", 110, withheld, inFolder("GECT", 5))),
                ElementsAre("4901 D 100", "4902 D 10", "4902 H 110"));

    // BRIV stands beside KWY and switches these rules off: sales stay on 4101 and the customer is
    // credited again.
    markInstallation("BRIV");
    EXPECT_EQ(linesOf(post("FCDO", 133, longTerms)).first(), "4101 H 100");
    EXPECT_EQ(linesOf(post("ERESG", 110, withheld, inFolder("GECT", 5))).last(), "1101 H 110");
}

TEST_F(PostingTest, ALinesListDecidesItsAccountAndAnUnknownProductInheritsNone)
{
    add({LISTA::Cod_lista(2), LISTA::Cod_moneda(1)});
    add({PRODPR::Cod_lista(2), PRODPR::Cod_prod(shirt), PRODPR::Pcod_iva(2), PRODPR::Lista_impu(4122)});
    const auto ofList2 = item(shirt, 1, 100, {DOCULI::DLinList(2)});

    // List 2 gives the shirt both another account and tax code 2, hence 10 of VAT and not 22. In
    // folder CUCO the line's list has no effect.
    EXPECT_THAT(linesOf(post("FCDO", 110, {ofList2})), ElementsAre("4122 H 100", "1101 D 110", "2102 H 10"));
    EXPECT_THAT(linesOf(post("FCDO", 122, {ofList2}, inFolder("CUCO", 1))),
                ElementsAre("4101 H 100", "1101 D 122", "2101 H 22"));
    // Product 999 must get account 0 rather than the shirt's from the line before. It adds to the
    // total but has no VAT: 100 + 5 + 22 = 127.
    EXPECT_THAT(linesOf(post("FCDO", 127, {item(shirt, 1, 100), item(999, 1, 5)})),
                ElementsAre("4101 H 100", "0 H 5", "1101 D 127", "2101 H 22"));
    EXPECT_THAT(auditTrail(),
                ElementsAre("Impu dudosa:             999 en     42", "Null A:42 I:   0.00 F:10/03/26 S:1"));
    expectBooksInStep();
}

TEST_F(PostingTest, OnlyLinesGetAnotherBranchThanTheDocuments)
{
    post("DCDO", 1, {}, {DOCUME::SucuCod(0)});
    post("DCDO", 1, {}, {DOCUME::SucuCod(150)});
    add({LOGIN::LogiWkSt(host.name), LOGIN::SucuCod(7), LOGIN::WkstUsua(667)});
    post("DCDO", 1, {}, {DOCUME::SucuCod(0)});

    // A document without a branch gets 1 on its lines, or 7 once LOGIN has a row for this
    // workstation; 150 becomes 99. Headers keep what the document says. With the LOGIN row the
    // last document opens 44, though 42 has the same branch.
    EXPECT_THAT(lines("Nro_renglo = 1", {LINAST::Nro_asient, LINAST::RengSucu}), ElementsAre("42 1", "43 99", "44 7"));
    EXPECT_EQ(count("CABAST WHERE CSucuCod = 0"), 2);
    EXPECT_EQ(count("CABAST WHERE CSucuCod = 150"), 1);
    expectBooksInStep();
}

TEST_F(PostingTest, WhatMustNotOrCannotBePostedIsLeftAlone)
{
    pasiven2(ctx, {"FCDO", 999});
    post("FCDO", 10, {}, {DOCUME::DocuStatus(-1)});
    post("FCDO", 10, {}, {DOCUME::DocuNAsie(-3)});
    post("FCDO", 10, {}, {DOCUME::DocuNAsie(7)});
    // Just the header gets 1,234,567, which fills the voucher's 7 places; the fixture has counted
    // this document as 4, so the next is 5.
    document("FCDO", 10, {}, {DOCUME::DocuNAsie(7), DOCUME::DocuNro(1'234'567)});
    pasiven2(ctx, {"FCDO", 1'234'567});
    const auto withoutRate = post("FCDO", 10, {}, {DOCUME::DocuMoneda(dollarCurrency), DOCUME::DocuFchEmi(today + 61)});
    db.remove({NUMAST::Num_asto(0)});
    const auto withoutCounter = post("FCDO", 10);

    // Three attempts leave no trace: the unknown document, the one with status -1 and the one
    // whose entry is -3. The other four are each audited.
    EXPECT_THAT(auditTrail(),
                ElementsAre("(V)Asiento Existente: FCDO         3    150",
                            "(V)Asiento Existente: FCDO    1234567    150", "(V)Sin Cotización: FCDO         5    150",
                            "(V)Sin Número de Asiento: FCDO         6    150"));
    EXPECT_EQ(count("CABAST") + count("LINAST") + count("COSAME"), 0);
    EXPECT_EQ(stored(withoutRate)[DOCUME::DocuNAsie], 0);
    EXPECT_EQ(stored(withoutCounter)[DOCUME::DocuNAsie], 0);
}

TEST_F(PostingTest, APesoDocumentNeedsNoRateAndABlockedPeriodIsOnlyAudited)
{
    // The date is the first open day: a document of the day before is audited line by line and
    // still posted, while one dated on it is not audited.
    add({CONPRE::Con_pre(preferencesRow), CONPRE::DeFecAS(today + 62)});
    post("DCDO", 10, {}, {DOCUME::DocuFchEmi(today + 61)});
    post("DCDO", 10, {}, {DOCUME::DocuFchEmi(today + 62)});

    EXPECT_THAT(entry(salesEntry), ElementsAre("4201 H 10 0 0", "1101 D 10 0 0"));
    EXPECT_THAT(auditTrail(),
                ElementsAre("Violación de Bloqueo Asto. 42 Lin. 1", "Violación de Bloqueo Asto. 42 Lin. 2"));
}

// Keeps cost of sales switched on, with two purchases in stock. The average after the second is (8
// x 90 + 6 x 100) / 14 = 94.2857.
class CostOfSalesTest : public BooksTest {
protected:
    void SetUp() override
    {
        BooksTest::SetUp();
        prefer({PREFVE::PrefCstVta("S")});
        add({SPRF::SPrfCod(preferencesRow)});
        purchase(Date(2026, 3, 1), 8, 90, 90);
        purchase(Date(2026, 3, 5), 6, 100, 94.2857_dec);
    }

    void purchase(Date date, int quantity, const Decimal& cost, const Decimal& average)
    {
        add({STKMOV::Cod_prod(shirt), STKMOV::StkMFech(date), STKMOV::SisCod("COM"), STKMOV::StkMLogCan(quantity),
             STKMOV::StkMCMNUCo(cost), STKMOV::StkMCUSUCo(cost / 40), STKMOV::StkMCMNPon(average),
             STKMOV::StkMCUSPon(average / 40)});
    }

    void material(qint64 of, qint64 product, const Decimal& quantity, const char* criterion, int discount = 0)
    {
        // A product with two materials comes here twice with the same recipe header, so the
        // outcome of this insert is not looked at.
        db.insert(PRPROM::table, {PRPROM::PrPrProd(of), PRPROM::PrPrTipo("X"), PRPROM::PrPrInicio(lastMonth)});
        add({PRMP::PrPrProd(of), PRMP::PrPrTipo("X"), PRMP::PrPrInicio(lastMonth), PRMP::PrPrMatP(product),
             PRMP::PrPrMPRef(1), PRMP::PrPrMPCant(quantity), PRMP::PrPrMPCrit(criterion), PRMP::PrPrMPDto1(discount)});
    }

    void replacementValue(qint64 product, const Decimal& value, int currency)
    {
        add({VREPO::Cod_prod(product), VREPO::VRepoFech(lastMonth), VREPO::VRepoImpo(value),
             VREPO::VRepoMone(currency)});
    }

    /// The cost lines that an invoice of ten shirts adds.
    QStringList costOfTen(const char* criterion, const ColumnValues& line = {})
    {
        db.update({SPRF::PrefCriter(criterion)}, {SPRF::SPrfCod(preferencesRow)});
        // Sales of one test share the cost entry, so its length beforehand tells which lines are
        // new. An empty result then means a sale without a cost, not a failed posting: the entry
        // number is checked as well.
        const auto before = entry(costEntry).size();
        const auto key = post("FCDO", 2440, {item(shirt, 10, 200, line)});
        EXPECT_EQ(stored(key)[DOCUME::DocuNAsie], salesEntry);
        return entry(costEntry).mid(before);
    }

    static QStringList moved(const QString& amounts) { return {"1301 H " + amounts, "5101 D " + amounts}; }
};

TEST_F(CostOfSalesTest, EachCriterionGivesItsCost)
{
    replacementValue(shirt, 3, dollarCurrency);
    add({LISTA::Cod_lista(0)});
    add({PRODPR::Cod_lista(0), PRODPR::Cod_prod(shirt)});
    add({FECHAP::Cod_lista(0), FECHAP::Cod_prod(shirt), FECHAP::Fecha_prec(lastMonth), FECHAP::Precio_lis(80)});

    // Per shirt: the average of 94.2857 for an empty criterion or HIST, the last purchase at 100
    // for UCOM, 3 dollars at 40 for VREP, and 80 from list 0 for PREC.
    EXPECT_EQ(costOfTen(""), moved("942.86 0 23.57"));
    EXPECT_EQ(costOfTen("HIST"), moved("942.86 0 23.57"));
    EXPECT_EQ(costOfTen("UCOM"), moved("1000 0 25"));
    EXPECT_EQ(costOfTen("VREP"), moved("1200 0 30"));
    EXPECT_EQ(costOfTen("PREC"), moved("800 0 20"));
    EXPECT_THAT(costOfTen("URUT"), IsEmpty());
    // Costs stored in the line come before this criterion; the dollars are 10 x 0.2, not 70 / 40.
    EXPECT_EQ(costOfTen("UCOM", {DOCULI::LogCosMN(7), DOCULI::LogCosUS(0.2_dec)}), moved("70 0 2"));
    EXPECT_EQ(count("DOCULI WHERE Precio2 <> 0"), 0);

    // Six at 100 and four at 90, whatever the line has stored.
    EXPECT_EQ(costOfTen("FIFO", {DOCULI::LogCosMN(7)}), moved("960 0 24"));
    // FIFO also stores its unit cost, 960 / 10 = 96, in `Precio2`. A value already there, such as
    // 25.5, is kept and does not change the cost.
    EXPECT_EQ(costOfTen("FIFO", {DOCULI::Precio2(25.5_dec)}), moved("960 0 24"));
    EXPECT_EQ(count("DOCULI WHERE Precio2 = 96"), 1);
    EXPECT_EQ(count("DOCULI WHERE Precio2 = 25.5"), 1);
    expectBooksInStep();
}

TEST_F(CostOfSalesTest, ARecipeIsCostedThroughItsLevelsAndOneThatContainsItselfIsNot)
{
    constexpr qint64 sleeve = 3;
    constexpr qint64 cloth = 4;
    EXPECT_THAT(costOfTen("PROD"), IsEmpty());

    // Three sleeves of half a metre at 10, and a metre less 15 %: 23.50.
    replacementValue(cloth, 10, nationalCurrency);
    material(shirt, sleeve, 3, "PROD");
    material(shirt, cloth, 1, "VREP", 15);
    material(sleeve, cloth, 0.5_dec, "VREP");
    EXPECT_EQ(costOfTen("PROD"), moved("235 0 5.88"));

    // The sleeve now needs a shirt, which needs sleeves: costing has to end without a cost instead
    // of going round for ever.
    material(sleeve, shirt, 1, "PROD");
    EXPECT_THAT(costOfTen("PROD"), IsEmpty());
}

TEST_F(CostOfSalesTest, SomeFoldersTypesAndSubfamiliesHaveNoCost)
{
    // Neither an invoice in folder CE01 nor a DCDO opens a cost entry, so both share the one sales
    // entry.
    post("FCDO", 122, {item(shirt, 1, 100)}, inFolder("CE01", 1));
    post("DCDO", 122, {item(shirt, 1, 100)});
    EXPECT_EQ(count("CABAST"), 1);

    for (const char* type : {"CT", "OF"}) {
        db.update({SUBFAM::SFamTipo(type)}, {SUBFAM::SFamCod(1)});
        EXPECT_THAT(costOfTen("UCOM"), IsEmpty());
    }
}

TEST_F(CostOfSalesTest, WhileThePriceDialogStandsOpenNothingIsHeldOrHalfPosted)
{
    struct Dialog final : MissingPriceDialog {
        std::function<void()> meanwhile;

        UnitPrice ask(Context&, const MissingPrice& missing) override
        {
            meanwhile();
            return {60, missing.wantedCurrency};
        }
    } dialog;
    // Runs while the dialog is open. Another connection must see no lines yet, and its update must
    // go through, which a lock held on the document would prevent. That update also voids document
    // 1 in the middle of its posting.
    dialog.meanwhile = [this] {
        EXPECT_EQ(count("LINAST"), 0);
        EXPECT_TRUE(other().update({DOCUME::DocuStatus(-1)}, {DOCUME::DocuNro(1)}, OnLock::Report));
        other().commit();
    };
    ctx.missingPriceDialog = &dialog;
    db.update({SPRF::PrefCriter("PREC")}, {SPRF::SPrfCod(preferencesRow)});
    op.keys = escapeKey;

    const auto voidedMeanwhile = post("FCDO", 122, {item(shirt, 1, 100)});

    // Posting on what was read before the dialog would leave lines for a document that has been
    // voided since.
    EXPECT_EQ(stored(voidedMeanwhile)[DOCUME::DocuNAsie], 0);
    EXPECT_EQ(count("LINAST"), 0);
    EXPECT_THAT(op.questions, IsEmpty()) << "a posting cannot be cancelled half-way";
}

} // namespace
} // namespace telvoran
