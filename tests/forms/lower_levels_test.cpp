/*
 * Drives entry screens of two and three levels with typed text and commands, then compares what
 * the screen shows with what the database holds. The fixtures store a few rows and describe a
 * screen; a test moves the focus, edits, and reads the result as short texts. Writes made below
 * the header stay uncommitted until the focus returns to it or the screen is left, so many tests
 * look at committed rows both before and after that step. Some tests change rows behind the
 * screen's back, through its own connection or a second one, to see how it copes with rows that
 * appear, vanish or are locked.
 */
#include "support/forms/screen_fixture.h"
#include "tables/accounts.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/taxes.h"

#include <random>

namespace telvoran {
namespace {

const Date january(2026, 1, 1);
const Date june(2026, 6, 1);

/// A header over two grids, each on its own tab page.
template <typename Erp>
class Taxes : public ScreenFixture<Erp> {
protected:
    // Stores two taxes with their grid rows before the screen opens. Tax 1 has items IC and IV and
    // one rate; tax 2 has item IC alone.
    void SetUp() override
    {
        Erp::SetUp();
        // A skip inside the base's set-up returns from that function only, so this one must stop
        // by itself before it uses the database.
        if (this->IsSkipped())
            return;
        this->add({IMPUTA::Cod_imputa(10), IMPUTA::Cod_rubro(111)});
        this->add({IMPUTA::Cod_imputa(20), IMPUTA::Cod_rubro(222)});
        // CtaGCI is on no field of the screen. Its text lets a test see that rewriting a row
        // leaves the columns that the screen does not show as they were.
        for (const int code : {1, 2}) {
            this->add({IVAS::Cod_iva(code), IVAS::Des_res_iv("IVA")});
            this->add({IVAS2::Cod_iva(code), IVAS2::ItemIVA("IC"), IVAS2::Cod_imputa(10), IVAS2::CtaGCI("KEPT")});
        }
        // Account 99 has no row in IMPUTA, so this item starts out with a value that its own
        // look-up would refuse.
        this->add({IVAS2::Cod_iva(1), IVAS2::ItemIVA("IV"), IVAS2::Cod_imputa(99)});
        this->add({IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(january), IVAHIS::IvaPor(22)});
        this->open(taxes());
    }

    static ScreenDefinition taxes()
    {
        // The class is the key and must be one of three codes. The account is looked up in IMPUTA,
        // which fills the display-only Cod_rubro: account 10 gives 111, account 20 gives 222.
        const LevelDefinition items{
            .kind = LevelDefinition::Kind::Grid,
            .table = IVAS2::table,
            .fields = {ScreenField(IVAS2::ItemIVA).oneOf({"CC", "IC", "IV"}, "Clase"),
                       ScreenField(IVAS2::Cod_imputa)
                           .masked("99")
                           .prompt("choose", {"VEN"})
                           .lookUp({.in = IMPUTA::Cod_imputa, .gives = {IMPUTA::Cod_rubro}, .entity = "Cuenta"}),
                       ScreenField(IMPUTA::Cod_rubro).displayOnly()}};
        const LevelDefinition rates{
            .kind = LevelDefinition::Kind::Grid,
            .table = IVAHIS::table,
            .fields = {ScreenField(IVAHIS::IvaFchVig).masked("99/99/99"), ScreenField(IVAHIS::IvaPor).masked("99")}};
        using namespace layout;
        // The order of the levels in below matters apart from the order of the pages: it decides
        // which grid Confirm enters first and in which order a cascade deletes.
        return {.heading = {},
                .header = {.table = IVAS::table, .deleteQuestion = "Todo ?", .below = {items, rates}},
                .layout = stack({row({ScreenField(IVAS::Cod_iva), ScreenField(IVAS::Des_res_iv)}),
                                 pages({page("Items", {grid(items, 5)}), page("Tasas", {grid(rates, 5)})})})};
    }

