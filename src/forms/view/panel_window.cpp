/*
 * Shows a SelectionPanel in a window and carries the user's input to it. The constructor builds
 * editors, grid, menus and buttons from the panel's definition; key, click and scroll handlers
 * turn into calls on the panel, mostly through perform. The state stays in the panel: refresh
 * copies its values, current cell, text selection and focus into the widgets, and finishes the
 * window once the panel is closed. Fields and buttons are matched to the panel by index and by
 * PanelButton, so both sides must count alike. panelForm wraps panel and window for the registry.
 */
#include "forms/view/panel_window.h"

#include "forms/panel/selection_panel.h"
#include "forms/view/field_editor.h"
#include "forms/view/form_window.h"
#include "forms/view/grid_view.h"
#include "platform/values/text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>

#include <map>

namespace telvoran {

namespace {

using Area = PanelFocus::Area;
using Role = PanelField::Role;

/// A caption that stands over some of a grid's columns, wherever they are.
class SpanCaption : public QLabel {
public:
    // Centres the caption over its columns by giving the label margins as wide as the space on
    // either side of them. If the first column starts at 100, the last one ends at 340 and the
    // header's parent is 500 wide, the margins are 100 and 160.
    SpanCaption(const ListDefinition::Span& span, QHeaderView* header) : QLabel(span.caption)
    {
        setAlignment(Qt::AlignCenter);
        const auto follow = [this, header, span] {
            const int right = header->sectionViewportPosition(span.last) + header->sectionSize(span.last);
            setContentsMargins(header->sectionViewportPosition(span.first), 0, header->parentWidget()->width() - right,
                               0);
        };
        connect(header, &QHeaderView::sectionResized, this, follow);
        connect(header, &QHeaderView::geometriesChanged, this, follow);
        // Ignored makes the layout disregard the label's width hint, which grows with the margins
        // and could otherwise hold the window wide.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
};

/// The ERP lines up a filter's operator with blanks ("Color      >=", "Nombre ::"), which a
/// proportional font does not keep: the operator goes into a column of its own.
std::pair<QString, QString> nameAndOperator(const QString& caption)
{
    // The name must end in a non-blank and be followed by at least one blank and an operator at
    // the very end: "Color      >=" gives "Color" and ">=". Any other caption comes back whole,
    // with an empty operator.
    static const QRegularExpression withOperator(R"(^(.*\S)\s+(>=|<=|::|: :)\s*$)");
    const QRegularExpressionMatch match = withOperator.match(caption);
    if (!match.hasMatch())
        return {caption, {}};
    return {match.captured(1), match.captured(2)};
}

class PanelWindow final : public FormWindow {
public:
    // Only references to the panel and its definition are kept, so the panel has to outlive the
    // window.
    explicit PanelWindow(SelectionPanel& panel)
        : FormWindow(panel.context(), panel.definition().heading), m_panel(panel), m_definition(panel.definition())
    {
        addFields();
        if (panel.hasGrid())
            addGrid();
        addActionsMenu();
        addViewMenu();
        addButtons();
    }

private:
    void addFields()
    {
        enum { Name, Operator, Line };
        auto* form = new QGridLayout;
        form->setHorizontalSpacing(10);
        form->setVerticalSpacing(6);
        form->setColumnStretch(Line, 1);
        QHBoxLayout* line = nullptr;
        // The index counts every field of the definition, also those that get no editor, because
        // the panel's values and focus use the same numbering. Each way out of the loop body must
        // therefore advance it.
        for (int index = 0; const PanelField& field : m_definition.fields) {
            if (field.role == Role::Hidden) {
                ++index;
                continue;
            }
            auto* caption = new QLabel(field.caption);
            if (field.role == Role::Title)
                caption->setStyleSheet("font-size: 12pt; font-weight: bold; color: #c0392b");

            // These fields are text only: they span all three columns and get no entry in
            // m_editors.
            if (field.role == Role::Remark || field.role == Role::Title) {
                caption->setWordWrap(true);
                form->addWidget(caption, form->rowCount(), Name, 1, Line + 1);
                ++index;
                continue;
            }
            QWidget* editor = makeEditor(field, index);
            // The first field starts a row even when it is marked as beside the previous one,
            // since there is no line yet to join.
            if (!field.besidePrevious || !line) {
                const int row = form->rowCount();
                const auto [name, comparison] = nameAndOperator(field.caption);
                caption->setText(name);
                form->addWidget(caption, row, Name);
                if (!comparison.isEmpty())
                    form->addWidget(new QLabel(comparison), row, Operator);
                form->addLayout(line = new QHBoxLayout, row, Line, Qt::AlignLeft);
                line->setSpacing(6);
            } else {
                line->addSpacing(field.caption.isEmpty() ? 0 : 12);
                line->addWidget(caption);
            }
            caption->setBuddy(editor);
            // Takes the full caption, including an operator that the label itself may have lost to
            // its own column.
            editor->setAccessibleName(field.caption);
            line->addWidget(editor);
            ++index;
        }
        body()->addLayout(form);
    }

