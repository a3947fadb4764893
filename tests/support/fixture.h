#pragma once

#include "platform/context.h"
#include "support/doubles.h"
#include "support/printers.h"

#include <QTemporaryDir>

#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace telvoran {

/// An empty folder that is the working folder for as long as this lives.
class WorkingFolder {
public:
    WorkingFolder();
    ~WorkingFolder();

    [[nodiscard]] QString path() const { return m_folder.path(); }
    [[nodiscard]] QString path(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    QString m_previous;
};

/// As if the disk were full for as long as this lives: this process cannot make any file larger than
/// so many bytes. A database on a server of its own goes on working.
class FullDisk {
public:
    explicit FullDisk(qint64 bytes);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

/// A file that cannot be written, or a folder in which nothing can be made, renamed or removed, not even by root, for
/// as long as this lives; where the file system lets it be so.
class Unchangeable {
public:
    explicit Unchangeable(const QString& path);
    ~Unchangeable();
    Unchangeable(const Unchangeable&) = delete;
    Unchangeable& operator=(const Unchangeable&) = delete;

    [[nodiscard]] bool isSet() const { return m_set; }

private:
    int m_handle;
    int m_flags = 0;
    bool m_set = false;
};

/// A workstation of an installation whose tables are all there, and empty.
class ErpTest : public testing::Test {
protected:
    explicit ErpTest(Dialect dialect = Dialect::Sqlite);

    /// Skips the test when it needs PostgreSQL and no server was started for it.
    void SetUp() override;

    /// Inserts and commits a row of the table that the columns belong to; its other columns are blank.
    void add(const ColumnValues& values);

    /// The number of rows in `from`, which is a table with an optional WHERE.
    int count(const QString& from, const Parameters& parameters = {});

    /// The texts of the audit trail, oldest first, without their padding.
    QStringList auditTrail();

    /// Another program's connection to the same database. It sees only what has been committed.
    Database& other();

    WorkingFolder folder;
    SteppedClock clock;
    ScriptedOperator op{clock};
    RecordingHost host;
    Settings settings;
    DataSource source;
    Database db;
    Context ctx{db, clock, op, host, settings};

private:
    SteppedClock m_otherClock;
    ScriptedOperator m_otherOperator{m_otherClock};
    Database m_other;
};

/// The same on PostgreSQL, for real row locks.
class PostgresTest : public ErpTest {
protected:
    PostgresTest() : ErpTest(Dialect::PostgreSql) {}
};

} // namespace telvoran