    QStringList items() { return this->rows(IVAS2::ItemIVA); }
    // Reads what is committed, not what the screen holds: columns are joined by a bar and rows by
    // a blank, so an item reads "1|IC|10".
    QString storedItems() { return this->committed({IVAS2::Cod_iva, IVAS2::ItemIVA, IVAS2::Cod_imputa}); }
};

using GridScreen = Taxes<ErpTest>;
using GridScreenOfTwoUsers = Taxes<PostgresTest>;

const QString itemsAtFirst = "1|IC|10 1|IV|99 2|IC|10";

TEST_F(GridScreen, GridsFollowTheHeaderAndALookupWithoutARowShowsNothing)
{
    // Item IV shows 0 in its last column because no account 99 exists. Loading such a row raises
    // no message, as the check of the boxes at the end confirms.
    EXPECT_EQ(items(), (QStringList{"IC|10|111", "IV|99|0"}));
    run(Next);
    EXPECT_EQ(items(), QStringList{"IC|10|111"});
    enter({"5"});
    EXPECT_EQ(items(), QStringList{});
    EXPECT_EQ(boxes(), "");
}

TEST_F(GridScreen, ANewRecordWithItsRowsIsCommittedOnlyOnTheReturnToTheHeader)
{
    // Tax 5 is not stored, so the header begins a new record; passing its last field goes down
    // into the first grid, where IV and 20 fill one row.
    enter({"5", "NUEVO", "IV", "20"});
    // The text gives the mode first, then the fields of the current level, with the focused one in
    // brackets.
    EXPECT_EQ(shown(), "INS []|0|0") << "a fresh new-entry row";
    // Escape in the first grid does not go back to the header: it goes on to the second grid and
    // brings its page to the front. Only the Escape from that last grid returns to the header.
    run(Next, Select, Escape);
    EXPECT_EQ(screen->frontPage(), 1);
    enter({"", "10", "01/06/26", "14"});
    EXPECT_EQ(rows(IVAHIS::IvaPor), (QStringList{"|10", "01/06/26|14"})) << "the empty date is a key";
    EXPECT_EQ(committed({IVAS::Cod_iva}), "1 2");

    run(Escape);
    EXPECT_EQ(storedItems(), itemsAtFirst + " 5|IV|20");
    EXPECT_EQ(count("IVAHIS WHERE Cod_iva = 5"), 2);
    // After the commit the header stands ready for another new record, with key 0, empty grids and
    // the first page in front.
    EXPECT_EQ(shown(), "INS [0]|");
    EXPECT_EQ(items(), QStringList{});
    EXPECT_EQ(screen->frontPage(), 0);
    EXPECT_EQ(boxes(), "");
}

TEST_F(GridScreen, TheFirstEditOfARowReadsItAgainAndSurvivesThat)
{
    run(Confirm);
    // Four empty entries pass both fields of both rows. Row IV would fail the look-up of account
    // 99, but nothing in it was edited.
    enter({"", "", "", ""});
    EXPECT_EQ(boxes(), "") << "an untouched row is not checked";

    screen->focus(IVAS2::Cod_imputa, 0);
    enter({"20"});
    EXPECT_EQ(shown(), "UPD [IV]|99|0");
    run(Exit);
    // Account 20 was written over row IC while KEPT stayed, and IV still has its 99.
    EXPECT_EQ(committed({IVAS2::Cod_iva, IVAS2::Cod_imputa, IVAS2::CtaGCI}), "1|20|KEPT 1|99| 2|10|KEPT");
}

TEST_F(GridScreenOfTwoUsers, AKeyThatAnotherStoredSinceTheGridWasReadReadsItAgainAndStandsOnThatRow)
{
    run(Confirm);
    // The grid was read before this insert, so the screen still takes CC for a free key. The
    // commit on the next line is what makes the row visible to the screen's own connection.
    other().insert(IVAS2::table, {IVAS2::Cod_iva(1), IVAS2::ItemIVA("CC"), IVAS2::Cod_imputa(20)});
    other().commit();
    enter({"CC"});
    // Instead of a new row, the grid now has the stored CC with the other user's account 20, and
    // the focus is past the key, so the 10 entered next changes that row.
    EXPECT_EQ(shown(), "UPD CC|[20]|222");
    EXPECT_EQ(items(), (QStringList{"CC|20|222", "IC|10|111", "IV|99|0"}));
    enter({"10"});
    run(Exit);
    EXPECT_EQ(storedItems(), "1|CC|10 " + itemsAtFirst);
    EXPECT_EQ(boxes(), "");
}

TEST_F(GridScreen, TabPastAPagesLastFieldGoesOnToTheNextPageAndConfirmToTheFirstGrid)
{
    ScreenDefinition definition = taxes();
    // References into the definition stay good here because only its layout is replaced; the
    // levels in below keep their place and their order.
    const LevelDefinition& items = definition.header.below[0];
    const LevelDefinition& rates = definition.header.below[1];
    using namespace layout;
    definition.layout = pages({page("Impuesto", {row({ScreenField(IVAS::Cod_iva), ScreenField(IVAS::Des_res_iv)})}),
                               page("Tasas", {grid(rates, 5)}), page("Items", {grid(items, 5)})});
    open(definition);
    enter({"", ""});
    EXPECT_EQ(screen->frontPage(), 1);
    // Two orders meet in this test. Tab follows the pages, so Tasas comes after Impuesto; Confirm
    // follows below, where IVAS2 is first although its page is the last.
    EXPECT_EQ(screen->level().definition().table.name, std::string_view("IVAHIS"));
    run(Escape, Confirm);
    EXPECT_EQ(screen->frontPage(), 2);
    EXPECT_EQ(screen->level().definition().table.name, std::string_view("IVAS2"));
}

TEST_F(GridScreen, ARecordsGridsAreDeletedTheLastFirstOrInFocusOrder)
{
    // Each pass of the loop deletes one tax, so tax 2 needs a rate as well for its cascade to
    // touch all three tables.
    add({IVAHIS::Cod_iva(2), IVAHIS::IvaFchVig(january), IVAHIS::IvaPor(10)});
    for (const bool inFocusOrder : {false, true}) {
        ScreenDefinition definition = taxes();
        definition.header.deletesGridsInFocusOrder = inFocusOrder;
        open(definition);
        QStringList deleted;
        // The watcher sees each statement before it runs, and an empty answer lets it go on. The
        // third word of "DELETE FROM IVAS2 ..." is the table.
        db.watch([&deleted](const QString& statement) {
            if (statement.startsWith("DELETE"))
                deleted << statement.section(u' ', 2, 2);
            return std::nullopt;
        });
        op.answers = {Answer::Yes};
        run(Delete);
        db.watch({});
        // A grid with several rows can take several statements, so each table is kept once, at its
        // first appearance.
        deleted.removeDuplicates();
        EXPECT_EQ(deleted,
                  inFocusOrder ? (QStringList{"IVAS2", "IVAHIS", "IVAS"}) : (QStringList{"IVAHIS", "IVAS2", "IVAS"}));
    }
    EXPECT_EQ(committed({IVAS::Cod_iva}), "");
}

TEST_F(GridScreen, TypingAKeyMovesToItsRowOrBeginsANewOneAndNeverChangesARowsKey)
{
    run(Confirm);
    enter({"IV"});
    // IV is already in the grid, so typing it over IC moves the cursor to row IV and leaves IC as
    // it was. CC, typed next over IV, is free and begins a new row instead.
    EXPECT_EQ(shown(), "UPD IV|[99]|0");
    run(PreviousField);
    enter({"CC"});
    EXPECT_EQ(shown(), "INS CC|[0]|0");
    EXPECT_EQ(items(), (QStringList{"IC|10|111", "IV|99|0"}));

    type("20");
    run(PreviousField, NextField);
    EXPECT_EQ(shown(), "INS CC|[20]|0") << "the same free key keeps what was typed";
    // Typing a stored key over the unsaved CC gives that row up: the cursor goes to IC and the 20
    // typed for CC is not carried along.
    run(PreviousField);
    enter({"IC"});
    EXPECT_EQ(shown(), "UPD IC|[10]|111");

    screen->focus(IVAS2::Cod_imputa, 2);
    type("20");
    // An account cannot be entered for a row that has no key yet. The empty class is not one of
    // the three codes, so its message comes and the focus ends on the key.
    EXPECT_EQ(boxes(), "Campo Clase fuera de rango");
    EXPECT_EQ(shown(), "INS []|0|0");
}

TEST_F(GridScreen, TheNewRowsKeyLeftAsItIsGoesToTheStoredRowThatHasIt)
{
    add({IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(Date()), IVAHIS::IvaPor(10)});
    // The grid was read when the fixture opened the screen, before the rate with the empty date
    // was added, so the screen is opened again.
    open(taxes());
    // Two rates are stored, in rows 0 and 1, so row 2 is the one for a new entry, and its key
    // begins as the empty date.
    screen->focus(IVAHIS::IvaFchVig, 2);
    EXPECT_EQ(shown(), "INS []|0");
    run(NextField);
    EXPECT_EQ(shown(), "UPD |[10]") << "the empty date is a key like any other";
    EXPECT_EQ(rows(IVAHIS::IvaFchVig), (QStringList{"|10", "01/01/26|22"}));

    screen->focus(IVAHIS::IvaFchVig, 2);
    type("01/03/26");
    run(NextField);
    EXPECT_EQ(shown(), "INS 01/03/26|[0]") << "a key typed goes on in its own row";
    EXPECT_EQ(boxes(), "");
}

TEST_F(GridScreen, ARowMoveWritesChangedValuesAndDropsEverythingElse)
{
    screen->focus(IVAS2::Cod_imputa, 0);
    type("77");
    screen->focus(IVAS2::ItemIVA, 1);
    EXPECT_EQ(boxes(), "No existe \"Cuenta\"..");
    // Account 77 does not exist, so the move is refused: the focus stays on the field with its 77,
    // and the rubro still shows the 111 of account 10.
    EXPECT_EQ(shown(), "UPD IC|[77]|111");
    type("20");
    screen->focus(IVAS2::ItemIVA, 1);

    // Three more edits follow, and none is kept: an account typed after the row's own key was
    // entered again, one in the new row CC, and one that Escape leaves behind. Only the 20 in row
    // IC was written by the move.
    enter({"IV"});
    type("10");
    screen->focus(IVAS2::ItemIVA, 2);
    enter({"CC"});
    type("10");
    screen->focus(IVAS2::Cod_imputa, 1);
    type("10");
    run(Escape);
    EXPECT_EQ(items(), (QStringList{"IC|20|222", "IV|99|0"}));

    run(Exit);
    EXPECT_EQ(storedItems(), "1|IC|20 1|IV|99 2|IC|10");
    EXPECT_EQ(boxes(), "");
}

TEST_F(GridScreen, ConfirmWritesARowOnlyOnceItsKeyHasPassed)
{
    screen->focus(IVAS2::ItemIVA, 2);
    type("CC");
    run(Confirm);
    // Confirm on a key that was typed but not yet passed writes nothing and gives no message; the
    // row waits on its key.
    EXPECT_EQ(shown(), "INS [CC]|0|0");
    EXPECT_EQ(boxes(), "");

    panel("choose", {0, ""}, 20);
    // The class field has no prompt, so the first Prompt opens nothing. NextField passes the key,
    // and the second Prompt calls the panel with the account 0 and the fixed argument VEN.
    run(Prompt, NextField, Prompt);
    EXPECT_EQ(panelCalls, QStringList{"choose 0 VEN"});
    run(Confirm);
    // The new row stays where it was entered, after IV, since the grid has not been read again; a
    // fresh read would put CC first.
    EXPECT_EQ(items(), (QStringList{"IC|10|111", "IV|99|0", "CC|20|222"}));
}

TEST_F(GridScreen, ARefusedInsertKeepsTheRowAndTheCommitThatEarlierWritesAreOwed)
{
    // Renames tax 1 on the way down. The header is written but not committed, and that commit must
    // still happen after the insert below has failed.
    enter({"", "OTRO"});
    screen->focus(IVAS2::ItemIVA, 2);
    enter({"CC"});
    // Comes after the screen has found CC free, so its own insert of the same key then meets this
    // row.
    db.insert(IVAS2::table, {IVAS2::Cod_iva(1), IVAS2::ItemIVA("CC"), IVAS2::Cod_imputa(10)});
    enter({"20"});
    EXPECT_EQ(boxes(), "Ya existe el registro");
    EXPECT_EQ(shown(), "INS CC|[20]|222");

    // Leaving the key and passing it again looks CC up once more. The stored row now takes the
    // place of the refused one, and the 20 gives way to its 10.
    run(PreviousField, NextField);
    EXPECT_EQ(shown(), "UPD CC|[10]|111") << "a row stored since the grid was loaded";
    run(Exit);
    // The names come in the order of their text, not of their tax: tax 1 now holds OTRO and tax 2
    // still IVA.
    EXPECT_EQ(committed({IVAS::Des_res_iv}), "IVA OTRO");
}

TEST_F(GridScreen, BringingUpAPageWritesTheHeaderAndReadsItsGridAgain)
{
    enter({""});
    db.insert(IVAHIS::table, {IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(june), IVAHIS::IvaPor(23)});
    // The rate for June was inserted after the grid was first read, so it can appear only if
    // bringing up the page reads the grid again.
    screen->showPage(1);
    EXPECT_EQ(rows(IVAHIS::IvaPor), (QStringList{"01/01/26|22", "01/06/26|23"}));
    EXPECT_EQ(shown(), "UPD [01/01/26]|22");
    screen->focus(IVAS::Des_res_iv);
    // Going back to the header commits, which takes along the 23 that was inserted on the screen's
    // own connection.
    EXPECT_EQ(committed({IVAHIS::IvaPor}), "22 23");
}

TEST_F(GridScreen, ADeletedRowLeavesTheGridAndAVanishedOneDoesSoUnasked)
{
    screen->focus(IVAS2::ItemIVA, 2);
    // Delete on the new-entry row asks nothing. The single question found below comes from row IV,
    // which stays because no Yes was prepared.
    run(Delete);
    screen->focus(IVAS2::ItemIVA, 1);
    run(Delete);
    EXPECT_EQ(boxes(), deleteQuestion);
    EXPECT_EQ(items().size(), 2);

    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(shown(), "UPD [IC]|10|111");
    // Reading the boxes also empties them. Without this call the question just answered would turn
    // up in the next check.
    boxes();
    db.execute("DELETE FROM IVAS2 WHERE Cod_iva = 1");
    // The row under the cursor no longer exists, so there is nothing to confirm: it leaves the
    // grid without a question and only the new-entry row remains.
    run(Delete);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(shown(), "INS []|0|0");
    run(Exit);
    EXPECT_EQ(storedItems(), "2|IC|10");
}

TEST_F(GridScreen, ACascadeThatFailsStopsBeforeTheHeader)
{
    // Answering with an error makes that statement fail. The cascade has emptied the rates by
    // then, stops at the items and does not reach the header row.
    db.watch([](const QString& statement) {
        return statement.startsWith("DELETE FROM IVAS2") ? std::optional(DriverError{"HYT00", 0, "late"})
                                                         : std::nullopt;
    });
    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(op.errors.size(), 1);
    EXPECT_EQ(shown(), "UPD [1]|IVA");
    EXPECT_EQ(rows(IVAHIS::IvaPor), QStringList{}) << "the last grid goes first";
    EXPECT_EQ(storedItems(), itemsAtFirst);
    EXPECT_EQ(committed({IVAS::Cod_iva}), "1 2");
}

TEST_F(GridScreen, NoSequenceOfActionsStoresARowThatFailedItsChecksOrHasNoHeader)
{
    // The row with account 99 breaks the rule that is checked below from the start, so it must go
    // before the random steps begin.
    db.execute("DELETE FROM IVAS2 WHERE Cod_imputa = 99");
    open(taxes());
    panel("choose", {0, ""}, 20);
    const Columns targets{IVAS::Cod_iva,     IVAS::Des_res_iv,  IVAS2::ItemIVA, IVAS2::Cod_imputa,
                          IMPUTA::Cod_rubro, IVAHIS::IvaFchVig, IVAHIS::IvaPor};
    // Holds good and bad entries together: XX is no class, 0 and 1 are no accounts. IV is left
    // out, which is why the check below can name CC and IC alone.
    const std::vector<Value> values{"CC", "IC", "XX", 0, 1, 10, 20, january, june, Date()};
    // The seed is fixed and mt19937 is defined by the standard, so a failure at some step comes
    // back at the same step in the next run.
    std::mt19937 random(1);
    const auto below = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    const auto anyOf = [&](const auto& choices) { return choices[random() % choices.size()]; };

    for (int step = 0; step < 20'000; ++step) {
        op.answers = {below(3) == 0 ? Answer::Yes : Answer::No};
        const ScreenField* field = screen->focusedField();
        ASSERT_NE(field, nullptr) << step;
        // Out of 20, ten draws type a value, five go to the next field, three run a command from
        // the first up to Prompt, one jumps to a field and one shows a page.
        if (const int dice = below(20); dice < 10) {
            // Only a value of the same type as the field's initial one is typed; otherwise the
            // step does nothing.
            if (const Value value = anyOf(values); value.index() == field->initial.index())
                screen->type(value);
        } else if (dice < 15) {
            run(NextField);
        } else if (dice < 18) {
            run(ScreenCommand(below(static_cast<int>(Prompt) + 1)));
        } else if (dice < 19) {
            screen->focus(anyOf(targets), below(4));
        } else {
            screen->showPage(below(2));
        }
        // An open screen may hold writes that are not committed yet, so the rules are checked only
        // once it has closed.
        if (!screen->isClosed())
            continue;
        ASSERT_EQ(count("IVAS2 WHERE ItemIVA NOT IN ('CC', 'IC') OR Cod_imputa NOT IN (10, 20)"), 0) << step;
        for (const QString table : {"IVAS2", "IVAHIS"}) {
            ASSERT_EQ(count(table + " WHERE Cod_iva NOT IN (SELECT Cod_iva FROM IVAS)"), 0) << step;
            // The second connection sees committed rows only. Equal counts on both sides show that
            // the closed screen left no insert or delete pending.
            ASSERT_EQ(other().first("SELECT COUNT(*) FROM " + table).number(), count(table)) << step;
        }
        open(taxes());
    }
}

TEST_F(GridScreenOfTwoUsers, ARowThatAnotherHoldsIsRefusedAndACascadeAsksUntilItIsFree)
{
    ASSERT_TRUE(other().findForUpdate({IVAS2::Cod_iva(1), IVAS2::ItemIVA("IV")}));
    screen->focus(IVAS2::Cod_imputa, 1);
    type("20");
    EXPECT_EQ(shown(), "UPD [IV]|99|0");
    // One message came from typing, since the first edit has to lock the row, and one comes from
    // Delete. The two Escapes lead through both grids back to the header.
    run(Delete, Escape, Escape);
    EXPECT_EQ(boxes(), "Registro reservado por otro / Registro reservado por otro");

    // The other user lets go after the second error. The messages were emptied above, so the count
    // begins at zero and the third try goes through.
    db.watch([this](const QString&) {
        if (op.errors.size() == 2)
            other().commit();
        return std::nullopt;
    });
    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(boxes(), "IVAS2   reservado por otro / IVAS2   reservado por otro / Todo ?");
    EXPECT_EQ(storedItems(), "2|IC|10");
    EXPECT_EQ(committed({IVAS::Cod_iva}), "2");
    EXPECT_EQ(shown(), "UPD [2]|IVA");
}

TEST_F(GridScreen, ARowWhoseWriteMeetsALockKeepsTheCursorAndWhatWasTyped)
{
    struct Case {
        int row;
        QStringList typed;
        /// An insert is refused as every failed insert is, though nothing is reread.
        QString message;
        QString refused;
        QString stored;
    };
    // The second case starts from what the first one stored, so its expected rows already have IV
    // with 20. The order of the cases matters.
    const std::vector<Case> cases{
        {1, {"", "20"}, heldByAnotherMessage, "UPD IV|[20]|222", "1|IC|10 1|IV|20 2|IC|10"},
        {2, {"CC", "20"}, alreadyStoredMessage, "INS CC|[20]|222", "1|CC|20 1|IC|10 1|IV|20 2|IC|10"},
    };
    for (const Case& each : cases) {
        screen->focus(IVAS2::ItemIVA, each.row);
        // The key is entered and passed, but the account is only typed, so the write happens at
        // the NextField that follows the lock.
        enter(each.typed.mid(0, 1));
        type(each.typed[1]);
        // Whatever commits meanwhile ends the screen's hold, and another workstation takes the database.
        db.commit();
        ASSERT_TRUE(other().findForUpdate({IVAS2::Cod_iva(2), IVAS2::ItemIVA("IC")}));
        run(NextField);
        EXPECT_EQ(boxes(), each.message);
        EXPECT_EQ(shown(), each.refused);
        EXPECT_EQ(screen->currentGrid()->row(), each.row);

        other().commit();
        // The same command again, with nothing typed anew, writes the row: the refused try kept
        // the values.
        run(NextField);
        run(Escape, Escape);
        EXPECT_EQ(storedItems(), each.stored);
        EXPECT_EQ(boxes(), "");
        // After the last Escape the header stands on a new record, so the next case has to return
        // to tax 1.
        run(First);
    }
}

TEST_F(GridScreen, EliminarOnAKeyWithoutARowShowsANewRecordWithoutRows)
{
    type("5");
    run(Delete);
    EXPECT_EQ(shown(), "INS [5]|");
    EXPECT_EQ(items(), QStringList{});
    EXPECT_EQ(boxes(), "") << "nothing is asked";
    EXPECT_EQ(storedItems(), itemsAtFirst);
}

/// A list that the caller fixes, its products one at a time, and the prices of each.
class ThreeLevels : public ScreenFixture<ErpTest> {
protected:
    ThreeLevels()
    {
        add({LISTA::Cod_lista(1), LISTA::Des_lista("VENTA")});
        // The price of each product equals its number, so a price tells whose it is. Product 15
        // belongs to list 2, which has no row in LISTA, and shows whether a step stays within list
        // 1.
        for (const auto& [list, product] : {std::pair{1, 10}, {1, 20}, {2, 15}}) {
            add({PRODPR::Cod_lista(list), PRODPR::Cod_prod(product), PRODPR::Pcod_iva(1)});
            add({FECHAP::Cod_lista(list), FECHAP::Cod_prod(product), FECHAP::Fecha_prec(january),
                 FECHAP::Precio_lis(product)});
        }
    }

