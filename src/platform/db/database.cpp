#include "platform/db/database.h"

#include "platform/db/odbc.h"
#include "platform/operator.h"
#include "platform/os/file_lock.h"
#include "platform/os/settings.h"
#include "platform/values/text.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace telvoran {

namespace {

constexpr std::chrono::milliseconds pauseBetweenTries{5};

/// A value of a connection string, in braces when it could be read as more than a value.
QString attributeValue(QString value)
{
    const bool isPlain = std::ranges::none_of(value, [](QChar c) { return QStringView(u";{}= ").contains(c); });
    return isPlain ? value : u'{' + value.replace(u'}', QStringLiteral("}}")) + u'}';
}

QString connectionString(const DataSource& source)
{
    QString text = source.address;
    if (!source.user.isEmpty())
        text += ";UID=" + attributeValue(source.user);
    if (!source.password.isEmpty())
        text += ";PWD=" + attributeValue(source.password);
    // Asks the installation's driver to keep cursors and prepared statements across commits.
    return text + ";CB=1";
}

QString tableOf(const ColumnValues& values)
{
    if (values.empty())
        throw std::logic_error("a statement on one table needs at least one of its columns");
    return QLatin1String(values.front().column.tableName);
}

Parameters parametersOf(const ColumnValues& first, const ColumnValues& second = {})
{
    Parameters parameters(first.begin(), first.end());
    parameters.insert(parameters.end(), second.begin(), second.end());
    return parameters;
}

/// The tables that a statement names after FROM, JOIN, INTO or UPDATE, in upper case.
QStringList tablesIn(const QString& statement)
{
    const auto isWordCharacter = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    const auto endOfWord = [&](qsizetype at) {
        while (at < statement.size() && isWordCharacter(statement[at]))
            ++at;
        return at;
    };
    const auto namesTable = [](QStringView word) {
        const auto is = [&word](QLatin1StringView keyword) {
            return word.size() == keyword.size() && word.compare(keyword, Qt::CaseInsensitive) == 0;
        };
        return is(QLatin1StringView("FROM")) || is(QLatin1StringView("JOIN")) || is(QLatin1StringView("INTO"))
               || is(QLatin1StringView("UPDATE"));
    };
    QStringList tables;
    for (qsizetype at = 0; at < statement.size();) {
        const qsizetype end = endOfWord(at);
        if (end == at) {
            ++at;
            continue;
        }
        const bool isKeyword = namesTable(QStringView(statement).sliced(at, end - at));
        at = end;
        qsizetype name = at;
        while (isKeyword && name < statement.size() && statement[name].isSpace())
            ++name;
        if (name == at || endOfWord(name) == name)
            continue;
        at = endOfWord(name);
        tables << statement.sliced(name, at - name).toUpper();
    }
    return tables;
}

/// Whether each of the writes is a plain one on a table that none of the others names. The parts of one
/// statement see the rows as they were before it, and cannot change a row twice.
bool areApart(const std::vector<Write>& writes)
{
    std::vector<QStringList> named;
    for (const Write& write : writes) {
        const QString& text = write.statement.text;
        if (!text.startsWith(u"INSERT ") && !text.startsWith(u"UPDATE ") && !text.startsWith(u"DELETE "))
            return false;
        named.push_back(tablesIn(text));
    }
    for (std::size_t one = 0; one < named.size(); ++one) {
        for (std::size_t other = 0; other < named.size(); ++other) {
            if (one != other && named[other].contains(named[one].value(0)))
                return false;
        }
    }
    return true;
}

/// A write that was to change rows and found none ends `NoRow`.
Outcome outcomeOf(const QString& statement, DataStatus status, qint64 rowsAffected)
{
    const bool seeksRows = statement.startsWith(u"UPDATE") || statement.startsWith(u"DELETE");
    if (status == DataStatus::Ok && seeksRows && rowsAffected == 0)
        return {DataStatus::NoRow};
    return {status, rowsAffected};
}

/// Drivers take a text for a string of C, which ends at its first NUL: what follows would be lost in silence, so a
/// write that holds one is refused, as the database itself refuses a value that it cannot hold.
std::optional<DriverError> cutAtNul(const Parameters& parameters)
{
    for (const Parameter& parameter : parameters) {
        const auto* text = std::get_if<QString>(&parameter.value);
        const qsizetype at = text ? text->indexOf(QChar(0)) : -1;
        if (at < 0)
            continue;
        constexpr qsizetype shownCharacters = 40;
        const QString before = leftCharacters(text->left(at), shownCharacters);
        return DriverError{QString::fromLatin1(nulRefusedState), 0,
                           QString("Un texto que empieza por \"%1\" lleva un carácter NUL en su lugar %2: la base de "
                                   "datos lo guardaría cortado allí, y no se guarda.")
                               .arg(before)
                               .arg(characterCount(text->left(at)) + 1)};
    }
    return std::nullopt;
}

/// "SELECT a, b FROM t WHERE c = ? AND d = ?", or every column when none is given.
QString selection(const ColumnValues& where, const Columns& columns)
{
    QString text;
    text.reserve(128);
    text.append(QLatin1String("SELECT ")).append(columns.empty() ? QStringLiteral("*") : columnList(columns));
    text.append(QLatin1String(" FROM ")).append(tableOf(where)).append(QLatin1String(" WHERE "));
    return text.append(equalities(where));
}

} // namespace

