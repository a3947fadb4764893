#pragma once

#include "platform/values/date.h"

#include <chrono>

namespace telvoran {

/// Where all time comes from.
class Clock {
public:
    virtual ~Clock() = default;

    /// The workstation's wall clock, to the millisecond.
    [[nodiscard]] virtual DateTime now() const = 0;
    /// The zone's standard offset, without daylight saving: -180 minutes in Montevideo.
    [[nodiscard]] virtual std::chrono::minutes utcOffset() const = 0;
    /// The same instant in UTC, as the times written in certificates are.
    [[nodiscard]] virtual DateTime utcNow() const = 0;

    [[nodiscard]] Date today() const { return now().date; }
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] DateTime now() const override;
    [[nodiscard]] std::chrono::minutes utcOffset() const override;
    [[nodiscard]] DateTime utcNow() const override;
};

} // namespace telvoran