    // A product of 0 leaves the second level free to browse, and another value fixes its key. The
    // action runs after each price that is deleted.
    void openOn(int list, qint64 product = 0, ScreenAction afterPriceDelete = {})
    {
        const LevelDefinition prices{.kind = LevelDefinition::Kind::Grid,
                                     .table = FECHAP::table,
                                     .fields = {ScreenField(FECHAP::Fecha_prec).masked("99/99/99"),
                                                ScreenField(FECHAP::Precio_lis).masked("99")},
                                     .afterDelete = std::move(afterPriceDelete)};
        // Without a kind this level shows one record at a time. Upre_imesi has no place in the
        // layout but is still a field of the level: new products get 1, stored ones keep their
        // value.
        LevelDefinition products{.table = PRODPR::table,
                                 .tabOrder = {PRODPR::Upre_imesi, PRODPR::Pcod_iva},
                                 .unshown = {ScreenField(PRODPR::Upre_imesi).startingAt(1).carried()},
                                 .below = {prices}};
        // The key is captured by value, because the screen asks for it after this function has
        // returned.
        if (product != 0)
            products.fixedKey = [=](ScreenRecord&) { return Value(product); };
        open({.heading = {},
              .header = {.table = LISTA::table,
                         .fixedKey = [=](ScreenRecord&) { return Value(list); },
                         .below = {products}},
              .layout = layout::stack({ScreenField(LISTA::Cod_lista).atLeast(0, "Lista"), ScreenField(LISTA::Des_lista),
                                       ScreenField(PRODPR::Cod_prod).atLeast(0, "Producto"),
                                       ScreenField(PRODPR::Pcod_iva), layout::grid(prices, 5)})});
    }
};

TEST_F(ThreeLevels, TheSecondLevelIsBrowsedWithinTheFirstAndCommittedByIt)
{
    openOn(1);
    // The list is fixed, so Last and Next find no other record and the header stays on 1. One
    // level down, Next goes from product 10 to 20.
    run(Last, Next);
    EXPECT_EQ(shown(), "UPD 1|[VENTA]");
    run(Confirm, Next);
    EXPECT_EQ(shown(), "UPD [20]|0|1");
    EXPECT_EQ(rows(FECHAP::Precio_lis), QStringList{"01/01/26|20"});

    enter({"", "2"});
    run(Escape);
    enter({"30", "3", "01/06/26", "33"});
    run(Escape);
    EXPECT_EQ(shown(), "INS [0]|1|0");
    // Product 30 and its price 33 are written by now, but a return from the prices to the product
    // commits nothing; the Escape to the list does.
    EXPECT_EQ(committed({FECHAP::Precio_lis}), "10 15 20");

    run(Escape);
    EXPECT_EQ(committed({PRODPR::Cod_prod, PRODPR::Upre_imesi, PRODPR::Pcod_iva}), "10|0|1 15|0|1 20|0|2 30|1|3");
    EXPECT_EQ(committed({FECHAP::Cod_lista, FECHAP::Cod_prod}), "1|10 1|20 1|30 2|15");
    EXPECT_EQ(boxes(), "");

    enter({"", ""});
    type("9");
    run(Escape);
    EXPECT_EQ(boxes(), discardQuestion) << "the edits of the level below count";
}

TEST_F(ThreeLevels, AFixedKeyIsTheOnlyOneReachedAndWhenRefusedSendsTheFocusUp)
{
    openOn(1, 20);
    const auto& products = screen->placeOf(PRODPR::Cod_prod).level;
    EXPECT_EQ(toText(products.value(PRODPR::Cod_prod)), "20") << "shown from the opening, before the focus is there";
    EXPECT_EQ(rows(FECHAP::Precio_lis), QStringList{"01/01/26|20"});
    screen->focus(FECHAP::Precio_lis);
    EXPECT_EQ(shown(), "UPD 01/01/26|[20]");
    // First cannot leave the fixed product 20, though 10 comes before it, and the focus passes
    // over the key to the next field.
    run(Escape, First);
    EXPECT_EQ(shown(), "UPD 20|0|[1]");

    // List 3 is not stored and product -1 is below the least value allowed. The header is written,
    // the product is refused, and the focus goes back up.
    openOn(3, -1);
    run(Confirm);
    EXPECT_EQ(boxes(), "Campo Producto fuera de rango");
    EXPECT_EQ(shown(), "UPD 3|[]") << "the new list was written on the way down";

    // A header key that is refused has no level above to fall back on, so the screen closes.
    openOn(-1);
    EXPECT_EQ(boxes(), "Campo Lista fuera de rango");
    EXPECT_EQ(shown(), "closed");
}

TEST_F(ThreeLevels, ACascadeAlsoTakesARowThatMovesWhileItRuns)
{
    add({FECHAP::Cod_lista(1), FECHAP::Cod_prod(10), FECHAP::Fecha_prec(june)});
    // Deleting the January price moves the June one to the next day while the cascade is running.
    // Going only by the keys read at the beginning would miss the moved row.
    openOn(1, 0, [this](ScreenRecord&) { db.update({FECHAP::Fecha_prec(june + 1)}, {FECHAP::Fecha_prec(june)}); });
    op.answers = {Answer::Yes};
    run(Confirm, Delete);
    EXPECT_EQ(shown(), "UPD [20]|0|1");
    run(Exit);
    EXPECT_EQ(committed({FECHAP::Cod_prod}), "15 20");
}

TEST_F(ThreeLevels, ASecondRecordLevelIsGuardedChosenAndPromptedWithTheKeysAboveIt)
{
    add({PRODPR::Cod_lista(1), PRODPR::Cod_prod(15)});
    QStringList calls;
    // A panel that chooses the product after the one that it is given, and answers -1 for none.
    forms.add({"choose", RegisteredForm::Kind::Panel, {Decimal(0), Decimal(0)}, [&](Context&, Arguments& arguments) {
                   calls << toText(arguments[0]) + " " + toText(arguments[1]);
                   const int given = valueAs<int>(arguments[1]);
                   arguments[1] = Decimal(given == 0 ? -1 : given + 5);
               }});
    // The guard compares the list as well as the product, so a price in another list does not
    // count. The refusal is reached only when Pcod_iva is 9.
    const LevelDefinition products{
        .table = PRODPR::table,
        .selectPanel = "choose",
        .guards = {{FECHAP::Cod_prod, " Precio ", {FECHAP::Cod_lista}}},
        .beforeDelete = [](ScreenRecord& product) { return product[PRODPR::Pcod_iva] != 9 || product.refuse("No"); }};
    // The event is given the record of the list, yet sets the product, a column of the level
    // below.
    const ScreenEvent nextProduct{
        .label = "Siguiente producto",
        .run = [](ScreenRecord& list) { list.set(PRODPR::Cod_prod(list[PRODPR::Cod_prod] + 5)); },
        .thenFocus = PRODPR::Cod_prod};
    const ScreenEvent choosePriceMap{.label = "Mapa", .prompts = PRODPR::PrecioMapa};
    open({.heading = {},
          .header = {.table = LISTA::table, .fixedKey = [](ScreenRecord&) { return Value(1); }, .below = {products}},
          .layout = layout::stack({ScreenField(LISTA::Cod_lista), ScreenField(LISTA::Des_lista),
                                   ScreenField(PRODPR::Cod_prod), ScreenField(PRODPR::Pcod_iva).masked("99"),
                                   ScreenField(PRODPR::PrecioMapa)
                                       .prompt("choose")
                                       .promptAfter({LISTA::Cod_lista})
                                       .ignoringChoice(Decimal(-1))}),
          .events = {nextProduct, choosePriceMap}});
    const auto raise = [this](int event) { screen->run(screen->definition().events.at(event)); };

    raise(0);
    EXPECT_EQ(shown(), "UPD 1|[VENTA]") << "the event reaches the level below; the focus stays in its own";
    run(Confirm);
    EXPECT_EQ(shown(), "UPD [15]|1|0");
    run(Select);
    EXPECT_EQ(shown(), "UPD [20]|1|0");
    raise(1);
    // Two empty entries bring the focus from the key to the map price. That field holds 0, for
    // which the panel answers -1, the choice that the field ignores.
    enter({"", ""});
    raise(1);
    run(Prompt);
    EXPECT_EQ(shown(), "UPD 20|1|[0]") << "the panel's answer for none leaves the field";
    EXPECT_EQ(calls, (QStringList{"1 15", "1 0", "1 0"}));
    raise(0);
    EXPECT_EQ(shown(), "UPD [25]|1|0") << "the focus goes to the field that the event names";

    // Product 20 has a price in list 1, so the guard stops the delete. Product 15 has one in list
    // 2 only, passes the guard, and is then refused for its 9.
    type("20");
    run(Delete);
    EXPECT_EQ(boxes(), guardMessage + " Precio ");
    enter({"15", "9"});
    run(Delete);
    EXPECT_EQ(boxes(), "No");
    screen->focus(PRODPR::Pcod_iva);
    type("1");
    op.answers = {Answer::Yes};
    run(Delete, Exit);
    EXPECT_EQ(committed({PRODPR::Cod_lista, PRODPR::Cod_prod}), "1|10 1|20 2|15") << "list 2's price stops nothing";
}

TEST_F(GridScreen, APromptCanHandBackTwoColumnsAndTheSecondStaysOverTheRowThatTheKeyReads)
{
    ScreenDefinition definition = taxes();
    ScreenField& item = definition.header.below[0].fields[0];
    // The reference leads into the definition, so the changed field must be assigned back for the
    // screen to get the new prompt.
    item = item.prompt("pair").promptAlso(IVAS2::Cod_imputa);
    forms.add({"pair", RegisteredForm::Kind::Panel, {QString(), Decimal(0)}, [this](Context&, Arguments& arguments) {
                   panelCalls << toText(arguments[0]) + " " + toText(arguments[1]);
                   arguments = {QString("IV"), Decimal(20)};
               }});
    open(definition);
    run(Confirm);
    screen->focus(IVAS2::ItemIVA, 2);
    run(Prompt, NextField);
    EXPECT_EQ(panelCalls, QStringList{"   0"}) << "the empty key of the new-entry row, and its imputation";
    // Passing the key reads row IV with its 99, and the 20 from the panel stays on top as an edit.
    // The last column is still 0 until the account itself is passed.
    EXPECT_EQ(shown(), "UPD IV|[20]|0");
    run(NextField, Exit);
    EXPECT_EQ(storedItems(), "1|IC|10 1|IV|20 2|IC|10");
}

/// The years of a model: a grid of its key alone.
class YearsOfTwoUsers : public ScreenFixture<PostgresTest> {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        if (IsSkipped())
            return;
        add({COMODE::Cod_modelo("OXF")});
        for (const int year : {2024, 2025})
            add({ANIOS::Cod_modelo("OXF"), ANIOS::ModeAnio(year)});
    }

