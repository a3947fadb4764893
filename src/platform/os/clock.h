#pragma once

#include "platform/values/date.h"

#include <QString>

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

    /// A time that no one sets and that only goes forward, for a wait that no step of the wall clock may end or
    /// stretch. Its readings compare across runs of the program only under the same `steadyEpoch`.
    [[nodiscard]] virtual std::chrono::steady_clock::time_point steadyNow() const
    {
        return std::chrono::steady_clock::now();
    }
    /// Tells one start of the computer, from which the steady clock counts, from another. Empty when it cannot.
    [[nodiscard]] virtual QString steadyEpoch() const;

    [[nodiscard]] Date today() const { return now().date; }
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] DateTime now() const override;
    [[nodiscard]] std::chrono::minutes utcOffset() const override;
    [[nodiscard]] DateTime utcNow() const override;
};

} // namespace telvoran
