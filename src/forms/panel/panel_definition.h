#pragma once

#include "forms/form_heading.h"
#include "forms/form_registry.h"
#include "forms/mask.h"
#include "forms/panel/conditions.h"
#include "platform/db/row.h"

#include <functional>
#include <optional>
#include <vector>

namespace telvoran {

class SelectionPanel;
using PanelEvent = std::function<void(SelectionPanel&)>;

/// A field above the grid, or of a dialog without one. Each method gives a changed copy.
struct PanelField {
    using Filter = std::function<Condition(const Value&)>;
    using RowTest = std::function<bool(const Value&, const Row&)>;

    PanelField(QString text, Mask form) : caption(std::move(text)), mask(std::move(form)), start(mask.blank()) {}

    /// Lists the rows from that value of the column on.
    static PanelField startValue(QString caption, const ColumnInfo& column);
    /// Lists the rows whose column begins with what is typed.
    static PanelField prefix(QString caption, const ColumnInfo& column);
    /// A line of text with no field; a title stands out.
    static PanelField remark(QString text);
    static PanelField title(QString text);

    [[nodiscard]] PanelField shownAs(Mask form) const;
    [[nodiscard]] PanelField capitals() const { return shownAs(mask.capitals()); }
    [[nodiscard]] PanelField startingAt(Value value) const;
    /// Shows that value, and takes neither focus nor input.
    [[nodiscard]] PanelField fixedAt(Value value) const;
    /// Is not shown, and holds a value that only events set, for its filter.
    [[nodiscard]] PanelField hidden() const;
    /// On the line of the field before it.
    [[nodiscard]] PanelField beside() const;
    [[nodiscard]] PanelField tip(QString text) const;
    /// What the field's value asks of the statement.
    [[nodiscard]] PanelField filtering(Filter how) const;
    /// What it asks of each row fetched.
    [[nodiscard]] PanelField testing(RowTest how) const;

    enum class Role { Input, Display, Remark, Title, Hidden };

    QString caption;
    Mask mask;
    Value start;
    Role role = Role::Input;
    bool besidePrevious = false;
    QString toolTip;
    Filter filter;
    RowTest test;
};

/// A column of the grid: a column of the statement, or a value worked out from each row.
struct PanelColumn {
    using Source = std::function<Value(const Row&)>;

    PanelColumn(QString text, const ColumnInfo& column);
    PanelColumn(QString text, const ColumnInfo& column, Mask form);
    PanelColumn(QString text, Mask form, Columns needed, Source work);

    [[nodiscard]] PanelColumn capitals() const;
    /// A topic of its own for F1.
    [[nodiscard]] PanelColumn help(int topic) const;

    QString heading;
    Mask mask;
    Columns reads;
    Source source;
    int helpTopic = 0;
};

/// The grid of a panel and the statement that fills it.
struct ListDefinition {
    std::vector<PanelColumn> columns{};
    /// Ascending. It ends with the table's key, which orders the ties.
    Columns order{};
    /// See `PagedQuery::Select`.
    bool nullsFirst = false;
    /// The tables and their joins; by default the table of the order's last column.
    QString from{};
    /// What holds whatever the fields say.
    Condition where{};
    /// Columns that no grid column reads.
    Columns hidden{};
    /// A row that fails it is neither listed nor counted.
    std::function<bool(const Row&)> keeps{};
    /// The status message of the current row.
    std::function<QString(const Row&)> rowStatus{};
    /// The list walks an index in its order whatever the fields say: see `Sql::plannedOnce`.
    bool plannedOnce = false;

    /// A long text of the current row, shown in a box of its own under the grid.
    struct Detail {
        QString caption;
        std::optional<ColumnInfo> column;
    } detail{};

    /// A caption over some neighbouring columns.
    struct Span {
        QString caption;
        int first = 0;
        int last = 0;
    } span{};

    /// The rows that the grid shows.
    int pageSize = 12;
    /// The panel opens empty, with the focus in its first field.
    bool deferred = false;
    /// In the other columns Enter moves one to the right.
    bool enterInLastColumnOnly = false;
};

/// "Agregar". A panel that gives it nothing to run has none.
struct AddDefinition {
    enum class Button { Enabled, Disabled, Hidden };

    PanelEvent run{};
    /// When there is one, it is shown, and nothing is run or reloaded.
    QString refusal{};
    /// The reload goes back to the place of the current row, not to the first.
    bool keepsPlace = false;
    bool focusStaysOnButton = false;
    /// Its menu entry comes before "Panel Id On/Off".
    bool earlyInMenu = false;
    /// The menu entry and F6 work whatever the button does.
    Button button = Button::Enabled;
};

/// An event that opens a screen with constant arguments.
PanelEvent opens(QString screen, Arguments arguments = {});

/// An entry of "Acciones" that is the panel's own.
struct PanelCommand {
    QString label;
    Qt::Key key;
    PanelEvent run;
};

struct PanelTips {
    QString confirm = "Confirmar el Item Seleccionado";
    QString add = "Ingresar Datos";
    QString refresh = "Refrescar Pantalla";
    /// Empty for "Vuelve al Dialogo Anterior".
    QString exit{};
    /// Whether the tips of Salir and Ayuda spell "Diálogo" with its accent.
    bool accented = false;
};

/// All that tells one selection panel, or one dialog without a grid, from the others.
struct PanelDefinition {
    /// An argument, by its place, and the column of the confirmed row that it takes.
    struct Result {
        std::size_t argument;
        ColumnInfo column;
    };

    FormHeading heading;
    /// In tab order.
    std::vector<PanelField> fields{};
    /// Without columns the panel is a dialog, which Tab or Enter out of its last field confirms.
    ListDefinition list{};
    /// By default the first argument takes the first column.
    std::vector<Result> results{};
    /// Takes the place of handing back `results` and closing.
    PanelEvent enter{};
    /// In a dialog, the field that Tab or Enter confirms from; by default the last that takes input.
    std::optional<int> confirmingField{};
    /// Runs as the panel opens, and at each "Renovar".
    PanelEvent refresh{};
    AddDefinition add{};
    std::vector<PanelCommand> commands{};
    PanelTips tips{};
    /// A dialog has no "Renovar" button unless it says so.
    bool refreshButton = false;
};

} // namespace telvoran
