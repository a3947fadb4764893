/*
 * Sets up what a test runs in and takes it down again: a temporary working folder, a database with
 * its schema, and guards that imitate a full disk or an unwritable file. The guards act in their
 * constructors and restore the former state in their destructors. A source with an empty address
 * means that no PostgreSQL runs: the constructor then leaves the database alone, and the set-up
 * skips the test.
 */
#include "support/fixture.h"

#include "platform/values/text.h"
#include "schema/schema.h"
#include "tables/catalogue.h"
#include "tables/installation.h"

#include <QDir>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace telvoran {

namespace {

DataSource newDatabase(Dialect dialect, const WorkingFolder& folder)
{
    if (dialect == Dialect::Sqlite)
        return sqliteSource(folder.path("erp.sqlite"));
    return postgresIsRunning() ? newPostgresDatabase() : DataSource{};
}

/// A test's database need not survive a power cut.
void connectWithoutSync(Database& db)
{
    db.ConnectOnce();
    if (db.dialect() == Dialect::Sqlite)
        db.first("PRAGMA synchronous = OFF");
}

} // namespace

// By default SIGXFSZ ends the process; ignored, it lets a write beyond the limit fail with an
// error instead.
FullDisk::FullDisk(qint64 bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
{
    getrlimit(RLIMIT_FSIZE, &m_before);
    // The hard limit stays as it was, since a process without privileges could not raise it again.
    const rlimit full{static_cast<rlim_t>(bytes), m_before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
}

FullDisk::~FullDisk()
{
    setrlimit(RLIMIT_FSIZE, &m_before);
    std::signal(SIGXFSZ, m_handler);
}

Unchangeable::Unchangeable(const QString& path) : m_handle(::open(QFile::encodeName(path).constData(), O_RDONLY))
{
    int flags = 0;
    if (m_handle < 0 || ::ioctl(m_handle, FS_IOC_GETFLAGS, &flags) != 0)
        return;
    // Kept without the immutable bit, for the destructor to put back.
    m_flags = flags;
    flags |= FS_IMMUTABLE_FL;
    m_set = ::ioctl(m_handle, FS_IOC_SETFLAGS, &flags) == 0;
}

Unchangeable::~Unchangeable()
{
    if (m_set)
        ::ioctl(m_handle, FS_IOC_SETFLAGS, &m_flags);
    if (m_handle >= 0)
        ::close(m_handle);
}

WorkingFolder::WorkingFolder() : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_folder.path());
}

WorkingFolder::~WorkingFolder()
{
    // Leaves the folder before the member `m_folder` goes and removes it.
    QDir::setCurrent(m_previous);
}

ErpTest::ErpTest(Dialect dialect)
    : source(newDatabase(dialect, folder)), db(source, op), m_other(source, m_otherOperator)
{
    if (source.address.isEmpty())
        return;
    connectWithoutSync(db);
    createSchema(db);
}

void ErpTest::SetUp()
{
    if (source.address.isEmpty())
        GTEST_SKIP() << "needs PostgreSQL: use ./run test, or tools/with-postgres";
}

void ErpTest::add(const ColumnValues& values)
{
    const auto tables = allTables();
    const std::string_view name = values.at(0).column.tableName;
    const auto table = std::ranges::find_if(tables, [name](const Table& each) { return each.name == name; });
    // A failed ASSERT ends only this function; the calling test goes on.
    ASSERT_NE(table, tables.end()) << name << " is not in the catalogue";
    ASSERT_EQ(db.insert(*table, values).status, DataStatus::Ok) << "adding a row to " << name;
    db.commit();
}

int ErpTest::count(const QString& from, const Parameters& parameters)
{
    return static_cast<int>(db.first("SELECT COUNT(*) FROM " + from, parameters).number().toInteger());
}

QStringList ErpTest::auditTrail()
{
    QStringList texts;
    for (const Row& row : db.all("SELECT AudiTexto FROM AUDITO ORDER BY AudiFecha, AudiHora"))
        texts << trimRight(row[AUDITO::AudiTexto]);
    return texts;
}

Database& ErpTest::other()
{
    // Connected on first use, so a test that never asks for it has one connection only.
    if (!m_other.isConnected())
        connectWithoutSync(m_other);
    return m_other;
}

} // namespace telvoran
