/*
 * Builds an invented company in a folder, or opens the one already there, and gives a program what
 * it needs to run against it. The constructor makes the folder private, connects, fills a new
 * installation with a database, certificates and settings, then writes the ODBC and shell files at
 * each start. Text files go through write(), which keeps the settings file to its owner. Tests may
 * later change settings, the certificate or the daemons' heartbeats through the other methods.
 */
#include "sandbox/company.h"

#include "installation/company.h"
#include "installation/heartbeat.h"
#include "installation/workstation.h"
#include "library/scrambler.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "sandbox/certificates.h"
#include "sandbox/seed.h"
#include "schema/schema.h"
#include "tables/installation.h"

#include <QFile>
#include <QThread>

#include <iostream>
#include <stdexcept>

namespace telvoran::sandbox {

namespace {

constexpr const char* providerPassword = "Proveedor";
constexpr int supervisor = 1;
constexpr int headOffice = 1;

constexpr auto ownerAlone = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

/// The company's folder is its owner's alone, before the database is made in it.
QDir madeFolder(const QString& path)
{
    // An existing folder is accepted and gets the same permissions. The path is returned as
    // absolute, so a later change of the working directory does not matter.
    if (!QDir().mkpath(path) || !QFile::setPermissions(path, ownerAlone | QFileDevice::ExeOwner))
        throw std::runtime_error("Cannot make the folder " + path.toStdString() + " its owner's.");
    return QDir(path).absolutePath();
}

QString quotedForShell(QString text)
{
    // Inside single quotes a shell takes everything literally but the quote itself, which must be
    // closed, escaped and reopened: a'b becomes 'a'\''b'.
    return u'\'' + text.replace(u'\'', "'\\''") + u'\'';
}

QString dataSources(const DataSource& source)
{
    const QString attributes = source.address.split(u';').join(u'\n') + u'\n';
    // Both names lead to the same database, with the same attributes.
    return "[zov2]\n" + attributes + "\n[zov]\n" + attributes;
}

} // namespace

void ConsoleOperator::errorBox(const QString& text)
{
    std::cerr << text.toStdString() << '\n';
}

void ConsoleOperator::pause(std::chrono::milliseconds duration)
{
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

Company::Company(const QString& folder, Dialect dialect)
    : m_folder(madeFolder(folder)), m_isNew(dialect != Dialect::Sqlite || !m_folder.exists("erp.sqlite")),
      m_source(dialect == Dialect::Sqlite ? sqliteSource(pathOf("erp.sqlite")) : newPostgresDatabase())
{
    // Settings without a sandbox database belong to someone else. The test comes before
    // connecting, so nothing of theirs is overwritten. With PostgreSQL every start counts as new,
    // and a folder that already has settings is refused.
    if (m_isNew && m_folder.exists(Settings::fileName))
        throw std::runtime_error(folder.toStdString() + " is the working folder of another installation.");
    m_db.ConnectOnce();
    if (m_isNew) {
        // The database comes first: makeFiles() issues a certificate, for which pgetnemp() and
        // pgetruc() are asked about the company through m_context.
        makeDatabase();
        makeFiles();
    }
    keepToItsOwner();

    // These two name the folder, which may have been moved.
    write("odbc.ini", dataSources(m_source));
    QString script = "# Points this shell at the invented company:  . ./env.sh\n";
    for (const auto& [name, value] : environment())
        script += "export " + name + u'=' + quotedForShell(value) + u'\n';
    // $PATH stays outside the single quotes so that the shell expands it when the script is read.
    write("env.sh", script + "export PATH=" + quotedForShell(TELVORAN_PROGRAM_FOLDER) + ":\"$PATH\"\n");
}

void Company::keepToItsOwner() const
{
    // The database holds the users' passwords and the certificate's, scrambled only, as an installation's does;
    // the settings hold the database's password, and the keys are keys. An earlier sandbox left them readable by
    // everyone.
    for (const QString& secret : m_folder.entryList({"*.pfx", Settings::fileName, "erp.sqlite*"}, QDir::Files)) {
        // The mask "erp.sqlite*" also takes in the journal files that SQLite keeps beside the
        // database, which can hold the same data.
        if (!QFile::setPermissions(pathOf(secret), ownerAlone))
            throw std::runtime_error("Cannot keep " + pathOf(secret).toStdString() + " to its owner.");
    }
}

void Company::makeDatabase()
{
    createSchema(m_db);
    // The updates below change rows by key and would find none before the seed is loaded.
    loadSeed(m_db, m_today);
    m_db.insert(LOGIN::table, {LOGIN::LogiWkSt(workstationKey(m_context)), LOGIN::WkStDesc("ADMINISTRACIÓN"),
                               LOGIN::WkstUsua(supervisor), LOGIN::SucuCod(headOffice)});
    m_db.update({EMPRES::EmprCertif(certificateName), EMPRES::EmprCertPw(xencripta(m_settings, certificatePassword))},
                {EMPRES::Cod_empres(ownCompany)});
    m_db.update({USUARI::UsuaPwd(xencripta(m_settings, mailPassword))}, {USUARI::UsuaCod(posDaemonUser)});
    // Also commits the changes above, because beatFor() ends with a commit on the same connection.
    beatForSiblings(m_clock.now());
}

void Company::makeFiles()
{
    madeFolder(pathOf("EFACTUR"));
    renewCertificate(m_today + 730);
    writeCompanyCertificate(pathOf("kwynd7"), {.company = "Facturas del Plata S.A.", .password = providerPassword});
    write(Settings::fileName, "# The invented company's settings.\n");
    configure({{"DbUser", "telvoran"},
               {"DbPassword", "sandbox"},
               {"UcfeCertPassword", providerPassword},
               {"AckToken", QByteArray("Almacenes Nandubay, de muestra. ").repeated(3).toBase64()}});
}

QString Company::taxId()
{
    return pgetruc(m_context);
}

void Company::configure(const SettingList& settings) const
{
    QStringList lines = QString::fromUtf8(readFile(pathOf(Settings::fileName)).value_or("")).trimmed().split(u'\n');
    for (const auto& [name, value] : settings) {
        // Keys are compared without regard to case or blanks, and the new line goes to the end.
        // Given DbUser, a line "dbuser = x" is dropped and "DbUser = telvoran" appended. Other
        // lines, comments among them, stay.
        lines.removeIf([&key = name](const QString& line) {
            return line.section(u'=', 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0;
        });
        lines << name + " = " + value;
    }
    write(Settings::fileName, lines.join(u'\n') + u'\n');
}

Company::SettingList Company::environment() const
{
    return {{"ODBCINI", pathOf("odbc.ini")}};
}

void Company::renewCertificate(Date lastDay, const QDateTime& validFrom)
{
    // The certificate holds through the end of lastDay in UTC. Without a valid validFrom the start
    // remains the default of CertificateRequest. Earlier files of the same name are replaced.
    CertificateRequest request{.company = trimBlanks(pgetnemp(m_context)),
                               .taxId = taxId(),
                               .notAfter = lastDay.toQDate().endOfDay(Qt::UTC),
                               .password = certificatePassword,
                               .encryption = PfxEncryption::TripleDes};
    if (validFrom.isValid())
        request.notBefore = validFrom;
    writeCompanyCertificate(pathOf(certificateName), request);
}

void Company::beatFor(int daemonUser, const DateTime& now)
{
    // The moment is split over two columns, the date and the tenths of a second since midnight:
    // one in the morning is 36000. Both must change together, or the beat would seem to be from
    // another day.
    m_db.update({USUARI::UsuaPwdFec(now.date), USUARI::Escalon(tenthsSinceMidnight(now)), USUARI::EscaCod(0)},
                {USUARI::UsuaCod(daemonUser)});
    m_db.commit();
}

void Company::beatForSiblings(const DateTime& now)
{
    beatFor(posDaemonUser, now);
    beatFor(labelsDaemonUser, now);
}

void Company::write(const QString& name, const QString& text) const
{
    // The settings hold the passwords of the database and of the provider's key, as an installation's do.
    const bool secret = name == Settings::fileName;
    // configure() rewrites the settings through here as well, so their permissions are set again
    // each time.
    if (!writeFile(pathOf(name), text.toUtf8()) || (secret && !QFile::setPermissions(pathOf(name), ownerAlone)))
        throw std::runtime_error("Cannot write " + pathOf(name).toStdString() + ".");
}

} // namespace telvoran::sandbox
