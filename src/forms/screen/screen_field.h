#pragma once

#include "forms/mask.h"
#include "forms/screen/screen_record.h"

#include <variant>
#include <vector>

namespace telvoran {

/// A code that must be in another table, which also supplies what is shown beside it. It runs when
/// its field is validated and, without any message, whenever a record is loaded.
struct FieldLookup {
    /// The key column of the other table.
    ColumnInfo in;
    /// Its columns that the record takes; they are blank while there is no row.
    Columns gives{};
    /// The name in the error box `No existe "Moneda"..`. A lookup without one only shows, and never refuses.
    QString entity{};
    /// Zero or blank needs no row.
    bool optional = false;
    /// For a chain of lookups, the column that holds the code; otherwise it is the field's own.
    std::optional<ColumnInfo> by{};
    /// With `optional`, the column whose zero or blank needs no row, where that is not the code: a
    /// chain can ask for the row of whatever a code names, unless the code itself is left empty.
    std::optional<ColumnInfo> optionalWith{};
};

/// A box that tells without refusing: it opens over the record as it stands, and the checks go on.
struct ScreenWarning {
    QString text;
    /// Empty for the program's own.
    QString title{};
    BoxIcon icon = BoxIcon::Stop;
};

/// A column under a name of its own, for a screen that looks it up twice.
template <typename T>
constexpr Column<T> inRole(const Column<T>& column, const char* role)
{
    return column.named(column.name, role);
}

/// One field of a record, or one column of a grid. Each modifier gives a changed copy, and checks
/// run in the order in which they were added:
///
///     ScreenField(GRUPOS::ProdGrupCo, "Grupo").atLeast(0, "Grupo")
///
/// A field on a column of the level's table is stored; any other is only shown.
struct ScreenField {
    enum class Access {
        Typed,
        DisplayOnly,
        /// Read with the record and inserted with it, but never updated.
        Carried,
    };
    using Check = std::variant<FieldLookup, ScreenRule>;

    /// With the mask that the column's declaration gives.
    explicit ScreenField(const ColumnInfo& ofColumn, QString withLabel = {});

    [[nodiscard]] ScreenField masked(Mask withMask) const;
    [[nodiscard]] ScreenField capitals() const;
    [[nodiscard]] ScreenField tip(QString text) const;
    /// The value in a new record.
    [[nodiscard]] ScreenField startingAt(const Value& value) const;
    [[nodiscard]] ScreenField displayOnly() const;
    [[nodiscard]] ScreenField carried() const;
    /// While this holds the focus passes over the field, whose checks still run.
    [[nodiscard]] ScreenField skippedWhen(ScreenCondition condition) const;
    /// F4 opens that panel with the field's value, followed by the further arguments.
    [[nodiscard]] ScreenField prompt(QString panel, Arguments further = {}) const;
    /// The prompt's panel is given the values of those columns before the field's own, which it hands
    /// back in that same place. One of them on the field's own level that comes back changed takes its
    /// new value, and is checked again from there.
    [[nodiscard]] ScreenField promptAfter(Columns before) const;
    /// A panel's answer that means nothing was chosen, and leaves the field as it was.
    [[nodiscard]] ScreenField ignoringChoice(Value answer) const;
    /// The tip shows what the record holds in that column.
    [[nodiscard]] ScreenField tipFrom(const ColumnInfo& shown) const;
    /// The prompt's panel is also given the value of that column after the field's own, and what it
    /// hands back there stays in the record over what the read of the key brings.
    [[nodiscard]] ScreenField promptAlso(const ColumnInfo& column) const;
    /// The error box for a text that the mask cannot read, such as a day that does not exist. The
    /// field keeps the focus.
    [[nodiscard]] ScreenField whenUnreadable(QString message) const;
    /// The topic that F1 opens while the field has the focus, in place of the screen's.
    [[nodiscard]] ScreenField help(int topic) const;

    [[nodiscard]] ScreenField lookUp(FieldLookup lookup) const;
    [[nodiscard]] ScreenField rule(ScreenRule check) const;
    [[nodiscard]] ScreenField require(ScreenCondition condition, QString message) const;
    /// Shows the warning whenever the condition holds, in its place among the checks, and goes on.
    [[nodiscard]] ScreenField warn(ScreenCondition condition, ScreenWarning warning) const;
    [[nodiscard]] ScreenField positive(QString message) const;

    // These refuse with "Campo `name` fuera de rango".

    [[nodiscard]] ScreenField atLeast(Decimal lowest, const QString& name) const;
    [[nodiscard]] ScreenField between(Decimal lowest, Decimal highest, const QString& name) const;
    [[nodiscard]] ScreenField oneOf(std::vector<Value> values, const QString& name) const;
    /// Refuses a stored value that the field's list does not offer.
    [[nodiscard]] ScreenField listed(const QString& name) const;
    [[nodiscard]] ScreenField inRange(std::function<bool(const Value&)> admits, const QString& name) const;

    ColumnInfo column;
    QString label;
    Mask mask;
    QString toolTip;
    Value initial;
    Access access = Access::Typed;
    ScreenCondition skipped;
    QString promptPanel;
    Arguments promptArguments;
    Columns promptBefore;
    std::optional<Value> noChoice;
    std::optional<ColumnInfo> tipColumn;
    Columns promptedColumns;
    QString unreadableMessage = "Fecha no válida";
    int helpTopic = 0;
    std::vector<Check> checks;
};

} // namespace telvoran
