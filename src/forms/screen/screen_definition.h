#pragma once

#include "forms/form_heading.h"
#include "forms/screen/screen_field.h"

#include <vector>

// A maintenance screen is declared with what is here, and run by `MaintenanceScreen`.

namespace telvoran {

/// A column of another table that refers to the level's key: one such row stops a delete.
struct DeleteGuard {
    ColumnInfo column;
    /// Ends the error box, and so begins and ends with a blank.
    QString caption;
    /// Columns of the same table that must hold the values of their namesakes in the levels above.
    Columns above{};
};

/// The rows of one table that a screen maintains, one record at a time or as a grid.
///
/// A record level's fields are those that the layout places, in reading order: its table's columns,
/// what its lookups give, and any other field shown only, which goes with the level of the field
/// placed before it. The first is the level's own key; the table's other key columns take the values
/// of their namesakes in the levels above. The order of the fields is the tab order, which is the
/// order of validation.
struct LevelDefinition {
    enum class Kind { Record, Grid };

    Kind kind = Kind::Record;
    Table table;
    /// A grid's columns, left to right. A record level leaves this out: its fields come from the layout.
    std::vector<ScreenField> fields{};
    /// Where the tab order differs from the reading order: the fields named here take, in this order,
    /// the places that they hold among themselves in reading order. Others keep theirs.
    Columns tabOrder{};
    /// Fields that the record holds and the window does not show: a column that is read and inserted
    /// (`.carried()`), or a value that the rules work with. They follow the shown ones. A typed
    /// field needs a place in the layout.
    std::vector<ScreenField> unshown{};
    /// Set, the key is never typed: it takes this value whenever it is validated, and neither
    /// navigation nor "Seleccionar" reaches another record.
    std::function<Value(ScreenRecord&)> fixedKey{};
    /// A new record whose key is 0 or blank takes this key instead. The screen opens on such a record,
    /// and comes back to one after an insert and after a delete that leaves no record above.
    std::function<Value(ScreenRecord&)> proposedKey{};
    /// Navigation does show other records, to be looked at: the fixed key is back before any write.
    bool browsesPastFixedKey = false;
    /// The screen opens on the record whose key is 0 or blank, or on a new one with that key, in
    /// place of the record with the lowest key.
    bool opensOnBlankKey = false;
    /// The panel of "Seleccionar".
    QString selectPanel{};
    std::vector<DeleteGuard> guards{};
    QString deleteQuestion = "Realmente desea eliminar estos datos?";
    /// After "Ya existe el registro" the key is validated again at once, not at the next move.
    bool rereadsRefusedInsert = false;
    /// Moving off a grid's changed row asks whether to discard it, and never writes it.
    bool asksBeforeLeavingRow = false;
    /// A grid is read again after a delete, whose consequences may have changed its other rows.
    bool reloadsAfterDelete = false;
    /// A grid's untouched new-entry row shows its zeros, not empty cells.
    bool showsZerosInNewRow = false;
    /// Deleting a record deletes the rows of its grids in focus order, not the last grid first.
    bool deletesGridsInFocusOrder = false;
    /// Set, no record is ever deleted: "Eliminar" reads it for update, which reports a lock, and then
    /// shows this.
    QString refusesDelete{};
    /// After `refusesDelete` the record shows again as it is stored, and what was typed over it is
    /// dropped unasked.
    bool refusedDeleteShowsStored = false;

    /// Set, it writes a new record in place of the plain insert, with the columns that the level sets:
    /// for a table that all its writers insert through one helper.
    std::function<Outcome(Database&, const ColumnValues&)> inserts{};

    /// After a stored record is loaded, and after a new one is begun for a free key.
    ScreenAction afterLoad{};
    /// `AfterConfirm`: when every field has passed.
    ScreenRule beforeWrite{};
    /// `After`: the mode is still that of the write.
    ScreenAction afterWrite{};
    /// Also for each row that goes with the record above it.
    ScreenAction afterDelete{};
    /// Before "Eliminar" reads the record: false leaves it as it is.
    ScreenRule beforeDelete{};

