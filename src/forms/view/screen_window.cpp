/*
 * Runs one maintenance screen in a modal window: keys, clicks, menu entries and buttons become
 * commands for the engine, and what the engine then holds is shown again. Commands are wrapped
 * before they run, which sets m_isTyping; the body reads that flag to know whether the text in the
 * focused field is to be left alone. refresh shows the outcome and turns the flag on again, or
 * finishes once the engine is closed. The functions at the end pair a screen's maker with the code
 * that runs it.
 */
#include "forms/view/screen_window.h"

#include "forms/view/form_window.h"
#include "forms/view/screen_body.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include <limits>
#include <map>

namespace telvoran {

namespace {

using enum ScreenCommand;

// Halved so that adding the current row to it, or to its negative, stays within an int.
constexpr int allRows = std::numeric_limits<int>::max() / 2;

/// The left arrow leaves a field once it has nothing to move within it.
bool isAtStart(QWidget* field)
{
    // A line edit with selected text is not at the start, even with the cursor at 0, so the arrow
    // first drops the selection. A combo box counts as at the start at once; other widgets keep
    // the arrow.
    const auto* line = qobject_cast<QLineEdit*>(field);
    return line ? line->cursorPosition() == 0 && !line->hasSelectedText() : qobject_cast<QComboBox*>(field) != nullptr;
}

class ScreenWindow final : public FormWindow {
public:
    explicit ScreenWindow(MaintenanceScreen& screen)
        : FormWindow(screen.level().context(), screen.definition().heading), m_screen(screen),
          m_body(new ScreenBody(screen)), m_isDisplayOnly(screen.definition().fixedMode == RecordMode::Display),
          m_isView(screen.definition().isView)
    {
        addBody();
        addMenus();
        addKeys();
        addButtons();
        setModal(true);
        // Set before open, so that a repaint during opening is shown; by then the buttons that
        // showState updates must exist too.
        m_screen.onRepaint([this] {
            showState();
            show();
        });
        perform([this] { m_screen.open(); });
    }

private:
    void addBody()
    {
        body()->addWidget(m_body);
        m_body->onTyped = [this](const std::optional<Value>& value) {
            // Not wrapped, so m_isTyping stays on as refresh left it and the text is not rewritten
            // under the cursor. No value means that the text is incomplete.
            perform([&] { value ? m_screen.type(*value) : m_screen.typeIncomplete(); });
        };
        m_body->onCellClicked = [this](const ColumnInfo& column, int row) {
            perform(onceTyped([&] { m_screen.focus(column, row); }));
        };
        m_body->onPageClicked = [this](int page) { perform(onceTyped([&] { m_screen.showPage(page); })); };
        m_body->onButtonClicked = [this](const ScreenEvent& event) { perform(does(event)); };
    }

    void addMenus()
    {
        addMenuEntry(Menu::Actions, "Confirmar", does(Confirm), {Qt::ALT | Qt::Key_C}, Icon::Confirm);
        addMenuEntry(Menu::Actions, "Cerrar", does(Escape), {Qt::Key_Escape}, Icon::Exit);
        if (!m_isView)
            addMenuEntry(Menu::Actions, "Eliminar", does(Delete), {}, Icon::Delete);
        addEntriesInOrder();
        for (const ScreenEvent& event : m_screen.definition().events) {
            if (event.label.isEmpty() && !event.key.isEmpty())
                bindKey(QKeySequence(event.key), does(event));
        }

        // F7 and F8 move between records unless an event of the screen takes the key for itself.
        const auto unclaimed = [this](std::vector<QKeySequence> keys) {
            // With an event on F7, the list F7, Ctrl+PageUp shrinks to Ctrl+PageUp for Anterior.
            std::erase_if(keys, [this](const QKeySequence& key) {
                return std::ranges::any_of(m_screen.definition().events,
                                           [&key](const ScreenEvent& event) { return QKeySequence(event.key) == key; });
            });
            return keys;
        };
        addMenuEntry(Menu::View, "Primero", does(First), {Qt::CTRL | Qt::Key_Home}, Icon::First);
        addMenuEntry(Menu::View, "Anterior", does(Previous), unclaimed({Qt::Key_F7, Qt::CTRL | Qt::Key_PageUp}),
                     Icon::Previous);
        addMenuEntry(Menu::View, "Siguiente", does(Next), unclaimed({Qt::Key_F8, Qt::CTRL | Qt::Key_PageDown}),
                     Icon::Next);
        addMenuEntry(Menu::View, "Ultimo", does(Last), {Qt::CTRL | Qt::Key_End}, Icon::Last);
        addMenuEntry(Menu::View, "Seleccionar", does(Select), {}, Icon::Select);
    }

