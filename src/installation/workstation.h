#pragma once

#include "platform/context.h"

namespace telvoran {

/// This workstation's key: the first 10 characters of the computer's network name, padded.
QString workstationKey(const Context& ctx);

/// Logs this workstation in as a user, or out with user 0, and commits. A first login creates its row.
void plogin(Context& ctx, int user);

/// Records the document that this workstation works on, and commits. A blank type and 0 clear it.
void preservar(Context& ctx, const QString& documentType, int documentNumber);

struct User {
    int code = 0;
    QString name;
};

/// The user logged in at this workstation; user 0 when it has no row.
User pgetusua(Context& ctx);
/// Its code alone.
int loggedInUser(Context& ctx);

/// This workstation's branch; 0 when it has no row.
int pgetsucu(Context& ctx);

/// Who works here, and where: what a screen shows in its identity band.
struct WorkstationIdentity {
    User user;
    QString workstation;
    int branchCode = 0;
    QString branchName;
    QString companyTitle;
};

/// The identity of this workstation. What a missing row would give is blank.
WorkstationIdentity puspusu(Context& ctx);

/// Whether this workstation's user may use an option of a menu. One that is not registered is open to all.
bool ptienepermiso(Context& ctx, int menu, int option);

/// The configured folder of a key ("EFACTUR", "FOTOPER", "FOTOPRO"), ending in a backslash. The
/// workstation's base folder goes before its branch's. Whether it exists is the caller's to test.
QString ppathimag(Context& ctx, const QString& folderKey);

} // namespace telvoran
