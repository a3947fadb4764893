#pragma once

#include "platform/operator.h"
#include "platform/os/clock.h"
#include "platform/os/host.h"

#include <QStringList>

#include <deque>
#include <functional>

// The clock, the person and the computer, as a test needs them.

namespace telvoran {

/// Stands still until it is moved. It starts on 10 March 2026 at 10:00, in Montevideo.
class SteppedClock final : public Clock {
public:
    [[nodiscard]] DateTime now() const override { return time; }
    [[nodiscard]] std::chrono::minutes utcOffset() const override { return offset; }
    /// The zone keeps no daylight saving.
    [[nodiscard]] DateTime utcNow() const override { return time + -offset; }

    [[nodiscard]] std::chrono::steady_clock::time_point steadyNow() const override { return steady; }
    [[nodiscard]] QString steadyEpoch() const override { return epoch; }

    /// Time goes by; setting `time` instead steps the wall clock alone.
    void advance(std::chrono::milliseconds duration)
    {
        time = time + duration;
        steady += duration;
    }

    DateTime time{Date(2026, 3, 10), std::chrono::hours(10)};
    std::chrono::steady_clock::time_point steady{};
    std::chrono::minutes offset{-180};
    /// A restart of the computer gives the steady clock another.
    QString epoch{"stepped"};
};

/// Answers from a script, and keeps all that it was shown. Its waits move the clock and take no time.
class ScriptedOperator final : public Operator {
public:
    explicit ScriptedOperator(SteppedClock& clock) : m_clock(clock) {}

    void errorBox(const QString& text) override { errors << text; }
    void messageBox(const QString& text, const QString&, BoxIcon) override { messages << text; }
    Answer ask(const Question& question) override;
    void status(const QString& text) override { statuses << text; }
    std::optional<QChar> waitForKey(std::chrono::milliseconds timeout) override;
    void pause(std::chrono::milliseconds duration) override;

    /// Keys waiting to be read.
    QString keys;
    /// Taken in order; after the last, each question gets its preselected answer.
    std::deque<Answer> answers;
    /// Runs at the start of every wait for a key that has a time-out.
    std::function<void(std::chrono::milliseconds)> onWait;
    /// Runs at every pause: the moment at which a second user lets go of a row.
    std::function<void()> onPause;

    QStringList errors;
    QStringList messages;
    QStringList questions;
    QStringList statuses;

private:
    SteppedClock& m_clock;
};

/// Starts nothing, and keeps what it was asked to start.
class RecordingHost final : public Host {
public:
    [[nodiscard]] QString networkName() const override { return name; }
    [[nodiscard]] QString programFile() const override { return program; }
    bool start(const QString& file, const QStringList& arguments) override;
    bool open(const QString& path) override;

    QString name = "CAJA1";
    QString program = "/opt/telvoran/Telvoran";
    bool canStart = true;

    /// Each is a program followed by its arguments.
    QList<QStringList> started;
    QStringList opened;
};

} // namespace telvoran
