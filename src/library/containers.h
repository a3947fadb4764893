#pragma once

#include "library/any_value.h"

#include <vector>

namespace telvoran {

/// A stack of any values.
class Stack {
public:
    void empty() { m_values.clear(); }
    [[nodiscard]] bool isempty() const { return m_values.empty(); }
    [[nodiscard]] int tope() const { return static_cast<int>(m_values.size()); }
    void push(AnyValue value) { m_values.push_back(std::move(value)); }
    /// Throws std::out_of_range when there is nothing to take.
    AnyValue pop();

private:
    std::vector<AnyValue> m_values;
};

/// Values under keys, which may repeat. Rows count from 1.
class Collection {
public:
    void empty() { m_rows.clear(); }
    [[nodiscard]] int tope() const { return static_cast<int>(m_rows.size()); }
    void add(AnyValue key, AnyValue value) { m_rows.emplace_back(std::move(key), std::move(value)); }
    /// The first row whose key is, or begins with, the one given; 0 when there is none.
    [[nodiscard]] int find(const AnyValue& key) const;
    /// Throws std::out_of_range for a row that is not there.
    [[nodiscard]] const AnyValue& item(int row) const;

private:
    std::vector<std::pair<AnyValue, AnyValue>> m_rows;
};

// The same operations under the names by which the ERP's procedures call them.

// clang-format off
inline bool xIsEmpty(const Stack& stack) { return stack.isempty(); }
inline AnyValue xpop(Stack& stack) { return stack.pop(); }
inline void xpush(Stack& stack, const AnyValue& value) { stack.push(value); }
// clang-format on

} // namespace telvoran
