/*
 * Tests the steps beneath a posting one at a time: `pcassis` finds or opens an entry, `valued`
 * works out a line's amounts, `pgrlinew` writes the line and `pgetivli` picks the account of a
 * sale. A line needs its entry first, so the tests that write lines begin with `open`, which makes
 * entry 42 in fresh books. Written lines are read back as text with the fixture's `entry` and
 * `lines`.
 */
#include "accounting/entry_header.h"
#include "accounting/line_writer.h"
#include "accounting/sale_account.h"
#include "books.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

class EntriesTest : public BooksTest {
protected:
    const EntryHeader sales{Journal::Sales, EntryKind::Sales, today, 1};

    int open(const EntryHeader& header) { return pcassis(ctx, header).number; }
    void change(int entry, const ColumnValue& value) { db.update({value}, {CABAST::Nro_asient(entry)}); }

    static EntryLine debit(const Decimal& account, const Decimal& amount, const GivenAmounts& given = {})
    {
        return {.entry = salesEntry,
                .account = account,
                .amount = amount,
                .currency = nationalCurrency,
                .exchangeDate = today,
                .branch = 1,
                .given = given};
    }

    void write(const EntryLine& line)
    {
        // `valued` gives nothing for an amount of 0, and `value()` would then throw, so a line
        // written here needs an amount.
        ASSERT_TRUE(pgrlinew(ctx, std::array{valued(ctx, line).value()}));
        db.commit();
    }
};

