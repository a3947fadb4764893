#pragma once

#include "platform/context.h"

#include <QDir>

namespace telvoran::sandbox {

/// The operator of a tool: a box is a line on the standard error, and every question takes its default.
class ConsoleOperator final : public Operator {
public:
    void errorBox(const QString& text) override;
    void messageBox(const QString& text, const QString&, BoxIcon) override { errorBox(text); }
    Answer ask(const Question& question) override { return question.preselected; }
    void status(const QString&) override {}
    std::optional<QChar> waitForKey(std::chrono::milliseconds) override { return std::nullopt; }
    void pause(std::chrono::milliseconds duration) override;
};

/// The working folder of the invented company, and a connection to its database.
///
/// The folder holds "telvoran.ini", "odbc.ini", the certificates, EFACTUR and "env.sh", which points a
/// shell at them; on SQLite also the database, "erp.sqlite".
class Company {
public:
    using SettingList = std::vector<std::pair<QString, QString>>;

    /// The one account at its mail server.
    static constexpr const char* mailUser = "efactura@nandubay.example";
    static constexpr const char* mailPassword = "buzon2024";
    /// The base name of the company's certificate pair in the folder, and the password of its ".pfx".
    static constexpr const char* certificateName = "nandubay";
    static constexpr const char* certificatePassword = "Ceibo-1450";

    /// Makes the company in that folder, with its masters and no document. A company that is there
    /// already is opened, with all that has been added to it. Throws std::runtime_error when it cannot.
    explicit Company(const QString& folder, Dialect dialect = Dialect::Sqlite);

    [[nodiscard]] bool isNew() const { return m_isNew; }
    [[nodiscard]] const QDir& folder() const { return m_folder; }
    [[nodiscard]] QString pathOf(const QString& name) const { return m_folder.filePath(name); }
    /// The day on which this was made or opened.
    [[nodiscard]] Date today() const { return m_today; }
    QString taxId();
    /// For a second connection.
    [[nodiscard]] const DataSource& source() const { return m_source; }
    Database& db() { return m_db; }
    /// For a tool that calls the product's routines itself; it has none of the folder's settings.
    Context& context() { return m_context; }

    /// Gives settings of "telvoran.ini" new values, and keeps its other lines.
    void configure(const SettingList& settings) const;
    /// The variables that a program needs to find the data source.
    [[nodiscard]] SettingList environment() const;

    /// Writes the company's certificate again, valid up to that day, and from that moment when one is given.
    void renewCertificate(Date lastDay, const QDateTime& validFrom = {});
    /// Records a heartbeat, as one of the sibling daemons would.
    void beatFor(int daemonUser, const DateTime& now);
    void beatForSiblings(const DateTime& now);

private:
    void makeDatabase();
    void makeFiles();
    /// The folder, the database, the settings and the keys.
    void keepToItsOwner() const;
    void write(const QString& name, const QString& text) const;

    QDir m_folder;
    SystemClock m_clock;
    SystemHost m_host;
    Settings m_settings;
    Date m_today = m_clock.today();
    bool m_isNew;
    ConsoleOperator m_operator;
    DataSource m_source;
    Database m_db{m_source, m_operator};
    Context m_context{m_db, m_clock, m_operator, m_host, m_settings};
};

} // namespace telvoran::sandbox