    /// In focus order. Deleting a record deletes the rows of its grids, the last grid first unless
    /// `deletesGridsInFocusOrder`.
    std::vector<LevelDefinition> below{};
};

/// An action of the screen's own. The user runs it by its button, its entry in "Acciones" or its
/// key; rules and other events raise it by its name (`ScreenRecord::raise`):
///
///     {.name = "SIGUE", .label = "Sigue", .run = [](ScreenRecord& r) { r.showPage(r.frontPage() + 1); }}
///
/// Its button is in the button bar, unless the layout places it on a page (`layout::button`).
struct ScreenEvent {
    /// What it is raised by, as in 'MODELOS'. One that is never raised needs none.
    QString name{};
    /// The caption of its button and of its entry in "Acciones". Without one it has neither, and is
    /// only raised, or run by its key.
    QString label{};
    /// As in "F9".
    QString key{};
    /// A button with a picture and a tooltip is known by them alone, without its caption.
    Icon icon = Icon::None;
    QString toolTip{};
    /// False leaves it out of the button bar: a menu entry and a key are enough.
    bool hasButton = true;
    /// While this is false the user's button, entry and key do nothing; a raise still runs it. It is
    /// given the header's record, whose mode and `lastEntered` are the usual conditions.
    ScreenCondition enabledWhen{};
    /// While this is false its button is disabled, and only its button: the entry and the key still
    /// run it.
    ScreenCondition buttonEnabledWhen{};
    /// It is given the header's record, through which it reaches the record levels below too.
    ScreenAction run{};
    /// In place of `run`: the prompt of that field, when it is the one with the focus.
    std::optional<ColumnInfo> prompts{};
    /// Afterwards the focus goes to that field, if it is one of the level that has the focus.
    std::optional<ColumnInfo> thenFocus{};

    /// What its button says in words.
    [[nodiscard]] QString buttonCaption() const { return icon != Icon::None && !toolTip.isEmpty() ? QString() : label; }
};

/// 'SIGUE', which shows the page after the one in front: the event of the page buttons and the menu entry
/// "Sigue".
[[nodiscard]] ScreenEvent nextPageEvent(Icon icon = Icon::NextPage);

/// Where things stand in the window: a tree made with the functions of `layout`.
struct ScreenLayout {
    enum class Kind { Field, Swatch, Grid, Note, Button, Row, Stack, Beside, Group, Pages, Page };

    ScreenLayout(const ScreenField& shown) : kind(Kind::Field), column(shown.column), field(shown) {}
    ScreenLayout(Kind ofKind, std::vector<ScreenLayout> withItems, QString withText = {})
        : kind(ofKind), text(std::move(withText)), items(std::move(withItems))
    {}

    /// The fields in it, at any depth and in reading order; a grid counts as its key column.
    [[nodiscard]] Columns columns() const;
    /// The pages of the screen's one tab control, if it has one.
    [[nodiscard]] std::vector<const ScreenLayout*> pages() const;
    /// The events whose buttons it places, at any depth and in reading order.
    [[nodiscard]] QStringList buttons() const;