TEST_F(EntriesTest, AnEntryIsReusedWhileItIsOpen)
{
    // The first call opens 42; each of the next four changes one part of the header and so gets an
    // entry of its own.
    EXPECT_EQ(open(sales), 42);
    EXPECT_EQ(open({Journal::Sales, EntryKind::Sales, today + 1, 1}), 43);
    EXPECT_EQ(open({Journal::Sales, EntryKind::Sales, today, 2}), 44);
    EXPECT_EQ(open({Journal::Sales, EntryKind::Sales, today, 1, 5}), 45);
    EXPECT_EQ(open({Journal::Sales, EntryKind::CostOfSales, today, 1}), 46);
    EXPECT_EQ(pcassis(ctx, {Journal::Cash, EntryKind::Sales, today, 1}, 7).number, 7);

    // With 99,800 lines an entry is still reused, with 99,801 it is not. Once the count is back at
    // 0, both 42 and 47 fit and the lower is taken; a filled `NroAsAn` then rules 42 out.
    change(42, CABAST::Cult_numer(99'800));
    EXPECT_EQ(open(sales), 42);
    change(42, CABAST::Cult_numer(99'801));
    EXPECT_EQ(open(sales), 47);
    change(42, CABAST::Cult_numer(0));
    EXPECT_EQ(open(sales), 42);
    change(42, CABAST::NroAsAn(1));
    EXPECT_EQ(open(sales), 47);
    EXPECT_EQ(count("CABAST WHERE UsuaCod = 1 AND UltPie = 1"), 5);
}

TEST_F(EntriesTest, EachJournalHasItsFooterAndItsForm)
{
    add({PREFCO::CPrefCod(preferencesRow), PREFCO::CPrefAsien("R")});
    const std::vector<std::tuple<Journal, EntryKind, QString, EntryForm>> cases{
        {Journal::Sales, EntryKind::Sales, "Por las Ventas al 10/03/26", EntryForm::Detailed},
        {Journal::Purchases, EntryKind::Purchases, "Por las Compras al 10/03/26", EntryForm::Merged},
        {Journal::Purchases, EntryKind::Sales, "Por los Movimientos de Mercaderias al 10/03/26", EntryForm::Detailed},
        {Journal::None, EntryKind::Sales, "10/03/26", EntryForm::Detailed},
    };
    for (const auto& [journal, kind, footer, form] : cases) {
        const OpenEntry entry = pcassis(ctx, {journal, kind, today});
        EXPECT_EQ(
            trimRight(other().find({PIEAST::Nro_asient(entry.number), PIEAST::Pie_asient(1)})[PIEAST::Pie_concep]),
            footer);
        EXPECT_EQ(entry.form, form);
    }

    const EntryHeader purchases{Journal::Purchases, EntryKind::Purchases, today};
    // With KWY a new entry is opened although 43 would fit. BRIV is set beside it, not in its
    // place, and brings back the reuse of 43.
    markInstallation("KWY");
    EXPECT_EQ(open(purchases), 46);
    markInstallation("BRIV");
    EXPECT_EQ(open(purchases), 43);
}

TEST_F(EntriesTest, ACounterThatIsBehindNeverLeadsIntoSomeoneElsesEntry)
{
    add({CABAST::Nro_asient(42)});
    add({CABAST::Nro_asient(43)});
    // The counter says 41, so 42 and 43 are met and passed over, and it has to end on the number
    // really used.
    EXPECT_EQ(open(sales), 44);
    EXPECT_EQ(other().find({NUMAST::Num_asto(0)})[NUMAST::Ult_asto], 44);
}

TEST_F(EntriesTest, AnAmountIsValuedInTheCurrencyOfItsAccount)
{
    constexpr int euro = 3;
    add({MONEDA::Cod_moneda(euro)});
    add({COTIZA::Cod_moneda(euro), COTIZA::Fecha_coti(today), COTIZA::Imp_cotiz(50)});
    add({RUBROS::Cod_rubro(euro), RUBROS::Cod_moneda(euro)});
    add({IMPUTA::Cod_imputa(1103), IMPUTA::Cod_rubro(euro)});
    open(sales);

    EXPECT_FALSE(valued(ctx, debit(1101, 0)));
    for (const EntryLine& line :
         {debit(1102, -100), debit(1103, 100), debit(1101, 5, {100, 3, 7, euro}), debit(1102, 5, {-100, 3, 0, euro}),
          debit(1103, 5, {100, 3, 7, euro}), debit(1102, 5, {100, 3, 7, euro}), debit(1101, 80, {100, 3, 7, 0})})
        write(line);

    // At 40 pesos to the dollar and 50 to the euro, 100 is 2.5 dollars or 2 euros, and a debit of
    // -100 becomes a credit. Given pesos and dollars replace the amount of 5. The 7 euros given
    // reach the euro account alone: the dollar account works out 100 / 40, and the peso account
    // keeps 0. With currency 0 the given amounts are ignored, and 80 makes 2 dollars.
    EXPECT_THAT(entry(salesEntry),
                ElementsAre("1102 H 100 2.5 2.5", "1103 D 100 2 2.5", "1101 D 100 0 3", "1102 H 100 3 3",
                            "1103 D 100 7 3", "1102 D 100 2.5 3", "1101 D 80 0 2"));
    expectBooksInStep();
}

TEST_F(EntriesTest, ALineFollowsStrayOnesAndMergesOnlyWithItsEqual)
{
    open({Journal::General, EntryKind::KeepsRateDates, today});
    // This line has number 7 while the header still counts none; the next must become 8, not 1.
    add({LINAST::Nro_asient(salesEntry), LINAST::Nro_renglo(7)});
    EntryLine line = debit(1101, 1);
    line.form = EntryForm::Merged;
    line.folder = {"OBRA", 0};
    write(line);
    line.folder.type = "";
    write(line);
    line.exchangeDate = lastMonth;
    line.isAccrual = true;
    write(line);

    // OBRA with number 0 counts as no folder, so the first two lines merge into one of 2. The
    // third differs in rate date and accrual mark and stays apart.
    EXPECT_THAT(lines("Nro_renglo > 7", {LINAST::Nro_renglo, LINAST::Imp_mn, LINAST::Fec_cotiza, LINAST::AstoDeveng}),
                ElementsAre("8 2 10/03/26 ", "9 1 20/02/26 A"));

    line.entry = 999;
    EXPECT_FALSE(pgrlinew(ctx, std::array{valued(ctx, line).value()}));
}

TEST_F(EntriesTest, TheSaleListThatFitsBestGivesTheAccount)
{
    // List 1 is in pesos at 22 %; 2 in dollars at 10 %, priced until today; 3 is its twin, and 4 a supplier's.
    for (const int list : {2, 3, 4}) {
        add({LISTA::Cod_lista(list), LISTA::Cod_moneda(dollarCurrency), LISTA::ListaTipo(list == 4 ? "C" : " ")});
        add({PRODPR::Cod_lista(list), PRODPR::Cod_prod(shirt), PRODPR::Pcod_iva(2), PRODPR::Lista_impu(4120 + list)});
        add({FECHAP::Cod_lista(list), FECHAP::Cod_prod(shirt), FECHAP::Fecha_prec(lastMonth), FECHAP::Precio_lis(5)});
        add({FECHAP::Cod_lista(list), FECHAP::Cod_prod(shirt), FECHAP::Fecha_prec(today + 1)});
    }
    // Asking for list 3 lifts it from 5 points to 8, above its twin. At 5 each, lists 2 and 3 tie
    // and the lower wins. A day later their price is gone, which costs a point, and at 4 the
    // account is doubtful. 4901 and 4902 come from the subfamily, where no list has decided.
    const std::vector<std::tuple<const char*, SaleAccountRequest, SaleAccount, bool>> cases{
        {"8 points", {shirt, 3, false, 2, 10, today}, {4123, 2}, false},
        {"5 points, twice", {shirt, 4, false, 2, 10, today}, {4122, 2}, false},
        {"4 points", {shirt, 9, false, 2, 10, today + 1}, {4122, 2}, true},
        {"2 points", {shirt, 9, false, 1, 0, today}, {4101, 1}, true},
        {"1 point", {shirt, 9, false, 7, 0, today}, {4901, 1}, true},
        {"one list only", {rice, 9, false, 7, 0, today}, {4102, 2}, false},
        {"a binding list of any type", {shirt, 4, true}, {4124, 2}, false},
        {"not in the binding list", {rice, 4, true}, {4902, 2}, false},
        {"unknown, with a binding list", {999, 4, true}, {0, 1}, true},
    };
    for (auto [name, request, expected, isDoubtful] : cases) {
        const int audited = count("AUDITO");
        EXPECT_EQ(pgetivli(ctx, request), expected) << name;
        request.entry = salesEntry;
        // The second call names an entry; together the two add one audit row when the account is
        // doubtful and none otherwise.
        pgetivli(ctx, request);
        EXPECT_EQ(count("AUDITO") - audited, isDoubtful ? 1 : 0) << name;
    }
}

} // namespace
} // namespace telvoran
