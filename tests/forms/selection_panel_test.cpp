/*
 * Tests a selection panel: filter fields above a list that is loaded in pages, with buttons to
 * confirm, leave or add. The fixture holds the definition and the arguments; a test adjusts them,
 * adds maps and calls open(), then drives the panel by keys and focus moves. A confirmed choice
 * comes back in arguments[0], and error boxes collect in op.errors. Some tests use the panel
 * without a list, as a dialog, and two others check the pattern matching behind its text filter.
 */
#include "forms/panel/selection_panel.h"

#include "platform/values/text.h"
#include "support/forms/form_fixture.h"
#include "tables/maps.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

// Serve as positions both in the filter fields and in the list's columns, so the two have to be
// declared in the same order.
enum { Code, Name };

const QString noRows = "No hay registros que cumplan la condición";

template <typename Installation>
class OverMaps : public Installation {
protected:
    void addMaps(const QStringList& names, int firstCode = 1)
    {
        for (const QString& name : names)
            this->db.insert(MAPA::table, {MAPA::MapaCod(firstCode++), MAPA::MapaDes(name)});
        this->db.commit();
    }

    // Replaces the panel of an earlier call, whose reference must not be used afterwards. Changes
    // to definition are made before this call.
    SelectionPanel& open() { return m_panel.emplace(this->ctx, definition, arguments); }

    [[nodiscard]] std::vector<int> codes() const
    {
        std::vector<int> listed;
        for (const auto& line : m_panel->list().lines())
            listed.push_back(line.row[MAPA::MapaCod]);
        return listed;
    }

    [[nodiscard]] int current() const { return m_panel->list().current().row[MAPA::MapaCod]; }

    PanelDefinition definition{
        .fields = {PanelField::startValue("Mapa", MAPA::MapaCod), PanelField::prefix("Nombre", MAPA::MapaDes)},
        .list = {.columns = {{"Mapa", MAPA::MapaCod}, {"Nombre", MAPA::MapaDes}},
                 .order = {MAPA::MapaCod},
                 .pageSize = 3},
        .add = {opens("tmapa")},
    };
    // A starting value that shows whether the panel has written its answer: 77 is still there
    // after a plain close.
    Arguments arguments{Decimal(77)};

private:
    std::optional<SelectionPanel> m_panel;
};

using Panel = OverMaps<WithForms<ErpTest>>;
using PanelOnPostgres = OverMaps<WithForms<PostgresTest>>;

TEST_F(Panel, OnlyAConfirmWritesTheArgumentAndAnEmptyListGivesZero)
{
    addMaps({"A", "B"});
    auto& left = open();
    left.step(1);
    left.close();
    EXPECT_EQ(valueAs<int>(arguments[0]), 77);

    auto& confirmed = open();
    confirmed.step(1);
    confirmed.enterKey();
    EXPECT_TRUE(confirmed.isClosed());
    EXPECT_EQ(valueAs<int>(arguments[0]), 2);

    auto& empty = open();
    // The codes are 1 and 2, so a start value of 3 leaves the list empty.
    empty.setValue(Code, Decimal(3));
    empty.refresh();
    empty.confirm();
    EXPECT_EQ(valueAs<int>(arguments[0]), 0);
}

TEST_F(Panel, EnterOnAButtonReachedFromTheGridConfirmsOnlyWhileARowIsThereToChoose)
{
    addMaps({"A", "B"});
    auto& listed = open();
    listed.step(1);
    listed.tab();
    listed.tab();
    ASSERT_EQ(listed.focus(), PanelFocus::button(PanelButton::Exit));
    // Enter on Exit chooses row 2 here because the focus came from a list with rows. With an empty
    // list the same key returns false and leaves the argument alone.
    EXPECT_TRUE(listed.enterKey());
    EXPECT_EQ(valueAs<int>(arguments[0]), 2);

    arguments[0] = Decimal(77);
    auto& empty = open();
    empty.setValue(Code, Decimal(3));
    empty.refresh();
    for (const PanelButton button : {PanelButton::Confirm, PanelButton::Exit, PanelButton::Add}) {
        empty.moveFocus(PanelFocus::button(button));
        EXPECT_FALSE(empty.enterKey()) << "the button is pressed as by Space";
    }
    EXPECT_FALSE(empty.isClosed());
    EXPECT_EQ(valueAs<int>(arguments[0]), 77);
    // In the grid itself Enter is the confirm, which an empty list answers with the empty key.
    empty.moveFocus(PanelFocus::grid());
    EXPECT_TRUE(empty.enterKey());
    EXPECT_EQ(valueAs<int>(arguments[0]), 0);
}

