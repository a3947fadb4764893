/*
 * Drives a maintenance screen for one record at a time and checks what it shows, asks and stores.
 * A fixture fills a few rows and opens the screen; a test then types, runs commands or changes the
 * database behind it. shown() gives the mode, then the fields, with the focused one in brackets.
 * boxes() gives the messages since it was last called, so its order among the steps matters.
 * Questions take their answers from op.answers, and one that finds none there is expected to act
 * as No.
 */
#include "platform/values/text.h"
#include "support/forms/screen_fixture.h"
#include "tables/accounts.h"
#include "tables/attributes.h"
#include "tables/folders.h"
#include "tables/maps.h"

namespace telvoran {
namespace {

// Opens a screen on sizes 1, 3 and 7. The gaps are needed: keys such as 2, 4 and 5 are free, so a
// test can start a new record between two stored ones.
template <typename Erp>
class Sizes : public ScreenFixture<Erp> {
protected:
    void SetUp() override
    {
        // A skip in the base's SetUp returns from that function alone, so the flag has to be
        // looked at here before rows are added.
        Erp::SetUp();
        if (this->IsSkipped())
            return;
        for (const auto& [number, name] : {std::pair{1, "CHICO"}, {3, "MEDIO"}, {7, "GRANDE"}})
            this->add({TALLES::TalleNro(number), TALLES::TalleCod(QString(name).left(1)), TALLES::TalleDes(name)});
        this->open(sizes);
    }

    // Lists committed rows as number|name, so pending work on the screen's connection does not
    // show. At the start it gives 1|CHICO 3|MEDIO 7|GRANDE.
    QString stored() { return this->committed({TALLES::TalleNro, TALLES::TalleDes}); }

