/*
 * Times pieces of work against each other and reduces the times to one for each side. Short calls
 * go through Google Benchmark, whose runs are collected here instead of printed, and the fastest
 * counts. Longer rounds are run in alternation and their medians count. A subject that runs only
 * once is cut into slices, with baseline rounds between them that are kept out of its total. The
 * library's list of registered benchmarks is global, so it is emptied before each comparison.
 */
#include "bench/measure.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace telvoran::bench {

namespace {

// Short enough for some repetitions to run undisturbed on a busy machine.
constexpr int repetitions = 301;
// With 301 repetitions this comes to some 0.6 seconds for each side at the least.
constexpr Seconds repetitionLength{0.002};

/// How many times longer than the baseline's last round the subject runs before the next.
constexpr int subjectsShare = 6;

class Collector final : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Repetitions also bring aggregate runs, such as the mean, which must not be mixed
            // with the single times. The adjusted time is for one iteration in the benchmark's own
            // unit, so it is right as Seconds only because registerCall sets that unit to seconds.
            if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name].emplace_back(run.GetAdjustedRealTime());
        }
    }

    std::map<std::string, std::vector<Seconds>> times;
};

/// The library takes this option from a command line only.
void shuffleRepetitions()
{
    // Static because the library keeps a pointer to the program's name after Initialize returns.
    static std::array<std::string, 2> words{"telvoran-bench", "--benchmark_enable_random_interleaving"};
    std::array arguments{words[0].data(), words[1].data()};
    int count = arguments.size();
    benchmark::Initialize(&count, arguments.data());
}

void registerCall(const char* name, const std::function<void()>& call)
{
    // The call is held by reference, so the loop may run only while compareCalls has not returned.
    const auto loop = [&call](benchmark::State& state) {
        for ([[maybe_unused]] auto iteration : state)
            call();
    };
    benchmark::RegisterBenchmark(name, loop)
        ->Repetitions(repetitions)
        ->MinTime(repetitionLength.count())
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
}

} // namespace

Sides compareCalls(const std::function<void()>& subject, const std::function<void()>& baseline)
{
    shuffleRepetitions();
    // Benchmarks of an earlier comparison would run again here, with references to calls that are
    // gone.
    benchmark::ClearRegisteredBenchmarks();
    registerCall("subject", subject);
    registerCall("baseline", baseline);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    return {std::ranges::min(collector.times.at("subject")), std::ranges::min(collector.times.at("baseline"))};
}

Sides compareRounds(int rounds, const Round& subject, const Round& baseline)
{
    const std::vector<Seconds> medians = compareRounds(rounds, {subject, baseline});
    return {medians[0], medians[1]};
}

std::vector<Seconds> compareRounds(int rounds, const std::vector<Round>& sides)
{
    std::vector<std::vector<Seconds>> times(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t side = 0; side < sides.size(); ++side)
            times[side].push_back(sides[side]());
    }
    std::vector<Seconds> medians;
    for (std::vector<Seconds>& ofSide : times)
        medians.push_back(median(std::move(ofSide)));
    return medians;
}

LongRun::LongRun(Round baseline) : m_baseline(std::move(baseline))
{
    takeTurn();
}

void LongRun::offerTurn()
{
    // After a turn of 10 ms the subject gets 60 ms; offers made before that cost only a look at
    // the clock.
    if (m_slice.elapsed() > m_sliceLength)
        takeTurn();
}

Sides LongRun::finish(int units)
{
    takeTurn();
    return {m_subjectTotal / units, m_baselineTotal / m_rounds};
}

void LongRun::takeTurn()
{
    // The slice is closed before the baseline runs, and a new stopwatch starts last, so no part of
    // the turn counts as the subject's. The next slice follows from the whole turn, preparation
    // and checks included, whereas the baseline's total takes only the time that the round itself
    // reports.
    m_subjectTotal += m_slice.elapsed();
    const Stopwatch turn;
    m_baselineTotal += m_baseline();
    ++m_rounds;
    m_sliceLength = turn.elapsed() * subjectsShare;
    m_slice = {};
}

void ensure(bool holds, const QString& claim)
{
    if (!holds)
        throw std::runtime_error("The measurement is void, since this does not hold: " + claim.toStdString() + ".");
}

QString shown(const Sides& sides)
{
    using Milliseconds = std::chrono::duration<double, std::milli>;
    return QString::asprintf("%.2f ms against %.2f ms", Milliseconds(sides.subject).count(),
                             Milliseconds(sides.baseline).count());
}

QString shownAsRate(Seconds perDocument)
{
    return QString::number(1 / perDocument.count(), 'f', 0) + " documents a second";
}

} // namespace telvoran::bench
