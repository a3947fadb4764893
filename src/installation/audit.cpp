#include "installation/audit.h"

#include "installation/workstation.h"
#include "platform/values/text.h"
#include "tables/installation.h"

namespace telvoran {

namespace {

using namespace std::chrono_literals;

constexpr int highestUserCode = 999;

/// HH:MM:SS:mmm
QString auditTime(const DateTime& instant)
{
    return instant.timeText() + QString::asprintf(":%03d", static_cast<int>((instant.sinceMidnight % 1s).count()));
}

} // namespace

void paudit(Context& ctx, int user, const QString& text)
{
    if (user <= 0 || user > highestUserCode)
        user = loggedInUser(ctx);

    // The time is part of the key: a line that meets another in its millisecond takes the next free one.
    const auto insertAt = [&](const DateTime& instant) {
        return ctx.db.insert(AUDITO::table,
                             {AUDITO::AudiFecha(instant.date), AUDITO::AudiHora(auditTime(instant)),
                              AUDITO::UsuaCod(user), AUDITO::LogiWkSt(workstationKey(ctx)), AUDITO::AudiTexto(text)});
    };
    DateTime instant = ctx.clock.now();
    while (insertAt(instant).status == DataStatus::Duplicate)
        instant = std::max(instant + 1ms, ctx.clock.now());
    ctx.db.commit();
}

void auditOnceADay(Context& ctx, int user, const QString& text)
{
    const Date today = ctx.clock.today();
    auto& audited = ctx.auditedToday;
    if (!audited || audited->day != today)
        audited = std::make_shared<AuditedToday>(AuditedToday{today, {}});
    // The trail keeps what fits its column, and so does the memory of it.
    const QString line = trimBlanks(fit(text, AUDITO::AudiTexto.width));
    if (audited->lines.contains(line))
        return;
    // Another run of the program may have written it today already.
    if (!ctx.db.exists({AUDITO::AudiFecha(today), AUDITO::AudiTexto(line)}))
        paudit(ctx, user, text);
    audited->lines.insert(line);
}

} // namespace telvoran
