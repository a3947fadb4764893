#include "installation/heartbeat.h"

#include "tables/installation.h"

namespace telvoran {

Decimal tenthsSinceMidnight(const DateTime& instant)
{
    return Decimal(instant.sinceMidnight.count()) / 100;
}

namespace {

/// Put on a daemon's user by whoever wants to know that it beats again.
const QString beatAwaited = QStringLiteral("A");

} // namespace

int pdaemts(Context& ctx, int user, int escalationCode)
{
    const DateTime now = ctx.clock.now();
    const ColumnValues key{USUARI::UsuaCod(user)};
    ColumnValues values{USUARI::EscaCod(escalationCode)};
    if (escalationCode == 0)
        values.insert(values.end(), {USUARI::UsuaPwdFec(now.date), USUARI::Escalon(tenthsSinceMidnight(now))});

    // Nearly every beat finds no mark, and is one write: on a server, a round trip less than reading first.
    Parameters parameters(values.begin(), values.end());
    parameters.insert(parameters.end(), {key.front(), USUARI::UsuaNoLogi(beatAwaited)});
    const Outcome unmarked =
        ctx.db.executeAndCommit("UPDATE USUARI SET " + equalities(values, ", ")
                                    + " WHERE UsuaCod = ? AND (UsuaNoLogi IS NULL OR UsuaNoLogi <> ?)",
                                parameters);
    if (unmarked.status != DataStatus::NoRow)
        return escalationCode;
    const Row row = ctx.db.findForUpdate(key, {USUARI::UsuaNoLogi});
    const bool wasMarked = row[USUARI::UsuaNoLogi] == beatAwaited;
    if (wasMarked)
        values.push_back(USUARI::UsuaNoLogi({}));
    if (row)
        ctx.db.update(values, key);
    ctx.db.commit();
    return wasMarked ? -1 : escalationCode;
}

} // namespace telvoran