    QStringList transactions;
    // Tests copy or change this and then call open(). A copy still reports to this fixture's
    // transactions, because the hook captured this. Zero is a valid number here, and U is the code
    // that a new record starts with.
    ScreenDefinition sizes{
        .heading = {},
        .header = {.table = TALLES::table,
                   .selectPanel = "choose",
                   .guards = {{MAPTAL::TalleNro2, " Mapa "}, {MASTAL::TalleNro, " Maestro "}}},
        .layout = layout::stack({ScreenField(TALLES::TalleNro).atLeast(0, "Talle"),
                                 ScreenField(TALLES::TalleCod).startingAt("U").oneOf({"C", "M", "G", "U"}, "Código"),
                                 ScreenField(TALLES::TalleDes)}),
        .afterCommit = [this](ScreenRecord& size) {
            transactions << codeOf(size.mode()) + " " + QString::number(size[TALLES::TalleNro]);
        }};
};

using RecordScreen = Sizes<ErpTest>;
using RecordScreenOfTwoUsers = Sizes<PostgresTest>;

TEST_F(RecordScreen, NavigatesInKeyOrderAndStaysAtEitherEnd)
{
    // The lowest key in the table, yet First is expected on 1, so browsing does not reach a key
    // below zero.
    add({TALLES::TalleNro(-4)});
    const std::vector<std::pair<ScreenCommand, QString>> steps{
        {Next, "UPD [3]|M|MEDIO"},     {Next, "UPD [7]|G|GRANDE"}, {Next, "UPD [7]|G|GRANDE"},
        {Previous, "UPD [3]|M|MEDIO"}, {First, "UPD [1]|C|CHICO"}, {Last, "UPD [7]|G|GRANDE"}};
    for (const auto& [command, expected] : steps) {
        run(command);
        EXPECT_EQ(shown(), expected);
    }

    // From a free key, Previous goes to the nearest lower record, here from 5 to 3. The U given to
    // the new record is no edit, so nothing is asked.
    enter({"5"});
    EXPECT_EQ(shown(), "INS 5|[U]|");
    run(Previous);
    EXPECT_EQ(shown(), "UPD [3]|M|MEDIO");
    EXPECT_EQ(boxes(), "");
}

TEST_F(RecordScreen, AnEmptyTableOpensOnAClearedScreen)
{
    db.execute("DELETE FROM TALLES");
    open(sizes);
    // None of these commands has a record to act on. Each must leave the new record as it is, and
    // Delete must not ask its question.
    run(First, Previous, Next, Last, Delete);
    EXPECT_EQ(shown(), "INS [0]|U|");
    EXPECT_EQ(boxes(), "");
}

TEST_F(RecordScreen, AScreenMayOpenOnTheBlankKeyInPlaceOfTheLowest)
{
    ScreenDefinition atZero = sizes;
    atZero.header.opensOnBlankKey = true;
    open(atZero);
    EXPECT_EQ(shown(), "INS [0]|U|");
    add({TALLES::TalleNro(0), TALLES::TalleCod("C"), TALLES::TalleDes("NINGUNO")});
    open(atZero);
    EXPECT_EQ(shown(), "UPD [0]|C|NINGUNO");
    run(Next);
    EXPECT_EQ(shown(), "UPD [1]|C|CHICO");
}

TEST_F(RecordScreen, AnInsertIsCommittedAndClearsTheScreenWhileAnUpdateStaysOnIt)
{
    // Leaving the last field forwards commits the insert. The cleared screen shows 0 again, a key
    // that now has a row, but it stays in insert mode until the key is left; the two empty entries
    // below do that and bring back CERO.
    enter({"0", "", "CERO"});
    EXPECT_EQ(shown(), "INS [0]|U|");
    enter({"", ""});
    EXPECT_EQ(shown(), "UPD 0|U|[CERO]");
    type("NULO");
    run(Confirm);
    EXPECT_EQ(shown(), "UPD [0]|U|NULO");

    EXPECT_EQ(stored(), "0|NULO 1|CHICO 3|MEDIO 7|GRANDE");
    EXPECT_EQ(transactions, (QStringList{"INS 0", "UPD 0"}));
    EXPECT_EQ(boxes(), "");
}

TEST_F(RecordScreen, ChecksRunOnArrivalInALaterFieldAndTheKeysAfterItsRead)
{
    enter({"-2"});
    EXPECT_EQ(boxes(), "Campo Talle fuera de rango");
    EXPECT_EQ(shown(), "INS [-2]|U|");

    enter({"2"});
    type("X");
    // Neither going back nor Delete checks the wrong X. The jump to the name does: it starts from
    // the key, reads it, and is then stopped at the code.
    run(PreviousField, Delete);
    EXPECT_EQ(boxes(), "");
    screen->focus(TALLES::TalleDes);
    EXPECT_EQ(boxes(), "Campo Código fuera de rango");
    EXPECT_EQ(shown(), "INS 2|[X]|") << "the same free key keeps what was typed";

    run(Confirm, PreviousField);
    enter({"4"});
    EXPECT_EQ(boxes(), "Campo Código fuera de rango");
    EXPECT_EQ(shown(), "INS 4|[U]|") << "another free key drops it unasked";
}

TEST_F(RecordScreen, UnsavedEditsAreAskedAboutByNavigationAndByAStoredKey)
{
    // Changes the code of record 1 from C to G and leaves it unsaved. The first two questions find
    // no answer waiting, so the edit stays.
    enter({"", "G"});
    run(Next);
    EXPECT_EQ(shown(), "UPD [1]|G|CHICO");
    enter({"7"});
    EXPECT_EQ(shown(), "UPD 1|[G]|CHICO") << "the key goes back, and passes";

    run(PreviousField);
    op.answers = {Answer::Yes};
    enter({"7"});
    EXPECT_EQ(shown(), "UPD 7|[G]|GRANDE");
    EXPECT_EQ(op.questions, QStringList(3, discardQuestion));
}

TEST_F(RecordScreen, EditsThatAMoveDiscardedButFoundNoRecordForAreAskedAboutAgain)
{
    run(Last);
    enter({"", ""});
    type("ENORME");
    // The Yes lets Next drop the edits, but no record follows 7, so they stay and still count as
    // unsaved. First then has to ask again, and the No keeps ENORME.
    op.answers = {Answer::Yes, Answer::No};
    run(Next);
    EXPECT_EQ(shown(), "UPD [7]|G|ENORME") << "there is no record after the last";
    run(First);
    EXPECT_EQ(shown(), "UPD [7]|G|ENORME") << "the question was asked again, and answered No";
    EXPECT_EQ(op.questions, QStringList(2, discardQuestion));
}

TEST_F(RecordScreen, SelectingAndClosingDropEditsUnaskedAndCommitNothing)
{
    // The panel hands back 2, a key without a row, and the screen shows the next record above it,
    // 3.
    panel("choose", {0}, 2);
    enter({"", "G"});
    run(Select);
    EXPECT_EQ(panelCalls, QStringList{"choose 1"});
    EXPECT_EQ(shown(), "UPD [3]|M|MEDIO");

    // No record lies at 9 or above, so the key changes while the values of 3 stay in UPD mode.
    // Leaving the key reads it, and 9 becomes a new record.
    panel("choose", {0}, 9);
    run(Select);
    EXPECT_EQ(shown(), "UPD [9]|M|MEDIO");
    enter({""});
    EXPECT_EQ(shown(), "INS 9|[U]|");

    db.execute("DELETE FROM TALLES WHERE TalleNro = 7");
    run(Escape);
    EXPECT_EQ(shown(), "closed");
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(stored(), "1|CHICO 3|MEDIO 7|GRANDE");
}

TEST_F(RecordScreen, AFreeKeyThatAPanelOrACommandHandsBackIsAskedAboutBeforeItDropsTheEdits)
{
    ScreenDefinition prompted = sizes;
    prompted.layout =
        layout::stack({ScreenField(TALLES::TalleNro).atLeast(0, "Talle").prompt("choose"),
                       ScreenField(TALLES::TalleCod).startingAt("U").oneOf({"C", "M", "G", "U"}, "Código"),
                       ScreenField(TALLES::TalleDes)});
    open(prompted);
    // A panel that listed nothing hands back the empty key; a command may set any.
    panel("choose", {0}, 0);
    const auto byPrompt = [this] { run(Prompt); };
    const auto byCommand = [this] {
        screen->run(ScreenEvent{.label = {}, .run = [](ScreenRecord& size) { size.set(TALLES::TalleNro(5)); }});
    };
    for (const auto& [chooses, key] : {std::pair{std::function<void()>(byPrompt), "0"}, {byCommand, "5"}}) {
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            SCOPED_TRACE(QString("%1 %2").arg(key).arg(answer == Answer::Yes).toStdString());
            open(prompted);
            enter({"", "G"});
            run(PreviousField, PreviousField);
            ASSERT_EQ(shown(), "UPD [1]|G|CHICO");
            // Choosing must ask nothing by itself: the one question expected comes when NextField
            // leaves the key.
            chooses();
            op.answers = {answer};
            run(NextField);
            EXPECT_EQ(op.questions, QStringList{discardQuestion});
            op.questions.clear();
            // After No the key goes back to 1 and the focus still moves on, to the kept G. After
            // Yes a new record starts at 0 or 5 with its U.
            EXPECT_EQ(shown(), answer == Answer::No ? "UPD 1|[G]|CHICO" : QString("INS %1|[U]|").arg(key));
        }
    }