    /// The screen id's entry and those of the screen's own events.
    void addEntriesInOrder()
    {
        const ScreenDefinition& definition = m_screen.definition();
        // No event stands for the screen id's entry.
        std::vector<const ScreenEvent*> entries{nullptr};
        for (const ScreenEvent& event : definition.events) {
            if (!event.label.isEmpty())
                entries.push_back(&event);
        }
        // Names missing from the menu order rank after those in it, and the stable sort keeps them
        // as declared. With events A and B and the order B, screen id, the menu reads B, screen
        // id, A.
        const auto rank = [&order = definition.menuOrder](const ScreenEvent* event) {
            const auto place = order.indexOf(event ? event->name : QString(screenIdEntry));
            return place < 0 ? order.size() : place;
        };
        std::ranges::stable_sort(entries, {}, rank);
        for (const ScreenEvent* event : entries) {
            if (event)
                addMenuEntry(Menu::Actions, event->label, does(*event), {QKeySequence(event->key)}, event->icon);
            else if (m_isDisplayOnly && !m_isView)
                addMenuEntry(Menu::Actions, "Panel Id On/Off", [] {});
            else
                addScreenIdEntry();
        }
    }

    void addKeys()
    {
        bindKey(Qt::Key_F4, does(Prompt));
        // The choice is made when the key is pressed, since the current grid may change while the
        // window is open: in a grid it goes to the first row, elsewhere to the first record.
        bindKey(Qt::CTRL | Qt::Key_Home, [this] { (m_screen.currentGrid() ? movesRows(-allRows) : does(First))(); });
        bindKey(Qt::CTRL | Qt::Key_End, [this] { (m_screen.currentGrid() ? movesRows(allRows) : does(Last))(); });
        // A screen without pages binds nothing, which also keeps the remainder from dividing by
        // zero. With three pages, counted from 0, page 2 leads to (2 + 1) % 3, back to 0.
        if (const int pages = static_cast<int>(m_screen.definition().layout.pages().size()))
            bindKey(Qt::CTRL | Qt::Key_Tab,
                    onceTyped([=, this] { m_screen.showPage((m_screen.frontPage() + 1) % pages); }));
    }

