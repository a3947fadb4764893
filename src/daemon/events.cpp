/*
 * Records an event and tells those who subscribed to its type. `pevento` draws a number from the
 * type's counter, stores the instance under it or the next free one, and mails the subscribers one
 * after another. Storing comes before mailing because each notice reads the instance back from the
 * database. An event of a late daemon then also stops and starts that daemon's program, if the
 * hour allows it.
 */
#include "daemon/events.h"

#include "daemon/event_notice.h"
#include "installation/audit.h"
#include "installation/mail_account.h"
#include "installation/workstation.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "tables/events.h"
#include "tables/installation.h"

#include <QDir>
#include <QFileInfo>

namespace telvoran {

namespace {

using namespace std::chrono_literals;

constexpr int highestUser = 999;

struct DaemonProgram {
    int user;
    const char* program;
    const char* title;
};

constexpr std::array daemonPrograms{
    DaemonProgram{posDaemonUser, "tarvexa", "Demonio de POS"},
    DaemonProgram{erpDaemonUser, "Telvoran", "Demonio de ERP"},
    DaemonProgram{labelsDaemonUser, "lombrix", "Demonio de Etiquetas"},
};

struct DrawnNumber {
    int number = 0;
    QString eventName;
};

// Takes the next number under a lock on the type's row, so that two workstations do not draw the
// same one: with `EvenUlt` at 41, both the counter and the number given become 42. An unknown type
// gives 0 and an empty name.
DrawnNumber drawNumber(Context& ctx, const QString& code)
{
    const ColumnValues key{EVENTOS::EvenCod(code)};
    const Row type = ctx.db.findForUpdate(key, {EVENTOS::EvenUlt, EVENTOS::EvenNom});
    const int number = type ? type[EVENTOS::EvenUlt] + 1 : 0;
    // The counter is narrower than an instance's number. Once it is full, free numbers are found by trying.
    if (type && EVENTOS::EvenUlt.fits(number))
        ctx.db.update({EVENTOS::EvenUlt(number)}, key);
    // Lets go of the counter before the slow mailing begins. It also commits whatever the caller
    // had pending.
    ctx.db.commit();
    return {number, type[EVENTOS::EvenNom]};
}

/// Gives the number under which it was stored: the first free one from `number` on.
int storeInstance(Context& ctx, const Event& event, int number)
{
    // User 999 is kept, while 0 or 1000 is replaced by the user of this workstation.
    const int user = event.user == 0 || event.user > highestUser ? pgetusua(ctx).code : event.user;
    for (;; ++number) {
        const Outcome outcome =
            ctx.db.insert(INSTAN::table, {INSTAN::EvenCod(event.code), INSTAN::InstNro(number),
                                          INSTAN::InstTStamp(ctx.clock.now()), INSTAN::InstWkst(workstationKey(ctx)),
                                          INSTAN::InstUsua(user), INSTAN::InstAsoTip(event.documentType),
                                          INSTAN::InstAsoNro(event.documentNumber), INSTAN::InstAsoCue(event.account),
                                          INSTAN::InstAdjunt(event.attachment), INSTAN::InstMemo(event.memo)});
        // Only a number already taken moves the search on. If the counter could hold no more than
        // 999, each event would draw 1000 and walk from there to the first free number.
        if (outcome.status != DataStatus::Duplicate)
            return number;
    }
}

QString reasonOf(NoticeResult failure)
{
    switch (failure) {
    case NoticeResult::NoRecipient:
        return "Falta Dirección de Destinatario";
    case NoticeResult::NoSender:
        return "Faltan Datos de Notificador";
    case NoticeResult::SessionFailed:
        return "Falló la Sesión de SMTP";
    case NoticeResult::BadSenderAddress:
        return "Error en la Dirección de Notificador";
    case NoticeResult::Sent:
        break;
    }
    return "Desconocido";
}

void notifySubscribers(Context& ctx, const Event& event, int number)
{
    const Rows subscribers = ctx.db.all("SELECT S.EvenCod, S.UsuaCod, U.UsuaeMail, U.UsuaNom FROM SUSCRIP S"
                                        " JOIN USUARI U ON U.UsuaCod = S.UsuaCod"
                                        " WHERE S.EvenCod = ? ORDER BY S.UsuaCod",
                                        {SUSCRIP::EvenCod(event.code)});
    // Taken once, before the loop, so that the time spent on one subscriber counts against the
    // next.
    const MailDeadline deadline = mailDeadline(ctx);
    for (const Row& subscriber : subscribers) {
        if (isBlank(subscriber[USUARI::UsuaeMail]))
            continue;
        const QString code = subscriber[SUSCRIP::EvenCod];
        const NoticeResult result = pkwysendevent(ctx, code, number, subscriber[SUSCRIP::UsuaCod], deadline);
        // A failed notice leaves an audit line and the loop goes on to the next subscriber.
        if (result != NoticeResult::Sent)
            paudit(ctx, event.account,
                   "Falló Notificación de Evento " + code + " a " + subscriber[USUARI::UsuaNom]
                       + " Motivo: " + reasonOf(result));
    }
}

// Both limits are included: 02:00 and 06:00 allow a restart, 03:30 does not.
bool mayRestart(const DateTime& now)
{
    return now.sinceMidnight <= 2h || now.sinceMidnight >= 6h;
}

void restartDaemon(Context& ctx, const Event& event)
{
    // Logs the user out of every workstation where it stands as logged in. This comes before the
    // search, so it also happens for a user that is none of the daemons.
    ctx.db.update({LOGIN::WkstUsua(0)}, {LOGIN::WkstUsua(event.user)});
    const auto* daemon = std::ranges::find(daemonPrograms, event.user, &DaemonProgram::user);
    if (daemon == daemonPrograms.end())
        return;

    const QDir home = QFileInfo(ctx.host.programFile()).dir();
    // `KillPath` moves only the script; the program is still started from the folder of the
    // running one.
    const QString scripts = ctx.settings.has("KillPath") ? ctx.settings.text("KillPath") : home.path();
    const QFileInfo script(realPath(scripts + "/kill" + QString::number(daemon->user) + ".ps1"));
    ctx.host.start(executableName("powershell"), {"-File", QDir::toNativeSeparators(script.absoluteFilePath())});
    // Gives the script time to end the old process before a new one is started.
    ctx.op.waitForKey(5s);

    if (ctx.host.start(home.filePath(executableName(daemon->program)), {}))
        paudit(ctx, event.account, QString("Se reinició el proceso ") + daemon->title);
}

} // namespace

void pevento(Context& ctx, const Event& event)
{
    if (ctx.clock.now().sinceMidnight >= 15min) {
        const DrawnNumber drawn = drawNumber(ctx, event.code);
        ctx.op.status("Notificando Evento " + drawn.eventName + ". Por Favor Espere....");
        notifySubscribers(ctx, event, storeInstance(ctx, event, drawn.number));
        ctx.op.status({});
        // The clock is read again after the mailing: an event from 01:59 whose notices end at
        // 02:01 is stored and mailed, but restarts nothing.
        if (beginsWith(event.code, lateDaemonEvent) && mayRestart(ctx.clock.now()))
            restartDaemon(ctx, event);
    }
    // Reached in the first quarter of an hour too, so the caller's pending changes are committed
    // even when the event is dropped.
    ctx.db.commit();
}

} // namespace telvoran
