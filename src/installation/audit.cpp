#include "installation/audit.h"

#include "installation/workstation.h"
#include "platform/values/text.h"
#include "tables/installation.h"

#include <QFileInfo>

namespace telvoran {

namespace {

using namespace std::chrono_literals;

constexpr int highestUserCode = 999;

/// HH:MM:SS:mmm
QString auditTime(const DateTime& instant)
{
    return instant.timeText() + QString::asprintf(":%03d", static_cast<int>((instant.sinceMidnight % 1s).count()));
}

/// The line at the given instant.
Write lineAt(Context& ctx, int user, const QString& text, const DateTime& instant)
{
    if (user <= 0 || user > highestUserCode)
        user = loggedInUser(ctx);
    return Database::insertion(AUDITO::table,
                               {AUDITO::AudiFecha(instant.date), AUDITO::AudiHora(auditTime(instant)),
                                AUDITO::UsuaCod(user), AUDITO::LogiWkSt(workstationKey(ctx)), AUDITO::AudiTexto(text)});
}

/// The time is part of the key: a line that meets another in its millisecond takes the next free one. A
/// write that goes with the line may meet a key of its own, which no later instant frees.
Outcome writeAtFreeInstant(Context& ctx, const std::function<Outcome(const DateTime&)>& write)
{
    constexpr int mostTries = 1000;
    DateTime instant = ctx.clock.now();
    Outcome outcome;
    for (int tries = 1; (outcome = write(instant)).status == DataStatus::Duplicate && tries < mostTries; ++tries)
        instant = std::max(instant + 1ms, ctx.clock.now());
    return outcome;
}

} // namespace

void paudit(Context& ctx, int user, const QString& text)
{
    writeAtFreeInstant(ctx, [&](const DateTime& instant) {
        const Write line = lineAt(ctx, user, text, instant);
        return ctx.db.execute(line.statement, line.parameters);
    });
    ctx.db.commit();
}

Outcome paudit(Context& ctx, int user, const QString& text, const Write& alongside)
{
    return writeAtFreeInstant(ctx, [&](const DateTime& instant) {
        return ctx.db.executeAndCommit({alongside, lineAt(ctx, user, text, instant)});
    });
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

OwnFile readOwnRecord(Context& ctx, const QString& path, qint64 largest)
{
    OwnFile file = readOwnFile(path, largest, ctx.clock.now());
    const QString name = QFileInfo(path).fileName();
    if (file.found == OwnFile::Found::SetAside) {
        // The trail keeps 80 characters: where it went is the name with ".apartado-" and the time.
        paudit(ctx, erpDaemonUser, "Se apartó " + strangeEntryText(*file.strange) + " en lugar de " + name);
    } else if (file.found == OwnFile::Found::Unreadable) {
        auditOnceADay(ctx, erpDaemonUser,
                      file.strange ? "No se pudo apartar " + strangeEntryText(*file.strange) + " en lugar de " + name
                                   : "No se puede leer " + name);
    }
    return file;
}

void auditOldUndoCopies(Context& ctx, const std::vector<OldUndoCopy>& copies)
{
    for (const OldUndoCopy& each : copies) {
        // The trail keeps 80 characters: the table goes by its name, last, and the copy lies in the working folder.
        const QString table =
            each.file.isEmpty() ? QStringLiteral("una tabla desconocida") : QFileInfo(each.file).fileName();
        paudit(ctx, workstationUser,
               (each.aside ? QStringLiteral("Se apartó") : QStringLiteral("No se pudo apartar"))
                   + " la copia para deshacer de la versión anterior de " + table);
    }
}

} // namespace telvoran
