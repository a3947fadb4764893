/*
 * Loads, filters, sorts and walks the rows of a grid. reload() builds one statement from the
 * definition and the filter values and holds it in m_remaining; loadUpTo() then takes rows from it
 * on demand, drops those that keeps() rejects and computes the cells of the others. Once the rows
 * run out or the cap is passed, m_remaining is empty and further loads do nothing. A reload, or a
 * move in a list that has rows, raises m_moves and ends in announce(), which sets the status.
 */
#include "forms/panel/panel_list.h"

#include "platform/values/text.h"

#include <algorithm>
#include <compare>

namespace telvoran {

namespace {

const QString noRowsMessage = QStringLiteral("No hay registros que cumplan la condición");
constexpr int charactersSorted = 100;

// Texts that differ only after their first 100 characters count as equal here, and sortBy() then
// leaves them in the order of the statement.
Value sortKey(const Value& value)
{
    const auto* text = std::get_if<QString>(&value);
    return text ? Value(text->left(charactersSorted)) : value;
}

/// Texts as a Spanish reader orders them; those that this passes over stay apart, in the order of their codes.
std::weak_ordering sortOrder(const Value& a, const Value& b)
{
    const auto* text = std::get_if<QString>(&a);
    if (text && std::holds_alternative<QString>(b)) {
        if (const int order = spanishOrder(*text, std::get<QString>(b)); order != 0)
            return order <=> 0;
    }
    if (a == b)
        return std::weak_ordering::equivalent;
    return a < b ? std::weak_ordering::less : std::weak_ordering::greater;
}

} // namespace

PanelList::PanelList(Context& ctx, const PanelDefinition& definition) : m_ctx(ctx), m_definition(definition) {}

void PanelList::reload(std::vector<Value> filters, int place)
{
    const int page = m_definition.list.pageSize;
    // The filters are stored before select() runs, because it reads them from m_filters.
    m_filters = std::move(filters);
    m_lines.clear();
    m_sort.reset();
    m_remaining.emplace(m_ctx.db, select(), 2 * page);

    // With pages of 20 and a place of 56, max(20, 57) loads 57 rows. The sort has been dropped, so
    // a place is also an index into m_lines.
    loadUpTo(std::max(page, place + 1));
    m_current = place < size() ? place : 0;
    ++m_moves;
    keepPageAhead();
    announce();
}

PagedQuery::Select PanelList::select() const
{
    const ListDefinition& list = m_definition.list;
    PagedQuery::Select select{list.hidden, list.from, list.where, list.order, list.nullsFirst, list.plannedOnce};
    // A list that names no source reads from the table of its last order column, so its order must
    // not be empty then.
    if (select.from.isEmpty())
        select.from = list.order.back().tableName;
    for (const PanelColumn& column : list.columns)
        select.columns.insert(select.columns.end(), column.reads.begin(), column.reads.end());
    if (list.detail.column)
        select.columns.push_back(*list.detail.column);
    // Values and fields go by the same index, so there may not be more filters than fields.
    for (std::size_t field = 0; field < m_filters.size(); ++field) {
        if (const auto& filter = m_definition.fields[field].filter)
            select.where = select.where && filter(m_filters[field]);
    }
    return select;
}

bool PanelList::keeps(const Row& row) const
{
    for (std::size_t field = 0; field < m_filters.size(); ++field) {
        if (const auto& test = m_definition.fields[field].test; test && !test(m_filters[field], row))
            return false;
    }
    return !m_definition.list.keeps || m_definition.list.keeps(row);
}

void PanelList::loadUpTo(int count)
{
    while (m_remaining && size() < count) {
        auto row = m_remaining->next();
        if (!row) {
            m_remaining.reset();
        } else if (!keeps(*row)) {
            continue;
        } else if (size() == rowCap) {
            // The cap shows itself when one more acceptable row arrives: a list of exactly 10,000
            // rows ends without the message.
            m_remaining.reset();
            m_ctx.op.errorBox(QString("Número de lineas excedió el límite de%1").arg(rowCap));
        } else {
            // The cells are computed before the row is moved into its line. The place is the
            // number of rows kept so far, so rejected rows leave no gap.
            std::vector<Value> cells;
            for (const PanelColumn& column : m_definition.list.columns)
                cells.push_back(column.source(*row));
            m_lines.push_back({std::move(*row), std::move(cells), size()});
        }
    }
}

void PanelList::loadPage()
{
    loadUpTo(size() + m_definition.list.pageSize);
}

void PanelList::keepPageAhead()
{
    // With pages of 20, a reload brings 20 rows, finds 19 below row 0 and loads 20 more; the next
    // page comes when row 20 becomes current.
    if (size() - 1 - m_current < m_definition.list.pageSize)
        loadPage();
}

void PanelList::moveTo(int index)
{
    if (m_lines.empty())
        return;
    const int before = std::exchange(m_current, std::clamp(index, 0, size() - 1));
    ++m_moves;
    // This tests the index asked for, not the clamped one, so a step down from the last loaded row
    // still tries to load more.
    if (index > before)
        keepPageAhead();
    announce();
}

void PanelList::moveToLast()
{
    // One more than the cap, so that the loop goes on to the row that closes the statement and
    // brings up the message.
    loadUpTo(rowCap + 1);
    moveTo(size() - 1);
}

void PanelList::sortBy(int column)
{
    const bool ascending = !m_sort || m_sort->column != column || !m_sort->ascending;
    m_sort = Sort{column, ascending};
    std::ranges::sort(m_lines, [&](const Line& a, const Line& b) {
        const auto order = sortOrder(sortKey(a.cells[static_cast<std::size_t>(column)]),
                                     sortKey(b.cells[static_cast<std::size_t>(column)]));
        // Equal keys go by place in both directions, which also makes the result definite, as
        // std::ranges::sort is not stable.
        if (order == 0)
            return a.place < b.place;
        return ascending == (order < 0);
    });
    moveTo(0);
}

PanelList::Line PanelList::current() const
{
    return m_lines.empty() ? Line{Row(), {}} : m_lines[static_cast<std::size_t>(m_current)];
}

void PanelList::announce()
{
    FormRegistry& forms = *m_ctx.forms;
    if (m_lines.empty())
        forms.setStatus(m_ctx, noRowsMessage);
    else if (m_definition.list.rowStatus)
        forms.setStatus(m_ctx, m_definition.list.rowStatus(current().row));
    else if (forms.status() == noRowsMessage)
        forms.setStatus(m_ctx, {});
}

} // namespace telvoran
