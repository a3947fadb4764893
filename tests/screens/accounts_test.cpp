/*
 * Drives the accounts screen with typed fields and commands, and checks the boxes, the text on
 * screen, the calls to other panels and the rows committed in RUBROS. The fixture stores a chain
 * of parent codes, a currency and a folder type before it opens the screen. A code such as
 * 123456001 is an account that needs a currency, while one such as 200000000 is a grouping
 * account, whose fields are forced and skipped.
 */
#include "screens/accounts/account_code.h"
#include "screens/accounts/accounts_screen.h"
#include "support/forms/screen_fixture.h"
#include "tables/accounts.h"
#include "tables/currencies.h"
#include "tables/folders.h"

namespace telvoran {
namespace {

class AccountsScreen : public ScreenFixture<ErpTest> {
protected:
    AccountsScreen()
    {
        // One code for each level above an account, each the parent of the next, so that 123456001
        // can be inserted.
        for (const int code : {100'000'000, 120'000'000, 123'400'000, 123'456'000})
            add({RUBROS::Cod_rubro(code), RUBROS::Tipo_cta_r("S"), RUBROS::RubrCarpAb("S")});
        add({MONEDA::Cod_moneda(1), MONEDA::Nom_moneda("Pesos")});
        add({CARPTI::CarpTipo("OBRA"), CARPTI::CarpTipoDe("Obras")});
        panel("wwalimpu", {0, ""});
        open(tplanct());
    }

    QString stored(int code)
    {
        // The rows come as one text, with spaces between rows and bars between columns. A stored
        // value with a space inside would therefore be cut off from its row.
        const QString all = committed({RUBROS::table.columns.begin(), RUBROS::table.columns.end()});
        return all.split(u' ').filter(QString::number(code)).join(u' ');
    }
};

TEST_F(AccountsScreen, TheParentCheckLooksOneLevelUp)
{
    add({RUBROS::Cod_rubro(700'005'000)});
    using enum MissingParent;
    // The parent is the code with its lowest group that is not zero cleared: 123457001 asks for
    // 123457000, which is not stored. For 120056000 that gives 120000000, which is stored but
    // belongs to a higher level, so the rubro counts as missing. Nothing above the parent is
    // looked at: 700005001 passes although 700000000 does not exist.
    const std::vector<std::pair<int, MissingParent>> cases{
        {123'456'789, None}, {123'457'001, SubRubro},   {123'400'001, SubRubro},   {700'005'001, None},
        {123'499'000, None}, {123'556'000, Rubro},      {120'056'000, Rubro},      {129'900'000, None},
        {190'000'000, None}, {133'400'000, SubChapter}, {103'400'000, SubChapter}, {220'000'000, Chapter},
        {900'000'000, None}};
    for (const auto& [code, missing] : cases)
        EXPECT_EQ(pctrlrub(ctx, code), missing) << code;

    // The first five codes give one box each, in this order. The sixth is already stored and gives
    // none.
    enter({"5", "123457001", "123556000", "133400000", "220000000", "700005000"});
    EXPECT_EQ(boxes(), "Campo Rubro fuera de rango / No existe SubRubro para Cuenta / No existe Rubro para SubRubro / "
                       "No existe SubCapitulo para Rubro / No existe Capitulo para SubCapitulo");
}

TEST_F(AccountsScreen, AnAccountNeedsACurrencyAndEachOfItsTransactionsOffersAnImputation)
{
    enter({"123456001", "caja"});
    run(Confirm);
    enter({"9", "1", "", "", "Intereses", "", "nada", "obra"});
    EXPECT_EQ(boxes(), "Debe Especificarse Moneda / No existe \"Moneda\".. / No existe \"carp\"..");
    EXPECT_EQ(shown(), "INS 1,2,34,56,001|CAJA|1|PESOS|No Genera|Monetaria|Intereses|Si|OBRA|OBRAS|[Si]");
    // Leaving the last field saves the record, with no Confirm.
    run(NextField);
    EXPECT_EQ(stored(123456001), "123456001|S|CAJA|N|S|S|3210|1|OBRA");

    op.answers = {Answer::Yes};
    run(Last, Confirm, Delete);
    // The insert above, the update and the delete each call the panel with the account's code and
    // name.
    EXPECT_EQ(panelCalls, QStringList(3, "wwalimpu 123456001 CAJA"));
}

TEST_F(AccountsScreen, AGroupingAccountHasValuesForcedOnItAndItsFieldsPassedOver)
{
    EXPECT_EQ(shown(), "UPD [1,0,00,00,000]||0||No Genera|No Monetaria|No Aplica|No|||No");
    run(Next);
    EXPECT_EQ(boxes(), "") << "forced values are no unsaved changes";

    enter({"200000000", "pasivo"});
    run(PreviousField, PreviousField);
    enter({"", "", "", ""});
    EXPECT_EQ(shown(), "INS 2,0,00,00,000|PASIVO|0||No Genera|Monetaria|No Aplica|No|||[No]");
    run(Confirm);
    EXPECT_EQ(stored(200000000), "200000000|S|PASIVO|N|N|N|0|0|");
    EXPECT_EQ(panelCalls, QStringList{});
}

TEST_F(AccountsScreen, StoredCodesThatNoListOffersAreKeptOrRefused)
{
    add({RUBROS::Cod_rubro(123'456'002), RUBROS::Cod_moneda(1), RUBROS::Dif_cambio("Z"), RUBROS::OrdOAF1(7),
         RUBROS::RubrCarpAb("N"), RUBROS::CarpTip("NADA")});
    run(Last, Confirm);
    // The stored Z is refused until a listed value replaces it, whereas the 7 in OrdOAF1 passes
    // and is still there in the row saved below.
    type("Exenta");
    run(Confirm);
    EXPECT_EQ(boxes(), "Campo Ajusta dif.cambio O Bienes Uso fuera de rango / No existe \"carp\"..");

    enter({"Si", " "});
    run(Confirm);
    EXPECT_EQ(stored(123456002), "123456002|||E|S||7|1|");
}

TEST_F(AccountsScreen, AGroupingAccountFromThePanelOnlyReplacesTheCode)
{
    panel("wverpadr", {0}, 120'000'000);
    enter({"123456001", "caja", "1"});
    // The first event opens the wverpadr panel, whose answer replaces the code and leaves the name
    // typed before.
    screen->run(screen->definition().events.at(0));
    EXPECT_THAT(shown().toStdString(), testing::StartsWith("INS 1,2,00,00,000|[CAJA]|"))
        << "the focus leaves a field that a grouping account skips";

    run(Confirm);
    EXPECT_EQ(boxes(), discardQuestion);
    EXPECT_EQ(stored(120000000), "120000000|S|||S||0|0|");
    // The typed account is found under its first code, and the grouping row keeps the values that
    // the fixture gave it.
    EXPECT_EQ(stored(123456001), "123456001|S|CAJA|N|S|S|0|1|");
}

} // namespace
} // namespace telvoran
