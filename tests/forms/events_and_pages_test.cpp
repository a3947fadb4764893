/*
 * Drives two screens over the colour table: one edits a record across three pages, the other shows
 * a record without editing it. Their definitions name events, which the tests run by button,
 * directly or through raise. On the first screen the events append to marks or add to ColrBlue, so
 * a test can tell how often they ran and what the record held. focus() sums up the state as text
 * such as 1 ColrAbrv, with pages counted from zero.
 */
#include "support/forms/screen_fixture.h"
#include "tables/attributes.h"

#include <stdexcept>

namespace telvoran {
namespace {

/// A record over three tab pages: the last takes no input, and holds only the button back to the first,
/// on which Tab stops.
class ColourPages : public ScreenFixture<ErpTest> {
protected:
    void SetUp() override
    {
        ErpTest::SetUp();
        add({COLOR::ColrCod(1), COLOR::ColrDes("ROJO"), COLOR::ColrAbrv("R"), COLOR::ColrRed(255)});
    }

    [[nodiscard]] QString focus() const
    {
        // The button is asked for first, since the line below needs a field to have the focus.
        if (const ScreenEvent* button = screen->focusedButton())
            return QString::number(screen->frontPage()) + " " + button->name;
        return QString::number(screen->frontPage()) + " " + screen->focusedField()->column.name;
    }

    void press(const QString& event)
    {
        // The name has to be in the definition, since the result of the search is used as it is.
        screen->run(*std::ranges::find(screen->definition().events, event, &ScreenEvent::name));
    }

    [[nodiscard]] bool isEnabled(const QString& event) const
    {
        return screen->isEnabled(*std::ranges::find(screen->definition().events, event, &ScreenEvent::name));
    }

    ScreenDefinition colours()
    {
        // Tells when the name is present, so the warning takes its negation: an empty name is
        // warned about and let through, while X is refused.
        const auto named = [](const ScreenRecord& colour) { return !isEmpty(colour.value(COLOR::ColrDes)); };
        const auto name =
            ScreenField(COLOR::ColrDes)
                .warn(std::not_fn(named), {.text = "Sin nombre", .title = "Color", .icon = BoxIcon::Exclamation})
                .require([](const ScreenRecord& colour) { return trimRight(colour[COLOR::ColrDes]) != "X"; }, "No X");
        // Returns true whatever the record holds; the raised event is what leaves a trace of the
        // check.
        const auto red = ScreenField(COLOR::ColrRed).rule([](ScreenRecord& colour) {
            colour.raise("MARCA");
            return true;
        });
        using namespace layout;
        return {
            .heading = {},
            .header = {.table = COLOR::table},
            .layout = pages({page("Uno", {ScreenField(COLOR::ColrCod), name, button("SIGUE")}),
                             page("Dos", {ScreenField(COLOR::ColrAbrv), red, button("SIGUE")}),
                             page("Tres", {ScreenField(COLOR::ColrGreen).displayOnly(),
                                           ScreenField(COLOR::ColrBlue).displayOnly(), button("INICIO")})}),
            .pageButtonsStopPassing = true,
            .events = {{.name = "SIGUE",
                        .label = "Sigue",
                        .run = [](ScreenRecord& colour) { colour.showPage(colour.frontPage() + 1); }},
                       {.name = "INICIO", .label = "Inicio", .run = [](ScreenRecord& colour) { colour.showPage(0); }},
                       {.name = "MARCA",
                        .run =
                            [this](ScreenRecord& colour) {
                                // Takes the name as the record holds it at this moment; the line
                                // below makes ColrBlue a count of the runs.
                                marks << trimRight(colour[COLOR::ColrDes]);
                                colour.set(COLOR::ColrBlue(colour[COLOR::ColrBlue] + 1));
                            }},
                       {.name = "OTRA", .run = [](ScreenRecord& colour) { colour.raise("MARCA"); }},
                       {.name = "ELEGIR",
                        .key = "F12",
                        .enabledWhen =
                            [](const ScreenRecord& colour) { return colour.lastEntered() == COLOR::ColrCod; },
                        .run = [this](ScreenRecord&) { marks << "ELEGIR"; }},
                       {.name = "BORRAR",
                        .enabledWhen = [](const ScreenRecord& colour) { return colour.mode() == RecordMode::Update; },
                        .run = [this](ScreenRecord&) { marks << "BORRAR"; }}},
        };
    }

