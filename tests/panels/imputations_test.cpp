/*
 * Tests how an imputation is chosen and created from an account. The chooser wselimpu opens one of
 * two lists, depending on what is typed, and passes on the code picked there. The dialog wwalimpu
 * adds a single imputation or reports an error. The tests share the rows that the fixture's
 * constructor adds.
 */
#include "panels_fixture.h"

#include "tables/accounts.h"
#include "tables/currencies.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

const QString byAccount = "Seleccionar por Rubros";
const QString byImputation = "Selección por Imputación";

class Imputations : public PanelsTest {
protected:
    static constexpr int cash = 110101001;
    static constexpr int bank = 110102001;
    static constexpr int nameless = 110103001;

    // The rows cover the gaps that a join can meet: the bank's currency 7 does not exist, one
    // account has no name, and imputation 50 points to an account that is not there.
    Imputations()
    {
        add({MONEDA::Cod_moneda(1), MONEDA::Simbolo_mo("$")});
        add({RUBROS::Cod_rubro(cash), RUBROS::Nom_rubro("CAJA"), RUBROS::Cod_moneda(1)});
        add({RUBROS::Cod_rubro(bank), RUBROS::Nom_rubro("BANCO"), RUBROS::Cod_moneda(7)});
        add({RUBROS::Cod_rubro(nameless)});
        for (const auto& [code, account] :
             {std::pair(30.5_dec, cash), {20.001_dec, cash}, {10_dec, bank}, {40_dec, nameless}, {50_dec, 999999999}})
            add({IMPUTA::Cod_imputa(code), IMPUTA::Cod_rubro(account)});
    }
};

TEST_F(Imputations, TheTwoListsDifferInOrderStartAndNamelessAccounts)
{
    // This list runs by account and ignores the starting code 25, so 20.001 and 10 appear; the
    // other runs by code from 25. Imputation 50 is in neither, for want of its account.
    EXPECT_THAT(
        listed(byAccount, "wrplan", {0_dec, 25_dec, ""}),
        ElementsAre("20.001|1,1,01,01,001|CAJA|$", "30.500|1,1,01,01,001|CAJA|$", "10.000|1,1,01,02,001|BANCO|"));
    EXPECT_THAT(listed(byImputation, "wiplan", {0_dec, 25_dec, ""}),
                ElementsAre("30.500|1,1,01,01,001|CAJA|$", "40.000|1,1,01,03,001||"));
}

TEST_F(Imputations, TheChooserPicksTheListAndHandsBackWhatThatDoes)
{
    struct Case {
        QStringList typed;
        QString list;
        QString keys;
        Decimal chosen;
    };
    const Case cases[] = {
        {{"", "", ""}, byAccount, "Enter", 20.001_dec},        {{"ba", "", ""}, byAccount, "Enter", 10},
        {{"", "20.002", ""}, byImputation, "Enter", 30.5_dec}, {{"", "40", "110102000"}, byAccount, "Enter", 10},
        {{"", "20", "110102000"}, byAccount, "Esc", 0},
    };
    for (const Case& search : cases) {
        user.expect("Seleccionar Imputación", [&](DrivenWindow& chooser) {
            for (const QString& text : search.typed) {
                chooser.type(text);
                chooser.screenshot("wselimpu");
                chooser.press("Enter");
            }
        });
        expectKeys(search.list, search.keys);
        // No imputation has code 77, so the value shows whether the form wrote to it: Esc in the
        // inner list gives 0, but Esc in the chooser itself leaves 77.
        Decimal imputation = 77;
        openForm(ctx, "wselimpu", imputation);
        EXPECT_EQ(imputation, search.chosen);
    }

    expectKeys("Seleccionar Imputación", "F6 F8 Esc");
    Decimal imputation = 77;
    openForm(ctx, "wselimpu", imputation);
    EXPECT_EQ(imputation, 77);
}

TEST_F(Imputations, OneAttemptCreatesAndCommitsOrSaysWhyNot)
{
    struct Case {
        int account;
        QString typed;
        QString key;
        QStringList errors;
    };
    const Case cases[] = {
        {cash, "1", "Enter", {"Rubro Incorrecto"}},
        {110101002, "2", "Enter", {"Rubro Incorrecto"}},
        {cash, "10", "Alt+C", {"No se puede duplicar el Rubro"}},
        {cash, "3", "Esc", {}},
        {cash, "1.001", "Tab", {}},
    };
    for (const Case& attempt : cases) {
        user.expect("Alta Imputación desde Rubros", [&](DrivenWindow& dialog) {
            dialog.type(attempt.typed);
            dialog.screenshot("wwalimpu");
            dialog.press(attempt.key);
        });
        openForm(ctx, "wwalimpu", attempt.account, "Caja");
        // std::exchange also empties the errors, so an attempt is compared only with its own.
        EXPECT_EQ(std::exchange(op.errors, {}), attempt.errors);
    }

    // Five rows come from the constructor and one from the attempt with 1.001; the other four
    // attempts must add nothing.
    EXPECT_EQ(count("IMPUTA"), 6);
    EXPECT_EQ(other().find({IMPUTA::Cod_imputa(1.001_dec)})[IMPUTA::Cod_rubro], cash);
}

} // namespace
} // namespace telvoran