    void addButtons()
    {
        // The focus stays in the fields: Tab past the last of them is what reaches Confirmar.
        const bool atSide = m_screen.definition().buttonsAtSide;
        if (atSide)
            placeCommandsAtSide();
        const ButtonPlace moves = atSide ? ButtonPlace::Top : ButtonPlace::Commands;
        const auto add = [this](Icon icon, const QString& toolTip, Action action, const QString& caption = {},
                                ButtonPlace place = ButtonPlace::Commands) {
            QAbstractButton* button = addButton(icon, toolTip, std::move(action), caption, place);
            button->setFocusPolicy(Qt::NoFocus);
            // Kept in the order of creation, which is the Tab order where the definition gives
            // none.
            m_standing.push_back(button);
            return button;
        };
        const ScreenTips& tips = m_screen.definition().tips;
        if (m_screen.definition().hasNavigationButtons) {
            const auto move = [&tips](const char* tip) { return tips.onMoves ? QString(tip) : QString(); };
            m_buttons[First] = add(Icon::None, move("Va al Primer Registro"), does(First), "|<", moves);
            m_buttons[Previous] = add(Icon::None, move("Va al Registro Anterior"), does(Previous), "<", moves);
            m_buttons[Next] = add(Icon::None, move("Va al Siguiente Registro"), does(Next), ">", moves);
            m_buttons[Last] = add(Icon::None, move("Va al Ultimo Registro"), does(Last), ">|", moves);
            m_buttons[Select] =
                add(Icon::Select, tips.select.isEmpty() ? "Panel de Selección" : tips.select, does(Select), {}, moves);
            for (const ScreenCommand command : {First, Previous, Next, Last})
                m_buttons[command]->setFixedWidth(m_buttons[Select]->minimumWidth());
        }
        // A view offers its own commands between leaving and help.
        if (m_isView) {
            // Exit is added in both branches; orderButtonsForTab and showState fetch it with at,
            // which throws when it is absent.
            m_buttons[Exit] = add(Icon::Exit, "Vuelve al Dialogo Anterior", does(Exit));
            addEventButtons(add);
            m_help = add(Icon::Help, "Ayuda sobre este Dialogo", [this] { help(); });
        } else {
            // In a bar the screen's own commands come first, apart; a column has them between Eliminar
            // and help.
            if (!atSide) {
                addEventButtons(add);
                addButtonGap();
            }
            m_buttons[Confirm] = add(Icon::Confirm, "Confirma la Información Ingresada", does(Confirm));
            m_buttons[Exit] =
                add(Icon::Exit, tips.exit.isEmpty() ? "Vuelve al Dialogo Anterior" : tips.exit, does(Exit));
            m_buttons[Delete] = add(Icon::Delete, "Elimina Información", does(Delete));
            if (atSide)
                addEventButtons(add);
            m_help = add(Icon::Help, "Ayuda sobre este Dialogo", [this] { help(); });
            m_help->setEnabled(!m_isDisplayOnly);
        }
        if (atSide)
            addButtonGap();
        if (m_isDisplayOnly)
            orderButtonsForTab();
    }

    /// A window that edits nothing has only its buttons to Tab through.
    void orderButtonsForTab()
    {
        std::map<QString, QAbstractButton*> named{{"SALIR", m_buttons.at(Exit)}, {"AYUDA", m_help}};
        for (const auto& [event, button] : m_eventButtons)
            named.emplace(event->name, button);
        const QStringList& order = m_screen.definition().buttonTabOrder;
        if (order.isEmpty()) {
            m_tabRing = m_standing;
            return;
        }
        // Each name must be that of a button in the bar; at throws for another, such as an event
        // whose button is on a page.
        for (const QString& name : order)
            m_tabRing.push_back(named.at(name));
    }

    /// The next button of the ring that can be pressed, `step` places on from the one with the focus.
    Action movesAmongButtons(int step)
    {
        return [this, step] {
            const auto size = static_cast<int>(m_tabRing.size());
            const auto found = std::ranges::find(m_tabRing, focusWidget());
            // With the focus outside the ring, Tab starts from -1 and tries place 0 first;
            // Shift+Tab starts from 0 and tries the last, (0 - 1 + 4) % 4 = 3 in a ring of four.
            int place = found == m_tabRing.end() ? (step > 0 ? -1 : 0) : static_cast<int>(found - m_tabRing.begin());
            // At most one round, ending at the button it began from; if none is enabled the focus
            // stays. An empty ring skips the loop and so the division by its size.
            for (int tried = 0; tried < size; ++tried) {
                place = (place + step + size) % size;
                if (QAbstractButton* next = m_tabRing[static_cast<std::size_t>(place)]; next->isEnabled()) {
                    // NoFocus stops Tab and clicks, not a call to setFocus.
                    next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    return;
                }
            }
        };
    }