    QStringList marks;
};

TEST_F(ColourPages, EachPageGoesBackToItsLastFieldAndAPageWithoutInputToItsButton)
{
    open(colours());
    // Empty text given to enter leaves a field as it is: the name is still ROJO when it is marked
    // below.
    enter({"", ""});
    EXPECT_EQ(focus(), "1 ColrAbrv") << "Tab goes on to the next page";
    screen->showPage(0);
    EXPECT_EQ(focus(), "0 ColrDes") << "an earlier page goes back to its last field";
    press("SIGUE");
    EXPECT_EQ(focus(), "1 ColrAbrv");
    run(NextField);
    // The focus stands on ColrRed now, so leaving the page runs its rule, and with it MARCA, for
    // the first time.
    press("SIGUE");
    EXPECT_EQ(focus(), "2 INICIO");
    EXPECT_EQ(marks, QStringList{"ROJO"}) << "the fields passed on the way were checked";
    run(Enter);
    EXPECT_EQ(focus(), "0 ColrDes");

    screen->showPage(1);
    EXPECT_EQ(focus(), "1 ColrAbrv") << "a later page's tab goes to its first field";
    screen->showPage(2);
    EXPECT_EQ(focus(), "2 INICIO");
    run(Prompt);
    EXPECT_EQ(focus(), "2 INICIO") << "F4 on a button does nothing";
    run(PreviousField);
    EXPECT_EQ(focus(), "1 ColrRed") << "Shift+Tab goes back from the button";
    run(NextField);
    EXPECT_EQ(focus(), "2 INICIO") << "Tab shows the page that takes no input before it confirms";
    run(NextField);
    EXPECT_EQ(focus(), "0 ColrCod") << "Tab from the button on the last page confirms";
    // ColrBlue starts at 0; one run gave the mark above, and two more followed.
    EXPECT_EQ(committed({COLOR::ColrCod, COLOR::ColrBlue}), "1|3") << "the red rule ran each time it was passed";
    EXPECT_EQ(boxes(), "");
}

TEST_F(ColourPages, AWarningOpensOverTheRepaintedRecordAndTheChecksGoOn)
{
    open(colours());
    QStringList repainted;
    // Records how many messages had been given when the repaint came; the 0 expected below means
    // that the empty name was painted before the warning opened.
    screen->onRepaint([&] { repainted << QString::number(op.messages.size()) + " " + shown(); });
    enter({""});
    // Unlike enter, typing empty text clears the field, which shows as [] below.
    type("");
    run(NextField);
    EXPECT_EQ(op.messages, QStringList{"Sin nombre"});
    EXPECT_EQ(repainted, QStringList{"0 UPD 1|[]|R|255|0|0"});
    EXPECT_EQ(focus(), "1 ColrAbrv");

    screen->showPage(0);
    // X is not empty, so the warning is passed over and the requirement refuses it; the count of
    // messages stays at 1.
    type("X");
    run(NextField);
    EXPECT_EQ(boxes(), "No X") << "a refusal after a warning that is not given";
    EXPECT_EQ(op.messages.size(), 1);
}

TEST_F(ColourPages, EventsAreRaisedByNameAndEnabledByAConditionOnTheRecord)
{
    open(colours());
    // The screen opens on the key with record 1 found, so both conditions hold.
    EXPECT_TRUE(isEnabled("ELEGIR"));
    EXPECT_TRUE(isEnabled("BORRAR"));
    press("BORRAR");
    // No row has key 7, so the record turns into a new one and the focus moves on to the name.
    enter({"7"});
    EXPECT_FALSE(isEnabled("ELEGIR")) << "the key is no longer the field entered last";
    EXPECT_FALSE(isEnabled("BORRAR")) << "a new record";
    // Running a disabled event does nothing, so neither of these adds a mark.
    press("ELEGIR");
    press("BORRAR");
    type("AZUL");
    // The text being typed reaches the record before the event runs: OTRA raises MARCA, which
    // notes AZUL.
    press("OTRA");
    EXPECT_EQ(marks, (QStringList{"BORRAR", "AZUL"}));
    EXPECT_EQ(shown(), "INS 7|[AZUL]||0|0|1");

    EXPECT_THROW(screen->raise("NINGUNA"), std::logic_error);
}

/// A view of one colour over two pages, which a lookup and an edited field's checks would refuse.
class ColourView : public ScreenFixture<ErpTest> {
protected:
    void SetUp() override
    {
        ErpTest::SetUp();
        add({COLOR::ColrCod(1), COLOR::ColrDes("ROJO"), COLOR::ColrRed(255)});
    }

