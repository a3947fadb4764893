#include "platform/os/host.h"

#include "platform/os/desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

namespace telvoran {

QString SystemHost::networkName() const
{
#ifdef Q_OS_WIN
    // The name that the ERP's other programs know it by; the DNS name may differ, if only in case.
    return qEnvironmentVariable("COMPUTERNAME", QSysInfo::machineHostName());
#else
    return QSysInfo::machineHostName();
#endif
}

QString SystemHost::programFile() const
{
    return QCoreApplication::applicationFilePath();
}

bool SystemHost::start(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool SystemHost::open(const QString& path)
{
    // An absolute path cannot be taken for an option.
    return openOnDesktop(*this, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

QString executableName(const QString& baseName)
{
#ifdef Q_OS_WIN
    return baseName + ".exe";
#else
    return baseName;
#endif
}

void runCommandLine(const QString& commandLine)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef Q_OS_WIN
    process.setNativeArguments("/c " + commandLine);
    process.start(qEnvironmentVariable("COMSPEC", "cmd.exe"), {});
#else
    process.start("/bin/sh", {"-c", commandLine});
#endif
    process.waitForFinished(-1);
}

} // namespace telvoran
