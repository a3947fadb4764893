/*
 * Builds and runs the statements that read, lock, browse, insert, update and delete the rows of
 * one level, from the level's definition and the values in the screen's record. The constructor
 * sorts the columns into those read, those updated and the key columns that come from above, and
 * the other methods put their statements together from these lists. Values are taken from the
 * record at each call, so the record must hold the wanted key beforehand. Several lookups run a
 * second time, with the key as `writtenApart` gives it, when the first finds no row.
 */
#include "forms/screen/level_table.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace telvoran {

// Definition and record are kept by reference, so both must outlive this object.
LevelTable::LevelTable(const LevelDefinition& definition, const ScreenRecord& record, const Columns& keysAbove)
    : m_definition(definition), m_record(record)
{
    for (const ScreenField& field : definition.fields) {
        // A field whose column is not in the level's table goes into neither list, so it is
        // neither read nor updated here.
        if (std::ranges::find(definition.table.columns, field.column) == definition.table.columns.end())
            continue;
        m_read.push_back(field.column);
        if (!field.column.isKey && field.access != ScreenField::Access::Carried)
            m_updated.push_back(field.column);
    }
    for (const ColumnInfo& column : definition.table.columns) {
        if (!column.isKey || column == ownKey())
            continue;
        // A level may hold a further key column itself, as a field that the screen fixes.
        if (std::ranges::count(m_read, column) > 0) {
            m_inherited.emplace_back(column, column);
            continue;
        }
        // Matched by id alone, so the column above may belong to another table. The pair keeps
        // both: the first is named in the statement, the second is looked up in the record.
        const auto namesake = std::ranges::find(keysAbove, column.id, &ColumnInfo::id);
        if (namesake == keysAbove.end())
            throw std::logic_error(std::string("No level above gives the key column ") + column.name);
        m_inherited.emplace_back(column, *namesake);
    }
}

Row LevelTable::read() const
{
    return db().find(wholeKey(), m_read, OnLock::Report);
}

Row LevelTable::readForUpdate() const
{
    // One list gives both the condition and the parameters, which keeps the values in the order of
    // their columns.
    const ColumnValues key = wholeKey();
    const Sql query(
        QString("SELECT %1 FROM %2 WHERE %3").arg(columnList(m_read), m_definition.table.name, equalities(key)));
    // A level of key columns alone locks its row by its key, which is all that it may delete.
    const Columns locked = m_updated.empty() ? Columns{ownKey()} : m_updated;
    const Sql locking = query.forUpdateOf(locked).onLock(OnLock::Report);
    const Row row = db().first(locking, Parameters(key.begin(), key.end()));
    // The row that an earlier version stored with its accents apart, as `find` looks for it.
    if (row.status() == DataStatus::NoRow)
        if (const auto apart = writtenApart(key))
            return db().first(locking, Parameters(apart->begin(), apart->end()));
    return row;
}

// With the keys 10, 20 and 30 stored and 20 given, Above finds 30, Below 10, LowestFrom 20 and
// HighestFrom 30. Below and HighestFrom sort downwards, so that the limit of 1 keeps the right
// end.
Row LevelTable::browse(Browse direction, const Value& key) const
{
    const QString comparison = direction == Browse::Above ? ">" : direction == Browse::Below ? "<" : ">=";
    const Rows found = select(comparison, key, direction == Browse::HighestFrom || direction == Browse::Below, 1);
    return found.empty() ? Row() : found.front();
}

Rows LevelTable::rows(int limit) const
{
    return select({}, {}, false, limit);
}

// Guards are asked in the order of the definition, and the first that objects ends the search. The
// result points into the definition.
const DeleteGuard* LevelTable::objectingGuard() const
{
    for (const DeleteGuard& guard : m_definition.guards) {
        ColumnValues referring{guard.column.with(m_record.value(ownKey()))};
        for (const ColumnInfo& column : guard.above) {
            const auto namesake =
                std::ranges::find(m_inherited, column.id, [](const auto& pair) { return pair.first.id; });
            if (namesake == m_inherited.end())
                throw std::logic_error(std::string("No level above gives the guard's column ") + column.name);
            // The value is stored in the record under the column of the level above, but is
            // compared with the guard's own column.
            referring.push_back(column.with(m_record.value(namesake->second)));
        }
        const Sql query = Sql(QString("SELECT %1 FROM %2 WHERE %3")
                                  .arg(guard.column.name, guard.column.tableName, equalities(referring)))
                              .limit(1)
                              .onLock(OnLock::Report);
        Row row = db().first(query, Parameters(referring.begin(), referring.end()));
        // A row that refers to it by its text stored with the accents apart holds it too.
        if (row.status() == DataStatus::NoRow)
            if (const auto apart = writtenApart(referring))
                row = db().first(query, Parameters(apart->begin(), apart->end()));
        // Any status but NoRow objects, so a lookup that meets a lock stops the delete just as a
        // found row does.
        if (row.status() != DataStatus::NoRow)
            return &guard;
    }
    return nullptr;
}

