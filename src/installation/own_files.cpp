/*
 * Turns the outcome of readOwnFile into the record's bytes or nothing, and tells the trail on the
 * paths where something other than a missing file stopped the read.
 */
#include "installation/own_files.h"

#include "installation/audit.h"
#include "platform/os/files.h"

namespace telvoran {

std::optional<QByteArray> readOwnRecord(Context& ctx, int user, const QString& name, qint64 largest)
{
    OwnFile file = readOwnFile(name, largest, ctx.clock.now());
    switch (file.found) {
    case OwnFile::Found::Read:
        return std::move(file.bytes);
    case OwnFile::Found::Absent:
        return std::nullopt;
    case OwnFile::Found::SetAside:
        // The trail keeps 80 characters: where it went is the name with ".apartado-" and the time.
        paudit(ctx, user, "Apartado " + strangeEntryText(*file.strange) + " en lugar de " + name);
        return std::nullopt;
    case OwnFile::Found::Unreadable:
        // Without a strange entry to name, the message falls back to the file's own name.
        auditOnceADay(ctx, user,
                      file.strange ? "No se puede apartar " + strangeEntryText(*file.strange) + " en lugar de " + name
                                   : "No se puede leer " + name);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace telvoran
