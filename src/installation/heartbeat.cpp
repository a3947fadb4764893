#include "installation/heartbeat.h"

#include "tables/installation.h"

namespace telvoran {

Decimal tenthsSinceMidnight(const DateTime& instant)
{
    return Decimal(instant.sinceMidnight.count()) / 100;
}

int pdaemts(Context& ctx, int user, int escalationCode)
{
    const DateTime now = ctx.clock.now();
    const ColumnValues key{USUARI::UsuaCod(user)};
    const Row row =
        ctx.db.findForUpdate(key, {USUARI::UsuaPwdFec, USUARI::Escalon, USUARI::EscaCod, USUARI::UsuaNoLogi});
    const bool wasMarked = row[USUARI::UsuaNoLogi] == "A";
    if (row) {
        ColumnValues values{USUARI::EscaCod(escalationCode)};
        if (escalationCode == 0)
            values.insert(values.end(), {USUARI::UsuaPwdFec(now.date), USUARI::Escalon(tenthsSinceMidnight(now))});
        if (wasMarked)
            values.push_back(USUARI::UsuaNoLogi({}));
        ctx.db.update(values, key);
    }
    ctx.db.commit();
    return wasMarked ? -1 : escalationCode;
}

} // namespace telvoran
