#pragma once

#include "platform/context.h"
#include "platform/os/file_in_place.h"
#include "platform/os/files.h"

#include <QSet>

namespace telvoran {

/// Stands for whoever is logged in at this workstation, as does any code outside 1 to 999.
inline constexpr int workstationUser = 0;

/// Writes one line of the audit trail, cut at 80 characters, and commits all that is pending.
void paudit(Context& ctx, int user, const QString& text);
/// Writes the line with `alongside`, the two kept together or not at all, and commits them as
/// `Database::executeAndCommit` does: the failure, `NoRow` where `alongside` found no row to change, or Ok.
Outcome paudit(Context& ctx, int user, const QString& text, const Write& alongside);

/// The lines that this program has written or found in today's trail, so that a line wanted at every
/// pass reads the trail once a day.
struct AuditedToday {
    Date day;
    QSet<QString> lines;
};

/// Writes the line as `paudit` does, unless today's trail holds it already: for what goes on
/// happening at every pass, such as a document that waits, which the operator needs to read once.
void auditOnceADay(Context& ctx, int user, const QString& text);

/// Reads one of the program's own files as `readOwnFile` does, and says in the trail what was set aside at its
/// name, or could not be, so that the program begins the file anew and goes on; and, once a day, that the file
/// could not be read.
OwnFile readOwnRecord(Context& ctx, const QString& path, qint64 largest);

/// Says in the trail, a line each, which tables' undo copies of the version before were set aside, or could not be,
/// so that whoever reads the trail checks those tables.
void auditOldUndoCopies(Context& ctx, const std::vector<OldUndoCopy>& copies);

} // namespace telvoran
