/*
 * Builds a company and two mail servers and checks what other users of the machine could see: the
 * permission bits of the company's files, and the command lines of the running processes.
 */
#include "platform/os/files.h"
#include "platform/os/settings.h"
#include "sandbox/company.h"
#include "sandbox/mail_servers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

// The invented company keeps what an installation keeps secret as an installation must: to its owner.

namespace telvoran::sandbox {
namespace {

// Any one of these bits is enough to count a file as open to others.
constexpr auto strangers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                           | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QStringList seenByStrangers(const QDir& folder)
{
    QStringList seen;
    for (const QString& name : {QStringLiteral("."), QStringLiteral("erp.sqlite"), QString(Settings::fileName),
                                QStringLiteral("nandubay.pfx"), QStringLiteral("kwynd7.pfx")}) {
        const QString path = folder.filePath(name);
        // A missing file has no permission bits and would pass for a private one, so it has to
        // exist first.
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        if (QFile::permissions(path) & strangers)
            seen << name;
    }
    return seen;
}

TEST(SandboxSecrets, TheCompanysFolderDatabaseSettingsAndKeysAreItsOwnersAlone)
{
    const QTemporaryDir base;
    const QDir folder(base.filePath("empresa"));
    // The company lives for this one statement; its files stay in the folder for the checks.
    Company(folder.path()).db().commit();
    EXPECT_EQ(seenByStrangers(folder), QStringList());

    // As an earlier sandbox left them.
    for (const char* name : {".", "erp.sqlite", "telvoran.ini", "nandubay.pfx"})
        ASSERT_TRUE(
            QFile::setPermissions(folder.filePath(name), QFile::permissions(folder.filePath(name)) | strangers));
    // Four of the five names were opened up, and kwynd7.pfx was left as it was, which shows that
    // the helper does tell them apart.
    ASSERT_EQ(seenByStrangers(folder).size(), 4);
    // Building a company on a folder that already exists has to close these files again.
    Company{folder.path()};
    EXPECT_EQ(seenByStrangers(folder), QStringList());
}

TEST(SandboxSecrets, NoPasswordOfTheMailServersStandsOnACommandLine)
{
    const QString password = "clave-que-nadie-ve-7193";
    const SmtpServer smtp({.user = "efactura", .password = password});
    const Pop3Server pop3({.user = "efactura", .password = password});

    int processes = 0;
    for (QDirIterator each("/proc", {"[0-9]*"}, QDir::Dirs); each.hasNext();) {
        QFile commandLine(each.next() + "/cmdline");
        // A process may end between the listing and the opening, so one that cannot be read is
        // passed over and not counted.
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        ++processes;
        EXPECT_FALSE(commandLine.readAll().contains(password.toUtf8())) << each.filePath().toStdString();
    }
    // Without this the test would also pass where /proc gives nothing to read.
    EXPECT_GT(processes, 2);
}

} // namespace
} // namespace telvoran::sandbox
