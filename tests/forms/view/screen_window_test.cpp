/*
 * Drives a record screen over the TALLES table and checks focus, editing, refusals, buttons, tips
 * and help. The fixture keeps a ScreenDefinition that its form returns at every opening; a test
 * adjusts it, queues a script under the title "Talles" and calls openForm, which returns when the
 * script has closed the window. What was stored is then read from the database, and op.errors
 * shows whether any message came up. The paste test is shared by two installations, and a few
 * tests build a FieldEditor alone, with no screen round it.
 */
#include "forms/view/screen_window.h"

#include "forms/view/field_editor.h"
#include "forms/view/panel_window.h"
#include "platform/os/files.h"
#include "support/widgets/form_fixture.h"
#include "tables/attributes.h"
#include "tables/installation.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>

namespace telvoran {
namespace {

/// Counts the windows that show, boxes and screens alike.
class ShownWindows : public QObject {
public:
    // A filter on the application sees the events of all its objects, so no window has to be known
    // beforehand. The application must exist before this object is made.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

    // Counts Show events, so a window that is hidden and shown again counts twice.
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast is valid only after isWidgetType, because objects that are not widgets pass
        // through here too. isWindow leaves out the child widgets, which get a Show event of their
        // own.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            ++count;
        // False lets the event go on to its receiver; true would swallow it.
        return false;
    }
};

// The base class is a parameter so that the same screen can be tested on different databases.
// Since it depends on the template, its members have to be reached through `this->` here.
template <typename Installation>
class SizesOnScreen : public Installation {
protected:
    SizesOnScreen()
    {
        // Returns the member as it stands at each opening, so a test can change the definition
        // between two calls of openForm.
        this->forms.add(screenForm("sizes", {}, [this](Arguments&) { return definition; }));
    }

    /// A NUL pasted into a field is refused with its reason, and lines pasted into it are one line.
    void pasteIntoTheName()
    {
        this->user.expect("Talles", [](DrivenWindow& sizes) {
            sizes.type("7");
            sizes.press("Enter");
            // Put together from parts because a literal with a NUL inside would end there when
            // turned into a QString. The message counts places from 1, so after "ab" the NUL is at
            // 3.
            QGuiApplication::clipboard()->setText(QString("ab") + QChar(0) + "cd");
            sizes.press("Ctrl+V");
            EXPECT_EQ(sizes.text("Nombre"), "");
            EXPECT_EQ(QToolTip::text(), "El texto tiene un carácter nulo en el lugar 3, que no se puede guardar.");
            sizes.screenshot("pasted-nul");
            // The line end of two characters becomes one space and so does the tab, which leaves a
            // text without doubled spaces.
            QGuiApplication::clipboard()->setText("Talle\r\nsiete\tXL");
            sizes.press("Ctrl+V");
            EXPECT_EQ(sizes.text("Nombre"), "Talle siete XL");
            // Enter in the last field stores the record, so the Esc that follows only has to leave
            // the screen.
            sizes.press("Enter");
            sizes.press("Esc");
        });
        openForm(this->ctx, "sizes");
        EXPECT_EQ(this->op.errors, QStringList());
        // Trimmed so that any padding added by the column does not count as a difference.
        EXPECT_EQ(this->db.find({TALLES::TalleNro(7)})[TALLES::TalleDes].trimmed(), "Talle siete XL");
    }

