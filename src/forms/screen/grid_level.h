#pragma once

#include "forms/screen/screen_level.h"

namespace telvoran {

/// A level that shows all the rows under the record above, followed by a row for a new entry.
///
/// A row that the user has not changed is neither read, checked nor written. The key of a stored row
/// never changes: typing another moves to the row that has it, or begins a new one.
class GridLevel final : public ScreenLevel {
public:
    GridLevel(ScreenSession& session, const LevelDefinition& definition, ScreenLevel* above);

    /// Drops what has not been written of the current row.
    void leave() override;
    void reload() override;
    Refusal beginEdit(int place) override;
    Refusal validateUpTo(int end) override;
    /// After an insert the cursor is on a fresh new-entry row.
    Refusal complete() override;
    Deletion remove() override;
    void moveOnAfterDelete() override;

    /// The last is the new-entry row.
    [[nodiscard]] const std::vector<LevelEntry>& rows() const { return m_rows; }
    [[nodiscard]] int row() const { return m_row; }
    [[nodiscard]] int lastRow() const { return static_cast<int>(m_rows.size()) - 1; }
    [[nodiscard]] bool isChanged() const { return m_firstEdit.has_value(); }
    /// The stored row that has the key of the new-entry row, untouched: 0 and the empty date are real
    /// keys, which the user reaches by leaving that key as it is.
    [[nodiscard]] std::optional<int> storedRowOfUntouchedKey() const;
    [[nodiscard]] bool hasPassedKey() const { return m_validated > 0; }

    /// Writes a stored row whose values were changed, and a refusal cancels the move. A new row, and
    /// one whose first change was its key, are dropped. A grid that asks first drops any row.
    Refusal moveTo(int row);

private:
    [[nodiscard]] const LevelEntry& entry() const override { return m_rows[static_cast<std::size_t>(m_row)]; }
    bool readKey() override;
    bool removeWithRecordAbove() override;

    [[nodiscard]] std::optional<int> storedRowOf(const Value& wanted) const;
    void restoreRow();
    void forgetChanges();

    std::vector<LevelEntry> m_rows;
    int m_row = 0;
    /// The column in which the current row was first changed; past the last one for a row reached by
    /// typing its key elsewhere.
    std::optional<int> m_firstEdit;
};

} // namespace telvoran