TEST_F(Panel, TextFiltersArePrefixesWithWildcards)
{
    // The column holds 30 characters. The emoji is one character but two UTF-16 units, so the
    // second text is 31 units long and must still be found.
    const QString full(30, u'Z');
    // At the column's width, an emoji; and a letter whose accent is written apart.
    const QString withEmoji = QString(29, u'Y') + "😀";
    addMaps({"ABETO", "CABO", "abeto", " AB", full, "A\\B", withEmoji, "A\u0301LAMO"});
    db.execute("INSERT INTO MAPA (MapaCod) VALUES (9)");
    auto& panel = open();

    // Six codes for the empty filter are the two pages of three loaded at first, not the whole
    // table. Trailing spaces are dropped but a leading one counts, case matters, % and _ are
    // wildcards, and a backslash or a quote stands for itself.
    const std::pair<QString, std::vector<int>> cases[] = {
        {"", {1, 2, 3, 4, 5, 6}},
        {"AB  ", {1}},
        {"%AB", {1, 2, 4}},
        {"_A", {2, 4}},
        {" A", {4}},
        {full, {5}},
        {"A\\", {6}},
        {"' OR '1'='1", {}},
        {withEmoji, {7}},
        {"ÁL", {8}},
        {"A\u0301L", {8}},
    };
    for (const auto& [typed, listed] : cases) {
        panel.setValue(Name, typed);
        panel.refresh();
        EXPECT_EQ(codes(), listed) << typed.toStdString();
    }
}

TEST_F(Panel, AChangedFilterWaitsForTheGridOrForAnEvent)
{
    addMaps({"A", "B", "C"});
    auto& panel = open();
    // The first Enter moves from the code to the name and reloads nothing; the second reaches the
    // grid, and the list then starts at 2.
    panel.moveFocus(PanelFocus::field(Code));
    panel.setValue(Code, Decimal(2));
    panel.enterKey();
    EXPECT_THAT(codes(), ElementsAre(1, 2, 3));
    panel.enterKey();
    EXPECT_THAT(codes(), ElementsAre(2, 3));

    // Once "Renovar" has taken what is being typed, leaving the field reloads nothing.
    panel.backTab();
    panel.setValue(Name, "C");
    panel.refresh();
    addMaps({"C"}, 4);
    panel.tab();
    EXPECT_THAT(codes(), ElementsAre(3));

    panel.backTab();
    panel.setValue(Name, "B");
    panel.backTab();
    panel.raise({});
    EXPECT_THAT(codes(), ElementsAre(2));

    // Moving to a button does not reload, so the confirm still takes row 2, although no map has a
    // code of 9 or more.
    panel.setValue(Code, Decimal(9));
    panel.moveFocus(PanelFocus::button(PanelButton::Confirm));
    panel.confirm();
    EXPECT_EQ(valueAs<int>(arguments[0]), 2) << "a row of the old list";
}

TEST_F(Panel, TheEmptyListMessageIsClearedButNoOther)
{
    auto& panel = open();
    EXPECT_EQ(forms.status(), noRows);
    addMaps({"A"});
    panel.refresh();
    EXPECT_EQ(forms.status(), "");

    forms.setStatus(ctx, "Otro");
    panel.refresh();
    EXPECT_EQ(forms.status(), "Otro");
}

TEST_F(Panel, ADeferredListIsFirstReadWhenTheGridTakesTheFocus)
{
    definition.list.deferred = true;
    auto& panel = open();
    panel.tab();
    EXPECT_EQ(forms.status(), "");

    addMaps({"A"});
    panel.tab();
    EXPECT_THAT(codes(), ElementsAre(1));
}

TEST_F(Panel, PagesComeAsTheRowMovesDownAndASortCoversThoseLoaded)
{
    addMaps({"F", "B", "D", "B", "E", "C", "A", "A", "A", "A", "A"});
    auto& panel = open();
    panel.step(2);
    EXPECT_EQ(panel.list().size(), 6);

    // Sorts the six rows loaded and goes to the first, 2. Both B rows stay in code order, 2 before
    // 4, in either direction.
    panel.sortBy(Name);
    EXPECT_THAT(codes(), ElementsAre(2, 4, 6, 3, 5, 1));
    EXPECT_EQ(current(), 2);
    panel.sortBy(Name);
    // Moving down loads another page. Its rows 7, 8 and 9 go to the end unsorted, although their A
    // would come last here anyway; refresh() then brings back the order by code.
    panel.step(3);
    EXPECT_THAT(codes(), ElementsAre(1, 5, 3, 6, 2, 4, 7, 8, 9));

    panel.refresh();
    EXPECT_THAT(codes(), ElementsAre(1, 2, 3, 4, 5, 6));
    panel.backTab();
    panel.lastRow();
    EXPECT_EQ(current(), 11);
    EXPECT_EQ(panel.focus(), PanelFocus::grid());
}

