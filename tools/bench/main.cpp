/*
 * Runs the benchmarks named on the command line, or the whole list when none is named, and prints
 * each ratio beside its target. The database options are taken out of the arguments first, so that
 * whatever is left must be a benchmark's name. The time zone is set next, before the first
 * measurement. Each finding is printed as it comes, while its ratio waits in a row for the table
 * at the end. A missed target changes only the text of its row: the exit code stays that of
 * success.
 */
#include "bench/benchmarks.h"
#include "platform/db/database.h"
#include "platform/values/text.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDateTime>

#include <iostream>

namespace telvoran::bench {

namespace {

constexpr int usageError = 2;
constexpr double mostMegabytes = 150;

struct Benchmark {
    const char* name;
    // The largest ratio of subject to baseline that still passes.
    double target;
    Finding (*measure)(Dialect);
    // Where this is false, the benchmark runs once instead of once for each database.
    bool usesDatabase = true;
};

constexpr std::array benchmarks{
    Benchmark{"sign", 1.0, measureSign, false}, Benchmark{"issue", 1.5, measureIssue},
    Benchmark{"backlog", 1.2, measureBacklog},  Benchmark{"history", 1.5, measureHistory},
    Benchmark{"report", 1.2, measureReport},    Benchmark{"post", 1.5, measurePost},
    Benchmark{"panel", 1.5, measurePanel},      Benchmark{"reply", 1.5, measureReply, false},
    Benchmark{"lost", 1.5, measureLost, false}, Benchmark{"draw", 1.2, measureDraw},
    Benchmark{"crowd", 1.2, measureCrowd},      Benchmark{"start", 1.2, measureStart, false},
    Benchmark{"ranges", 1.2, measureRanges},    Benchmark{"bound", 1.0, measureBound, false},
};

/// Chooses the time zone in which it is late morning, so that no run meets midnight or the night's jobs.
void makeItMorning()
{
    constexpr int morning = 11;
    // The sign in these zone names counts hours west of Greenwich. At 15:00 UTC this gives 4, and
    // Etc/GMT+4 reads 11:00; at 03:00 UTC it gives -8, and Etc/GMT-8 reads 11:00 too. The range is
    // -11 to 12, and a zone exists for each.
    const int hoursWest = QDateTime::currentDateTimeUtc().time().hour() - morning;
    qputenv("TZ", QString::asprintf("Etc/GMT%+d", hoursWest).toLatin1());
    tzset();
}

void print(const QString& line)
{
    // The flush matters when the output goes to a pipe or a file, where lines would otherwise wait
    // in the buffer.
    std::cout << trimRight(line).toStdString() << std::endl;
}

/// Prints the times at once, since the table is minutes away.
Finding measure(const Benchmark& benchmark, Dialect dialect)
{
    const Finding finding = benchmark.measure(dialect);
    const char* database = dialect == Dialect::Sqlite ? " on SQLite" : " on PostgreSQL";
    print(QString("%1%2: %3")
              .arg(benchmark.name, benchmark.usesDatabase ? database : "",
                   finding.figures.isEmpty() ? shown(finding.sides) : finding.figures));
    for (const QString& remark : finding.remarks)
        print("    " + remark);
    return finding;
}

QString row(const QString& name, const QString& figure, const QString& target, const QString& beside)
{
    return fit(name, 8) + padLeft(figure, 8) + padLeft(target, 8) + padLeft(beside, 12);
}

/// A figure on each database on which it was measured. The target is for both.
struct Figures {
    std::optional<double> sqlite;
    std::optional<double> postgres;

    std::optional<double>& on(Dialect dialect) { return dialect == Dialect::Sqlite ? sqlite : postgres; }

    [[nodiscard]] QString asRow(const QString& name, double target, int decimals) const
    {
        const auto text = [decimals](std::optional<double> number) {
            return number ? QString::number(*number, 'f', decimals) : QString("-");
        };
        // An empty optional compares as less than a number, so a database that was not measured
        // can't fall short. The comparison takes the unrounded figure: 1.204 against 1.2 is shown
        // as 1.20 and still falls short.
        return row(name, text(sqlite), text(target), text(postgres))
               + (sqlite > target || postgres > target ? "  falls short" : "");
    }
};

/// Takes the options that choose a database out of the arguments.
std::vector<Dialect> takeDialects(QStringList& arguments)
{
    // With --sqlite the server is not even looked for, since the first condition already decides.
    if (arguments.removeAll("--sqlite") > 0 || !postgresIsRunning())
        return {Dialect::Sqlite};
    if (arguments.removeAll("--postgres") > 0)
        return {Dialect::PostgreSql};
    return {Dialect::Sqlite, Dialect::PostgreSql};
}

int run(QStringList names)
{
    const std::vector<Dialect> dialects = takeDialects(names);
    QStringList known;
    for (const Benchmark& benchmark : benchmarks)
        known << benchmark.name;
    if (!std::ranges::all_of(names, [&](const QString& name) { return known.contains(name); })) {
        std::cerr << "Usage: telvoran-bench [--sqlite | --postgres] [" << known.join("] [").toStdString() << "]\n";
        return usageError;
    }

    makeItMorning();
    QStringList table{row("name", "SQLite", "target", "PostgreSQL")};
    Figures peakMemory;
    for (const Benchmark& benchmark : benchmarks) {
        if (!names.isEmpty() && !names.contains(benchmark.name))
            continue;
        Figures ratios;
        // A benchmark that needs no database is measured under SQLite even when --postgres was
        // given, so its figure stands in the SQLite column and the other shows a dash.
        for (const Dialect dialect : benchmark.usesDatabase ? dialects : std::vector{Dialect::Sqlite}) {
            const Finding finding = measure(benchmark, dialect);
            ratios.on(dialect) = finding.sides.ratio();
            if (finding.peakMemory)
                peakMemory.on(dialect) = finding.peakMemory;
        }
        table << ratios.asRow(benchmark.name, benchmark.target, 2);
    }
    if (peakMemory.sqlite || peakMemory.postgres)
        table << peakMemory.asRow("peak MB", mostMegabytes, 0);
    print(u'\n' + table.join(u'\n'));
    return EXIT_SUCCESS;
}

} // namespace

} // namespace telvoran::bench

int main(int argc, char** argv)
{
    // The application object has to exist before its arguments can be asked for.
    const QCoreApplication application(argc, argv);
    try {
        return telvoran::bench::run(QCoreApplication::arguments().mid(1));
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    } catch (const telvoran::ProgramAborted&) {
        // The database's message has been printed.
    }
    return EXIT_FAILURE;
}