    ScreenDefinition view(int code)
    {
        // An edited field would be stopped by this rule, and by the minimum of 300 against a
        // stored 255. shownOnly has to put both out of play, along with the prompt.
        const auto refused = [](ScreenRecord& colour) { return colour.refuse("Nunca"); };
        using namespace layout;
        const auto edited = stack({ScreenField(COLOR::ColrDes).capitals().rule(refused).prompt("wselcolr"),
                                   ScreenField(COLOR::ColrRed).atLeast(300, "Rojo")});
        // The key function captures code by value, because the definition is used after view has
        // returned.
        return {
            .heading = {},
            .header = {.table = COLOR::table, .fixedKey = [code](ScreenRecord&) { return Value(Decimal(code)); }},
            .layout = pages({page("Uno", {ScreenField(COLOR::ColrCod).displayOnly(), button("SIGUE")}),
                             page("Dos", {shownOnly(edited)})}),
            .isView = true,
            .events = {{.name = "SIGUE",
                        .label = "Sigue",
                        .run = [](ScreenRecord& colour) { colour.showPage(colour.frontPage() + 1); }},
                       {.name = "RENOVAR",
                        .label = "Renovar",
                        .run = [](ScreenRecord& colour) { colour.readAgain(); }}},
        };
    }

    void press(const QString& event)
    {
        screen->run(*std::ranges::find(screen->definition().events, event, &ScreenEvent::name));
    }
};

TEST_F(ColourView, AViewShowsItsRecordWithoutALockWorksItsEventsAndReadsItAgain)
{
    open(view(1));
    EXPECT_EQ(screen->mode(), RecordMode::Display);
    EXPECT_EQ(shown(), "DSP 1|ROJO|255");
    EXPECT_FALSE(screen->isEnabled(Confirm));
    EXPECT_FALSE(screen->isEnabled(First));
    EXPECT_TRUE(screen->level().field(1).promptPanel.isEmpty()) << "a field only shown prompts nothing";

    // None of these may close the view, open a box or touch the row, which is still there to be
    // changed below.
    run(Enter, NextField, Confirm, Delete, Next);
    EXPECT_FALSE(screen->isClosed()) << "Enter does not close a view";
    press("SIGUE");
    EXPECT_EQ(screen->frontPage(), 1);

    // The row is not held: another program changes it, and then deletes it.
    other().update({COLOR::ColrDes("GRANATE")}, {COLOR::ColrCod(1)});
    other().commit();
    // The view goes on showing what it read until RENOVAR reads the row again.
    EXPECT_EQ(shown(), "DSP 1|ROJO|255");
    press("RENOVAR");
    EXPECT_EQ(shown(), "DSP 1|GRANATE|255");
    other().remove({COLOR::ColrCod(1)});
    other().commit();
    press("RENOVAR");
    EXPECT_EQ(shown(), "DSP 1||0") << "a record that has gone leaves its key alone";
    EXPECT_EQ(boxes(), "");
    // The view has not written the lost record back, though it still shows its key.
    EXPECT_EQ(count("COLOR"), 0);

    run(Exit);
    EXPECT_TRUE(screen->isClosed());
}

TEST_F(ColourView, AViewOfAKeyWithoutARowShowsTheKeyAlone)
{
    open(view(9));
    // The same picture as for a deleted row: the key stays, the name is empty and the number is 0.
    EXPECT_EQ(shown(), "DSP 9||0");
    EXPECT_EQ(boxes(), "");
}

} // namespace
} // namespace telvoran
