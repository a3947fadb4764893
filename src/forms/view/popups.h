#pragma once

#include "platform/values/date.h"
#include "platform/values/decimal.h"

#include <QWidget>

#include <functional>

// Both open under a field and return at once. Esc or a click elsewhere closes them with no result.

namespace telvoran {

/// A pocket calculator that starts at `start`. Enter, or "=", hands its result to `take`; it stays
/// open when that refuses the number.
void showCalculator(QWidget* field, const Decimal& start, std::function<bool(const Decimal&)> take);

/// A month's calendar that stands on `start`. Enter, or a click on a day, hands that day to `take`.
void showCalendar(QWidget* field, Date start, std::function<void(Date)> take);

} // namespace telvoran
