/*
 * Keeps the stored rows under the record above in m_rows, with a blank entry last for a new one,
 * and lets the inherited code work on the entry at m_row. m_firstEdit tells whether and where the
 * current row was first changed; while it is empty, validateUpTo() and complete() do nothing. An
 * edit starts in beginEdit(), may be sent to another row by readKey(), and ends in complete(),
 * which writes it, or in leave(), which drops it. Code that changes m_row must first finish or
 * restore the row it leaves.
 */
#include "forms/screen/grid_level.h"

#include <algorithm>

namespace telvoran {

GridLevel::GridLevel(ScreenSession& session, const LevelDefinition& definition, ScreenLevel* above)
    : ScreenLevel(session, definition, above), m_rows{blankEntry()}
{}

void GridLevel::leave()
{
    restoreRow();
    forgetChanges();
}

void GridLevel::reload()
{
    const Rows stored = above()->isBlank() ? Rows() : m_table.rows();
    // Three stored rows give four entries, with lastRow() at 3. The cursor runs along with the
    // loop so that each row is loaded into its own entry.
    m_rows.assign(stored.size() + 1, blankEntry());
    m_row = 0;
    for (const Row& each : stored) {
        load(each);
        ++m_row;
    }
    m_row = 0;
    forgetChanges();
    report(stored.status);
}

ScreenLevel::Refusal GridLevel::beginEdit(int place)
{
    if (isChanged())
        return std::nullopt;
    // Set before validating, because validateUpTo() passes an unchanged row without looking at it.
    // A refusal clears it again through leave().
    m_firstEdit = place;
    m_validated = 0;
    const Refusal refusal = validateUpTo(place);
    if (refusal)
        leave();
    return refusal;
}

ScreenLevel::Refusal GridLevel::validateUpTo(int end)
{
    return isChanged() ? ScreenLevel::validateUpTo(end) : Refusal();
}

ScreenLevel::Refusal GridLevel::complete()
{
    if (!isChanged())
        return std::nullopt;
    if (const Refusal refusal = ScreenLevel::complete())
        return refusal;

    // A new row becomes a stored one where it stands, and a blank entry is added below it: with
    // three stored rows, the cursor goes from 3 to 4.
    if (m_row == lastRow()) {
        ownEntry().state = LevelEntry::State::Stored;
        m_rows.push_back(blankEntry());
        m_row = lastRow();
    }
    forgetChanges();
    return std::nullopt;
}

ScreenLevel::Refusal GridLevel::moveTo(int row)
{
    row = std::clamp(row, 0, lastRow());
    if (row == m_row)
        return std::nullopt;

    if (definition().asksBeforeLeavingRow) {
        // The refusal carries the column that validation had reached, and the cursor stays where
        // it is.
        if (isChanged() && !discardConfirmed())
            return m_validated;
    } else if (m_row != lastRow() && m_firstEdit > 0) {
        // An empty m_firstEdit compares as less than 0, so unchanged rows skip this, as do those
        // first changed in their key, column 0. The saved key is put back because a half-typed one
        // must not decide which row is written.
        setKey(savedKey());
        if (const Refusal refusal = complete())
            return refusal;
    }
    leave();
    // Limited again because readKey() can erase a row or reload the grid, leaving fewer rows than
    // when the move began.
    m_row = std::min(row, lastRow());
    return std::nullopt;
}

bool GridLevel::readKey()
{
    const Value typed = key();
    const std::optional<int> shown = storedRowOf(typed);
    // With stored keys 10, 20 and 30, typing 30 in row 0 goes to row 2, and typing 25 goes to the
    // new-entry row 3. The row left behind gets its saved values back first.
    if (const int target = shown.value_or(lastRow()); target != m_row) {
        restoreRow();
        m_row = target;
        setKey(typed);
        // The row reached counts as changed, but no longer by its key: a move off it writes it, or asks.
        if (shown)
            m_firstEdit = fieldCount();
    }

    const Row row = m_table.readForUpdate();
    if (row) {
        // Another workstation has stored it since the grid was read: read again, the grid shows it
        // among the others, and the edit goes on in its row.
        if (!shown) {
            // reload() forgets the changes, so the first edit is carried across it; otherwise the
            // row would count as unchanged and not be written.
            const std::optional<int> firstEdit = m_firstEdit;
            reload();
            m_firstEdit = firstEdit;
            m_row = storedRowOf(typed).value_or(lastRow());
        }
        load(row);
        return true;
    }
    if (row.status() != DataStatus::NoRow)
        return report(row.status());

    if (shown) {
        // The grid still shows a row that is no longer stored. It is taken out, and its key starts
        // a new entry in the last row.
        m_rows.erase(m_rows.begin() + *shown);
        m_row = lastRow();
    }
    beginNew(typed);
    return true;
}

Deletion GridLevel::remove()
{
    if (m_row == lastRow() || !enterableUpTo(fieldCount() - 1))
        return Deletion::NothingToDelete;

    // Whatever was typed is dropped first, so that the delete works on the row as it was stored.
    leave();
    const Deletion deletion = ScreenLevel::remove();
    if (deletion == Deletion::Vanished)
        moveOnAfterDelete();
    return deletion;
}

void GridLevel::moveOnAfterDelete()
{
    m_imposedMode = m_session.definition.fixedMode;
    const int deleted = m_row;
    if (definition().reloadsAfterDelete)
        reload();
    else
        m_rows.erase(m_rows.begin() + deleted);
    // The cursor stays in place, on the row that followed. After deleting the last of three it
    // goes to min(2, 1) = 1, the last one left; after deleting the only one, to 0, the new-entry
    // row.
    m_row = std::max(0, std::min(deleted, lastRow() - 1));
}

bool GridLevel::removeWithRecordAbove()
{
    // What follows a delete may move the remaining rows to other keys, so no list is made of them.
    std::optional<Value> missed;
    while (true) {
        const Rows first = m_table.rows(1);
        if (first.empty())
            return first.status == DataStatus::Ok || report(first.status);

        m_rows.assign(2, blankEntry());
        m_row = 0;
        load(first.front());
        // A row locked elsewhere is tried again after each message, until it is free or gone.
        while (m_table.readForUpdate().status() == DataStatus::Locked)
            refuse(QString("%1   reservado por otro").arg(definition().table.name));

        // A row that has just vanished is no obstacle; one that its key does not reach is.
        const DataStatus status = deleteRow();
        // If key 5 is not found it is remembered and the first row is read again. Should that be
        // key 5 once more and again not be found, the status is reported, which keeps the loop
        // from running forever.
        if (status == DataStatus::NoRow && missed != key())
            missed = key();
        else if (status != DataStatus::Ok)
            return report(status);
    }
}

std::optional<int> GridLevel::storedRowOfUntouchedKey() const
{
    if (m_row != lastRow() || isChanged())
        return std::nullopt;
    return storedRowOf(key());
}

std::optional<int> GridLevel::storedRowOf(const Value& wanted) const
{
    for (int place = 0; place < lastRow(); ++place) {
        // Compared with the saved key, because the current row's own values may already hold the
        // key being typed and would match themselves.
        if (sameValue(m_rows[static_cast<std::size_t>(place)].saved.front().value, wanted))
            return place;
    }
    return std::nullopt;
}

void GridLevel::restoreRow()
{
    // The new-entry row is replaced whole, its state included; a stored row gets back its values
    // and keeps its state.
    if (m_row == lastRow())
        ownEntry() = blankEntry();
    else
        ownEntry().values = entry().saved;
}

void GridLevel::forgetChanges()
{
    m_firstEdit.reset();
    m_validated = 0;
    m_prompted.clear();
}

} // namespace telvoran
