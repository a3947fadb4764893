#include "platform/os/desktop.h"

#include <QStandardPaths>

namespace telvoran {

bool openOnDesktop(Host& host, const QString& target)
{
#ifdef Q_OS_WIN
    return host.start("rundll32.exe", {"url.dll,FileProtocolHandler", target});
#else
    return host.start("xdg-open", {target});
#endif
}

QString officeProgram()
{
    QStringList folders; // none means those of PATH
#ifdef Q_OS_WIN
    folders << qEnvironmentVariable("ProgramFiles") + "/LibreOffice/program";
#endif
    return QStandardPaths::findExecutable("soffice", folders);
}

} // namespace telvoran