    // Typed, the same free key drops them unasked.
    open(prompted);
    enter({"", "G"});
    run(PreviousField, PreviousField);
    enter({"5"});
    EXPECT_EQ(shown(), "INS 5|[U]|");
    // And one handed back over no edits asks nothing.
    run(PreviousField);
    byCommand();
    run(NextField);
    EXPECT_EQ(shown(), "INS 5|[U]|");
    EXPECT_THAT(op.questions, testing::IsEmpty());
    EXPECT_EQ(stored(), "1|CHICO 3|MEDIO 7|GRANDE");
}

TEST_F(RecordScreen, ACommandThatChangesTheKeyCannotOverwriteThatOtherRecord)
{
    // Record 1 is read before the command puts 7 in its key. Had the update gone by the key on
    // screen, row 7 would now be stored as CHICO.
    enter({"", ""});
    screen->run(ScreenEvent{.label = {}, .run = [](ScreenRecord& size) { size.set(TALLES::TalleNro(7)); }});
    run(Confirm);
    EXPECT_EQ(stored(), "1|CHICO 3|MEDIO 7|GRANDE");
    EXPECT_EQ(transactions, QStringList{"UPD 7"});
}

TEST_F(RecordScreen, DeletesBehindItsGuardsAndItsQuestion)
{
    // Size 1 is in use in both guarded tables, but the single box names Mapa, the first guard
    // declared. A guard that finds a row also stops the delete before its question.
    add({MASTAL::TalleNro(1)});
    add({MAPTAL::TalleNro2(1)});
    run(Delete);
    EXPECT_EQ(boxes(), guardMessage + " Mapa ");

    enter({"3", "G"});
    run(Delete);
    EXPECT_EQ(boxes(), deleteQuestion);
    EXPECT_EQ(shown(), "UPD [3]|M|MEDIO");

    type("2");
    run(Delete);
    EXPECT_EQ(boxes(), "") << "a key without a row";
    EXPECT_EQ(shown(), "INS [2]|U|") << "is a new record, and never the one that was on screen";

    // These answers are for the two deletes that succeed further down. The Delete at 3 before its
    // key is read must use up neither.
    op.answers = {Answer::Yes, Answer::Yes};
    type("3");
    run(Delete);
    EXPECT_EQ(shown(), "INS [3]|U|") << "a new record that is not yet read deletes nothing";
    // After a delete the next higher record is shown, 7 after 3. Above 7 there is none, so the
    // screen clears, although record 1 is still stored.
    run(NextField, Delete);
    EXPECT_EQ(shown(), "UPD [7]|G|GRANDE");
    run(Delete);
    EXPECT_EQ(shown(), "INS [0]|U|");
    EXPECT_EQ(stored(), "1|CHICO");
    EXPECT_EQ(transactions, (QStringList{"DLT 3", "DLT 7"}));
}

TEST_F(RecordScreen, AStatementThatFailsIsNeverTakenForOneThatWorked)
{
    QString failing;
    db.watch([&](const QString& statement) {
        return statement.contains(failing) ? std::optional(DriverError{"HYT00", 0, "late"}) : std::nullopt;
    });
    // Runs a command while one kind of statement fails. Yes is queued so that a question cannot
    // stop the command before it reaches that statement.
    const auto failsWithOneBox = [&](const QString& statement, ScreenCommand command, const QString& expected) {
        failing = statement;
        op.answers = {Answer::Yes};
        op.errors.clear();
        run(command);
        EXPECT_EQ(op.errors.size(), 1) << statement.toStdString();
        EXPECT_EQ(shown(), expected);
        // A word that these statements do not contain. An empty text would not do, since
        // QString::contains() finds it in every string.
        failing = "nothing";
    };

    failsWithOneBox("FROM TALLES", NextField, "UPD [1]|C|CHICO");
    failsWithOneBox("DELETE", Delete, "UPD [1]|C|CHICO");
    enter({"", "G"});
    // A failed update keeps the edits and the focus in place. When the commit fails the update
    // itself has run, so the screen goes on to the key, yet afterCommit is not called.
    failsWithOneBox("UPDATE TALLES", Confirm, "UPD 1|G|[CHICO]");
    failsWithOneBox("COMMIT", Confirm, "UPD [1]|G|CHICO");
    EXPECT_EQ(transactions, QStringList{});

    run(Exit);
    // Leaving commits the pending change, so record 1 has G too. The codes come sorted: G, G and M
    // are those of records 1, 7 and 3.
    EXPECT_EQ(committed({TALLES::TalleCod}), "G G M") << "the commit was still owed";
}

TEST_F(RecordScreen, EliminarWhereNoRowIsBeginsANewRecordAtThatKey)
{
    type("5");
    run(Delete);
    EXPECT_EQ(shown(), "INS [5]|U|") << "a typed key without a row";
    run(Last);
    db.execute("DELETE FROM TALLES WHERE TalleNro = 7");
    run(Delete);
    EXPECT_EQ(shown(), "INS [7]|U|") << "a record that another has deleted meanwhile";
    EXPECT_EQ(boxes(), "") << "nothing is asked";
    // Confirm stores the new record at 7 with a blank name, hence the bare 7| below. Key 5 was
    // never confirmed and has no row.
    run(Confirm, Exit);
    EXPECT_EQ(stored(), "1|CHICO 3|MEDIO 7|");
}

TEST_F(RecordScreen, HalfADateStopsEveryMoveOutOfTheFieldUntilAValueIsTyped)
{
    enter({"5"});
    // Leaves a value half typed in the code field. The five ways out that follow are each refused
    // with a box, which makes the five messages.
    screen->typeIncomplete();
    run(NextField, Enter, Confirm, PreviousField);
    screen->focus(TALLES::TalleDes);
    EXPECT_EQ(shown(), "INS 5|[U]|");
    EXPECT_EQ(boxes(), "Fecha no válida / Fecha no válida / Fecha no válida / Fecha no válida / Fecha no válida");

    type("M");
    run(NextField);
    EXPECT_EQ(shown(), "INS 5|M|[]");
    screen->typeIncomplete();
    run(Delete);
    EXPECT_EQ(shown(), "INS [5]|M|");
    run(NextField);
    EXPECT_EQ(shown(), "INS 5|[M]|") << "a command other than a move drops what was typed";
    EXPECT_EQ(boxes(), "");
}

TEST_F(RecordScreen, ARefusedDeleteThatShowsTheStoredRecordAgainDropsTheEditsUnasked)
{
    sizes.header.refusesDelete = "No se borra";
    sizes.header.refusedDeleteShowsStored = true;
    open(sizes);
    enter({"", "G"});
    type("OTRO");
    run(Delete);
    EXPECT_EQ(boxes(), "No se borra");
    EXPECT_EQ(shown(), "UPD [1]|C|CHICO");
    run(Next);
    EXPECT_EQ(boxes(), "") << "nothing is left to ask about";
    EXPECT_EQ(stored(), "1|CHICO 3|MEDIO 7|GRANDE");
}

TEST_F(RecordScreen, EnterMovesOnAsTabDoesButClosesAReadOnlyScreen)
{
    run(Enter);
    EXPECT_EQ(shown(), "UPD 1|[C]|CHICO");

    sizes.fixedMode = RecordMode::Display;
    // With the key fixed and the mode Display no field takes the focus, so the line has no
    // brackets. NextField leaves such a screen open.
    sizes.header.fixedKey = [](ScreenRecord&) { return Value(3); };
    open(sizes);
    run(NextField);
    EXPECT_EQ(shown(), "DSP 3|M|MEDIO");
    run(Enter);
    EXPECT_EQ(shown(), "closed");
    EXPECT_EQ(boxes(), "");
}

TEST_F(RecordScreenOfTwoUsers, ARowThatAnotherHoldsIsNeitherEnteredNorDeleted)
{
    // The other connection locks row 1 until it commits. Going on from the key and deleting both
    // need that lock, so each gives the same box and the focus stays.
    ASSERT_TRUE(other().findForUpdate({TALLES::TalleNro(1)}));
    run(NextField, Delete);
    EXPECT_EQ(op.errors, QStringList(2, "Registro reservado por otro"));
    EXPECT_EQ(shown(), "UPD [1]|C|CHICO");

    other().commit();
    run(NextField);
    // Entering the record has locked it for the screen, and the commit in Confirm frees it. This
    // look from the other connection therefore has to come between the two.
    EXPECT_EQ(other().findForUpdate({TALLES::TalleNro(1)}, {}, OnLock::Report).status(), DataStatus::Locked);
    run(Confirm);
    EXPECT_TRUE(other().findForUpdate({TALLES::TalleNro(1)}, {}, OnLock::Report));
}

TEST_F(RecordScreenOfTwoUsers, AnUpdateThatMeetsALockOrNoRowKeepsTheEditsUnsaved)
{
    enter({"", "G"});
    db.commit(); // as a panel's own screen would, and so the row is free again
    ASSERT_TRUE(other().findForUpdate({TALLES::TalleNro(1)}));
    // The first Confirm meets the lock and the second finds the row gone. Next then asks, because
    // the edit is still unsaved, and without an answer the G stays.
    run(Confirm);
    other().remove({TALLES::TalleNro(1)});
    other().commit();
    run(Confirm, Next);

    EXPECT_EQ(boxes(), "Registro reservado por otro / No se encontró el registro / " + discardQuestion);
    EXPECT_EQ(shown(), "UPD [1]|G|CHICO");
    EXPECT_EQ(transactions, QStringList{});
}

TEST_F(RecordScreenOfTwoUsers, TheLoserOfARaceForAKeyKeepsItsValuesOrIsShownTheWinners)
{
    // Key 4 runs with rereadsRefusedInsert off and keeps MIO in insert mode. Key 5 runs with it on
    // and shows the winner's SUYO in update mode.
    for (const int key : {4, 5}) {
        sizes.header.rereadsRefusedInsert = key == 5;
        open(sizes);
        enter({QString::number(key), ""});
        type("MIO");
        // Has to follow the screen's read of the key as free, or that row would open as an update.
        // It is also committed before Confirm, since PostgreSQL makes a second insert of the same
        // key wait while the first is pending.
        other().insert(TALLES::table, {TALLES::TalleNro(key), TALLES::TalleCod("G"), TALLES::TalleDes("SUYO")});
        other().commit();
        run(Confirm);
        EXPECT_EQ(boxes(), "Ya existe el registro");
        EXPECT_EQ(shown(), key == 4 ? "INS 4|U|[MIO]" : "UPD 5|G|[SUYO]");
    }
    EXPECT_EQ(transactions, QStringList{});
}

TEST_F(RecordScreen, AProposedKeyIsWhereANewRecordStartsAndWhatAZeroKeyTakes)
{
    // One above the highest key: 8 while 7 is the last, 9 once OCHO is stored under 8, and 8 again
    // after that row is deleted.
    sizes.header.proposedKey = [](ScreenRecord& size) {
        return Value(Decimal(size.context().db.first("SELECT MAX(TalleNro) FROM TALLES").number() + 1));
    };
    open(sizes);
    EXPECT_EQ(shown(), "INS [8]|U|");
    enter({"0", "", "OCHO"});
    EXPECT_EQ(shown(), "INS [9]|U|") << "after an insert, the next one";
    enter({"7"});
    run(First);
    EXPECT_EQ(shown(), "UPD [1]|C|CHICO");
    run(Last, Next);
    EXPECT_EQ(shown(), "UPD [8]|U|OCHO");

    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(shown(), "INS [8]|U|") << "none is left above the one deleted";
    EXPECT_EQ(stored(), "1|CHICO 3|MEDIO 7|GRANDE");
}

TEST_F(RecordScreenOfTwoUsers, AFreeKeyTriedAfterARefusedInsertKeepsWhatWasTyped)
{
    enter({"4", ""});
    type("MIO");
    other().insert(TALLES::table, {TALLES::TalleNro(4), TALLES::TalleCod("G"), TALLES::TalleDes("SUYO")});
    other().commit();
    run(Confirm);
    EXPECT_EQ(boxes(), "Ya existe el registro");

    run(PreviousField, PreviousField);
    // Key 5 is free. Typing another free key normally drops the values, but after a refused insert
    // MIO has to go along to the new key.
    enter({"5", ""});
    EXPECT_EQ(shown(), "INS 5|U|[MIO]");
    run(PreviousField, PreviousField);
    // Key 4 now has the other user's row, so going there would replace the typed values and must
    // be asked about.
    enter({"4"});
    EXPECT_EQ(boxes(), discardQuestion) << "the typing is still an unsaved change";
    EXPECT_EQ(stored(), "1|CHICO 3|MEDIO 4|SUYO 7|GRANDE");
}

using LookupChain = ScreenFixture<ErpTest>;

TEST_F(LookupChain, AnEmptyCodeNeedsNoRowAlongTheChainWhereAnythingElseDoes)
{
    // Account 10 leads to rubro 0, which has no row, while account 20 leads to 222 and its name.
    add({IMPUTA::Cod_imputa(10), IMPUTA::Cod_rubro(0)});
    add({IMPUTA::Cod_imputa(20), IMPUTA::Cod_rubro(222)});
    add({RUBROS::Cod_rubro(222), RUBROS::Nom_rubro("VENTAS")});
    // The account is wanted for any imputation but none, although account 0 is itself empty.
    const auto imputation =
        ScreenField(CARPTI::CTipImputa)
            .lookUp({.in = IMPUTA::Cod_imputa, .gives = {IMPUTA::Cod_rubro}, .entity = "Cuenta", .optional = true})
            .lookUp({.in = RUBROS::Cod_rubro,
                     .gives = {RUBROS::Nom_rubro},
                     .entity = "Rubro",
                     .optional = true,
                     .by = IMPUTA::Cod_rubro,
                     .optionalWith = CARPTI::CTipImputa});
    open({.heading = {},
          .header = {.table = CARPTI::table},
          .layout = layout::stack({ScreenField(CARPTI::CarpTipo), imputation,
                                   ScreenField(RUBROS::Nom_rubro).displayOnly(), ScreenField(CARPTI::CarpTipoDe)})});

    // A blank imputation passes both lookups. With 10 the second one goes by the imputation typed
    // and not by the rubro 0 found through it, so the absent row is an error.
    enter({"FC", "0"});
    EXPECT_EQ(shown(), "INS FC|0.000||[]");
    run(PreviousField);
    enter({"10"});
    EXPECT_EQ(boxes(), "No existe \"Rubro\"..");
    type("20");
    run(NextField);
    EXPECT_EQ(shown(), "INS FC|20.000|VENTAS|[]");
    EXPECT_EQ(boxes(), "");
}

/// Folder types, one of which an earlier version stored with the accent of its code apart.
template <typename Erp>
class FolderTypes : public ScreenFixture<Erp> {
protected:
    void SetUp() override
    {
        Erp::SetUp();
        if (this->IsSkipped())
            return;
        for (const auto& [code, name] : {std::pair{"ÁB", "APARTE"}, {"BB", "BE"}, {"ZZ", "ZETA"}})
            this->add({CARPTI::CarpTipo(code), CARPTI::CarpTipoDe(name)});
        this->add({FOLDER::CarpTipo("ÁB"), FOLDER::CarpNro(1)});
        for (const char* table : {"CARPTI", "FOLDER"}) {
            const QString statement = QString("UPDATE %1 SET CarpTipo = ? WHERE CarpTipo = ?").arg(table);
            ASSERT_TRUE(this->db.execute(statement, {QString("A\u0301B"), QString("ÁB")}));
        }
        this->db.commit();
        this->open({.heading = {},
                    .header = {.table = CARPTI::table, .guards = {{FOLDER::CarpTipo, " Carpeta "}}},
                    .layout = layout::stack({ScreenField(CARPTI::CarpTipo), ScreenField(CARPTI::CarpTipoDe)})});
    }

