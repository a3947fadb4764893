/*
 * Shows the help file, or reports its absence in the shared status.
 */
#include "forms/help.h"

#include "forms/form_registry.h"
#include "platform/os/files.h"

namespace telvoran {

void showHelp(Context& ctx, int topic)
{
    const QString file = realPath("APPHLP.CHM");
    if (!fileExists(file)) {
        ctx.forms->setStatus(ctx, "No se encontró el archivo de ayuda " + file);
        return;
    }
    // Topic 0, or a viewer that fails to start, opens the file without a topic.
    if (topic == 0 || !ctx.host.start(executableName("hh"), {"-mapid", QString::number(topic), file}))
        ctx.host.open(file);
}

} // namespace telvoran
