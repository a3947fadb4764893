#pragma once

#include "forms/panel/panel_definition.h"
#include "forms/panel/panel_list.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace telvoran {

/// In tab order.
enum class PanelButton { Confirm, Exit, Refresh, Help, Add };

/// Where a panel's focus is.
struct PanelFocus {
    enum class Area { Field, Grid, Button };

    static PanelFocus field(int index) { return {Area::Field, index}; }
    static PanelFocus grid() { return {Area::Grid, 0}; }
    static PanelFocus button(PanelButton which) { return {Area::Button, static_cast<int>(which)}; }

    Area area = Area::Grid;
    int index = 0;

    friend bool operator==(PanelFocus, PanelFocus) = default;
};

/// Some characters of the current cell's text as the grid shows it: those between the anchor and
/// the caret, which are places between two characters, counted from 0 before the first.
struct TextSelection {
    int anchor = 0;
    int caret = 0;

    [[nodiscard]] int from() const { return std::min(anchor, caret); }
    [[nodiscard]] int length() const { return std::abs(caret - anchor); }
};

/// All the behaviour of a selection panel, and of a dialog without a grid. It knows no widget.
///
/// The arguments are written only by a confirm, so any other way out hands them back as passed.
class SelectionPanel {
public:
    /// Opens the panel: the list is read, unless it is deferred.
    SelectionPanel(Context& ctx, PanelDefinition definition, Arguments& arguments);
    SelectionPanel(const SelectionPanel&) = delete;
    SelectionPanel& operator=(const SelectionPanel&) = delete;

    [[nodiscard]] Context& context() const { return m_ctx; }
    [[nodiscard]] const PanelDefinition& definition() const { return m_definition; }
    [[nodiscard]] const PanelList& list() const { return m_list; }
    [[nodiscard]] bool hasGrid() const { return !m_definition.list.columns.empty(); }
    [[nodiscard]] bool isClosed() const { return m_closed; }
    /// Those that the panel shows.
    [[nodiscard]] std::vector<PanelButton> buttons() const;
    [[nodiscard]] bool isEnabled(PanelButton button) const;

    /// Fields go by their place in the definition.
    [[nodiscard]] const Value& value(int field) const { return m_values.at(static_cast<std::size_t>(field)); }
    void setValue(int field, Value value) { m_values.at(static_cast<std::size_t>(field)) = std::move(value); }

    [[nodiscard]] PanelFocus focus() const { return m_focus; }
    /// The field or the grid that held the focus last, the one that has it now included.
    [[nodiscard]] PanelFocus lastInput() const { return m_lastInput; }
    [[nodiscard]] int currentColumn() const { return m_column; }
    /// Of the grid column with the focus; 0 when the panel's own serves.
    [[nodiscard]] int helpTopic() const;

    /// As a click does; what takes no focus is left alone. A filter that is left changed asks for
    /// a reload, and the grid carries it out when it takes the focus.
    void moveFocus(PanelFocus target);
    void tab();
    void backTab();
    /// Enter confirms in the grid and on a button reached from it while the list has rows, and moves
    /// on from a field. False on any other button, which then has only to be pressed.
    bool enterKey();
    /// The arrows, "Anterior" and "Siguiente": by rows in the grid, and elsewhere to the neighbour.
    void step(int distance);

    /// These four also give the grid the focus.
    void moveToCell(int row, int column);
    void firstRow();
    void lastRow();
    void sortBy(int column);
    /// The current cell's text as the grid shows it.
    [[nodiscard]] QString cellText() const;
    /// In the current cell. A cell that becomes current has its caret before its first character,
    /// and nothing selected.
    [[nodiscard]] TextSelection textSelection() const;
    [[nodiscard]] QString selectedText() const;
    /// Where a click puts the caret, with nothing selected; ignored unless the grid has the focus.
    void placeCaret(int character);
    /// Moves the caret and selects from the anchor to it, as Shift with an arrow or a drag does.
    void selectTo(int character);

    /// The grid has been scrolled to its end.
    void loadMore() { m_list.loadPage(); }

    /// "Confirmar".
    void confirm();
    /// "Renovar".
    void refresh();
    /// "Agregar".
    void add();
    /// Runs an event, and then the reload that is pending, with which every event ends.
    void raise(const PanelEvent& event);
    void close() { m_closed = true; }

private:
    [[nodiscard]] std::vector<PanelFocus> tabOrder() const;
    [[nodiscard]] PanelFocus neighbour(int distance) const;
    void reloadIfPending();

    Context& m_ctx;
    PanelDefinition m_definition;
    Arguments& m_arguments;
    PanelList m_list;
    std::vector<Value> m_values;
    PanelFocus m_focus;
    PanelFocus m_lastInput;
    int m_column = 0;
    TextSelection m_selection;
    /// The cell that the selection belongs to: how often a row had been made current then, and
    /// the column. Any move of the current cell leaves it behind.
    std::pair<int, int> m_selectionCell{-1, -1};
    /// The place of the row that a pending reload makes current.
    std::optional<int> m_pendingReload;
    bool m_closed = false;
};

} // namespace telvoran
