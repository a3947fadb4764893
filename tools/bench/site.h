#pragma once

#include "bench/measure.h"
#include "daemon/scheduling_loop.h"
#include "sandbox/outside_world.h"

#include <QTemporaryDir>

namespace telvoran::bench {

/// An operator for whom nothing waits. A box voids the measurement.
class AbsentOperator final : public Operator {
public:
    void errorBox(const QString& text) override;
    void messageBox(const QString& text, const QString&, BoxIcon) override { errorBox(text); }
    Answer ask(const Question& question) override { return question.preselected; }
    void status(const QString&) override {}
    std::optional<QChar> waitForKey(std::chrono::milliseconds timeout) override;
    void pause(std::chrono::milliseconds) override {}

    /// Runs in place of each wait for a key, the mere looks of the row loops included.
    std::function<void(std::chrono::milliseconds timeout)> onWait;
};

/// The clock of a simulation, set where it is to be, at three hours west of UTC.
class SimulatedClock final : public Clock {
public:
    [[nodiscard]] DateTime now() const override { return time; }
    [[nodiscard]] std::chrono::minutes utcOffset() const override { return std::chrono::hours(-3); }
    [[nodiscard]] DateTime utcNow() const override { return time + std::chrono::hours(3); }

    DateTime time;
};

/// A new invented company with its outside world, in a folder that goes when this does.
class Site {
public:
    explicit Site(Dialect dialect);
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    /// Also makes the company's folder the working one, where the product looks for its files.
    Context& enter();
    Database& db() { return company.db(); }

    /// Stores that many further sales of five lines, dated today: a multiple of 100.
    void addSales(int count);
    /// The rows of "<table> WHERE <condition>".
    int count(const QString& from, const Parameters& parameters = {});

    /// Times one pass of the scheduling loop over these steps: the second of a run, as the first also
    /// begins the day. `prepare` runs in the rest before it.
    Seconds timePass(
        const LoopSteps& steps, const std::function<void()>& prepare = [] {});
    /// The statements of the pass that was timed last.
    [[nodiscard]] qint64 statementsOfPass() const { return m_statementsOfPass; }

    const QTemporaryDir folder;
    sandbox::Company company;
    sandbox::OutsideWorld world{company};
    AbsentOperator op;

private:
    SystemClock m_clock;
    SystemHost m_host;
    Settings m_settings;
    qint64 m_statementsOfPass = 0;
    Context m_context{company.db(), m_clock, op, m_host, m_settings};
};

/// A column, and the SQL expression for its value in the n-th copy of a row.
using Replacements = std::vector<std::pair<ColumnInfo, QString>>;

/// Has the database itself add `copies` copies of each row that meets the condition, and commits.
void copyRows(Database& db, const Table& table, const QString& condition, int copies, const Replacements& replacements);

/// The plain files directly in a folder whose names match a mask.
int countFiles(const QString& folder, const QString& mask = "*");

} // namespace telvoran::bench
