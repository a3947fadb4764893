#include "library/program.h"

#include "library/files.h"
#include "platform/os/files.h"

#include <QFileInfo>

namespace telvoran {

QString getprogramname()
{
    return QStringLiteral("telvoran");
}

QString xGetVersion()
{
    return QStringLiteral(TELVORAN_VERSION);
}

QString xGetExeDate(const Host& host)
{
    const auto file = fileEntry(host.programFile());
    return file ? file->modified.toText() : QString();
}

Array xdir(const Host& host)
{
    Array row(1, 5);
    if (const auto file = fileEntry(host.programFile())) {
        const QFileInfo info(host.programFile());
        row.assign(1, listingRow(*file));
        // The places are those of read-only, archive, system, hidden and directory.
        row.set(1, 5, QString::asprintf("%cA.%c.", info.isWritable() ? '.' : 'R', info.isHidden() ? 'H' : '.'));
    }
    return row;
}

} // namespace telvoran