    // A template because `add` is a lambda with default arguments, which std::function would lose.
    template <typename Add>
    void addEventButtons(const Add& add)
    {
        const ScreenDefinition& definition = m_screen.definition();
        const QStringList onPages = definition.layout.buttons();
        std::vector<const ScreenEvent*> standing;
        for (const ScreenEvent& event : definition.events) {
            // A button that the layout puts on a page is left out of the bar, so that it does not
            // appear twice.
            if (event.hasButton && !event.label.isEmpty() && !onPages.contains(event.name))
                standing.push_back(&event);
        }
        const auto rank = [&order = definition.buttonOrder](const ScreenEvent* event) {
            const auto place = order.indexOf(event->name);
            return place < 0 ? order.size() : place;
        };
        std::ranges::stable_sort(standing, {}, rank);
        for (const ScreenEvent* event : standing)
            m_eventButtons.emplace_back(event, add(event->icon, event->toolTip, does(*event), event->buttonCaption()));
    }

    Action does(ScreenCommand command)
    {
        const Action action = [this, command] { m_screen.run(command); };
        // These keep the text when it is incomplete; the other commands, such as Next or Escape,
        // end the typing whatever its state, and the field then shows the engine's value.
        const bool needsValue =
            command == NextField || command == Enter || command == PreviousField || command == Confirm;
        return needsValue ? onceTyped(action) : endingTyping(action);
    }

    Action does(const ScreenEvent& event)
    {
        return endingTyping([this, &event] { m_screen.run(event); });
    }

    Action movesRows(int rows)
    {
        return onceTyped([this, rows] {
            // Read when the action runs, not when it is made. A current grid is required; the
            // callers test for one first. The column stays the same, or is the first when no field
            // has the focus.
            const GridLevel& grid = *m_screen.currentGrid();
            const ScreenField* field = m_screen.focusedField();
            // The row may lie outside the grid: Page Down from row 3 with 8 rows in view asks for
            // row 11.
            m_screen.focus((field ? *field : grid.field(0)).column, grid.row() + rows);
        });
    }

    Action endingTyping(Action action)
    {
        return [this, action = std::move(action)] {
            // Set before the action, because the action can repaint through onRepaint and
            // showState reads the flag there.
            m_isTyping = false;
            action();
        };
    }

    /// A move that the engine refuses for half a date leaves what was typed as it stands.
    Action onceTyped(Action action)
    {
        return [this, action = std::move(action)] {
            // Asked before the action runs, which may change the answer.
            m_isTyping = m_screen.isTypingIncomplete();
            action();
        };
    }

    void showState()
    {
        m_body->showState(m_isTyping);
        showRecordMode(m_isView ? QString() : captionOf(m_screen.mode()));
        for (const auto& [command, button] : m_buttons)
            button->setEnabled(m_screen.isEnabled(command));
        for (const auto& [event, button] : m_eventButtons)
            button->setEnabled(m_screen.isEnabled(*event));
        // The button that Tab has reached keeps the focus, also after an event of its own.
        if (m_isDisplayOnly && std::ranges::find(m_tabRing, focusWidget()) == m_tabRing.end())
            m_buttons.at(Exit)->setFocus();
    }

    void refresh() override
    {
        if (m_screen.isClosed())
            return finish();
        showState();
        // On again after showing, so that plain typing, which is not wrapped, finds it set; a
        // wrapped action sets it for itself.
        m_isTyping = true;
    }

    // A request to close goes through the engine like the button; the window ends when refresh
    // finds the engine closed.
    void closeRequested() override { does(Exit)(); }

    bool keyPressed(QWidget* target, const QKeyEvent& key) override
    {
        // In a window that edits nothing, Enter presses the button that Tab has reached, as Space does.
        if (isEnter(key) && m_isDisplayOnly) {
            if (const auto found = std::ranges::find(m_tabRing, focusWidget()); found != m_tabRing.end()) {
                (*found)->click();
                return true;
            }
        }
        // An empty action means that the key is left to the widget.
        const Action action = actionOf(target, key);
        if (action)
            perform(action);
        return static_cast<bool>(action);
    }