    ScreenDefinition definition{
        .heading = {"Talles", "TTalles"},
        .header = {.table = TALLES::table},
        .layout = layout::stack({ScreenField(TALLES::TalleNro, "Talle"), ScreenField(TALLES::TalleDes, "Nombre")}),
    };
};

using ScreenOnScreen = SizesOnScreen<FormTest>;
using ScreenOnScreenOnPostgres = SizesOnScreen<PostgresFormTest>;

TEST_F(ScreenOnScreen, AStartThatRefusesShowsItsBoxOverNoWindow)
{
    definition.start = [](ScreenRecord& sizes) { return sizes.refuse("Modo no válido: XYZ"); };
    ShownWindows shown;
    // No script is queued for this opening because no window is expected; the refusal goes to
    // op.errors.
    openForm(ctx, "sizes");
    EXPECT_EQ(shown.count, 0);
    EXPECT_EQ(op.errors, QStringList{"Modo no válido: XYZ"});

    definition.start = [](ScreenRecord&) { return true; };
    user.expect("Talles", [](DrivenWindow& sizes) { sizes.press("Esc"); });
    openForm(ctx, "sizes");
    // The same counter runs through both openings, so 1 means one window in all, the one of the
    // start that succeeded.
    EXPECT_EQ(shown.count, 1);
}

TEST_F(ScreenOnScreen, APageButtonHoldsTheFocusOfAPageWithoutInputAndEnterPressesIt)
{
    add({TALLES::TalleNro(1), TALLES::TalleDes("CHICO"), TALLES::TalleCod("C")});
    using namespace layout;
    // The second page has just a field that is shown but cannot be edited, which leaves its button
    // as the one place for the focus.
    definition.layout = pages({page("Uno", {ScreenField(TALLES::TalleNro, "Talle"),
                                            ScreenField(TALLES::TalleDes, "Nombre"), button("SIGUE")}),
                               page("Dos", {ScreenField(TALLES::TalleCod, "Código").displayOnly(), button("INICIO")})});
    definition.events = {
        {.name = "SIGUE",
         .label = "Sigue",
         .icon = Icon::Last,
         .toolTip = "Sigue",
         .run = [](ScreenRecord& size) { size.showPage(size.frontPage() + 1); }},
        {.name = "INICIO", .label = "Inicio", .run = [](ScreenRecord& size) { size.showPage(0); }},
    };
    user.expect("Talles", [](DrivenWindow& sizes) {
        sizes.press("Enter");
        EXPECT_EQ(sizes.focus(), "Nombre");
        const auto buttons = sizes.widget()->findChildren<QPushButton*>();
        // Found by its tip, since a button with a picture has an empty text.
        const auto next = std::ranges::find(buttons, QString("Sigue"), &QPushButton::toolTip);
        ASSERT_NE(next, buttons.end());
        EXPECT_EQ((*next)->text(), "") << "a button with a picture shows no caption";
        sizes.click("Sigue");
        EXPECT_EQ(sizes.focus(), "Inicio");
        EXPECT_EQ(sizes.widget()->findChild<QTabWidget*>()->currentIndex(), 1);
        sizes.screenshot("page-button");
        sizes.press("Enter");
        // Talle is the first field of this page, so landing on Nombre shows that the page
        // remembers where its focus was.
        EXPECT_EQ(sizes.focus(), "Nombre") << "back to the field that last had the focus there";
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(op.errors, QStringList());
}

TEST_F(ScreenOnScreen, EnterInAMultiLineBoxStartsANewLineAndOnlyTabLeavesIt)
{
    definition.layout = layout::stack({ScreenField(TALLES::TalleNro, "Talle"),
                                       ScreenField(TALLES::TalleDes, "Nombre").masked(Mask::memo(20)),
                                       ScreenField(TALLES::TalleCod, "Código")});
    user.expect("Talles", [](DrivenWindow& sizes) {
        sizes.type("4");
        // Talle is an ordinary field, so here Enter still moves on. In Nombre the same key becomes
        // part of the text.
        sizes.press("Enter");
        sizes.type("uno");
        sizes.press("Enter");
        sizes.type("dos");
        EXPECT_EQ(sizes.focus(), "Nombre");
        EXPECT_EQ(sizes.text("Nombre"), "uno\ndos");
        sizes.press("Tab");
        EXPECT_EQ(sizes.focus(), "Código");
        sizes.press("Shift+Tab");
        EXPECT_EQ(sizes.focus(), "Nombre");
        // From Nombre the first Tab goes to Código; the second leaves the last field, which stores
        // the record and returns to Talle.
        sizes.press("Tab Tab");
        EXPECT_EQ(sizes.focus(), "Talle");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(op.errors, QStringList());
    // The line break has to survive storing as well, unlike in a field of one line, where a paste
    // is joined into one.
    EXPECT_EQ(toText(other().find({TALLES::TalleNro(4)}, {TALLES::TalleDes})[TALLES::TalleDes]).trimmed(), "uno\ndos");
}

TEST_F(ScreenOnScreen, AFocusedCheckBoxAndListShowTheirFocusAndABlankBoxLooksUntickedAndEnabled)
{
    // Neither value suits its editor: X is not a choice of the list, and a blank is neither S nor
    // N. The second record has a real N, which gives the look to compare with.
    add({TALLES::TalleNro(1), TALLES::TalleCod("X"), TALLES::TalleDes(" ")});
    add({TALLES::TalleNro(2), TALLES::TalleCod("X"), TALLES::TalleDes("N")});
    definition.layout =
        layout::stack({ScreenField(TALLES::TalleNro, "Talle"),
                       ScreenField(TALLES::TalleCod, "Código")
                           .masked(Mask::list({{QString("C"), "Chico"}, {QString("G"), "Grande"}})),
                       ScreenField(TALLES::TalleDes, "Con nombre").masked(Mask::check(QString("S"), QString("N")))});
    const auto look = [](DrivenWindow& sizes, const QString& field) { return sizes.field(field)->grab().toImage(); };
    // A mark that can be told at a glance: a frame drawn in the colour of a selection itself.
    const auto isMarked = [](const QImage& image, const QWidget& widget) {
        const QRgb highlight = widget.palette().color(QPalette::Active, QPalette::Highlight).rgb();
        int marked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                marked += image.pixel(x, y) == highlight ? 1 : 0;
        }
        // One upright side of a frame already has as many pixels as the image is high, so that is
        // the least a full frame can give. A few stray pixels of the same colour do not reach it.
        return marked >= image.height();
    };
    user.expect("Talles", [&](DrivenWindow& sizes) {
        // Both pictures are taken while the focus is still on Talle. They serve below as the look
        // without focus.
        const QImage blank = look(sizes, "Con nombre");
        const QImage list = look(sizes, "Código");
        EXPECT_TRUE(sizes.field("Con nombre")->isEnabled());
        EXPECT_EQ(sizes.text("Con nombre"), "No");
        sizes.press("F8");
        // Compares the pictures pixel by pixel, which would also catch a third, half-ticked look
        // for the blank.
        EXPECT_EQ(look(sizes, "Con nombre"), blank) << "a blank value looks as the unticked one does";

        sizes.press("Enter");
        EXPECT_EQ(sizes.focus(), "Código");
        EXPECT_EQ(sizes.text("Código"), "") << "no choice is selected";
        EXPECT_FALSE(isMarked(list, *sizes.field("Código")));
        EXPECT_TRUE(isMarked(look(sizes, "Código"), *sizes.field("Código"))) << "the list shows that it has the focus";
        sizes.screenshot("focused-list");
        sizes.press("Enter");
        EXPECT_EQ(sizes.focus(), "Con nombre");
        EXPECT_FALSE(isMarked(blank, *sizes.field("Con nombre")));
        EXPECT_TRUE(isMarked(look(sizes, "Con nombre"), *sizes.field("Con nombre")))
            << "the box shows that it has the focus";
        sizes.screenshot("focused-check-box");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
}

TEST_F(ScreenOnScreen, TabGoesRoundTheButtonsOfAViewInTheOrderTheyStand)
{
    add({TALLES::TalleNro(1), TALLES::TalleDes("CHICO"), TALLES::TalleCod("C")});
    definition.isView = true;
    // A view has no key to type, so the record it shows is fixed here. With no field to take the
    // focus, it starts on a button.
    definition.header.fixedKey = [](ScreenRecord&) { return Value(Decimal(1)); };
    int printed = 0;
    definition.events = {{.label = "Imprimir", .run = [&printed](ScreenRecord&) { ++printed; }}};
    user.expect("Talles", [](DrivenWindow& sizes) {
        EXPECT_EQ(sizes.focus(), "Vuelve al Dialogo Anterior");
        sizes.press("Tab");
        EXPECT_EQ(sizes.focus(), "Imprimir");
        sizes.press("Space");
        EXPECT_EQ(sizes.focus(), "Imprimir") << "its event leaves the focus on it";
        // The ring has three buttons: from Imprimir the first Tab goes to the help button and the
        // second comes round to the exit.
        sizes.press("Tab Tab");
        EXPECT_EQ(sizes.focus(), "Vuelve al Dialogo Anterior");
        sizes.press("Shift+Tab");
        EXPECT_EQ(sizes.focus(), "Ayuda sobre este Dialogo");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(printed, 1);
}

TEST_F(ScreenOnScreen, ANumberShownAsNothingAtZeroShowsItsZeroWhileItHasTheFocus)
{
    definition.layout = layout::stack({ScreenField(TALLES::TalleNro, "Talle").masked(Mask("999").blankAtZero()),
                                       ScreenField(TALLES::TalleDes, "Nombre")});
    user.expect("Talles", [](DrivenWindow& sizes) {
        EXPECT_EQ(sizes.focus(), "Talle");
        // The zero shows here because the field has the focus from the start; the same value turns
        // blank once Enter has moved on.
        EXPECT_EQ(sizes.text("Talle"), "0");
        sizes.press("Enter");
        EXPECT_EQ(sizes.focus(), "Nombre");
        EXPECT_EQ(sizes.text("Talle"), "");
        sizes.press("Shift+Tab");
        EXPECT_EQ(sizes.text("Talle"), "0");
        sizes.type("7");
        sizes.press("Enter");
        EXPECT_EQ(sizes.text("Talle"), "7");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(op.errors, QStringList());
}

TEST_F(ScreenOnScreen, ATextFieldTakesAsManyAccentsWrittenApartAsItHasPlacesAndSaysWhyItTakesNoMore)
{
    user.expect("Talles", [](DrivenWindow& sizes) {
        sizes.press("Enter");
        EXPECT_EQ(sizes.focus(), "Nombre");
        // These are 40 characters as typed, but each A joins its accent into one Á, so they fill
        // exactly 20 places. A limit on what is typed rather than on the result would stop at the
        // tenth letter.
        sizes.type(QString("A\u0301").repeated(20));
        EXPECT_EQ(sizes.text("Nombre"), QString("Á").repeated(20));
        sizes.type("x");
        EXPECT_EQ(sizes.text("Nombre"), QString("Á").repeated(20));
        // Counts what the text would have become, 20 places and the x, and leaves the field
        // unchanged.
        EXPECT_EQ(QToolTip::text(), "El campo admite 20 caracteres y el texto ocuparía 21.");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(op.errors, QStringList());
}

TEST_F(ScreenOnScreen, APasteIntoAOneLineFieldIsOneLineAndOneWithANulIsRefusedWithItsReason)
{
    pasteIntoTheName();
}

// PostgreSQL cannot hold a NUL in a text column, so here the character has to be stopped in the
// field, before anything is stored.
TEST_F(ScreenOnScreenOnPostgres, APasteIntoAOneLineFieldIsOneLineAndOneWithANulIsRefusedWithItsReason)
{
    pasteIntoTheName();
}

TEST_F(ScreenOnScreen, ANameStoredWithACodeThatTheFieldRefusesIsEditedByBackspaceDeleteAndTyping)
{
    // As pasted from a web page by the version before.
    db.insert(TALLES::table, {TALLES::TalleNro(8), TALLES::TalleDes("TALLE\u200bXXL")});
    user.expect("Talles", [](DrivenWindow& sizes) {
        sizes.type("8");
        sizes.press("Enter");
        EXPECT_EQ(sizes.text("Nombre"), "TALLE\u200bXXL");
        // The invisible character stays in the text during these edits. A field that checked its
        // whole content at each key would refuse them all and leave the name beyond repair.
        sizes.press("End Backspace");
        EXPECT_EQ(sizes.text("Nombre"), "TALLE\u200bXX");
        sizes.type("S");
        EXPECT_EQ(sizes.text("Nombre"), "TALLE\u200bXXS");
        // A new one is still refused. The text has 9 places, TALLE, the old invisible one and XXS,
        // so the message names place 10 and not the old one at 6.
        sizes.type("\u200b");
        EXPECT_EQ(sizes.text("Nombre"), "TALLE\u200bXXS");
        EXPECT_EQ(QToolTip::text(),
                  "El texto tiene un carácter invisible (U+200B) en el lugar 10, que el campo no admite.");
        // Five Rights put the caret after TALLE, so Delete takes out the invisible character and
        // nothing else.
        sizes.press("Home Right Right Right Right Right Delete");
        EXPECT_EQ(sizes.text("Nombre"), "TALLEXXS");
        sizes.press("Enter");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(op.errors, QStringList());
    EXPECT_EQ(db.find({TALLES::TalleNro(8)})[TALLES::TalleDes].trimmed(), "TALLEXXS");

    // A code that is no character, and an accent over no letter, at the start of the name.
    for (const auto& [size, stored] : {std::pair{10, QString("\ufffeTALLE")}, std::pair{11, QString("\u0301TALLE")}}) {
        db.insert(TALLES::table, {TALLES::TalleNro(size), TALLES::TalleDes(stored)});
        user.expect("Talles", [&](DrivenWindow& sizes) {
            sizes.type(QString::number(size));
            sizes.press("Enter End Backspace");
            sizes.type("A");
            // The last letter was replaced while the odd first code stayed: chopped(1) takes off
            // the E and the A comes in its place.
            EXPECT_EQ(sizes.text("Nombre"), stored.chopped(1) + "A");
            // Delete at the start must take the first code alone. For the accent without a letter
            // this means that the T after it stays.
            sizes.press("Home Delete");
            EXPECT_EQ(sizes.text("Nombre"), "TALLA");
            sizes.press("Enter Esc");
        });
        openForm(ctx, "sizes");
        EXPECT_EQ(op.errors, QStringList());
        EXPECT_EQ(db.find({TALLES::TalleNro(size)})[TALLES::TalleDes].trimmed(), "TALLA");
    }
}

TEST_F(ScreenOnScreen, ADirectionControlTypedIntoAOneLineFieldIsRefusedWithItsPlace)
{
    user.expect("Talles", [](DrivenWindow& sizes) {
        sizes.type("9");
        sizes.press("Enter");
        sizes.type("ABC\u202e");
        // The whole keystroke is refused at place 4, after ABC, and what was there before remains.
        EXPECT_EQ(sizes.text("Nombre"), "ABC");
        EXPECT_EQ(QToolTip::text(),
                  "El texto tiene un control de dirección (U+202E) en el lugar 4, que el campo no admite.");
        sizes.screenshot("refused-direction-control");
        // A refusal must not block the field: the letters after it are taken as usual.
        sizes.type("DEF");
        EXPECT_EQ(sizes.text("Nombre"), "ABCDEF");
        // No key gives a code that is no character; it comes pasted, joined to a sign that goes before a number.
        QGuiApplication::clipboard()->setText(QString::fromUcs4(U"\u0600\uffff"));
        sizes.press("Ctrl+V");
        // The two codes pasted together count as one place, the seventh after ABCDEF, and the
        // message names the one that is at fault. Neither of them gets into the text.
        EXPECT_EQ(QToolTip::text(), "El texto tiene un código que no es un carácter (U+FFFF) en el lugar 7.");
        EXPECT_EQ(sizes.text("Nombre"), "ABCDEF");
        sizes.press("Enter");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(op.errors, QStringList());
    EXPECT_EQ(db.find({TALLES::TalleNro(9)})[TALLES::TalleDes].trimmed(), "ABCDEF");
}

TEST_F(ScreenOnScreen, AnEmptyDateAsksToBeTypedInItsPictureWhereItCanBeTyped)
{
    for (const auto& [picture, asked] : {std::pair{"99/99/99", "dd/mm/aa"}, std::pair{"99/99/9999", "dd/mm/aaaa"},
                                         std::pair{"99/99/99 99:99", "dd/mm/aa hh:mm"}}) {
        // The editor is made from the picture alone and has no parent, so the unique_ptr is what
        // deletes it.
        const std::unique_ptr<FieldEditor> editor(FieldEditor::create(picture, ctx.clock, nullptr));
        EXPECT_EQ(qobject_cast<QLineEdit*>(editor->widget())->placeholderText(), asked) << picture;
        editor->setEditable(false);
        EXPECT_EQ(qobject_cast<QLineEdit*>(editor->widget())->placeholderText(), "") << "one that is only shown";
        // Switching back has to restore the hint, so it must depend on the present state and not
        // just on how the editor was made.
        editor->setEditable(true);
        EXPECT_EQ(qobject_cast<QLineEdit*>(editor->widget())->placeholderText(), asked);
    }
}

TEST_F(ScreenOnScreen, ANumberFieldIsAsWideAsItsWidestValueSeparatorsAndAll)
{
    const auto width = [this](const char* picture) {
        const std::unique_ptr<FieldEditor> editor(FieldEditor::create(picture, ctx.clock, nullptr));
        // The size hint can be asked of a widget that has not been shown, so no window is needed
        // to compare widths.
        return editor->widget()->sizeHint().width();
    };
    // The field for 999,999 must have room for six digits and a comma. That is less than seven
    // digits and more than six, so both limits are checked, and likewise for the decimal point
    // below.
    EXPECT_LT(width("999,999"), width("9999999")) << "a comma is narrower than a digit";
    EXPECT_GT(width("999,999"), width("999999"));
    EXPECT_LT(width("9999.999"), width("99999999"));
    EXPECT_GT(width("9999.999"), width("9999999"));
}

TEST_F(ScreenOnScreen, AnEventsButtonShowsItsPictureAloneWhereItHasATipAndHasAConditionThatItsEntryIgnores)
{
    add({TALLES::TalleNro(1), TALLES::TalleDes("CHICO")});
    int marks = 0;
    definition.events = {
        {.name = "PESO",
         .label = "Peso",
         .icon = Icon::ReplicateWeight,
         .toolTip = "Replica pesos",
         .buttonEnabledWhen = [](const ScreenRecord& size) { return size.mode() == RecordMode::Update; },
         .run = [&marks](ScreenRecord&) { ++marks; }},
        // Without a tip, only its caption tells what it does.
        {.name = "LISTA", .label = "Ver Lista", .icon = Icon::List},
        {.name = "OTRO", .label = "Otro", .toolTip = "Otra cosa"}};
    user.expect("Talles", [](DrivenWindow& sizes) {
        const auto buttonTipped = [&sizes](const QString& tip) {
            const auto buttons = sizes.widget()->findChildren<QPushButton*>();
            const auto found = std::ranges::find(buttons, tip, &QPushButton::toolTip);
            // Null when no button has the tip, so callers check the pointer before they use it.
            return found == buttons.end() ? nullptr : *found;
        };
        const QPushButton* button = buttonTipped("Replica pesos");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "");
        EXPECT_FALSE(button->icon().isNull());
        // This button has a picture too but no tip, so it keeps its caption. The text is read as a
        // property because field() gives a plain widget.
        EXPECT_EQ(sizes.field("Ver Lista")->property("text").toString(), "Ver Lista");
        ASSERT_NE(buttonTipped("Otra cosa"), nullptr);
        EXPECT_EQ(buttonTipped("Otra cosa")->text(), "Otro");

        // The screen opens on the stored size 1, which is an update, so the condition holds.
        EXPECT_TRUE(button->isEnabled());
        // Size 2 is not stored, so leaving the key field starts a new record and the condition no
        // longer holds.
        sizes.type("2");
        sizes.press("Tab");
        EXPECT_FALSE(button->isEnabled()) << "a new record";
        // Runs the event while its button is disabled, which accounts for the one mark.
        sizes.choose("Peso");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(marks, 1);
}

TEST_F(ScreenOnScreen, HelpOpensTheTopicOfTheFieldThatHasOne)
{
    definition.heading.helpTopic = 100;
    definition.layout =
        layout::stack({ScreenField(TALLES::TalleNro, "Talle"), ScreenField(TALLES::TalleDes, "Nombre").help(200)});
    ASSERT_TRUE(writeFile("apphlp.chm", "help"));
    user.expect("Talles", [](DrivenWindow& sizes) {
        // Talle has no topic of its own, so F1 falls back on the 100 of the heading. Once Enter
        // has moved to Nombre, F1 gives 200.
        sizes.press("F1");
        sizes.type("1");
        sizes.press("Enter F1 Esc");
    });
    openForm(ctx, "sizes");
    // Checked with ASSERT because the lines below index into the list.
    ASSERT_EQ(host.started.size(), 2);
    EXPECT_EQ(host.started[0].at(2), "100");
    EXPECT_EQ(host.started[1].at(2), "200");
}

TEST_F(ScreenOnScreen, NoFieldKeepsItsSelectionOnceThePanelOfItsPromptHasClosed)
{
    add({TALLES::TalleNro(1), TALLES::TalleDes("CHICO"), TALLES::TalleCod("C")});
    add({TALLES::TalleNro(2), TALLES::TalleDes("GRANDE"), TALLES::TalleCod("G")});
    definition.layout =
        layout::stack({ScreenField(TALLES::TalleNro, "Talle"), ScreenField(TALLES::TalleDes, "Nombre").prompt("names"),
                       ScreenField(TALLES::TalleCod, "Código")});
    const auto chooseAndGoOn = [](ScreenRecord& size) {
        // The name goes in as the panel's starting value and comes back through the same variable,
        // changed if a row was confirmed.
        QString name = size[TALLES::TalleDes];
        openForm(size.context(), "names", name);
        size.set(TALLES::TalleDes(name));
    };
    // After the event the focus goes to Código rather than back to the field where F9 was pressed,
    // which is the jump tested below.
    definition.events = {{.key = "F9", .run = chooseAndGoOn, .thenFocus = TALLES::TalleCod}};
    forms.add(panelForm("names", {QString()}, [](Context&, Arguments&) {
        return PanelDefinition{.heading = {"Nombres", "WNombres", 0},
                               .list = {.columns = {{"Nombre", TALLES::TalleDes}}, .order = {TALLES::TalleNro}}};
    }));
    user.expect("Talles", [this](DrivenWindow& sizes) {
        sizes.type("1");
        // Queued from within the running script because the panel opens during the next presses,
        // while the sizes screen still waits underneath.
        user.expect("Nombres", [](DrivenWindow& names) { names.press("Down Enter"); });
        // Enter reads size 1 and goes to Nombre, F4 opens the panel where GRANDE is chosen, and
        // Tab moves on to Código.
        sizes.press("Enter F4 Tab");
        const auto selected = [&](const QString& caption) {
            return qobject_cast<QLineEdit*>(sizes.field(caption))->hasSelectedText();
        };
        EXPECT_EQ(sizes.text("Nombre"), "GRANDE");
        EXPECT_EQ(sizes.focus(), "Código");
        EXPECT_FALSE(selected("Nombre")) << "the field of the prompt";
        // A line edit reached by Tab selects its text, so the field with the focus is the one that
        // should have a selection.
        EXPECT_TRUE(selected("Código"));
        sizes.press("Tab");
        EXPECT_FALSE(selected("Código")) << "a field passed through later";

        // The window is not active yet when the focus moves on after the panel.
        user.expect("Nombres", [](DrivenWindow& names) { names.press("Enter"); });
        sizes.press("Enter F9");
        EXPECT_EQ(sizes.focus(), "Código");
        EXPECT_FALSE(selected("Nombre"));
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
}

TEST_F(ScreenOnScreen, F2ShowsTheCodesOfTheBandWithTheScreenIdWhereTheScreenAsks)
{
    // The two numbers appear nowhere else on the screen, so finding them in its texts means that
    // the codes are showing.
    add({LOGIN::LogiWkSt("CAJA1"), LOGIN::WkstUsua(417), LOGIN::SucuCod(23)});
    definition.heading.band = IdentityBand::Full;
    for (const bool withCodes : {false, true}) {
        definition.heading.screenIdShowsBandCodes = withCodes;
        user.expect("Talles", [withCodes](DrivenWindow& sizes) {
            EXPECT_FALSE(sizes.shows("417") || sizes.shows("23"));
            sizes.press("F2");
            // The screen id appears in both rounds; the codes come with it only in the round that
            // asks for them.
            EXPECT_TRUE(sizes.shows("TTalles"));
            EXPECT_EQ(sizes.shows("417"), withCodes);
            EXPECT_EQ(sizes.shows("23"), withCodes);
            sizes.press("F2");
            // The second F2 has to take away all that the first one brought, not just the id.
            EXPECT_FALSE(sizes.shows("TTalles") || sizes.shows("417") || sizes.shows("23"));
            sizes.press("Esc");
        });
        openForm(ctx, "sizes");
    }
}

TEST_F(ScreenOnScreen, AScreenMayGiveItsButtonsTipsOfItsOwn)
{
    const auto tips = [&](const ScreenTips& given) {
        definition.tips = given;
        QStringList shown;
        user.expect("Talles", [&](DrivenWindow& sizes) {
            for (const QPushButton* button : sizes.widget()->findChildren<QPushButton*>())
                shown << (button->text().isEmpty() ? button->toolTip() : button->text() + '=' + button->toolTip());
            sizes.press("Esc");
        });
        openForm(ctx, "sizes");
        return shown.join(" / ");
    };
    EXPECT_EQ(tips({}), "|<=Va al Primer Registro / <=Va al Registro Anterior / >=Va al Siguiente Registro / "
                        ">|=Va al Ultimo Registro / Panel de Selección / Confirma la Información Ingresada / "
                        "Vuelve al Dialogo Anterior / Elimina Información / Ayuda sobre este Dialogo");
    // Turning off onMoves empties the tips of the four buttons that move between records. Tips
    // that are not given keep their default, and the leading space of " Seleccionar" is kept,
    // which explains the double space in the result.
    EXPECT_EQ(tips({.exit = "Vuelve al Diálogo Anterior", .select = " Seleccionar", .onMoves = false}),
              "|<= / <= / >= / >|= /  Seleccionar / Confirma la Información Ingresada / Vuelve al Diálogo Anterior / "
              "Elimina Información / Ayuda sobre este Dialogo");
}

TEST_F(ScreenOnScreen, ALongLabelWrapsRatherThanPushTheFieldsOfItsStackAside)
{
    const QString longLabel = "Orden para estado de origen y aplicación de fondos";
    definition.layout =
        layout::stack({ScreenField(TALLES::TalleNro, "Talle"), ScreenField(TALLES::TalleDes, longLabel)});
    user.expect("Talles", [&](DrivenWindow& sizes) {
        const QWidget* number = sizes.field("Talle");
        const QWidget* name = sizes.field(longLabel);
        // Both positions are mapped to the window, so they compare even if the fields have
        // different parents. Equal values mean that the long label did not move its own field out
        // of line.
        EXPECT_EQ(number->mapTo(sizes.widget(), QPoint()).x(), name->mapTo(sizes.widget(), QPoint()).x());
        // The field begins further left than the label would end if it were on a single line, so
        // the label must have been wrapped.
        EXPECT_LT(name->mapTo(sizes.widget(), QPoint()).x(),
                  sizes.widget()->fontMetrics().horizontalAdvance(longLabel));
        const auto labels = sizes.widget()->findChildren<QLabel*>();
        const QLabel* label = *std::ranges::find(labels, longLabel, &QLabel::text);
        // Wrapping alone could still cut the text off, so the label must also have grown to the
        // height of at least two lines.
        EXPECT_GE(label->height(), 2 * label->fontMetrics().lineSpacing()) << "all of it shows, on two lines";
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
}

} // namespace
} // namespace telvoran