    QWidget* makeEditor(const PanelField& field, int index)
    {
        FieldEditor* editor = FieldEditor::create(field.mask, m_panel.context().clock, this);
        editor->setEditable(field.role == Role::Input);
        editor->widget()->setToolTip(field.toolTip);
        // An edit goes straight to the panel, without perform. The index is captured by value
        // because the caller's counter moves on.
        editor->onEdited = [this, editor, index] { m_panel.setValue(index, editor->value()); };
        m_editors[index] = editor;
        return editor->widget();
    }

    void addGrid()
    {
        const ListDefinition& list = m_definition.list;
        std::vector<GridHeading> headings;
        for (const PanelColumn& column : list.columns)
            headings.push_back({column.heading, column.mask});
        m_grid = new GridView(std::move(headings), list.pageSize);
        m_grid->onHeadingClicked = [this](int column) { perform([&] { m_panel.sortBy(column); }); };
        // Reaching the bottom of the scroll bar asks the panel for more rows. The signal also
        // comes when code moves the bar, so scrollToCurrent can set off loading too.
        connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int position) {
            if (position == m_grid->verticalScrollBar()->maximum())
                perform([this] { m_panel.loadMore(); });
        });
        m_grid->onCellClicked = [this](int row, int column) { perform([&] { m_panel.moveToCell(row, column); }); };
        m_grid->onCellDoubleClicked = [this] { perform([this] { m_panel.confirm(); }); };
        // The grid reports the press after onCellClicked, so the caret is placed in the cell that
        // the click has just made current.
        m_grid->onTextPressed = [this](int character) { perform([&] { m_panel.placeCaret(character); }); };
        m_grid->onTextDragged = [this](int character) { perform([&] { m_panel.selectTo(character); }); };

        auto* stack = new QVBoxLayout;
        stack->setSpacing(2);
        if (!list.span.caption.isEmpty())
            stack->addWidget(new SpanCaption(list.span, m_grid->horizontalHeader()));
        stack->addWidget(m_grid);
        body()->addLayout(stack);
        if (list.detail.column)
            addDetail(list.detail.caption);
    }

    void addDetail(const QString& caption)
    {
        m_detail = new QPlainTextEdit;
        m_detail->setReadOnly(true);
        // The detail is none of the areas that PanelFocus knows, so it must not take the keyboard
        // focus from them.
        m_detail->setFocusPolicy(Qt::NoFocus);
        // Four lines of text and 12 pixels more: a line spacing of 16 gives a height of 76.
        m_detail->setFixedHeight(m_detail->fontMetrics().lineSpacing() * 4 + 12);
        auto* label = new QLabel(caption);
        label->setBuddy(m_detail);
        body()->addWidget(label);
        body()->addWidget(m_detail);
    }

    void addActionsMenu()
    {
        // Called on both sides of the screen's id entry with opposite conditions, so that
        // "Agregar" appears at most once, and not at all when the panel has no add event.
        const auto offerAdd = [this](bool here) {
            if (here && m_definition.add.run)
                addMenuEntry(Menu::Actions, "Agregar", does(&SelectionPanel::add), {Qt::Key_F6}, Icon::Add);
        };
        addMenuEntry(Menu::Actions, "Confirmar", does(&SelectionPanel::confirm), {Qt::ALT | Qt::Key_C}, Icon::Confirm);
        addMenuEntry(Menu::Actions, "Cerrar", does(&SelectionPanel::close), {Qt::Key_Escape}, Icon::Exit);
        addMenuEntry(Menu::Actions, "Renovar", does(&SelectionPanel::refresh), {Qt::Key_F5}, Icon::Refresh);
        offerAdd(m_definition.add.earlyInMenu);
        addScreenIdEntry([this] { m_panel.raise({}); });
        offerAdd(!m_definition.add.earlyInMenu);
    }