    Action actionOf(QWidget* target, const QKeyEvent& key)
    {
        // Shift+Tab may come as Backtab or as Tab with Shift; both go back.
        if (m_isDisplayOnly && (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab))
            return movesAmongButtons(key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier) ? 1 : -1);
        if (key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && key.modifiers() & Qt::ShiftModifier)
            || (key.key() == Qt::Key_Left && isAtStart(target)))
            return does(PreviousField);
        // The box that has the focus takes the line break itself.
        if (isEnter(key) && m_screen.takesLineBreaks())
            return {};
        if (key.key() == Qt::Key_Tab || isEnter(key))
            return does(isEnter(key) ? Enter : NextField);
        if (!m_screen.currentGrid())
            return {};

        if (key.key() == Qt::Key_PageUp || key.key() == Qt::Key_PageDown)
            return movesRows(key.key() == Qt::Key_PageUp ? -m_body->rowsInView() : m_body->rowsInView());
        // A drop-down list keeps its arrows.
        if ((key.key() == Qt::Key_Up || key.key() == Qt::Key_Down) && !qobject_cast<QComboBox*>(target))
            return movesRows(key.key() == Qt::Key_Up ? -1 : 1);
        return {};
    }

    [[nodiscard]] int focusedHelpTopic() const override
    {
        const ScreenField* field = m_screen.focusedField();
        return field ? field->helpTopic : 0;
    }

    bool mousePressed(QWidget* target) override
    {
        const ScreenField* field = m_body->fieldAt(target);
        if (!field || field == m_screen.focusedField())
            return false;
        // True holds the click back. Fields that are not typed in do not react, except a memo,
        // which receives it.
        if (field->access != ScreenField::Access::Typed)
            return field->mask.kind() != Mask::Kind::Memo;

        // If the engine refuses the move, the focused field is still another one and the click is
        // held back. A combo box that does get the focus receives the click as well.
        perform(onceTyped([&] { m_screen.focus(field->column); }));
        // The click that enters a line leaves it all selected, and so must not place the cursor.
        return field != m_screen.focusedField() || qobject_cast<QLineEdit*>(target);
    }

    MaintenanceScreen& m_screen;
    ScreenBody* m_body;
    bool m_isDisplayOnly;
    bool m_isView;
    /// Only a command of the engine ends the typing: after help or an export it goes on where it was.
    bool m_isTyping = false;
    std::map<ScreenCommand, QAbstractButton*> m_buttons;
    QAbstractButton* m_help = nullptr;
    /// The buttons of the bar, in the order they stand.
    std::vector<QAbstractButton*> m_standing;
    /// What Tab goes round in a window that edits nothing.
    std::vector<QAbstractButton*> m_tabRing;
    std::vector<std::pair<const ScreenEvent*, QAbstractButton*>> m_eventButtons;
};

} // namespace

// Adapts a maker that needs no context to the overload below, which does the work.
RegisteredForm screenForm(QString name, Arguments parameters, ScreenMaker maker)
{
    return screenForm(std::move(name), std::move(parameters),
                      [maker = std::move(maker)](Context&, Arguments& arguments) { return maker(arguments); });
}

RegisteredForm screenForm(QString name, Arguments parameters, ScreenReader maker)
{
    auto run = [maker](Context& ctx, Arguments& arguments) {
        ctx.forms->setStatus(ctx, {});
        // Made anew for each run and declared before the window, which it has to outlive.
        MaintenanceScreen screen(ctx, maker(ctx, arguments));
        ScreenWindow{screen}.run();
    };
    // Builds the engine and drops it at once, with no window, so the maker and the engine's
    // construction run on their own.
    auto build = [maker](Context& ctx, Arguments& arguments) { MaintenanceScreen(ctx, maker(ctx, arguments)); };
    return {std::move(name), RegisteredForm::Kind::Screen, std::move(parameters), std::move(run), std::move(build)};
}

RegisteredForm screenForm(QString name, Arguments parameters, ScreenDefinition (*definition)())
{
    // The function is called when the form is run or built, not when it is registered.
    return screenForm(std::move(name), std::move(parameters), [definition](Arguments&) { return definition(); });
}

} // namespace telvoran
