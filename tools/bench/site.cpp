/*
 * Sets up an invented company in a temporary folder and times the program's work on it. Site ties
 * the company, the operator and the settings into one Context, which enter hands out after
 * changing to the folder. The operator answers each wait at once, and through its onWait hook
 * timePass sees where a pass of the scheduling loop begins and ends.
 */
#include "bench/site.h"

#include "einvoice/signing/certificate.h"
#include "einvoice/store/efactur_store.h"
#include "sandbox/sales.h"

#include <QScopeGuard>

#include <stdexcept>

namespace telvoran::bench {

namespace {

using namespace std::chrono_literals;

/// So many sales are stored one by one, and the rest as their copies.
constexpr int salesOfASample = 100;

} // namespace

void AbsentOperator::errorBox(const QString& text)
{
    throw std::runtime_error("The program showed a box: " + text.toStdString());
}

std::optional<QChar> AbsentOperator::waitForKey(std::chrono::milliseconds timeout)
{
    if (onWait)
        onWait(timeout);
    return std::nullopt;
}

Site::Site(Dialect dialect)
    : folder(QDir::temp().filePath("telvoran-bench-XXXXXX")), company(folder.path(), dialect),
      m_settings(Settings::load(company.pathOf(Settings::fileName)))
{
    Context& ctx = enter();
    ensure(!pgetcertemp(ctx).isEmpty() && !efacturStore(ctx).makeSubFolders(), "the company is ready to work");
    db().commit();
}

// The members, the temporary folder among them, are destroyed after this body, so the process has
// left the folder before it is removed.
Site::~Site()
{
    QDir::setCurrent(QDir::tempPath());
}

Context& Site::enter()
{
    QDir::setCurrent(folder.path());
    return m_context;
}

void Site::addSales(int count)
{
    std::map<QString, std::vector<int>> numbersByType;
    for (const DocumentKey& key : sandbox::addManySales(db(), company.today(), salesOfASample))
        numbersByType[key.type].push_back(key.number);
    // Needed because copyRows adds one copy of each row even when asked for none: its recursion
    // starts at 1 before it tests the limit.
    if (count == salesOfASample)
        return;

    for (const auto& [type, numbers] : numbersByType) {
        // Leaves sales stored earlier out of the copying. With 40 numbers of a type, 1 to 40, and
        // a count of 2,000, there are 19 copies, and number 1 is copied to 41, 81 and on to 761.
        const QString sample = QString("DocuTip = '%1' AND DocuNro >= %2").arg(type).arg(numbers.front());
        const QString number = QString("DocuNro + n * %1").arg(numbers.size());
        copyRows(db(), DOCUME::table, sample, count / salesOfASample - 1, {{DOCUME::DocuNro, number}});
        copyRows(db(), DOCULI::table, sample, count / salesOfASample - 1, {{DOCULI::DocuNro, number}});
    }
}

int Site::count(const QString& from, const Parameters& parameters)
{
    return static_cast<int>(db().first("SELECT COUNT(*) FROM " + from, parameters).number().toInteger());
}

Seconds Site::timePass(const LoopSteps& steps, const std::function<void()>& prepare)
{
    std::optional<Stopwatch> watch;
    std::optional<Seconds> time;
    // The hook refers to locals of this call, so it must go even when a check throws.
    const auto forget = qScopeGuard([this] { op.onWait = {}; });
    op.onWait = [&](std::chrono::milliseconds timeout) {
        if (timeout == 0ms)
            return;
        ensure(timeout == 60s, "the loop waits only between its passes");
        // The first long wait starts the watch, and the second stops it and so ends the loop.
        // m_statementsOfPass holds the count at the start, then the difference: 1,000 and later
        // 1,240 leave 240.
        if (watch) {
            time = watch->elapsed();
            m_statementsOfPass = db().statements() - m_statementsOfPass;
        } else {
            prepare();
            m_statementsOfPass = db().statements();
            watch.emplace();
        }
    };
    company.beatForSiblings(m_clock.now());
    PDemZovBvo(enter(), steps, [&] { return time.has_value(); });
    return time.value();
}

void copyRows(Database& db, const Table& table, const QString& condition, int copies, const Replacements& replacements)
{
    const Columns columns(table.columns.begin(), table.columns.end());
    QStringList values;
    for (const ColumnInfo& column : columns) {
        // A column without a replacement keeps the row's value, so the caller must replace
        // whatever has to differ between copies.
        const auto replaced = std::ranges::find(replacements, column, &Replacements::value_type::first);
        values << (replaced == replacements.end() ? QString(column.name) : replaced->second);
    }
    db.execute(QString("INSERT INTO %1 (%2)"
                       " WITH RECURSIVE copies(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM copies WHERE n < %3)"
                       " SELECT %4 FROM copies CROSS JOIN %1 WHERE %5")
                   .arg(table.name, columnList(columns), QString::number(copies), values.join(", "), condition));
    // A server in use has gathered its statistics by itself. SQLite never does.
    if (db.dialect() == Dialect::PostgreSql)
        db.execute(QString("ANALYZE ") + table.name);
    db.commit();
}

int countFiles(const QString& folder, const QString& mask)
{
    return static_cast<int>(listFiles(folder, mask).size());
}

} // namespace telvoran::bench
