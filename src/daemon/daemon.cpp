#include "daemon/daemon.h"

#include "einvoice/exchange/received_envelopes.h"
#include "einvoice/issuing/provider.h"
#include "einvoice/services/web_service.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/store/efactur_store.h"
#include "installation/audit.h"
#include "installation/mail_account.h"
#include "installation/workstation.h"
#include "library/scrambler.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "tables/installation.h"

#include <QDir>
#include <QFileInfo>

namespace telvoran {

namespace {

using namespace std::chrono_literals;

/// Why the daemon cannot start, and where it looked for what it lacks.
struct Lack {
    QString what;
    QString where{};
};

/// A stop in the middle of a write leaves its temporary file, which nothing else would ever take away:
/// in the EFACTUR tree, and in the working folder, where the mailbox keeps the ids of what it has read. A
/// table file changed where it stands was put back from its undo copy there as the program started.
void removeUnfinishedWrites(Context& ctx, const EfacturStore& store)
{
    store.removeUnfinished(ctx.clock.today());
    removeUnfinishedFiles(QString());
}

/// The private keys and the settings, which hold the database's password, are their owner's alone, as a fresh
/// installation makes them; an installation of the version before may have left them readable by everyone.
void keepSecretsToTheirOwner(Context& ctx)
{
    QStringList secrets{Settings::fileName, QString(providerKeyFile)};
    if (ctx.certificate)
        secrets.prepend(ctx.certificate->privkfile);
    for (const QString& secret : secrets) {
        if (!fileExists(secret))
            continue;
        const QString name = QFileInfo(realPath(secret)).fileName();
        const auto kept = keepToItsOwner(secret);
        if (!kept)
            auditOnceADay(ctx, erpDaemonUser, "No se puede quitar a los demás el permiso de leer " + name);
        else if (*kept)
            paudit(ctx, erpDaemonUser, "Ahora solo su dueño puede leer " + name);
    }
}

/// Makes ready what the daemon cannot work without, and names the first thing that is lacking.
std::optional<Lack> prepare(Context& ctx)
{
    if (pgetcertemp(ctx).isEmpty())
        return Lack{"No se encontró Certificado Digital", companyCertificateLack(ctx)};
    keepSecretsToTheirOwner(ctx);
    const EfacturStore store = efacturStore(ctx);
    if (!store.waiting.exists())
        return Lack{"No se encontró Directorio EFACTUR",
                    QDir::toNativeSeparators(QFileInfo(store.waiting.path()).absoluteFilePath())};
    if (const auto folder = store.makeSubFolders())
        return Lack{"No se pudo crear el Directorio " + QDir::toNativeSeparators(*folder)};
    removeUnfinishedWrites(ctx, store);
    return std::nullopt;
}

/// Two daemons of one company would send its envelopes and mail its answers twice. Why the daemon
/// must not start, when another runs.
std::optional<QString> anotherDaemon(Context& ctx)
{
    const auto holder = ctx.db.takeGuard({.number = erpDaemonUser,
                                          .program = QFileInfo(ctx.host.programFile()).completeBaseName(),
                                          .holder = trimBlanks(workstationKey(ctx))});
    if (!holder)
        return std::nullopt;
    if (isBlank(*holder))
        return "Ya hay un Demonio trabajando";
    return "Ya hay un Demonio trabajando en la estación " + trimBlanks(*holder);
}

/// Reads every setting that has a form to keep, so that one out of range stops the daemon with its message
/// before anything is signed, rather than at the first step that needs it, after the day's work.
void checkSettings(const Settings& settings)
{
    for (const NumberSetting& each :
         {scramblerOffsetSetting, scramblerThresholdSetting, soapTimeoutSetting, mailTimeoutSetting,
          mailAnswerTimeoutSetting, mailResendWaitSetting, mailWithoutTlsSetting, pop3PortSetting})
        (void)settings.number(each);
    (void)ackToken(settings);
}

bool operatorGoesOn(Context& ctx)
{
    const Question question{.text = "Este Programa no debe ser Detenido\rContinuar ?",
                            .title = "Demonio",
                            .icon = BoxIcon::Exclamation,
                            .preselected = Answer::Yes};
    return ctx.op.ask(question) == Answer::Yes;
}

} // namespace

bool runDaemon(Context& ctx, const std::function<void()>& loop)
{
    ctx.op.status("El Demonio es Convocado...");
    checkSettings(ctx.settings);
    if (const auto running = anotherDaemon(ctx)) {
        ctx.op.errorBox(*running + ", Imposible Iniciar Demonio");
        return false;
    }
    plogin(ctx, erpDaemonUser);
    if (const auto lack = prepare(ctx)) {
        const QString where = lack->where.isEmpty() ? QString() : ": " + lack->where;
        ctx.op.errorBox(lack->what + ", Imposible Iniciar Demonio" + where);
        return false;
    }

    do {
        loop();
    } while (operatorGoesOn(ctx));

    ctx.op.status("El Demonio es Expulsado...");
    ctx.op.waitForKey(3s);
    plogin(ctx, 0);
    xBye(ctx);
    return true;
}

} // namespace telvoran
