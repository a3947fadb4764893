/*
 * Looks up the accounts, the associated folder and the collector that belong to folders and
 * parties. Three of the lookups share findFolder, which reads by the full key of type and number.
 */
#include "accounting/folder_accounts.h"

#include "tables/accounts.h"
#include "tables/folders.h"

namespace telvoran {

namespace {

Row findFolder(Context& ctx, const FolderKey& folder, const Columns& columns)
{
    return ctx.db.find({FOLDER::CarpTipo(folder.type), FOLDER::CarpNro(folder.number)}, columns);
}

} // namespace

FolderKey pcarpaso(Context& ctx, const FolderKey& folder)
{
    const Row row = findFolder(ctx, folder, {FOLDER::AsoCarpTip, FOLDER::AsoCarpNro});
    return {row[FOLDER::AsoCarpTip], row[FOLDER::AsoCarpNro]};
}

Decimal pcarpimpu(Context& ctx, const FolderKey& folder)
{
    const Decimal own = findFolder(ctx, folder, {FOLDER::Carpimputa})[FOLDER::Carpimputa];
    // The type's account is read only when the folder has none of its own, so an account on the
    // folder overrides its type.
    return own.isZero() ? ctx.db.find({CARPTI::CarpTipo(folder.type)}, {CARPTI::CTipImputa})[CARPTI::CTipImputa] : own;
}

Decimal pauxrub(Context& ctx, const QString& kind, int number, int currency, const Decimal& fallback)
{
    const Row row = ctx.db.find({AUXRUB::AuxRTipo(kind), AUXRUB::AuxRNro(number), AUXRUB::Cod_moneda(currency)},
                                {AUXRUB::AuxRImputa});
    // An account of 0 or below counts as none, just like a missing row.
    return row[AUXRUB::AuxRImputa] > 0 ? row[AUXRUB::AuxRImputa] : fallback;
}

int collectorOf(Context& ctx, const FolderKey& folder)
{
    return findFolder(ctx, folder, {FOLDER::CarpDepo})[FOLDER::CarpDepo];
}

} // namespace telvoran