    static ScreenDefinition years()
    {
        const LevelDefinition grid{.kind = LevelDefinition::Kind::Grid,
                                   .table = ANIOS::table,
                                   .fields = {ScreenField(ANIOS::ModeAnio, " Año ")}};
        using namespace layout;
        // The level above is named grid and hides the layout function of that name, so the call
        // has to be written layout::grid.
        return {.heading = {},
                .header = {.table = COMODE::table, .below = {grid}},
                .layout = stack({ScreenField(COMODE::Cod_modelo), layout::grid(grid, 4)})};
    }
};

TEST_F(YearsOfTwoUsers, ARowOfKeyColumnsAloneIsLockedBeforeItIsDeleted)
{
    ASSERT_TRUE(other().findForUpdate({ANIOS::Cod_modelo("OXF"), ANIOS::ModeAnio(2025)}));
    open(years());
    enter({"OXF"});
    screen->focus(ANIOS::ModeAnio, 1);
    op.answers = {Answer::Yes};
    // The lock is tried before the question, so the prepared Yes is still there for the second
    // Delete.
    run(Delete);
    EXPECT_EQ(boxes(), "Registro reservado por otro") << "and no question";
    other().commit();
    run(Delete);
    EXPECT_EQ(boxes(), "Realmente desea eliminar estos datos?");
    // This screen holds the row now, until its commit.
    EXPECT_EQ(other().findForUpdate({ANIOS::Cod_modelo("OXF"), ANIOS::ModeAnio(2025)}, {}, OnLock::Report).status(),
              DataStatus::Locked);
    run(Exit);
    EXPECT_EQ(committed({ANIOS::ModeAnio}), "2024");
}

} // namespace
} // namespace telvoran