    /// Its code is found by its composed form, its row changed in place, and the rows after it are reached.
    void check()
    {
        this->enter({"ÁB"});
        EXPECT_EQ(composed(this->shown()), "UPD ÁB|[APARTE]") << "the code is not taken again";
        this->type("APARTADO");
        this->run(ScreenCommand::Confirm);
        // By code point the stored form begins with a plain A and comes before BB, while the
        // composed Á comes after ZZ. Browsing on from the composed form could therefore miss BB.
        this->run(ScreenCommand::Next);
        EXPECT_EQ(this->shown(), "UPD [BB]|BE") << "the rows between its two forms are not passed over";
        this->run(ScreenCommand::Previous);
        EXPECT_EQ(composed(this->shown()), "UPD [ÁB]|APARTADO");
        EXPECT_EQ(this->boxes(), "");
        this->run(ScreenCommand::Delete);
        EXPECT_EQ(this->boxes(), guardMessage + " Carpeta ") << "a folder of the type stands in its way";
        EXPECT_EQ(this->count("CARPTI"), 3);
        // The row keeps its code as stored and takes the new name. With the count of three above,
        // this shows that no second row was inserted.
        EXPECT_EQ(
            this->count("CARPTI WHERE CarpTipo = ? AND CarpTipoDe = ?", {QString("A\u0301B"), QString("APARTADO")}), 1);
    }
};

using FolderTypesOnSqlite = FolderTypes<ErpTest>;
using FolderTypesOnPostgres = FolderTypes<PostgresTest>;

TEST_F(FolderTypesOnSqlite, AStoredCodeWithItsAccentApartIsFoundChangedAndBrowsedFrom)
{
    check();
}

TEST_F(FolderTypesOnPostgres, AStoredCodeWithItsAccentApartIsFoundChangedAndBrowsedFrom)
{
    check();
}

/// One size, fixed by the caller.
class FixedSize : public ScreenFixture<PostgresTest> {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        if (IsSkipped())
            return;
        // Row 7 gives navigation another record to go to, which the fixed key must prevent.
        for (const int number : {3, 7})
            add({TALLES::TalleNro(number), TALLES::TalleDes("MEDIO")});
        open({.heading = {},
              .header = {.table = TALLES::table, .fixedKey = [](ScreenRecord&) { return Value(Decimal(3)); }},
              .layout = layout::stack({ScreenField(TALLES::TalleNro), ScreenField(TALLES::TalleDes)})});
    }
};

TEST_F(FixedSize, NavigationShowsTheFixedRecordAgainAsItIsStoredAskingOnceAboutEdits)
{
    type("OTRO");
    op.answers = {Answer::No};
    run(First);
    EXPECT_EQ(boxes(), "¿Descarta modificaciones? (S/N)");
    EXPECT_EQ(shown(), "UPD 3|[OTRO]");

    // Another program changes it once the screen has committed, which ends its lock.
    db.commit();
    other().update({TALLES::TalleDes("MEDIANO")}, {TALLES::TalleNro(3)});
    other().commit();
    op.answers = {Answer::Yes};
    // Yes drops OTRO, and record 3 is read again from the database, which is how the other
    // program's MEDIANO gets on screen.
    run(Next);
    EXPECT_EQ(boxes(), "¿Descarta modificaciones? (S/N)");
    EXPECT_EQ(shown(), "UPD 3|[MEDIANO]") << "never another record";
    run(Last, Previous);
    EXPECT_EQ(boxes(), "");
}

} // namespace
} // namespace telvoran