TEST_F(Panel, ASortGoesInSpanishOrder)
{
    addMaps({"Unión", "Ñandú", "Zapallo", "Peñarol", "álamo", "Nacional"});
    auto& panel = open();
    panel.sortBy(Name);
    // Á sorts with A, and Ñ between N and O. By code point both would come after Z.
    EXPECT_THAT(codes(), ElementsAre(5, 6, 2, 4, 1, 3));
    panel.sortBy(Name);
    EXPECT_THAT(codes(), ElementsAre(3, 1, 4, 2, 6, 5));
}

TEST_F(Panel, TheRowAfterTheTenThousandthThatIsKeptEndsTheLoadWithOneBox)
{
    definition.list.keeps = [](const Row& row) { return !isBlank(row[MAPA::MapaDes]); };
    // The five blank names are not kept, so they do not count towards the limit and bring no box.
    // Further down, B is the 10,001st row kept and ends the load, and a second lastRow() must not
    // repeat the message.
    addMaps(QStringList(10'000, "A") + QStringList(5, ""));
    auto& panel = open();
    panel.lastRow();
    EXPECT_EQ(current(), 10'000);
    EXPECT_THAT(op.errors, ElementsAre());

    addMaps({"B", "C"}, 20'000);
    panel.refresh();
    panel.lastRow();
    panel.lastRow();
    EXPECT_EQ(current(), 10'000);
    EXPECT_THAT(op.errors, ElementsAre("Número de lineas excedió el límite de10000"));
}

TEST_F(Panel, AddReloadsAndMayKeepThePlaceOrRefuse)
{
    addMaps(QStringList(9, "A"), 11);
    int added = 0;
    standIn("tmapa", {}, [&](Arguments&) { addMaps({"N"}, ++added); });
    const auto pressAddOnTheEighthRow = [&]() -> SelectionPanel& {
        auto& panel = open();
        for (int row = 1; row < 8; ++row)
            panel.step(1);
        panel.moveFocus(PanelFocus::button(PanelButton::Add));
        panel.add();
        return panel;
    };

    EXPECT_EQ(pressAddOnTheEighthRow().focus(), PanelFocus::grid());
    EXPECT_EQ(current(), 1);

    definition.add.keepsPlace = definition.add.focusStaysOnButton = true;
    // What is kept is the position and not the map. With maps 1 and 11 to 19 the eighth row is 17;
    // once the form has added 2, the eighth is 16.
    EXPECT_EQ(pressAddOnTheEighthRow().focus(), PanelFocus::button(PanelButton::Add));
    EXPECT_EQ(current(), 16);

    // The refusal keeps the form from being run, so the count of added maps stays at 2.
    definition.add = {.run = opens("tmapa"), .refusal = "No"};
    pressAddOnTheEighthRow();
    EXPECT_EQ(current(), 16);
    EXPECT_EQ(added, 2);
    EXPECT_THAT(op.errors, ElementsAre("No"));
}

TEST_F(Panel, ADialogConfirmsOnLeavingItsLastFieldForwardsByKey)
{
    int confirms = 0;
    definition.list = {};
    // A fixed field takes no focus, so Name is still the last field to leave. Tab from there
    // confirms, while a direct move to a button does not.
    definition.fields.push_back(PanelField("Módulo", "XXX").fixedAt("VEN"));
    definition.enter = [&](SelectionPanel&) { ++confirms; };
    auto& dialog = open();

    dialog.enterKey();
    dialog.backTab();
    dialog.tab();
    dialog.lastRow();
    dialog.moveFocus(PanelFocus::button(PanelButton::Exit));
    EXPECT_FALSE(dialog.enterKey());
    EXPECT_EQ(confirms, 0);

    dialog.moveFocus(PanelFocus::field(Name));
    dialog.tab();
    EXPECT_EQ(confirms, 1);
}

TEST_F(PanelOnPostgres, BlocksMeetWithoutAGapAmongTiesAndNulls)
{
    definition.fields.pop_back();
    // With 600 rows to a name, a read that goes on from the last name alone would lose or repeat
    // rows; the code settles the order among them. Null names have to come first as a group, then
    // A, then B.
    definition.list.order = {MAPA::MapaDes, MAPA::MapaCod};
    definition.list.nullsFirst = true;
    addMaps(QStringList(600, "B"), 1001);
    addMaps(QStringList(600, "A"), 2001);
    addMaps(QStringList(8, ""), 3001);
    db.execute("UPDATE MAPA SET MapaDes = NULL WHERE MapaCod > 3000");

    open().lastRow();

    std::vector<int> expected;
    for (const auto& [first, length] : {std::pair(3001, 8), {2001, 600}, {1001, 600}}) {
        for (int code = first; code < first + length; ++code)
            expected.push_back(code);
    }
    EXPECT_EQ(codes(), expected);
}

TEST_F(PanelOnPostgres, ARowHeldByAnotherUserIsListedAndACancelledFetchEndsTheLoad)
{
    addMaps(QStringList(20, "A"));
    ASSERT_TRUE(other().findForUpdate({MAPA::MapaCod(2)}));
    auto& panel = open();

    // From here on each statement fails. The six rows already loaded stay listed, and the second
    // lastRow() must not try again with another box.
    db.watch([](const QString&) { return DriverError{"HY008", 0, "cancelled"}; });
    panel.lastRow();
    panel.lastRow();

    EXPECT_THAT(codes(), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(op.errors.size(), 1);
}

TEST(Like, ThePatternThatTheServerIsGivenHoldsEveryFormInWhichACharacterMayBeStored)
{
    for (char32_t code = 0; code <= 0x10ffff; ++code) {
        if (QChar::isSurrogate(code))
            continue;
        const QString stored = QString::fromUcs4(&code, 1);
        const QString character = stored.normalized(QString::NormalizationForm_C);
        // Leaves characters whose composed form is a different single one from the space up to
        // U+00BF, as the Kelvin sign U+212A becomes K. A pattern beginning with a plain K would
        // miss the stored sign, whereas _ matches any one character.
        if (character == stored || character.size() != 1 || character.front() < u' ' || character.front() > u'\u00bf')
            continue;
        const Condition condition = startingWith(MAPA::MapaDes, character);
        ASSERT_EQ(condition.parameters.size(), 1u) << std::hex << static_cast<uint>(code);
        EXPECT_TRUE(toText(condition.parameters.front().value).startsWith(u'_')) << std::hex << static_cast<uint>(code);
    }
}

TEST(Like, FollowsTheRulesOfSql)
{
    // The pattern has to cover the whole text, case and trailing spaces included. A letter with
    // its accents counts as one character: _ takes E with a mark below it, but a plain E in the
    // pattern does not match that letter.
    const std::tuple<QString, QString, bool> cases[] = {
        {"", "%%", true},
        {"", "_", false},
        {"AB", "A", false},
        {"A ", "A_", true},
        {"A1X12", "A%12", true},
        {"A12X", "A%12", false},
        {"ab", "AB%", false},
        {"A.B", "A.%", true},
        // A text stored with its accents apart matches as composed.
        {"CAFE\u0301 X", "CAFÉ%", true},
        {"CAFE\u0301", "CAFE_", false},
        {"CAFE\u0331", "CAFE%", false},
        // By characters as a reader reads them, in whatever form each was stored.
        {"E\u0331X", "_X", true},
        {"\u212bNGSTROM", "Å%", true},
        {"\u212a12", "K1%", true},
        {"O\u0301\u031bX", "Ớ_", true},
    };
    for (const auto& [text, pattern, matches] : cases)
        EXPECT_EQ(matchesLike(text, pattern), matches) << text.toStdString() << " " << pattern.toStdString();
}

TEST_F(Panel, AHiddenFieldFiltersWithoutTakingTheFocus)
{
    addMaps({"ANCHO", "ALTO", "BAJO"});
    definition.fields = {PanelField::prefix("Nombre", MAPA::MapaDes).hidden()};
    auto& panel = open();
    EXPECT_THAT(codes(), ElementsAre(1, 2, 3));
    panel.setValue(0, QString("A"));
    panel.refresh();
    EXPECT_THAT(codes(), ElementsAre(1, 2));
    // With its one field hidden, going back from the grid wraps round to the last button.
    panel.backTab();
    EXPECT_EQ(panel.focus(), PanelFocus::button(PanelButton::Add));
}

TEST_F(Panel, ADialogConfirmsOnlyFromTheFieldThatItNames)
{
    int confirmed = 0;
    definition.list = {};
    definition.enter = [&](SelectionPanel&) { ++confirmed; };
    definition.confirmingField = Name;
    // The named field is now fixed and cannot take the focus, so Tab goes from the code straight
    // to Confirm and nothing is confirmed. Once it can be entered again, the second Tab leaves it
    // and confirms.
    definition.fields[Name] = definition.fields[Name].fixedAt(QString());
    auto& panel = open();
    panel.tab();
    EXPECT_EQ(panel.focus(), PanelFocus::button(PanelButton::Confirm));
    EXPECT_EQ(confirmed, 0);

    definition.fields[Name] = PanelField::prefix("Nombre", MAPA::MapaDes);
    auto& named = open();
    named.tab();
    named.tab();
    EXPECT_EQ(confirmed, 1);
}

} // namespace
} // namespace telvoran
