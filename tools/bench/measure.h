#pragma once

#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// Three ways to time two sides against each other. All of them take turns, so that whatever else the
// machine is doing slows both sides alike.

namespace telvoran::bench {

using Seconds = std::chrono::duration<double>;

/// Wall time since it was made: waiting for the disk is part of what is measured.
class Stopwatch {
public:
    [[nodiscard]] Seconds elapsed() const { return std::chrono::steady_clock::now() - m_start; }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

/// The time for one unit of work on each side.
struct Sides {
    Seconds subject{};
    Seconds baseline{};

    [[nodiscard]] double ratio() const { return subject / baseline; }
};

/// The middle one; of an even number, the later of the two.
template <typename Value>
Value median(std::vector<Value> values)
{
    std::ranges::sort(values);
    return values.at(values.size() / 2);
}

/// Does some work, and gives its time for one unit, without what it took to prepare and to check it.
using Round = std::function<Seconds()>;

/// For calls too short to time singly: the best of each side's repetitions, which Google Benchmark shuffles.
Sides compareCalls(const std::function<void()>& subject, const std::function<void()>& baseline);

/// The medians of that many rounds of each side, in turn.
Sides compareRounds(int rounds, const Round& subject, const Round& baseline);
/// The same for any number of sides, in their order.
std::vector<Seconds> compareRounds(int rounds, const std::vector<Round>& sides);

/// Times a subject that runs once and for long, less the rounds of the baseline that interrupt it.
class LongRun {
public:
    /// Begins with a round.
    explicit LongRun(Round baseline);

    /// To be called often from inside the subject's work; runs a round when one is due.
    void offerTurn();
    /// Ends with a round. Gives means, since the subject has no median.
    Sides finish(int units);

private:
    void takeTurn();

    Round m_baseline;
    Stopwatch m_slice;
    Seconds m_sliceLength{};
    Seconds m_subjectTotal{};
    Seconds m_baselineTotal{};
    int m_rounds = 0;
};

/// Throws std::runtime_error unless it holds: the time of work that was not done means nothing.
void ensure(bool holds, const QString& claim);

/// "1.20 ms against 0.80 ms"
QString shown(const Sides& sides);
/// "81 documents a second"
QString shownAsRate(Seconds perDocument);

} // namespace telvoran::bench