    // The entries for the panel's own commands hold references into m_definition.commands, so that
    // list must not change while the window is open.
    void addViewMenu()
    {
        // The arrow keys call the panel's step outside a grid as well, so without the test for
        // m_grid these entries would also act on a panel that has none.
        const auto step = [this](int rows) {
            return [this, rows] {
                if (m_grid)
                    m_panel.step(rows);
            };
        };
        addMenuEntry(Menu::View, "Primero", does(&SelectionPanel::firstRow), {Qt::CTRL | Qt::Key_Home}, Icon::First);
        addMenuEntry(Menu::View, "Anterior", step(-1), {Qt::Key_F7, Qt::CTRL | Qt::Key_PageUp}, Icon::Previous);
        addMenuEntry(Menu::View, "Siguiente", step(1), {Qt::Key_F8, Qt::CTRL | Qt::Key_PageDown}, Icon::Next);
        addMenuEntry(Menu::View, "Ultimo", does(&SelectionPanel::lastRow), {Qt::CTRL | Qt::Key_End}, Icon::Last);

        // Last, so that a panel's own command may take one of the keys above.
        for (const PanelCommand& command : m_definition.commands)
            addMenuEntry(Menu::Actions, command.label, [this, &command] { m_panel.raise(command.run); }, {command.key});
    }

    void addButtons()
    {
        addButtonGap();
        for (const PanelButton button : m_panel.buttons()) {
            m_buttons[button] = makeButton(button);
            // Read once, while the window is built; refresh does not look at it again.
            m_buttons[button]->setEnabled(m_panel.isEnabled(button));
        }
    }

    QAbstractButton* makeButton(PanelButton button)
    {
        const PanelTips& tips = m_definition.tips;
        const QString dialog = tips.accented ? "Diálogo" : "Dialogo";
        switch (button) {
        case PanelButton::Confirm:
            return addButton(Icon::Confirm, tips.confirm, does(&SelectionPanel::confirm));
        case PanelButton::Exit:
            // With no tip of its own and without accents, the button says "Vuelve al Dialogo
            // Anterior".
            return addButton(Icon::Exit, tips.exit.isEmpty() ? "Vuelve al " + dialog + " Anterior" : tips.exit,
                             does(&SelectionPanel::close));
        case PanelButton::Refresh:
            return addButton(Icon::Refresh, tips.refresh, does(&SelectionPanel::refresh));
        case PanelButton::Help:
            return addButton(Icon::Help, "Ayuda sobre este " + dialog, [this] { help(); });
        // Leaves the switch for the return below it, so that every path of the function returns a
        // button.
        case PanelButton::Add:
            break;
        }
        return addButton(Icon::Add, tips.add, does(&SelectionPanel::add));
    }

    // Binds a command without parameters to this panel, in the form that menu entries, buttons and
    // keys take.
    Action does(void (SelectionPanel::*command)()) { return std::bind_front(command, &m_panel); }

    void refresh() override
    {
        // Comes first, so that nothing more is read from a panel that has closed.
        if (m_panel.isClosed())
            return finish();
        const PanelFocus focus = m_panel.focus();
        // All editors get their values, and all but the focused one are left, before the focus is
        // set further down.
        for (const auto& [index, editor] : m_editors) {
            editor->setValue(m_panel.value(index));
            if (focus != PanelFocus::field(index))
                editor->leave();
        }
        if (m_grid)
            refreshGrid();

        // The panel may name the grid only if it has one, and otherwise only a button or field
        // that was built here: at throws for an index without an entry. An editor that already has
        // the focus is not entered again, since entering selects the whole line and would disturb
        // the user's typing.
        if (focus.area == Area::Grid)
            m_grid->setFocus();
        else if (focus.area == Area::Button)
            m_buttons.at(PanelButton(focus.index))->setFocus();
        else if (FieldEditor* editor = m_editors.at(focus.index); focusWidget() != editor->widget())
            editor->enter();
    }

