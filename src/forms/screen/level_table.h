#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// Which row a browse stands on, seen from a key.
enum class Browse { LowestFrom, HighestFrom, Above, Below };

/// The statements of one level, written from its declaration. They all report a locked row.
class LevelTable {
public:
    /// `record` supplies the values at each call; `keysAbove` are the own keys of the levels above.
    LevelTable(const LevelDefinition& definition, const ScreenRecord& record, const Columns& keysAbove);

    /// The columns that a row that is read holds.
    [[nodiscard]] const Columns& columns() const { return m_read; }

    [[nodiscard]] Row read() const;
    [[nodiscard]] Row readForUpdate() const;
    [[nodiscard]] Row browse(Browse direction, const Value& key) const;
    /// The rows that belong to the records above, in key order; all of them for a limit of 0.
    [[nodiscard]] Rows rows(int limit = 0) const;
    /// The first guard that finds a row, or cannot tell; otherwise null.
    [[nodiscard]] const DeleteGuard* objectingGuard() const;

    [[nodiscard]] Outcome insert() const;
    /// Writes the columns whose values differ from those `stored`, as the row held them when it was read: one
    /// that the user left alone keeps what the row holds, whole, which may be more than the driver read of it.
    [[nodiscard]] Outcome update(const ColumnValues& stored) const;
    /// Every column that an insert writes, carried ones included, but the key.
    [[nodiscard]] Outcome updateAll() const;
    [[nodiscard]] Outcome remove() const;

private:
    [[nodiscard]] Database& db() const { return m_record.context().db; }
    [[nodiscard]] const ColumnInfo& ownKey() const { return m_definition.fields.front().column; }
    [[nodiscard]] ColumnValues valuesOf(const Columns& columns) const;
    [[nodiscard]] ColumnValues inheritedKey() const;
    [[nodiscard]] ColumnValues wholeKey() const;
    [[nodiscard]] Rows select(const QString& comparison, const Value& key, bool descending, int limit) const;
    [[nodiscard]] Rows selectUnder(const ColumnValues& inherited, const QString& comparison, const Value& key,
                                   bool descending, int limit) const;

    const LevelDefinition& m_definition;
    const ScreenRecord& m_record;
    Columns m_read;
    Columns m_updated;
    /// Each key column that is not the level's own, with its namesake above, or with itself when the
    /// level holds it.
    std::vector<std::pair<ColumnInfo, ColumnInfo>> m_inherited;
};

} // namespace telvoran
