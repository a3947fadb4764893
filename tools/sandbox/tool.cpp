/*
 * Runs a tool's work so that an exception ends it with a failure code, and turns a list of faults
 * into printed lines and an exit code.
 */
#include "sandbox/tool.h"

#include "platform/db/database.h"
#include "platform/os/core_dumps.h"

#include <QCoreApplication>

#include <iostream>

namespace telvoran::sandbox {

int runTool(int argc, char** argv, int (*dispatch)(const QStringList& arguments))
{
    forbidCoreDumps();
    const QCoreApplication application(argc, argv);
    try {
        // The first argument is the program's own name, so `telvoran-soak 50` hands over just
        // "50".
        return dispatch(QCoreApplication::arguments().mid(1));
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    } catch (const ProgramAborted&) {
        // The database's message has been printed.
    }
    return EXIT_FAILURE;
}

int verdict(const QStringList& faults)
{
    std::cout << (faults.isEmpty() ? "\nAll went as it should." : "\nWhat went wrong:") << '\n';
    for (const QString& fault : faults)
        std::cout << "  " << fault.toStdString() << '\n';
    std::cout.flush();
    return faults.isEmpty() ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace telvoran::sandbox