Outcome LevelTable::insert() const
{
    ColumnValues values = inheritedKey();
    for (ColumnValue& read : valuesOf(m_read)) {
        // A further key column that the level holds itself comes from both lists; it must be named
        // once in the statement.
        if (std::ranges::find(values, read.column, &ColumnValue::column) == values.end())
            values.push_back(std::move(read));
    }
    // An insert of the definition's own replaces the plain one and gets the same values.
    return m_definition.inserts ? m_definition.inserts(db(), values)
                                : db().insert(m_definition.table, values, OnLock::Report);
}

Outcome LevelTable::update(const ColumnValues& stored) const
{
    // A level that shows only its key has nothing to write back.
    if (m_updated.empty())
        return {};
    ColumnValues changed;
    for (const ColumnInfo& column : m_updated) {
        const auto read = std::ranges::find(stored, column, &ColumnValue::column);
        // If two columns were read as A and B and the record now holds A and C, the second alone
        // is written. A column missing from `stored` counts as changed.
        if (read == stored.end() || !sameValue(read->value, m_record.value(column)))
            changed.push_back(column.with(m_record.value(column)));
    }
    if (!changed.empty())
        return db().update(changed, wholeKey(), OnLock::Report);

    // With nothing changed, the statement still tells a row that has gone.
    const QLatin1String kept(m_updated.front().name);
    const ColumnValues key = wholeKey();
    // Setting a column to itself alters no value but still needs the row, so NoRow tells that none
    // has this key.
    const Sql touch = Sql(QString("UPDATE %1 SET %2 = %2 WHERE %3").arg(m_definition.table.name, kept, equalities(key)))
                          .onLock(OnLock::Report);
    const Outcome outcome = db().execute(touch, Parameters(key.begin(), key.end()));
    if (outcome.status == DataStatus::NoRow)
        if (const auto apart = writtenApart(key))
            return db().execute(touch, Parameters(apart->begin(), apart->end()));
    return outcome;
}

Outcome LevelTable::updateAll() const
{
    Columns written;
    // Taken from the columns read, because the updated ones lack those that are carried. Nothing
    // is compared with the stored row.
    std::ranges::copy_if(m_read, std::back_inserter(written), [](const ColumnInfo& column) { return !column.isKey; });
    return db().update(valuesOf(written), wholeKey(), OnLock::Report);
}

Outcome LevelTable::remove() const
{
    return db().remove(wholeKey(), OnLock::Report);
}

ColumnValues LevelTable::valuesOf(const Columns& columns) const
{
    ColumnValues values;
    for (const ColumnInfo& column : columns)
        values.push_back(column.with(m_record.value(column)));
    return values;
}

// Gives the key columns other than the level's own, each under its name in this table with the
// value of its namesake.
ColumnValues LevelTable::inheritedKey() const
{
    ColumnValues key;
    for (const auto& [column, namesake] : m_inherited)
        key.push_back(column.with(m_record.value(namesake)));
    return key;
}

ColumnValues LevelTable::wholeKey() const
{
    ColumnValues key = inheritedKey();
    key.push_back(ownKey().with(m_record.value(ownKey())));
    return key;
}

Rows LevelTable::select(const QString& comparison, const Value& key, bool descending, int limit) const
{
    Rows rows = selectUnder(inheritedKey(), comparison, key, descending, limit);
    // The rows under a key that an earlier version stored with its accents apart.
    if (rows.empty() && rows.status == DataStatus::Ok)
        if (const auto apart = writtenApart(inheritedKey()))
            return selectUnder(*apart, comparison, key, descending, limit);
    return rows;
}

Rows LevelTable::selectUnder(const ColumnValues& inherited, const QString& comparison, const Value& key,
                             bool descending, int limit) const
{
    // The values must follow the order of the conditions: the inherited key first, then the
    // compared key.
    Parameters parameters(inherited.begin(), inherited.end());
    QStringList conditions;
    if (!inherited.empty())
        conditions << equalities(inherited);
    // Without a comparison the key is ignored, and the rows are bounded by the inherited key
    // alone.
    if (!comparison.isEmpty()) {
        conditions << QString("%1 %2 ?").arg(ownKey().name, comparison);
        // A text is ordered as it is stored: one that an earlier version stored with its accents apart, composed,
        // would pass over the rows that lie between its two forms.
        const auto* text = std::get_if<QString>(&key);
        parameters.emplace_back(ownKey().type == ColumnType::Text && text ? Value(*text) : ownKey().with(key).value);
    }
    const Sql query(QString("SELECT %1 FROM %2 WHERE %3 ORDER BY %4%5")
                        .arg(columnList(m_read), m_definition.table.name, conditions.join(" AND "), ownKey().name,
                             descending ? " DESC" : ""));
    return db().all(query.limit(limit).onLock(OnLock::Report), parameters);
}

} // namespace telvoran