std::size_t Database::ReadKeyHash::operator()(const ReadKey& key) const
{
    std::size_t hash = qHashMulti(0, key.text, key.rowLimit, key.values.size());
    // Equal numbers of any exponent are one double; a date or an instant is rarely all that tells reads apart.
    for (const Value& value : key.values) {
        if (const auto* text = std::get_if<QString>(&value))
            hash = qHashMulti(hash, *text);
        else if (const auto* number = std::get_if<Decimal>(&value))
            hash = qHashMulti(hash, number->toDouble());
    }
    return hash;
}

DataSource DeclareConnection(const QString& dataSourceName, const Settings& settings)
{
    return {"DSN=" + dataSourceName, settings.text("DbUser"), settings.text("DbPassword")};
}

Database::Database(DataSource source, Operator& op) : m_source(std::move(source)), m_operator(op) {}

Database::~Database() = default;

void Database::ConnectOnce()
{
    if (isConnected())
        return;
    OpenConnection();
    InitSession();
}

void Database::OpenConnection()
{
    m_connection = std::make_unique<odbc::Connection>();
    if (const auto error = m_connection->open(connectionString(m_source)))
        AbortProgram(error->message);
    m_dialect = m_connection->dialect();
}

void Database::InitSession()
{
    for (const QString& statement : sessionStatements(m_dialect))
        run(statement, OnLock::Retry, [&] { return m_connection->run(statement); });
    // Outside any transaction, a refusal leaves nothing behind.
    for (const QString& statement : sessionPreferences(m_dialect)) {
        ++m_statements;
        if (!m_watcher || !m_watcher(statement))
            m_connection->run(statement);
    }
    commit();
}

void Database::EndConnection()
{
    // The server lets a session's guards go only once it has seen the session end, some time after we have
    // left it; a program started at once would find them still held.
    if (m_connection && m_guardHeld && !m_connection->rollback())
        m_connection->run(QString::fromUtf16(guardRules(m_dialect).release));
    m_guardHeld = false;
    m_remembered.clear();
    m_connection.reset();
    m_guardFile.reset();
    m_writing = m_holding = m_fenced = false;
}

void Database::AbortProgram(const QString& message)
{
    // The box may stand for hours; the rows that we hold must not stay locked behind it.
    EndConnection();
    if (!message.isEmpty())
        m_operator.errorBox(withoutPassword(message) + " Aborting.");
    throw ProgramAborted{};
}

Row Database::first(const Sql& query, const Parameters& parameters)
{
    // The installation's server takes no row limit on a read for update.
    const bool canLimit = query.lockedColumns.isEmpty() && query.text.startsWith(u"SELECT");
    Rows rows = this->query(canLimit ? query.limit(1) : query, parameters, true);
    if (rows.status != DataStatus::Ok)
        return Row(rows.status);
    return rows.empty() ? Row() : std::move(rows.front());
}

Rows Database::all(const Sql& query, const Parameters& parameters)
{
    return this->query(query, parameters, false);
}

