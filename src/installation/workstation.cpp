/*
 * Answers who works at this computer, in which branch, with which rights and folders, starting
 * from the LOGIN row whose key is the computer's network name. ownRow selects that row for reads
 * and updates alike. plogin writes the user there, and loggedInUser reads it back for the rights
 * check, so rights follow whoever logged in last. Both writers commit before they return.
 */
#include "installation/workstation.h"

#include "platform/values/text.h"
#include "tables/installation.h"

#include <algorithm>

namespace telvoran {

namespace {

constexpr int firstBranch = 1;

ColumnValues ownRow(const Context& ctx)
{
    return {LOGIN::LogiWkSt(workstationKey(ctx))};
}

struct BaseFolderColumns {
    const char* key;
    Column<QString> ofWorkstation;
    Column<QString> ofBranch;
};

constexpr BaseFolderColumns baseFolderColumns[] = {
    {"FOTOPER", LOGIN::WkStFPerPa, SUCU::SucuFPerPa},
    {"FOTOPRO", LOGIN::WkStFProPa, SUCU::SucuFProPa},
    {"EFACTUR", LOGIN::WkstDGIPat, SUCU::SucuDGIPat},
};

// An unknown key gives an empty folder. The workstation's own folder wins; the branch's is looked
// up only when that is blank and the branch code is above 0.
QString baseFolder(Context& ctx, const QString& folderKey)
{
    const auto* columns = std::ranges::find(baseFolderColumns, folderKey, &BaseFolderColumns::key);
    if (columns == std::end(baseFolderColumns))
        return {};

    const Row workstation = ctx.db.findRemembered(ownRow(ctx), {columns->ofWorkstation, LOGIN::SucuCod});
    const int branch = workstation[LOGIN::SucuCod];
    if (!isBlank(workstation[columns->ofWorkstation]) || branch <= 0)
        return workstation[columns->ofWorkstation];
    return ctx.db.findRemembered({SUCU::SucuCod(branch)}, {columns->ofBranch})[columns->ofBranch];
}

} // namespace

QString workstationKey(const Context& ctx)
{
    return fit(ctx.host.networkName(), LOGIN::LogiWkSt.width);
}

void plogin(Context& ctx, int user)
{
    // Logging out also clears the document kept on the row. preservar commits by itself, before
    // the user is reset below.
    if (user == 0)
        preservar(ctx, {}, 0);

    const Outcome updated = ctx.db.update({LOGIN::WkstUsua(user)}, ownRow(ctx));
    // Only a positive user creates a row, so a logout on a computer without one adds nothing.
    if (updated.status == DataStatus::NoRow && user > 0 && !isBlank(workstationKey(ctx))) {
        // A duplicate means that another program has just created the row, which then stands.
        ctx.db.insert(LOGIN::table, {LOGIN::LogiWkSt(workstationKey(ctx)), LOGIN::WkStDesc("DETECTADA POR ZOV"),
                                     LOGIN::WkstUsua(user), LOGIN::SucuCod(firstBranch)});
    }
    ctx.db.commit();
}

void preservar(Context& ctx, const QString& documentType, int documentNumber)
{
    ctx.db.update(
        {LOGIN::WkstDTip(documentType), LOGIN::WkstDNro(documentNumber), LOGIN::WksSeNr(ctx.clock.now().toLongText())},
        ownRow(ctx));
    ctx.db.commit();
}

int loggedInUser(Context& ctx)
{
    return ctx.db.findRemembered(ownRow(ctx), {LOGIN::WkstUsua})[LOGIN::WkstUsua];
}

User pgetusua(Context& ctx)
{
    const int code = loggedInUser(ctx);
    return {code, ctx.db.findRemembered({USUARI::UsuaCod(code)}, {USUARI::UsuaNom})[USUARI::UsuaNom]};
}

int pgetsucu(Context& ctx)
{
    return ctx.db.findRemembered(ownRow(ctx), {LOGIN::SucuCod})[LOGIN::SucuCod];
}

WorkstationIdentity puspusu(Context& ctx)
{
    const int branch = pgetsucu(ctx);
    return {
        .user = pgetusua(ctx),
        .workstation = workstationKey(ctx),
        .branchCode = branch,
        .branchName = ctx.db.find({SUCU::SucuCod(branch)}, {SUCU::SucuNom})[SUCU::SucuNom],
        .companyTitle = ctx.db.first("SELECT Des_empres FROM EMPRES ORDER BY Cod_empres")[EMPRES::Des_empres],
    };
}

bool ptienepermiso(Context& ctx, int menu, int option)
{
    // A grant is enough. Without one, option 3 of menu 2 is refused if OPCION holds it and allowed
    // if that table has no such row.
    if (ctx.db.exists({RIGHTS::MenuCod(menu), RIGHTS::UsuaCod(loggedInUser(ctx)), RIGHTS::MenuOpt(option)}))
        return true;
    // A read that failed says nothing about the option, and must not open it.
    return ctx.db.find({OPCION::MenuCod(menu), OPCION::MenuOpt(option)}).status() == DataStatus::NoRow;
}

QString ppathimag(Context& ctx, const QString& folderKey)
{
    QString base = trimBlanks(baseFolder(ctx, folderKey));
    // Base "D:\datos" and key "EFACTUR" give "D:\datos\EFACTUR\"; a blank base gives "\EFACTUR\".
    if (!base.endsWith(u'\\'))
        base += u'\\';
    return base + folderKey + u'\\';
}

} // namespace telvoran
