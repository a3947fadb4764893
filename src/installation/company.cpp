/*
 * Tells whose installation this is, from the company, branch and folder tables. The name and tax
 * id come through remembered lookups, the firm flags through plain finds; one folder row both
 * marks the second firm and carries its cut-over date.
 */
#include "installation/company.h"

#include "platform/values/text.h"
#include "tables/folders.h"
#include "tables/installation.h"

namespace telvoran {

namespace {

/// A firm's installations are known by the presence of folder number 1 of a reserved type.
Row installationFlag(Context& ctx, const QString& folderType)
{
    return ctx.db.find({FOLDER::CarpTipo(folderType), FOLDER::CarpNro(1)}, {FOLDER::CarpFch2});
}

} // namespace

QString pgetnemp(Context& ctx)
{
    return ctx.db.findRemembered({EMPRES::Cod_empres(ownCompany)}, {EMPRES::Des_empres})[EMPRES::Des_empres];
}

QString pgetruc(Context& ctx, int branch)
{
    if (branch != 0) {
        QString own = ctx.db.findRemembered({SUCU::SucuCod(branch)}, {SUCU::SucuRuc})[SUCU::SucuRuc];
        if (!isBlank(own))
            return own;
    }
    return trimBlanks(
        ctx.db.findRemembered({EMPRES::Cod_empres(ownCompany)}, {EMPRES::Ruc_empres})[EMPRES::Ruc_empres]);
}

bool pesbrivo(Context& ctx)
{
    return static_cast<bool>(installationFlag(ctx, "BRIV"));
}

bool peskwynd(Context& ctx)
{
    return static_cast<bool>(installationFlag(ctx, "KWY"));
}

bool pesapagon(Context& ctx)
{
    // A missing row or an empty date means no cut-over. With 10 March stored, the answer is still
    // false on the 10th and turns true on the 11th.
    const Date cutOver = installationFlag(ctx, "KWY")[FOLDER::CarpFch2];
    return !cutOver.isEmpty() && ctx.clock.today() > cutOver;
}

} // namespace telvoran
