/*
 * Reads text files of table rows and inserts them. loadSeed passes each trimmed line to a
 * SeedReader, which takes it as a table name, a heading or a row, depending on what came before.
 * Cells become values according to their column's type, and dates may be relative to `today`. A
 * problem anywhere below ends in reject, whose exception loadSeed rethrows with the file and line
 * in front.
 */
#include "sandbox/seed.h"

#include "platform/os/files.h"
#include "tables/catalogue.h"

#include <stdexcept>

namespace telvoran::sandbox {

namespace {

[[noreturn]] void reject(const QString& reason)
{
    throw std::runtime_error(reason.toStdString());
}

template <typename Named>
Named findNamed(std::span<const Named> candidates, const QString& name)
{
    const auto found = std::ranges::find_if(candidates, [&](const Named& each) { return name == each.name; });
    if (found == candidates.end())
        reject("unknown name " + name);
    return *found;
}

Date dateOf(const QString& cell, Date today)
{
    // "today-3" is three days before `today`, and "today" alone is the day itself, since an empty
    // offset reads as 0. Other cells must be ISO dates.
    const Date date = cell.startsWith("today") ? today + cell.mid(5).toInt() : Date::fromIso(cell);
    if (date.isEmpty())
        reject(cell + " is no date");
    return date;
}

Value valueOf(const ColumnInfo& column, const QString& cell, Date today)
{
    if (cell.isEmpty())
        return column.blank();
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::LongText:
        // Cells arrive trimmed, so quotes are the way to keep blanks at either end of a text. One
        // outer pair is removed.
        return cell.startsWith(u'"') && cell.endsWith(u'"') ? cell.mid(1, cell.size() - 2) : cell;
    case ColumnType::Date:
        return dateOf(cell, today);
    case ColumnType::DateTime: {
        // A moment is a date, then a blank and the time of day: "today-3 09:15".
        const qsizetype blank = cell.indexOf(u' ');
        QString time = blank < 0 ? QString("00:00") : cell.mid(blank + 1);
        if (time.count(u':') == 1)
            time += ":00";
        // The date here is arbitrary and serves just to have the time of day parsed; only the time
        // since midnight is used.
        const DateTime clock = DateTime::fromIso(QString("2000-01-01 ") + time);
        if (clock.isEmpty())
            reject(cell + " is no moment");
        return DateTime{dateOf(blank < 0 ? cell : cell.left(blank), today), clock.sinceMidnight};
    }
    case ColumnType::Integer:
    case ColumnType::Number:
        break;
    }
    const auto number = Decimal::parse(cell);
    if (!number)
        reject(cell + " is no number");
    return *number;
}

// Empty m_columns means that the next line is a heading. A table line clears them, so each table
// line needs a heading before its rows.
class SeedReader {
public:
    SeedReader(Database& db, Date today) : m_db(db), m_today(today) {}

    void read(const QString& line)
    {
        if (line.isEmpty() || line.startsWith(u'#'))
            return;
        if (line.startsWith(u'[')) {
            m_table = findNamed<Table>(allTables(), line.mid(1, line.size() - 2));
            m_columns.clear();
        } else if (m_columns.empty()) {
            for (const QString& name : line.split(u'|'))
                m_columns.push_back(findNamed(m_table.columns, name.trimmed()));
        } else {
            insert(line.split(u'|'));
        }
    }

private:
    void insert(const QStringList& cells)
    {
        if (cells.size() != std::ssize(m_columns))
            reject("the row does not match its heading");
        ColumnValues values;
        for (const ColumnInfo& column : m_columns) {
            // The number of values so far is also the index of the next cell, so exactly one value
            // must be added in each pass.
            const Value value = valueOf(column, cells[std::ssize(values)].trimmed(), m_today);
            if (!column.fits(value))
                reject(toText(value) + " does not fit " + column.name);
            values.push_back(column.with(value));
        }
        if (!m_db.insert(m_table, values))
            reject("the key is taken");
    }

    Database& m_db;
    Date m_today;
    Table m_table{};
    Columns m_columns;
};

} // namespace

void loadSeed(Database& db, Date today)
{
    const QString folder = TELVORAN_SEED_FOLDER;
    for (const FileEntry& file : listFiles(folder, "*.txt")) {
        // A new reader for each file: no table carries over, and each file has to begin by naming
        // its own.
        SeedReader reader(db, today);
        int number = 0;
        for (const QString& line : QString::fromUtf8(readFile(folder + u'/' + file.name).value()).split(u'\n')) {
            ++number;
            try {
                reader.read(line.trimmed());
            } catch (const std::runtime_error& error) {
                reject(QString("%1:%2: %3").arg(file.name).arg(number).arg(error.what()));
            }
        }
    }
    // One commit after the last file, so a rejected row leaves nothing of the seed committed.
    db.commit();
}

} // namespace telvoran::sandbox
