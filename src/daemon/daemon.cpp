#include "daemon/daemon.h"

#include "einvoice/signing/certificate.h"
#include "einvoice/store/efactur_store.h"
#include "installation/workstation.h"
#include "platform/values/text.h"
#include "tables/installation.h"

#include <QDir>
#include <QFileInfo>

namespace telvoran {

namespace {

using namespace std::chrono_literals;

/// Makes ready what the daemon cannot work without, and names the first thing that is lacking.
std::optional<QString> prepare(Context& ctx)
{
    if (pgetcertemp(ctx).isEmpty())
        return "No se encontró Certificado Digital";
    const EfacturStore store = efacturStore(ctx);
    if (!store.waiting.exists())
        return "No se encontró Directorio EFACTUR";
    if (const auto folder = store.makeSubFolders())
        return "No se pudo crear el Directorio " + QDir::toNativeSeparators(*folder);
    store.removeUnfinished(ctx.clock.today());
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
    if (const auto running = anotherDaemon(ctx)) {
        ctx.op.errorBox(*running + ", Imposible Iniciar Demonio");
        return false;
    }
    plogin(ctx, erpDaemonUser);
    if (const auto lacking = prepare(ctx)) {
        ctx.op.errorBox(*lacking + ", Imposible Iniciar Demonio");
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
