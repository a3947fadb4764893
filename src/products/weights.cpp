/*
 * Hands a product's weight to the other products of its master, scaled by the ratio of their
 * percentages in a weight map. preplpeso reads the product's own percentages once, walks the
 * master's subfamilies and their products, locks and rechecks each candidate, and writes its new
 * weight. The three attributes keep one order throughout, size, variant and colour, so that
 * position 0 means size in attributeLines, in both value arrays and in MapPercentages.
 */
#include "products/weights.h"

#include "tables/attributes.h"
#include "tables/maps.h"
#include "tables/products.h"

namespace telvoran {

namespace {

/// The lines of a map for one attribute: the produced product's value, the input's, and its share.
struct MapLines {
    // A line is found by this value, for the product and its relatives alike.
    Column<int> side1;
    Column<int> side2;
    Column<Decimal> percentage;
};

/// Size, variant and colour, in that order.
const std::array<MapLines, 3> attributeLines{{{MAPTAL::TalleNro1, MAPTAL::TalleNro2, MAPTAL::TallePct},
                                              {MAPVAR::VariNro1, MAPVAR::VariNro2, MAPVAR::VariPct},
                                              {MAPCOL::ColrCod1, MAPCOL::ColrCod2, MAPCOL::ColrPct}}};

/// A map of this type keeps quantities as they are.
constexpr const char* identityMap = "I";

/// A line whose input is this value maps to nothing.
constexpr int mapsToNothing = -8;

// As the percentage on both sides of a ratio, it leaves the weight as it is.
constexpr int wholeShare = 100;

/// What a map's line says of an attribute's value; a value without a line takes the whole share.
Decimal percentageOf(Context& ctx, int map, const MapLines& lines, int value)
{
    // Names of columns and tables are put into the text, since they cannot be bound; the values
    // are bound in the order of the question marks.
    const Row line =
        ctx.db.first(QString("SELECT %1 FROM %2 WHERE MapaCod = ? AND %3 = ? AND %4 <> ? ORDER BY MapaCod, %3")
                         .arg(lines.percentage.name, lines.percentage.tableName, lines.side1.name, lines.side2.name),
                     {map, value, mapsToNothing});
    return line ? line[lines.percentage] : Decimal(wholeShare);
}

/// The product's own percentages, when its map scales weights at all.
std::optional<MapPercentages> ownPercentages(Context& ctx, const WeighedProduct& product)
{
    // No map, a map that is not found and an identity map all give nothing, and preplpeso then
    // copies the weight unscaled.
    if (product.weightMap <= 0)
        return std::nullopt;
    const Row map = ctx.db.find({MAPA::MapaCod(product.weightMap)}, {MAPA::MapaTipo});
    if (!map || map[MAPA::MapaTipo] == identityMap)
        return std::nullopt;

    const std::array<int, 3> values{product.size, product.variant, product.colour};
    MapPercentages own{wholeShare, wholeShare, wholeShare};
    for (std::size_t attribute = 0; attribute < own.size(); ++attribute) {
        // An attribute that the product lacks stays at 100.
        if (values[attribute] > 0)
            own[attribute] = percentageOf(ctx, product.weightMap, attributeLines[attribute], values[attribute]);
    }
    return own;
}

MapPercentages relatedPercentages(Context& ctx, const WeighedProduct& product, const Row& related)
{
    const std::array<std::pair<int, int>, 3> values{{{product.size, related[PRODUC::TalleNro]},
                                                     {product.variant, related[PRODUC::VariNro]},
                                                     {product.colour, related[PRODUC::ColrCod]}}};
    MapPercentages shares{wholeShare, wholeShare, wholeShare};
    for (std::size_t attribute = 0; attribute < shares.size(); ++attribute) {
        const auto [own, theirs] = values[attribute];
        // The related product's share is sought when both have the attribute. If the product has
        // no size, its own share is 100, and a relative's size at 80 would otherwise shrink the
        // weight to 80 percent.
        if (own > 0 && theirs > 0)
            shares[attribute] = percentageOf(ctx, product.weightMap, attributeLines[attribute], theirs);
    }
    return shares;
}

// The Subfamily mark is not looked at here: preplpeso tests it before it reads any candidate.
bool passes(const MasterFilter& filter, const WeighedProduct& product, const Row& related)
{
    using enum MasterFilter::Attribute;
    const auto same = [&](MasterFilter::Attribute attribute, bool equal) {
        return !filter.compares[attribute] || equal;
    };
    return same(Size, related[PRODUC::TalleNro] == product.size)
           && same(Variant, related[PRODUC::VariNro] == product.variant)
           && same(Colour, related[PRODUC::ColrCod] == product.colour)
           && same(Origin, related[PRODUC::OrigNro] == product.origin)
           && same(Batch, related[PRODUC::PartiCod] == product.batch)
           && same(Factor, related[PRODUC::ProdFactor] == product.factor);
}

/// The products of the master in one of its subfamilies, but for the product itself.
Rows candidatesIn(Context& ctx, const WeighedProduct& product, const Row& subfamily)
{
    // Just the codes are fetched; preplpeso reads the rest of each row under its lock.
    return ctx.db.all("SELECT Cod_prod FROM PRODUC WHERE ProdMastCo = ? AND SFamCod = ? AND Cod_famili = ?"
                      " AND ProdGrupCo = ? AND Cod_prod <> ? ORDER BY ProdMastCo, SFamCod, Cod_prod",
                      {product.master, subfamily[MASTSF::SFamCod], subfamily[MASTER::Cod_famili],
                       subfamily[MASTER::ProdGrupCo], product.code});
}

} // namespace

Decimal scaledWeight(Decimal weight, const MapPercentages& product, const MapPercentages& related)
{
    // The maps screen stores no colour percentages, so a 0 is common: it says nothing of the weight.
    for (std::size_t attribute = 0; attribute < product.size(); ++attribute) {
        // Weight 10 with own percentages 50, 100, 0 and related ones 80, 100, 60: size gives 10 *
        // 80 / 50 = 16, variant keeps 16, and colour is passed over, since its 0 cannot divide.
        if (!product[attribute].isZero() && !related[attribute].isZero())
            weight = weight * related[attribute] / product[attribute];
    }
    return weight;
}

void preplpeso(Context& ctx, const WeighedProduct& product, const MasterFilter& filter)
{
    const std::optional<MapPercentages> own = ownPercentages(ctx, product);
    // The join brings the master's family and group with each subfamily; a product must match both
    // to be related.
    const Rows subfamilies = ctx.db.all("SELECT MASTSF.SFamCod, MASTER.Cod_famili, MASTER.ProdGrupCo"
                                        " FROM MASTSF, MASTER WHERE MASTER.MastCod = MASTSF.MastCod"
                                        " AND MASTSF.MastCod = ? ORDER BY MASTSF.MastCod, MASTSF.SFamCod",
                                        {product.master});
    for (const Row& subfamily : subfamilies) {
        if (filter.compares[MasterFilter::Subfamily] && subfamily[MASTSF::SFamCod] != product.subfamily)
            continue;
        for (const Row& candidate : candidatesIn(ctx, product, subfamily)) {
            // The list of codes was read without a lock, so the row is read again for update: it
            // may have changed or gone since.
            const Row related = ctx.db.findForUpdate({PRODUC::Cod_prod(candidate[PRODUC::Cod_prod])},
                                                     {PRODUC::Cod_prod, PRODUC::Cod_famili, PRODUC::ProdGrupCo,
                                                      PRODUC::TalleNro, PRODUC::VariNro, PRODUC::ColrCod,
                                                      PRODUC::OrigNro, PRODUC::PartiCod, PRODUC::ProdFactor},
                                                     OnLock::Retry);
            const bool stillRelated = related && related[PRODUC::Cod_famili] == subfamily[MASTER::Cod_famili]
                                      && related[PRODUC::ProdGrupCo] == subfamily[MASTER::ProdGrupCo]
                                      && related[PRODUC::Cod_prod] != product.code;
            if (!stillRelated || !passes(filter, product, related))
                continue;
            const Decimal weight =
                own ? scaledWeight(product.weight, *own, relatedPercentages(ctx, product, related)) : product.weight;
            // The map is stored also when it scaled nothing, so PesoMapa can become 0.
            ctx.db.update({PRODUC::ProdPeso(weight), PRODUC::PesoMapa(product.weightMap)},
                          {PRODUC::Cod_prod(related[PRODUC::Cod_prod])});
        }
    }
    ctx.db.commit();
}

} // namespace telvoran
