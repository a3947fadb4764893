/*
 * Keeps a product's row consistent between its entry and its write: it judges the code, fills in a
 * new row, and locks a stored row again before an update. That last step turns the status of the
 * locked read into a refusal, or into fresh values for the columns that the screen does not show.
 */
#include "screens/products/product_record.h"

#include "tables/products.h"

namespace telvoran {

std::optional<QString> productCodeRefusal(qint64 code, RecordMode mode, const std::vector<NewCodeRule>& rules,
                                          bool isBrivInstallation)
{
    if (code < 0)
        return "Campo Producto fuera de rango";
    if (mode != RecordMode::Insert)
        return std::nullopt;
    // The first rule that refuses gives the message, so their order decides what the user reads.
    for (const NewCodeRule& rule : rules) {
        if (rule.refuses(code, isBrivInstallation))
            return rule.message;
    }
    return std::nullopt;
}

void startNewProduct(ScreenRecord& product, const ColumnValues& startingValues)
{
    product.set(PRODUC::Prod_fecha(product.context().clock.today()));
    for (const ColumnValue& each : startingValues) {
        if (isEmpty(product.value(each.column)))
            product.set(each);
    }
}

LevelDefinition fixedProductHeader(Arguments& arguments)
{
    // The key is read through a reference each time it is asked for, so the arguments must outlive
    // the header.
    return {.table = PRODUC::table,
            .fixedKey = [&arguments](ScreenRecord&) { return arguments[0]; },
            .inserts = insertProductRow};
}

Row lockProductAgain(Context& ctx, qint64 code, const Columns& unseen)
{
    Columns read{PRODUC::Cod_prod};
    read.insert(read.end(), unseen.begin(), unseen.end());
    return ctx.db.findForUpdate({PRODUC::Cod_prod(code)}, read, OnLock::Report);
}

bool relockForUpdate(ScreenRecord& product, const Columns& unseen)
{
    // A new product has no stored row to lock.
    if (product.mode() != RecordMode::Update)
        return true;
    const Row row = lockProductAgain(product.context(), product[PRODUC::Cod_prod], unseen);
    switch (row.status()) {
    case DataStatus::Ok:
        break;
    case DataStatus::Locked:
        return product.refuse(heldByAnotherMessage);
    case DataStatus::NoRow:
        return product.refuse("No existe \"Producto\"..");
    case DataStatus::Duplicate:
    case DataStatus::Interrupted:
    case DataStatus::Refused:
        // The database has shown its own box.
        return false;
    }
    // Reached only when the row was found and locked.
    for (const ColumnInfo& column : unseen)
        product.set({column, row.value(column)});
    return true;
}

} // namespace telvoran
