/*
 * Runs a command-line program to its end and gives its standard output as text; a sheet is read by
 * having ssconvert write it there as separated lines.
 */
#include "support/tool_output.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace telvoran {

QString outputOf(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The output is decoded as UTF-8 below, so the program must write it so whatever the user's
    // locale.
    environment.insert("LC_ALL", "C.UTF-8");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(-1) && process.exitCode() == 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList sheetRows(const QString& file, const QString& sheet)
{
    const QString options = "separator=| format=preserve quoting-mode=never eol=unix "
                            + (sheet.isEmpty() ? "active-sheet=Y" : "sheet='" + sheet + "'");
    QString text =
        outputOf("ssconvert", {"--recalc", "-T", "Gnumeric_stf:stf_assistant", "-O", options, file, "fd://1"});
    // Empty cells that end a row go, so "a|b||" gives "a|b"; without the chop the last line end
    // would give an extra empty row.
    text.replace(u'\u2212', u'-').replace(QRegularExpression("\\|+\n"), "\n").chop(1);
    return text.split(u'\n');
}

} // namespace telvoran
