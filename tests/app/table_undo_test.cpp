#include "library/reports/dbase.h"
#include "platform/os/files.h"
#include "sandbox/daemon_process.h"
#include "support/traced_child.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>

// Every program that can change a table file puts back, as it starts, a change of one that a kill stopped.

namespace telvoran {
namespace {

const DateTime someTime{Date(2026, 3, 10), std::chrono::hours(9)};

/// A table of ten records, whose every record a change gives another text.
struct Table {
    Cursor records{{{"N", TypeLetter::Number, 5}, {"T", TypeLetter::Text, 40}}};
    Cursor changed = records;

    Table()
    {
        for (int number = 1; number <= 10; ++number) {
            records.xappe({Decimal(number), "Ñandú " + QString::number(number)});
            changed.xappe({Decimal(number), "Cambiado " + QString::number(number)});
        }
    }
};

bool change(const Cursor& changed)
{
    auto opened = openTableFile("items.dbf", QString(), someTime);
    auto* table = std::get_if<TableInPlace>(&opened);
    return table && !updateTableFile(*table, changed, someTime.date);
}

QStringList undoCopies()
{
    return QDir().entryList({".~*.undo"}, QDir::Files | QDir::Hidden);
}

/// Leaves in the working folder a table that a change killed in its middle left half changed, and gives the
/// table as it was before it.
QByteArray halfChangedTable()
{
    const Table table;
    const auto bytes = tableFileBytes(table.records, someTime.date);
    EXPECT_TRUE(std::holds_alternative<QByteArray>(bytes));
    const QByteArray before = std::get<QByteArray>(bytes);
    for (int n = 1; n < 100; ++n) {
        EXPECT_TRUE(writeFile("items.dbf", before));
        if (killedAtWrite(n, [&] { return change(table.changed); }) != Child::Killed)
            break;
        if (!undoCopies().isEmpty() && readFile("items.dbf") != before)
            return before;
    }
    ADD_FAILURE() << "no change was killed in its middle";
    return before;
}

TEST(Programs, PutBackAtTheirStartATableChangeThatAKillStopped)
{
    struct Started {
        const char* program;
        QStringList arguments;
    };
    const Started programs[] = {
        {"Telvoran", {}},
        {"zov-build", {}},
        {"open-screen", {"tprodgr"}},
        {"anewprodpr", {"100101002003"}},
    };
    const QString working = QDir::currentPath();
    for (const Started& started : programs) {
        SCOPED_TRACE(started.program);
        const QTemporaryDir folder;
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        const QByteArray before = halfChangedTable();

        // In a folder without settings each program stops at its first box, which no one answers.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        sandbox::keepLeakCheckToOurCode(environment);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QDir(TELVORAN_PROGRAMS).filePath(started.program), started.arguments);
        ASSERT_TRUE(process.waitForStarted());
        for (const QDeadlineTimer deadline(sandbox::DaemonProcess::patience);
             !undoCopies().isEmpty() && process.state() == QProcess::Running && !deadline.hasExpired();)
            QThread::msleep(10);
        process.kill();
        process.waitForFinished();

        EXPECT_THAT(undoCopies(), testing::IsEmpty());
        EXPECT_EQ(readFile("items.dbf"), before);
        ASSERT_TRUE(QDir::setCurrent(working));
    }
}

} // namespace
} // namespace telvoran