    Kind kind;
    /// A field's column, or a grid's key column.
    std::optional<ColumnInfo> column;
    /// The field, as it is declared once, for the level that the layout gives it to.
    std::optional<ScreenField> field;
    QString text;
    int visibleRows = 0;
    std::vector<ScreenLayout> items;
};

namespace layout {

/// One under the other, with the labels aligned.
ScreenLayout stack(std::vector<ScreenLayout> items);
/// Fields on one line, with words between them and the small buttons of the events that choose for them.
ScreenLayout row(std::vector<ScreenLayout> fields);
ScreenLayout beside(std::vector<ScreenLayout> items);
/// A stack in a titled frame.
ScreenLayout group(QString title, std::vector<ScreenLayout> items);
ScreenLayout pages(std::vector<ScreenLayout> tabs);
ScreenLayout page(QString title, std::vector<ScreenLayout> items);
/// Explanatory text, wrapped.
ScreenLayout note(QString text);
ScreenLayout grid(const LevelDefinition& level, int visibleRows);
/// A square in the colour that a field holds as "#rrggbb".
ScreenLayout swatch(const ScreenField& field);
/// The button of that event, as "Sigue" at the foot of a page. It is no tab stop, but on a page
/// where no field takes the focus, shown by its tab or an event, it holds the focus, and Enter
/// presses it. Tab reaches it only where `pageButtonsStopPassing` says so.
ScreenLayout button(QString event);
/// The same items, with every field shown only and without their buttons: a field's checks and prompt
/// are dropped, what it looks up is still shown. For a view of what a screen edits.
ScreenLayout shownOnly(ScreenLayout items);

} // namespace layout

/// The tips of a screen's buttons, where they are not those of most screens.
struct ScreenTips {
    /// Empty for "Vuelve al Dialogo Anterior".
    QString exit{};
    /// Empty for "Panel de Selección".
    QString select{};
    /// Whether "|<", "<", ">" and ">|" have tips at all.
    bool onMoves = true;
};

/// The name by which `ScreenDefinition::menuOrder` places the entry that shows and hides the screen id.
inline constexpr const char* screenIdEntry = "PANEL ID ON/OFF";

/// All that makes one maintenance screen differ from the others.
struct ScreenDefinition {
    FormHeading heading;
    LevelDefinition header;
    ScreenLayout layout;
    /// Set, the mode is the caller's and does not follow the key.
    std::optional<RecordMode> fixedMode{};
    /// A view of one record, which writes nothing: it shows its fixed key in DSP, read without a lock,
    /// and its events and page buttons still work. Enter does nothing there, and the window has no
    /// record mode, Confirmar or Eliminar to show.
    bool isView = false;
    /// In a window that edits nothing, Tab and Shift+Tab go round its buttons in this order: its
    /// events by name, and "SALIR" and "AYUDA" for the frame's own. Empty, in the order they stand.
    QStringList buttonTabOrder{};
    /// The screen's own buttons stand in this order, by the names of their events, where it is not
    /// that of their entries in "Acciones"; any not named follow in that order.
    QStringList buttonOrder{};
    /// The entries of "Acciones" after Confirmar, Cerrar and Eliminar stand in this order, by the names
    /// of their events and "PANEL ID ON/OFF" for the frame's own, where they are not the screen id's
    /// first and then the events' in their order; any not named follow in that order.
    QStringList menuOrder{};
    bool hasNavigationButtons = true;
    /// The command buttons stand in a column at the right, and the moves with "Seleccionar" in a bar
    /// above the body.
    bool buttonsAtSide = false;
    /// Tab that passes over the last fields of a page, which take no input, or over a whole page that
    /// takes none, stops on the page's button. Otherwise a page's buttons are never reached by Tab: it
    /// goes on to the next page that takes input, or confirms after the last.
    bool pageButtonsStopPassing = false;
    /// The caption of the page in front is written in bold.
    bool frontPageInBold = false;
    ScreenTips tips{};
    std::vector<ScreenEvent> events{};

    // Each of these is given the header's record.

    /// START: false keeps the screen from opening.
    ScreenRule start{};
    /// Set, "Eliminar" works only while it holds, as with a right that START has looked up.
    ScreenCondition deletes{};
    /// AFTER TRN: after each commit, in the mode of the write and with its record still on screen.
    ScreenAction afterCommit{};
    /// The moment to hand values back to the caller.
    ScreenAction atClose{};
};

/// Gives each record level its fields from the layout, and checks that the declaration holds
/// together. A typed field with no place, a placed column that no level holds, a column placed twice,
/// a grid with no place and a button of no event throw std::logic_error, naming the column or event.
ScreenDefinition completed(ScreenDefinition definition);

} // namespace telvoran
