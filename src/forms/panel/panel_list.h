#pragma once

#include "forms/panel/paged_query.h"
#include "forms/panel/panel_definition.h"

#include <optional>
#include <vector>

namespace telvoran {

/// The rows of a panel's grid: loaded a page at a time, up to a cap, with one of them current.
class PanelList {
public:
    static constexpr int rowCap = 10'000;

    struct Line {
        Row row;
        std::vector<Value> cells;
        /// Where the statement delivered it, whatever the sort.
        int place = 0;
    };

    struct Sort {
        int column = 0;
        bool ascending = true;
    };

    PanelList(Context& ctx, const PanelDefinition& definition);

    /// Starts again, with a value for each of the panel's fields. The row at `place` becomes current
    /// if the list is that long; otherwise the first.
    void reload(std::vector<Value> filters, int place = 0);
    /// One page more; the current row stays.
    void loadPage();

    /// To the nearest loaded row. Moving down keeps a page loaded below it.
    void moveTo(int index);
    /// Loads all that is left.
    void moveToLast();
    /// Sorts the rows loaded so far, ascending and descending in turn.
    void sortBy(int column);

    [[nodiscard]] const std::vector<Line>& lines() const { return m_lines; }
    [[nodiscard]] int size() const { return static_cast<int>(m_lines.size()); }
    [[nodiscard]] int currentIndex() const { return m_current; }
    /// How often a row has been made current, were it the same one again.
    [[nodiscard]] int moves() const { return m_moves; }
    /// Of an empty list, a line whose row reads as blanks and zeros.
    [[nodiscard]] Line current() const;
    /// Those of the last load; none before the first.
    [[nodiscard]] const std::vector<Value>& filters() const { return m_filters; }
    [[nodiscard]] std::optional<Sort> sort() const { return m_sort; }

private:
    [[nodiscard]] PagedQuery::Select select() const;
    [[nodiscard]] bool keeps(const Row& row) const;
    void loadUpTo(int count);
    void keepPageAhead();
    void announce();

    Context& m_ctx;
    const PanelDefinition& m_definition;
    std::vector<Value> m_filters;
    std::optional<PagedQuery> m_remaining;
    std::vector<Line> m_lines;
    int m_current = 0;
    int m_moves = 0;
    std::optional<Sort> m_sort;
};

} // namespace telvoran