Rows Database::query(const Sql& sql, const Parameters& parameters, bool firstOnly)
{
    // The setting is the session's, and goes back at once.
    if (sql.onePlan && m_dialect == Dialect::PostgreSql) {
        Sql alone = sql;
        alone.onePlan = false;
        all(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
        Rows rows = query(alone, parameters, firstOnly);
        all(QStringLiteral("RESET plan_cache_mode"));
        return rows;
    }
    const QString text = statementText(m_dialect, sql);
    const std::size_t mostRows = firstOnly ? 1 : std::numeric_limits<std::size_t>::max();
    const bool locksRows = !sql.lockedColumns.isEmpty() && m_dialect != Dialect::Sqlite;
    const auto close = locksRows ? odbc::CloseCursor::WithTransaction : odbc::CloseCursor::AtOnce;
    odbc::Result result;
    const DataStatus status = run(
        text, sql.lockPolicy,
        [&] {
            const auto error = sql.lockedColumns.isEmpty() ? std::nullopt : beginWriting();
            return error ? error : m_connection->run(text, parameters, mostRows, result, close);
        },
        sql.lockedColumns.isEmpty() ? Effect::Reads : Effect::Holds);
    result.rows.status = status;
    return std::move(result.rows);
}

Outcome Database::execute(const Sql& statement, const Parameters& parameters)
{
    const QString text = statementText(m_dialect, statement);
    forgetReadsOf(text);
    odbc::Result result;
    const DataStatus status = run(
        text, statement.lockPolicy,
        [&] {
            auto error = cutAtNul(parameters);
            error = error ? error : beginWriting();
            return error ? error : write(text, parameters, result);
        },
        Effect::Holds);
    return outcomeOf(text, status, result.rowsAffected);
}

DataStatus Database::commit()
{
    if (!isConnected())
        return DataStatus::Ok;
    const QString text = QStringLiteral("COMMIT");
    // Only SQLite keeps a transaction whose commit met a lock. A server has dropped it, and a second
    // try would succeed in committing nothing.
    const OnLock onLock = m_dialect == Dialect::Sqlite ? OnLock::Retry : OnLock::Report;
    const DataStatus status = run(
        text, onLock,
        [&]() -> odbc::MaybeError {
            if (m_dialect != Dialect::Sqlite)
                return m_connection->commit();
            return m_writing ? m_connection->run(text) : std::nullopt;
        },
        Effect::Ends);
    if (status == DataStatus::Locked)
        AbortProgram("La base de datos no pudo confirmar la transacción.");
    if (status == DataStatus::Ok)
        endWriting();
    return status;
}

Outcome Database::executeAndCommit(const Sql& statement, const Parameters& parameters)
{
    if (m_writing || m_dialect == Dialect::Installation) {
        const Outcome outcome = execute(statement, parameters);
        const DataStatus committed = commit();
        return committed == DataStatus::Ok ? outcome : Outcome{committed};
    }
    // Nothing is pending, so the statement is a transaction of its own, which the server commits as it runs
    // it; a failure leaves nothing behind.
    const QString text = statementText(m_dialect, statement);
    forgetReadsOf(text);
    odbc::Result result;
    const DataStatus status = run(
        text, statement.lockPolicy,
        [&] {
            const auto error = cutAtNul(parameters);
            return error ? error : write(text, parameters, result);
        },
        Effect::Ends);
    return outcomeOf(text, status, result.rowsAffected);
}

Outcome Database::executeAndCommit(const std::vector<Write>& writes)
{
    if (writes.size() == 1)
        return executeAndCommit(writes.front().statement, writes.front().parameters);
    // A failure drops the transaction, which must hold these alone.
    if (m_writing || m_dialect == Dialect::Installation) {
        if (const DataStatus committed = commit(); committed != DataStatus::Ok)
            return {committed};
    }
    return m_dialect == Dialect::PostgreSql && areApart(writes) ? executeAsOneStatement(writes)
                                                                : executeAsOneTransaction(writes);
}

Outcome Database::executeAsOneTransaction(const std::vector<Write>& writes)
{
    Outcome found;
    for (const Write& write : writes) {
        const Outcome outcome = execute(write.statement, write.parameters);
        if (outcome.status != DataStatus::Ok && outcome.status != DataStatus::NoRow) {
            rollback();
            return outcome;
        }
        if (found.status == DataStatus::Ok)
            found = outcome;
    }
    const DataStatus committed = commit();
    return committed == DataStatus::Ok ? found : Outcome{committed};
}

/// Each write is a common table expression, and the statement counts what each changed.
Outcome Database::executeAsOneStatement(const std::vector<Write>& writes)
{
    QStringList texts;
    QStringList named;
    QStringList counts;
    Parameters parameters;
    OnLock onLock = OnLock::Retry;
    for (const Write& write : writes) {
        const QString name = u'w' + QString::number(texts.size() + 1);
        texts << statementText(m_dialect, write.statement);
        named << name + " AS (" + texts.back() + " RETURNING 1)";
        counts << "(SELECT COUNT(*) FROM " + name + u')';
        parameters.insert(parameters.end(), write.parameters.begin(), write.parameters.end());
        if (write.statement.lockPolicy == OnLock::Report)
            onLock = OnLock::Report;
        forgetReadsOf(texts.back());
    }
    const QString text = "WITH " + named.join(", ") + " SELECT " + counts.join(", ");
    odbc::Result result;
    const DataStatus status = run(
        text, onLock,
        [&] {
            const auto error = cutAtNul(parameters);
            return error ? error : m_connection->run(text, parameters, 1, result);
        },
        Effect::Ends);
    if (status != DataStatus::Ok)
        return {status};
    Outcome found;
    for (qsizetype index = 0; index < texts.size(); ++index) {
        const Outcome outcome =
            outcomeOf(texts[index], status, result.rows.front().number(static_cast<std::size_t>(index)).toInteger());
        if (found.status == DataStatus::Ok)
            found = outcome;
    }
    return found;
}

void Database::rollback()
{
    if (!isConnected())
        return;
    // What was remembered may have been read from the writes that go.
    m_remembered.clear();
    odbc::MaybeError error;
    if (m_dialect != Dialect::Sqlite)
        error = m_connection->rollback();
    else if (m_writing)
        error = m_connection->run(QStringLiteral("ROLLBACK"));
    // Writes that cannot be dropped must not reach a later commit.
    if (error)
        EndConnection();
    else
        endWriting();
}

/// A SQLite connection that has read inside a transaction can never write once another has
/// committed. So it reads outside any, and takes the lock when it first means to write. PostgreSQL
/// reads outside transactions too, which spares each transaction a round trip for its `BEGIN`
/// before the first read and lets a lone write commit as it runs; its driver begins the
/// transaction with the first write or read for update.
std::optional<DriverError> Database::beginWriting()
{
    if (m_writing || m_dialect == Dialect::Installation)
        return std::nullopt;
    if (m_dialect == Dialect::PostgreSql) {
        auto error = m_connection->commitOnlyWhenTold();
        m_writing = !error;
        return error;
    }
    ++m_statements;
    auto error = m_connection->run(QStringLiteral("BEGIN IMMEDIATE"));
    m_writing = !error;
    return error;
}

std::optional<DriverError> Database::write(const QString& text, const Parameters& parameters, odbc::Result& result)
{
    const QString sent = writeAsSent(m_dialect, text);
    auto error = m_connection->run(sent, parameters, 0, result);
    if (error || sent == text)
        return error;
    odbc::Result changed;
    ++m_statements;
    error = m_connection->run(QStringLiteral("SELECT changes()"), {}, 1, changed);
    if (!error)
        result.rowsAffected = changed.rows.front().number().toInteger();
    return error;
}

void Database::endWriting()
{
    // Not in a transaction, the driver sends nothing for this.
    if (m_writing && m_dialect == Dialect::PostgreSql && m_connection->commitEachStatement())
        EndConnection();
    m_writing = m_holding = m_fenced = false;
}

/// PostgreSQL spoils the whole transaction at a statement that fails, where the other servers drop
/// the statement alone. So once a transaction holds writes or locks, each statement comes after a
/// savepoint of ours, and a failure goes back to it; before that, a failure rolls back a transaction
/// that loses nothing by it. The server's driver is asked to fence nothing itself, which would cost
/// every statement a round trip more.
std::optional<DriverError> Database::fence()
{
    if (m_dialect != Dialect::PostgreSql || !m_holding)
        return std::nullopt;
    // Released as the next is set, lest the server keep one for each statement.
    const QString text = m_fenced ? QStringLiteral("RELEASE SAVEPOINT statement; SAVEPOINT statement")
                                  : QStringLiteral("SAVEPOINT statement");
    ++m_statements;
    auto error = m_connection->run(text);
    m_fenced = !error;
    return error;
}

void Database::undoFailed()
{
    if (m_dialect != Dialect::PostgreSql)
        return;
    ++m_statements;
    const auto error =
        m_fenced ? m_connection->run(QStringLiteral("ROLLBACK TO SAVEPOINT statement")) : m_connection->rollback();
    if (!m_fenced)
        m_holding = false;
    // A transaction that cannot be brought back must not reach a later commit.
    if (error)
        AbortProgram(error->message);
}

template <typename Attempt>
DataStatus Database::run(const QString& text, OnLock onLock, const Attempt& attempt, Effect effect)
{
    const bool fenced = effect != Effect::Ends;
    for (;;) {
        if (!isConnected())
            AbortProgram("No hay conexión con la base de datos.");
        auto error = m_watcher ? m_watcher(text) : std::nullopt;
        if (!error && fenced)
            error = fence();
        if (!error) {
            ++m_statements;
            error = attempt();
            if (!error)
                m_holding = m_holding || effect == Effect::Holds;
            else if (fenced)
                undoFailed();
        }
        if (!error)
            return DataStatus::Ok;

        const auto status = statusOf(m_dialect, *error);
        if (!status)
            AbortProgram(error->message);
        if (status == DataStatus::Interrupted || status == DataStatus::Refused) {
            ++m_failures;
            m_operator.errorBox("Error:" + QString::number(static_cast<int>(*status))
                                + ". The text for the message is: " + withoutPassword(error->message));
        }
        if (status != DataStatus::Locked || onLock == OnLock::Report)
            return *status;
        m_operator.pause(pauseBetweenTries);
    }
}

Database::Pass::Pass(Database& db) : m_db(db), m_outermost(!db.m_inPass)
{
    m_db.m_inPass = true;
}

Database::Pass::~Pass()
{
    if (!m_outermost)
        return;
    m_db.m_inPass = false;
    m_db.m_remembered.clear();
}

Rows Database::allRemembered(const Sql& query, const Parameters& parameters)
{
    if (!m_inPass)
        return all(query, parameters);
    ReadKey key{query.text, query.rowLimit, query.lockedColumns, {}};
    key.values.reserve(parameters.size());
    for (const Parameter& parameter : parameters)
        key.values.push_back(parameter.value);
    if (const auto known = m_remembered.find(key); known != m_remembered.end())
        return known->second.rows;
    Rows rows = all(query, parameters);
    // A read that failed is tried again by the next that asks.
    if (rows.status == DataStatus::Ok)
        m_remembered.emplace(std::move(key), Remembered{tablesIn(query.text), rows});
    return rows;
}

Row Database::firstRemembered(const Sql& query, const Parameters& parameters)
{
    if (!m_inPass)
        return first(query, parameters);
    const bool canLimit = query.lockedColumns.isEmpty() && query.text.startsWith(u"SELECT");
    Rows rows = allRemembered(canLimit ? query.limit(1) : query, parameters);
    if (rows.status != DataStatus::Ok)
        return Row(rows.status);
    return rows.empty() ? Row() : rows.front();
}

Row Database::findRemembered(const ColumnValues& where, const Columns& columns)
{
    const QString query = selection(where, columns);
    Row row = firstRemembered(query, parametersOf(where));
    if (row.status() == DataStatus::NoRow)
        if (const auto apart = writtenApart(where))
            return firstRemembered(query, parametersOf(*apart));
    return row;
}

void Database::forgetReadsOf(const QString& statement)
{
    if (m_remembered.empty())
        return;
    const QStringList written = tablesIn(statement);
    if (written.isEmpty()) {
        m_remembered.clear();
        return;
    }
    std::erase_if(m_remembered, [&](const auto& read) {
        return std::ranges::any_of(written, [&](const QString& table) { return read.second.tables.contains(table); });
    });
}

QString Database::withoutPassword(QString message) const
{
    if (m_source.password.isEmpty())
        return message;
    const QString hidden = QStringLiteral("***");
    return message.replace(attributeValue(m_source.password), hidden).replace(m_source.password, hidden);
}

std::optional<QString> Database::takeGuard(const Guard& guard)
{
    // The first number keeps our guards apart from the locks of other programs on the database.
    constexpr int ourGuards = 0x74656c76;
    const GuardRules& rules = guardRules(m_dialect);
    if (rules.take) {
        // The name goes first, so that whoever finds the guard taken finds who holds it.
        first(QString::fromUtf16(rules.name), {guard.holder});
        const Parameters key{ourGuards, guard.number};
        constexpr int attempts = 3;
        for (int attempt = 1;; ++attempt) {
            if (first(QString::fromUtf16(rules.take), key).number() == 1) {
                m_guardHeld = true;
                commit();
                return std::nullopt;
            }
            // Without a holder, the one that held it has just ended, and the guard may be free.
            const Row holder = first(QString::fromUtf16(rules.holder), key);
            if (holder || attempt == attempts)
                return holder.text();
        }
    }
    if (rules.earlier) {
        const Row earlier = first(QString::fromUtf16(rules.earlier), {u'*' + guard.program.toLower() + u'*'});
        return earlier ? std::optional(earlier.text()) : std::nullopt;
    }

    QString database;
    for (const Row& attached : all(QString::fromUtf16(rules.file))) {
        if (attached.text(1) == u"main")
            database = attached.text(2);
    }
    // A database in memory is this connection's alone.
    if (database.isEmpty())
        return std::nullopt;
    const QString path = database + ".guard" + QString::number(guard.number);
    m_guardFile = FileLock::take(path, guard.holder.toUtf8());
    return m_guardFile ? std::nullopt : std::optional(QString::fromUtf8(FileLock::noteOf(path)));
}

Row Database::find(const ColumnValues& where, const Columns& columns, OnLock onLock)
{
    return findRow(where, columns, onLock, false);
}

Row Database::findForUpdate(const ColumnValues& where, const Columns& columns, OnLock onLock)
{
    return findRow(where, columns, onLock, true);
}

Row Database::findRow(const ColumnValues& where, const Columns& columns, OnLock onLock, bool forUpdate)
{
    Sql sql = Sql(selection(where, columns)).onLock(onLock);
    if (forUpdate)
        sql = sql.forUpdateOf(columns.empty() ? Columns{where.front().column} : columns);
    Row row = first(sql, parametersOf(where));
    // A row that an earlier version stored with its accents apart is found too.
    if (row.status() == DataStatus::NoRow)
        if (const auto apart = writtenApart(where))
            return first(sql, parametersOf(*apart));
    return row;
}

bool Database::exists(const ColumnValues& where)
{
    return static_cast<bool>(find(where, {where.at(0).column}));
}

Write Database::insertion(const Table& table, const ColumnValues& values, OnLock onLock)
{
    const Columns columns(table.columns.begin(), table.columns.end());
    Parameters parameters;
    for (const ColumnInfo& column : columns)
        parameters.emplace_back(column.blank());
    for (const ColumnValue& given : values) {
        const auto column = std::ranges::find(columns, given.column);
        if (column == columns.end())
            throw std::logic_error(std::string(given.column.name) + " is no column of " + table.name);
        parameters[static_cast<std::size_t>(column - columns.begin())] = given;
    }
    const QString marks = QStringLiteral("?, ").repeated(std::ssize(columns)).chopped(2);
    const Sql sql("INSERT INTO " + QLatin1String(table.name) + " (" + columnList(columns) + ") VALUES (" + marks + ")");
    return {sql.onLock(onLock), std::move(parameters)};
}

Write Database::updating(const ColumnValues& values, const ColumnValues& where, OnLock onLock)
{
    const Sql sql("UPDATE " + tableOf(where) + " SET " + equalities(values, ", ") + " WHERE " + equalities(where));
    return {sql.onLock(onLock), parametersOf(values, where)};
}

Outcome Database::insert(const Table& table, const ColumnValues& values, OnLock onLock)
{
    const Write insert = insertion(table, values, onLock);
    return execute(insert.statement, insert.parameters);
}

Outcome Database::update(const ColumnValues& values, const ColumnValues& where, OnLock onLock)
{
    const Write update = updating(values, where, onLock);
    const Outcome outcome = execute(update.statement, update.parameters);
    if (outcome.status == DataStatus::NoRow)
        if (const auto apart = writtenApart(where))
            return execute(update.statement, parametersOf(values, *apart));
    return outcome;
}

Outcome Database::remove(const ColumnValues& where, OnLock onLock)
{
    const Sql sql = Sql("DELETE FROM " + tableOf(where) + " WHERE " + equalities(where)).onLock(onLock);
    const Outcome outcome = execute(sql, parametersOf(where));
    if (outcome.status == DataStatus::NoRow)
        if (const auto apart = writtenApart(where))
            return execute(sql, parametersOf(*apart));
    return outcome;
}

} // namespace telvoran
