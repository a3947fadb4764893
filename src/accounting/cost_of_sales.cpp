/*
 * Works out what a sold line cost and which two accounts take that cost. The subfamily decides
 * first whether a cost is posted at all, so a product that posts none never reaches the lookup in
 * unitCost, which may commit. The criterion comes from the caller, and FIFO goes its own way past
 * the stored cost.
 */
#include "accounting/cost_of_sales.h"

#include "costing/costing.h"
#include "prices/subfamily.h"
#include "tables/preferences.h"
#include "tables/products.h"

namespace telvoran {

namespace {

bool postsNoCost(const QString& subfamilyType)
{
    return subfamilyType == u"CT" || subfamilyType == u"OF";
}

std::optional<StockCost> unitCost(Context& ctx, const Row& line, const QString& criterion, Date date)
{
    const qint64 product = line[DOCULI::Cod_prod];
    // What FIFO gives depends on the quantity sold, so a cost stored with the line does not count.
    if (criterionOf(criterion) == Criterion::Fifo)
        return pgetfifk(ctx, product, date, line[DOCULI::DocuCantid]).forStock();
    // A stored national cost above zero wins over a new calculation, and brings its dollar cost
    // along even if that is 0.
    if (line[DOCULI::LogCosMN] > 0)
        return StockCost{line[DOCULI::LogCosMN], line[DOCULI::LogCosUS]};
    const auto cost = pgetcosz(ctx, product, criterion, date);
    return cost ? std::optional(cost->forStock()) : std::nullopt;
}

} // namespace

QString pgetcrit(Context& ctx)
{
    const QString criterion = ctx.db.find({SPRF::SPrfCod(preferencesRow)}, {SPRF::PrefCriter})[SPRF::PrefCriter];
    return isBlank(criterion) ? QStringLiteral("POND") : criterion;
}

std::optional<ItemCost> costOfSale(Context& ctx, const Row& line, const QString& criterion, Date date)
{
    const Row subfamily =
        productWithSubfamily(ctx, line[DOCULI::Cod_prod], {SUBFAM::SFamTipo, SUBFAM::Com_imputa, SUBFAM::Cst_Imputa});
    if (postsNoCost(subfamily[SUBFAM::SFamTipo]))
        return std::nullopt;
    const auto unit = unitCost(ctx, line, criterion, date);
    if (!unit)
        return std::nullopt;
    // The flag for Precio2 is raised only under FIFO, with a national cost above zero, and while
    // the line holds no positive Precio2.
    return ItemCost{.unit = *unit,
                    .stockAccount = subfamily[SUBFAM::Com_imputa],
                    .costAccount = subfamily[SUBFAM::Cst_Imputa],
                    .fillsPrecio2 =
                        criterionOf(criterion) == Criterion::Fifo && unit->national > 0 && line[DOCULI::Precio2] <= 0};
}

} // namespace telvoran
