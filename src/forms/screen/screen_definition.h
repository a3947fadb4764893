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
};

/// The rows of one table that a screen maintains, one record at a time or as a grid.
struct LevelDefinition {
    enum class Kind { Record, Grid };

    Kind kind = Kind::Record;
    Table table;
    /// In tab order, which is the order of validation. The first is the level's own key; the table's
    /// other key columns take the values of their namesakes in the levels above.
    std::vector<ScreenField> fields;
    /// Set, the key is never typed: it takes this value whenever it is validated, and neither
    /// navigation nor "Seleccionar" reaches another record.
    std::function<Value(ScreenRecord&)> fixedKey{};
    /// Navigation does show other records, to be looked at: the fixed key is back before any write.
    bool browsesPastFixedKey = false;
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

    /// After a stored record is loaded, and after a new one is begun for a free key.
    ScreenAction afterLoad{};
    /// `AfterConfirm`: when every field has passed.
    ScreenRule beforeWrite{};
    /// `After`: the mode is still that of the write.
    ScreenAction afterWrite{};
    /// Also for each row that goes with the record above it.
    ScreenAction afterDelete{};

    /// In focus order. Deleting a record deletes the rows of its grids, the last grid first.
    std::vector<LevelDefinition> below{};
};

/// An action of the screen's own, with a button, an entry in "Acciones" and a function key.
struct ScreenEvent {
    QString label;
    /// As in "F9".
    QString key{};
    Icon icon = Icon::None;
    /// It is given the header's record.
    ScreenAction run;
};

/// Where things stand in the window: a tree made with the functions of `layout`.
struct ScreenLayout {
    enum class Kind { Field, Swatch, Grid, Note, Row, Stack, Beside, Group, Pages, Page };

    ScreenLayout(const ScreenField& field) : kind(Kind::Field), column(field.column) {}
    ScreenLayout(Kind ofKind, std::vector<ScreenLayout> withItems, QString withText = {})
        : kind(ofKind), text(std::move(withText)), items(std::move(withItems))
    {}

    /// The fields in it, at any depth and in reading order; a grid counts as its key column.
    [[nodiscard]] Columns columns() const;
    /// The pages of the screen's one tab control, if it has one.
    [[nodiscard]] std::vector<const ScreenLayout*> pages() const;

    Kind kind;
    std::optional<ColumnInfo> column;
    QString text;
    int visibleRows = 0;
    std::vector<ScreenLayout> items;
};

namespace layout {

/// One under the other, with the labels aligned.
ScreenLayout stack(std::vector<ScreenLayout> items);
/// Fields on one line.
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

} // namespace layout

/// All that makes one maintenance screen differ from the others.
struct ScreenDefinition {
    FormHeading heading;
    LevelDefinition header;
    ScreenLayout layout;
    /// Set, the mode is the caller's and does not follow the key.
    std::optional<RecordMode> fixedMode{};
    bool hasNavigationButtons = true;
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

} // namespace telvoran