    void refreshGrid()
    {
        const PanelList& list = m_panel.list();
        // The grid keeps this function and calls it while painting, when the list may be shorter
        // than the count given here. A row past the end then yields no cells instead of reading
        // outside the lines.
        m_grid->showRows(list.size(), [&list](int row) {
            return row < list.size() ? list.lines()[static_cast<std::size_t>(row)].cells : GridView::Cells();
        });
        m_grid->showCurrent(list.currentIndex(), m_panel.currentColumn());
        const TextSelection selection = m_panel.textSelection();
        m_grid->showTextCursor(selection.anchor, selection.caret);
        // exchange stores the new count and returns the old one, so the grid scrolls only if the
        // current row has moved since the last refresh. With 3 shown and 4 reported it scrolls
        // once; at the next refresh 4 equals 4, and the user's scroll position stays.
        if (std::exchange(m_movesShown, list.moves()) != list.moves())
            m_grid->scrollToCurrent();
        // m_detail exists only when the definition names a detail column, which is what makes it
        // right to dereference the optional here.
        if (m_detail)
            m_detail->setPlainText(trimRight(toText(list.current().row.value(*m_definition.list.detail.column))));

        const auto sort = list.sort();
        m_grid->horizontalHeader()->setSortIndicatorShown(sort.has_value());
        if (sort)
            m_grid->horizontalHeader()->setSortIndicator(sort->column,
                                                         sort->ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }

    // Only tells the panel; the window itself finishes when refresh finds the panel closed.
    void closeRequested() override { m_panel.close(); }
    [[nodiscard]] int focusedHelpTopic() const override { return m_panel.helpTopic(); }

    bool keyPressed(QWidget* target, const QKeyEvent& key) override
    {
        // Enter is handled ahead of everything else and is always used up. When enterKey does not
        // take it, the focus must be on a button, which is then clicked.
        if (isEnter(key)) {
            bool taken = true;
            // The answer comes back through a local variable, which relies on perform running its
            // action before it returns.
            perform([&] { taken = m_panel.enterKey(); });
            if (!taken)
                m_buttons.at(PanelButton(m_panel.focus().index))->click();
            return true;
        }
        const Action action = target == m_grid ? gridKey(key) : otherKey(target, key.key());
        if (action)
            perform(action);
        return static_cast<bool>(action);
    }

    Action gridKey(const QKeyEvent& pressed)
    {
        // Shift with a key that selects nothing falls through to the keys below. Backtab depends
        // on this, since it arrives with Shift held.
        if (pressed.modifiers() == Qt::ShiftModifier) {
            if (const Action selecting = selectionKey(pressed.key()))
                return selecting;
        }
        const int key = pressed.key();
        const auto move = [this](int rows, int columns) {
            // The target cell is worked out when the action runs, from the current cell at that
            // moment.
            return [=, this] {
                m_panel.moveToCell(m_panel.list().currentIndex() + rows, m_panel.currentColumn() + columns);
            };
        };
        const int page = m_definition.list.pageSize;
        // Moving by the full number of columns always overshoots: with 3 columns and column 1
        // current, Home asks for -2 and End for 4. Nothing is clamped here, so moveToCell has to
        // cope with places outside the grid, as it does for the page keys near either end.
        const int width = static_cast<int>(m_definition.list.columns.size());
        switch (key) {
        case Qt::Key_PageUp:
            return move(-page, 0);
        case Qt::Key_PageDown:
            return move(page, 0);
        case Qt::Key_Left:
            return move(0, -1);
        case Qt::Key_Right:
            return move(0, 1);
        case Qt::Key_Home:
            return move(0, -width);
        case Qt::Key_End:
            return move(0, width);
        default:
            return otherKey(m_grid, key);
        }
    }

    /// Shift with an arrow, Home or End selects some of the current cell's text, as in a line.
    Action selectionKey(int key)
    {
        // Makes an action that applies place to the caret as it is when the action runs. Left at
        // caret 0 asks selectTo for -1, as there is no clamping here either.
        const auto to = [this](auto place) {
            return [this, place] { m_panel.selectTo(place(m_panel.textSelection().caret)); };
        };
        switch (key) {
        case Qt::Key_Left:
            return to([](int caret) { return caret - 1; });
        case Qt::Key_Right:
            return to([](int caret) { return caret + 1; });
        case Qt::Key_Home:
            return to([](int) { return 0; });
        case Qt::Key_End:
            // The place after the last character: a text of three characters has the places 0 to
            // 3.
            return to([this](int) { return static_cast<int>(m_panel.cellText().size()); });
        default:
            return {};
        }
    }

    Action otherKey(QWidget* target, int key)
    {
        if (key == Qt::Key_Tab)
            return does(&SelectionPanel::tab);
        if (key == Qt::Key_Backtab)
            return does(&SelectionPanel::backTab);

        // A drop-down list keeps its arrows; along the buttons all four of them move.
        const bool onButton = m_panel.focus().area == Area::Button;
        // Left and Right count only on a button. In a field they give no action, so the editor
        // keeps them for its own cursor.
        const bool back = key == Qt::Key_Up || (onButton && key == Qt::Key_Left);
        const bool forth = key == Qt::Key_Down || (onButton && key == Qt::Key_Right);
        if ((back || forth) && !qobject_cast<QComboBox*>(target))
            return [this, back] { m_panel.step(back ? -1 : 1); };
        return {};
    }

    bool mousePressed(QWidget* target) override
    {
        const auto focusOn = [this](PanelFocus focus) { perform([&] { m_panel.moveFocus(focus); }); };
        for (const auto& [index, editor] : m_editors) {
            // A press in the field that already has the focus is passed over, and so places the
            // cursor as usual.
            if (editor != FieldEditor::of(target) || m_panel.focus() == PanelFocus::field(index))
                continue;
            focusOn(PanelFocus::field(index));
            // The click that enters a line leaves it all selected, and so must not place the cursor.
            if (m_panel.focus() == PanelFocus::field(index) && qobject_cast<QLineEdit*>(target)) {
                // Reached only if the panel has really moved its focus here; the check above asks
                // again after moveFocus, because the panel may have kept the focus elsewhere.
                editor->enter();
                return true;
            }
        }
        for (const auto& [which, button] : m_buttons) {
            if (button == target)
                focusOn(PanelFocus::button(which));
        }
        // A table receives mouse presses on its viewport but keys on itself, which is why
        // keyPressed compares with m_grid.
        if (m_grid && target == m_grid->viewport())
            focusOn(PanelFocus::grid());
        return false;
    }

    SelectionPanel& m_panel;
    const PanelDefinition& m_definition;
    std::map<int, FieldEditor*> m_editors;
    std::map<PanelButton, QAbstractButton*> m_buttons;
    GridView* m_grid = nullptr;
    QPlainTextEdit* m_detail = nullptr;
    // The list's count of moves at the last refresh, by which refreshGrid tells whether to scroll.
    int m_movesShown = 0;
};

} // namespace

RegisteredForm panelForm(QString name, Arguments parameters, PanelMaker maker)
{
    // The maker runs at each opening. The panel is declared before the window is made and so is
    // destroyed after it, as the window's references require.
    auto run = [maker](Context& ctx, Arguments& arguments) {
        SelectionPanel panel(ctx, maker(ctx, arguments), arguments);
        PanelWindow(panel).run();
    };
    // Makes the panel from its definition and drops it at once, without a window.
    auto build = [maker](Context& ctx, Arguments& arguments) { SelectionPanel(ctx, maker(ctx, arguments), arguments); };
    return {std::move(name), RegisteredForm::Kind::Panel, std::move(parameters), std::move(run), std::move(build)};
}

RegisteredForm panelForm(QString name, Arguments parameters, PanelDefinition (*definition)())
{
    // Wraps the plain function as a maker that ignores its context and arguments; it too is called
    // anew at each opening.
    return panelForm(std::move(name), std::move(parameters),
                     [definition](Context&, Arguments&) { return definition(); });
}

} // namespace telvoran
