#include "platform/db/row.h"

#include "platform/values/text.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace telvoran {

namespace {

Decimal numberIn(const QString& cell)
{
    if (isBlank(cell))
        return 0;
    if (const auto number = Decimal::parse(cell))
        return *number;
    throw std::runtime_error("La base de datos entregó un número ilegible: " + cell.toStdString());
}

/// Without its trailing blanks and padded back to the width in code points, as the database counts it,
/// which most cells already are.
QString paddedText(const QString& cell, qsizetype width)
{
    const qsizetype points = codePointCount(cell);
    if (points == width)
        return cell;
    if (points < width)
        return cell + blanks(width - points);
    // Only blanks beyond the width can go.
    qsizetype end = cell.size();
    for (qsizetype extra = points - width; extra > 0 && cell[end - 1] == u' '; --extra)
        --end;
    return cell.left(end);
}

} // namespace

Row::Row(Heading heading, std::vector<QString> cells) : m_heading(std::move(heading)), m_cells(std::move(cells)) {}

Value Row::value(const ColumnInfo& column) const
{
    if (!m_heading)
        return column.blank();
    const auto found = std::ranges::find(*m_heading, column.id);
    if (found == m_heading->end())
        throw std::logic_error(std::string("the query did not select ") + column.name);
    const QString& cell = m_cells[static_cast<std::size_t>(found - m_heading->begin())];

    switch (column.type) {
    case ColumnType::Text:
        return paddedText(cell, column.width);
    case ColumnType::LongText:
        return cell;
    case ColumnType::Date: {
        // Other programs leave dates of no century behind, which stand for none.
        const Date date = Date::fromIso(cell);
        return date.isEmpty() || date.year() < 100 ? Date() : date;
    }
    case ColumnType::DateTime:
        return DateTime::fromIso(cell);
    case ColumnType::Integer:
    case ColumnType::Number:
        break;
    }
    return numberIn(cell);
}

Decimal Row::number(std::size_t index) const
{
    return numberIn(text(index));
}

QString Row::text(std::size_t index) const
{
    return m_heading ? m_cells.at(index) : QString();
}

} // namespace telvoran
