/*
 * Turns keys, clicks and buttons into changes of focus, current cell and arguments. Focus moves
 * along tabOrder(): input fields, then the grid, then the enabled buttons. Reloads are requested
 * through m_pendingReload and carried out by reloadIfPending(), when the grid takes the focus or
 * an event run by raise() ends. Field values live in m_values, and each reload hands the list a
 * copy, against which moveFocus() later detects a changed filter. confirm() writes the chosen row
 * to the arguments and closes the panel, unless the definition has its own enter event.
 */
#include "forms/panel/selection_panel.h"

#include <algorithm>

namespace telvoran {

namespace {

using Area = PanelFocus::Area;

constexpr int fromFirstRow = 0;

} // namespace

// The list keeps a reference to m_definition, not to the parameter that is moved from, so
// m_definition must stay declared before m_list.
SelectionPanel::SelectionPanel(Context& ctx, PanelDefinition definition, Arguments& arguments)
    : m_ctx(ctx), m_definition(std::move(definition)), m_arguments(arguments), m_list(ctx, m_definition),
      m_pendingReload(fromFirstRow)
{
    for (const PanelField& field : m_definition.fields)
        m_values.push_back(field.start);
    // Without results of its own, a panel with a grid returns in argument 0 the first value that
    // its first column reads.
    if (hasGrid() && m_definition.results.empty())
        m_definition.results = {{0, m_definition.list.columns.front().reads.front()}};
    // Called directly and not through raise(), which would carry out the pending reload even for a
    // deferred list. The values are already filled in, so the event can read and set them.
    if (m_definition.refresh)
        m_definition.refresh(*this);

    m_focus = m_lastInput = hasGrid() && !m_definition.list.deferred ? PanelFocus::grid() : tabOrder().front();
    if (m_focus.area == Area::Grid)
        reloadIfPending();
}

std::vector<PanelButton> SelectionPanel::buttons() const
{
    std::vector<PanelButton> buttons{PanelButton::Confirm, PanelButton::Exit};
    if (hasGrid() || m_definition.refreshButton)
        buttons.push_back(PanelButton::Refresh);
    buttons.push_back(PanelButton::Help);
    if (m_definition.add.run && m_definition.add.button != AddDefinition::Button::Hidden)
        buttons.push_back(PanelButton::Add);
    return buttons;
}

bool SelectionPanel::isEnabled(PanelButton button) const
{
    return button != PanelButton::Add || m_definition.add.button == AddDefinition::Button::Enabled;
}

int SelectionPanel::helpTopic() const
{
    return m_focus.area == Area::Grid ? m_definition.list.columns[static_cast<std::size_t>(m_column)].helpTopic : 0;
}

std::vector<PanelFocus> SelectionPanel::tabOrder() const
{
    std::vector<PanelFocus> order;
    int index = 0;
    for (const PanelField& field : m_definition.fields) {
        // The index also counts fields that take no input, so that a focus index fits m_values and
        // the definition.
        if (field.role == PanelField::Role::Input)
            order.push_back(PanelFocus::field(index));
        ++index;
    }
    if (hasGrid())
        order.push_back(PanelFocus::grid());
    for (const PanelButton button : buttons()) {
        if (isEnabled(button))
            order.push_back(PanelFocus::button(button));
    }
    return order;
}

// Only the sign of the distance counts, and the order is circular: with 5 stops, one back from the
// first gives (-1 + 5) % 5 = 4, the last. The order is never empty, as Confirm and Exit are in it.
PanelFocus SelectionPanel::neighbour(int distance) const
{
    const auto order = tabOrder();
    const auto place = std::ranges::find(order, m_focus) - order.begin() + (distance < 0 ? -1 : 1);
    return order[static_cast<std::size_t>(place + std::ssize(order)) % order.size()];
}

void SelectionPanel::moveFocus(PanelFocus target)
{
    if (std::ranges::count(tabOrder(), target) == 0)
        return;
    // Before the first load the list has no filters to compare with. A change only marks the
    // reload here, so going on to another field or a button reads nothing yet.
    if (m_focus.area == Area::Field && m_focus != target && !m_list.filters().empty()
        && !sameValue(value(m_focus.index), m_list.filters()[static_cast<std::size_t>(m_focus.index)]))
        m_pendingReload = fromFirstRow;

    m_focus = target;
    if (target.area != Area::Button)
        m_lastInput = target;
    if (target.area == Area::Grid)
        reloadIfPending();
}

void SelectionPanel::tab()
{
    const PanelFocus next = neighbour(1);
    const auto confirming = m_definition.confirmingField;
    // The grid stands between fields and buttons in the tab order, so this can be true only in a
    // panel without one. There, Tab on the last input field confirms instead of reaching the
    // button, unless another field is the confirming one.
    const bool leavesFields = m_focus.area == Area::Field && next.area == Area::Button;
    if (leavesFields && (!confirming || *confirming == m_focus.index))
        confirm();
    else
        moveFocus(next);
}

void SelectionPanel::backTab()
{
    moveFocus(neighbour(-1));
}

bool SelectionPanel::enterKey()
{
    const ListDefinition& list = m_definition.list;
    // With no row to choose, a button reached from the grid is pressed as by Space: Return on
    // "Salir" must not hand back the empty key of a list that offered nothing.
    const bool nothingToChoose = m_focus.area == Area::Button && m_list.size() == 0;
    if (m_focus.area == Area::Field)
        tab();
    else if (!hasGrid() || m_lastInput.area != Area::Grid || nothingToChoose)
        return false;
    else if (m_focus.area == Area::Grid && list.enterInLastColumnOnly && m_column + 1 < std::ssize(list.columns))
        ++m_column;
    else
        confirm();
    return true;
}

void SelectionPanel::step(int distance)
{
    if (m_focus.area == Area::Grid)
        m_list.moveTo(m_list.currentIndex() + distance);
    else
        moveFocus(neighbour(distance));
}

void SelectionPanel::moveToCell(int row, int column)
{
    if (!hasGrid())
        return;
    // The focus moves first because it may reload the list, which sets a current row of its own;
    // the row asked for must be applied after that.
    moveFocus(PanelFocus::grid());
    m_list.moveTo(row);
    m_column = std::clamp(column, 0, static_cast<int>(m_definition.list.columns.size()) - 1);
}

QString SelectionPanel::cellText() const
{
    const auto cells = m_list.current().cells;
    if (cells.empty())
        return {};
    const auto column = static_cast<std::size_t>(m_column);
    return m_definition.list.columns[column].mask.format(cells[column]);
}

TextSelection SelectionPanel::textSelection() const
{
    // m_moves only grows, so a selection made at move 7 no longer counts at move 8, even if the
    // same row is current again.
    return m_selectionCell == std::pair(m_list.moves(), m_column) ? m_selection : TextSelection{};
}

QString SelectionPanel::selectedText() const
{
    const TextSelection selection = textSelection();
    return cellText().mid(selection.from(), selection.length());
}

void SelectionPanel::placeCaret(int character)
{
    if (m_focus.area != Area::Grid)
        return;
    const int place = std::clamp(character, 0, static_cast<int>(cellText().size()));
    m_selection = {place, place};
    m_selectionCell = {m_list.moves(), m_column};
}

void SelectionPanel::selectTo(int character)
{
    if (m_focus.area != Area::Grid)
        return;
    // The anchor is read first because placeCaret() overwrites both ends. With anchor 3, selecting
    // to 1 gives from() 1 and length() 2; in a cell just reached the anchor is 0.
    const int anchor = textSelection().anchor;
    placeCaret(character);
    m_selection.anchor = anchor;
}

void SelectionPanel::firstRow()
{
    moveToCell(0, m_column);
}

void SelectionPanel::lastRow()
{
    moveFocus(PanelFocus::grid());
    m_list.moveToLast();
}

void SelectionPanel::sortBy(int column)
{
    moveFocus(PanelFocus::grid());
    m_list.sortBy(column);
}

void SelectionPanel::confirm()
{
    // An enter event replaces the rest: no argument is written here, and closing the panel is left
    // to the event.
    if (m_definition.enter) {
        m_definition.enter(*this);
        return;
    }
    const Row chosen = m_list.current().row;
    for (const auto& [argument, column] : m_definition.results)
        m_arguments.at(argument) = chosen.value(column);
    close();
}

void SelectionPanel::refresh()
{
    // Requested before the event but carried out after it, so the list is read with the values
    // that the event leaves in the fields.
    m_pendingReload = fromFirstRow;
    raise(m_definition.refresh);
}

void SelectionPanel::add()
{
    const AddDefinition& add = m_definition.add;
    if (add.refusal.isEmpty()) {
        // The place, not the index, because the reload drops the sort: a row sorted to the top but
        // delivered as the 57th has place 56 and is found there again. An empty list gives 0.
        m_pendingReload = add.keepsPlace ? m_list.current().place : fromFirstRow;
        raise(add.run);
    } else {
        raise([&](SelectionPanel&) { m_ctx.op.errorBox(add.refusal); });
    }
    // Checked after the event, which may itself have moved the focus elsewhere.
    if (m_focus == PanelFocus::button(PanelButton::Add) && !add.focusStaysOnButton)
        moveFocus(m_lastInput);
}

void SelectionPanel::raise(const PanelEvent& event)
{
    if (event)
        event(*this);
    reloadIfPending();
}

void SelectionPanel::reloadIfPending()
{
    // The request is cleared before the reload, so each one is carried out once; without a grid it
    // is simply dropped.
    const auto place = std::exchange(m_pendingReload, std::nullopt);
    if (place && hasGrid())
        m_list.reload(m_values, *place);
}

} // namespace telvoran
