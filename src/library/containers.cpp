#include "library/containers.h"

#include <algorithm>
#include <stdexcept>

namespace telvoran {

AnyValue Stack::pop()
{
    if (isempty())
        throw std::out_of_range("La pila está vacía.");
    AnyValue top = std::move(m_values.back());
    m_values.pop_back();
    return top;
}

int Collection::find(const AnyValue& key) const
{
    const auto found =
        std::ranges::find_if(m_rows, [&key](const auto& row) { return matchesByPrefix(row.first, key); });
    return found == m_rows.end() ? 0 : static_cast<int>(found - m_rows.begin()) + 1;
}

const AnyValue& Collection::item(int row) const
{
    if (row < 1 || row > tope())
        throw std::out_of_range("La colección no tiene ese elemento.");
    return m_rows[row - 1].second;
}

} // namespace telvoran
