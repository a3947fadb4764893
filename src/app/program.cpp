#include "app/program.h"

#include "app/daemon_picture.h"
#include "installation/audit.h"
#include "library/controls/application.h"
#include "platform/os/core_dumps.h"
#include "platform/os/file_in_place.h"

namespace telvoran {

Program::Program(Application& application, const QString& dataSourceName)
    : m_application(application), m_db(DeclareConnection(dataSourceName, m_settings), m_operator)
{
    m_context.forms = &m_forms;
    m_context.missingPriceDialog = &m_missingPrice;
    m_db.ConnectOnce();
    m_application.onFailure([this] { m_db.EndConnection(); });
}

Program::~Program()
{
    m_application.onFailure({});
}

int runProgram(int argc, char** argv, const QString& dataSourceName, const std::function<int(Program&)>& work)
{
    forbidCoreDumps();
    Application application(argc, argv);
    QApplication::setWindowIcon(daemonIcon());
    return application.run([&] {
        // A table's change that a kill stopped is settled by the table's next opening, from its journal beside
        // it; what the version before kept for that in the working folder, at the start.
        const auto setAside = settleOldUndoCopies(QString(), SystemClock().now());
        Program program(application, dataSourceName);
        auditOldUndoCopies(program.context(), setAside);
        return work(program);
    });
}

} // namespace telvoran
