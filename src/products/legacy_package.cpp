/*
 * Builds the package of a product's base article and hands it on, either to the receiver plugged
 * in or as a line of a text file. `pintpro9acobol` gathers the data: the article's row with its
 * subfamily, the supplier, and the stock and costs from a valuation as of today.
 * `ppasainfoacobol3` then chooses the way out. On the file's way, the package is flattened into
 * ordered values, each is rid of separators, and the record is appended.
 */
#include "products/legacy_package.h"

#include "costing/closings.h"
#include "costing/running_average.h"
#include "installation/company.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/stock.h"

#include <QFile>

#include <algorithm>

namespace telvoran {

namespace {

constexpr int descriptionWidth = 30;
// A supplier's own list code is its number plus 100,000 for the national list or plus 200,000 for
// the dollar one: supplier 123 has 100123 and 200123.
constexpr int firstOwnList = 100'000;
constexpr int firstDollarList = 200'000;
constexpr int lastOwnList = 299'999;

/// The product's item on the last of its scales.
int scaleItemOf(Context& ctx, qint64 product)
{
    // Ordered by scale code, so the last row is the item on the scale of highest code.
    const Rows items = ctx.db.all("SELECT BalaProd FROM BLZPRD WHERE Cod_prod = ? ORDER BY Cod_prod, BalaCod",
                                  {BLZPRD::Cod_prod(product)});
    return items.empty() ? 0 : items.back()[BLZPRD::BalaProd];
}

// The ascending order of the codes matters: `supplierOfLists` takes the first that fits, so a
// national list goes before a dollar one.
std::vector<int> purchaseListsOf(Context& ctx, qint64 article)
{
    std::vector<int> lists;
    for (const Row& row : ctx.db.all("SELECT PRODPR.Cod_lista FROM PRODPR INNER JOIN LISTA"
                                     " ON LISTA.Cod_lista = PRODPR.Cod_lista"
                                     " WHERE PRODPR.Cod_prod = ? AND LISTA.ListaTipo = ?"
                                     " ORDER BY PRODPR.Cod_prod, PRODPR.Cod_lista",
                                     {PRODPR::Cod_prod(article), LISTA::ListaTipo("C")}))
        lists.push_back(row[PRODPR::Cod_lista]);
    return lists;
}

/// "Preparando Paquete…", with the code in groups of seven, three and three.
QString preparingMessage(qint64 article, const QString& description)
{
    // Padding to 13 places keeps the groups aligned for shorter codes; 1234567001002 shows as
    // "1234567 001 002".
    const QString digits = padLeft(QString::number(article), 13);
    return "Preparando Paquete para Enviar a Cobol " + digits.left(7) + ' ' + digits.mid(7, 3) + ' ' + digits.mid(10, 3)
           + ' ' + fit(description, 40);
}

/// Whole numbers show no decimals; the rest show what they hold.
QString text(const Decimal& value)
{
    return value.toString();
}

/// The legacy system splits its file at tabs and at line ends, so a value keeps none of them: each
/// becomes a blank (CR and LF together one), and one product stays one record with its fields in place.
QString asField(QString value)
{
    // The pair goes first; the loop below works on single characters and would turn it into two
    // blanks.
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    static constexpr std::array separators{u'\t', u'\n', u'\v', u'\f', u'\r', u'\u0085', u'\u2028', u'\u2029'};
    for (QChar& character : value) {
        if (std::ranges::find(separators, character.unicode()) != separators.end())
            character = u' ';
    }
    return value;
}

// Values are cleaned before they are joined, so the only tabs in the record are the 26 between its
// 27 fields.
QString recordOf(const LegacyProduct& product)
{
    QStringList fields;
    for (const QString& value : product.values())
        fields << asField(value);
    return fields.join(u'\t');
}

// Earlier lines are kept, and the line end is written as CR and LF on every platform, since the
// file is not opened in text mode. If the file does not open, nothing is written and the caller is
// not told.
void appendLine(const QString& path, const QString& line)
{
    QFile file(realPath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((line + "\r\n").toUtf8());
    file.flush();
}

} // namespace

// A field is known only by its place, so adding or moving one shifts those after it. Fourteen
// values precede the depots and each depot takes three, which puts the sign of depot 2 in place
// 18.
QStringList LegacyProduct::values() const
{
    QStringList all{action,
                    QString::number(article),
                    description,
                    QString::number(supplier),
                    QString::number(subfamily),
                    subfamilyName,
                    QString::number(family),
                    "N",
                    text(counter),
                    QString::number(vatCode),
                    open,
                    cashPrice,
                    decimals,
                    QString::number(quantity)};
    for (const LegacyStock& depot : depots)
        all << depot.sign << text(depot.quantity) << "0.00";
    all << text(averageCost) << collection << text(lastPurchaseCost) << QString::number(scaleItem);
    return all;
}

void ppasainfoacobol3(Context& ctx, const LegacyProduct& product)
{
    // A receiver takes precedence over the file and gets the package as it is, without the
    // cleaning that `asField` does for a record.
    if (ctx.legacyProducts) {
        ctx.legacyProducts->receive(product);
        return;
    }
    const QString file = ctx.settings.text("LegacyProductFile", {});
    if (!isBlank(file))
        appendLine(file, recordOf(product));
}

// Integer division drops the last three digits: 1234567001002 gives 1234567001, then
// 1234567001000.
qint64 baseArticle(qint64 product)
{
    return product / 1000 * 1000;
}

// A stock of -7.5 gives "-" and 7.5; zero counts as "+".
LegacyStock legacyStock(const Decimal& stock)
{
    if (stock < Decimal())
        return {"-", -stock};
    return {"+", stock};
}

// Lists 50, 100123 and 200045 give supplier 123: 50 is out of range and the search ends at the
// next. It also ends at 100000, whose answer is 0, even if another own list follows.
int supplierOfLists(const std::vector<int>& purchaseLists)
{
    for (const int list : purchaseLists) {
        if (list < firstOwnList || list > lastOwnList)
            continue;
        return list < firstDollarList ? list - firstOwnList : list - firstDollarList;
    }
    return 0;
}

void pintpro9acobol(Context& ctx, qint64 product, const QString& action, const Decimal& counter)
{
    if (pesapagon(ctx) || action.startsWith(u'P'))
        return;
    // Taken with the product as passed, before the code is reduced to its base article, because
    // the scale item belongs to that very product.
    const int scaleItem = scaleItemOf(ctx, product);
    // Read once, so that the closing and the valuation refer to the same day.
    const Date today = ctx.clock.today();
    const Date closing = pgetuiff(ctx, allDepots, today, Cancelling::Never);

    const qint64 article = baseArticle(product);
    // The outer join keeps an article whose subfamily has no row; an inner one would hand nothing
    // for it.
    const Row row = ctx.db.first(
        "SELECT PRODUC.Des_prod, PRODUC.DSTK_COLEC, PRODUC.DSTK_PROVE, PRODUC.SFamCod, PRODUC.Cod_famili,"
        " PRODUC.DSTK_ABIER, PRODUC.DSTK_PRECA, PRODUC.DSTK_DECIM, PRODUC.DSTK_CANT_, SUBFAM.SFamDesc, SUBFAM.ProdIva"
        " FROM PRODUC LEFT OUTER JOIN SUBFAM ON SUBFAM.Cod_famili = PRODUC.Cod_famili AND SUBFAM.SFamCod = "
        "PRODUC.SFamCod"
        " WHERE PRODUC.Cod_prod = ? ORDER BY PRODUC.Cod_prod",
        {PRODUC::Cod_prod(article)});
    if (!row) {
        ctx.op.status({});
        return;
    }
    ctx.op.status(preparingMessage(article, row[PRODUC::Des_prod]));

    LegacyProduct package{
        .action = action,
        .article = article,
        .description = fitCharacters(composed(row[PRODUC::Des_prod]), descriptionWidth),
        .supplier = row[PRODUC::DSTK_PROVE],
        .subfamily = row[PRODUC::SFamCod],
        .subfamilyName = row[SUBFAM::SFamDesc],
        .family = row[PRODUC::Cod_famili],
        .counter = counter,
        .vatCode = row[SUBFAM::ProdIva],
        .open = row[PRODUC::DSTK_ABIER],
        .cashPrice = row[PRODUC::DSTK_PRECA],
        .decimals = row[PRODUC::DSTK_DECIM],
        .quantity = row[PRODUC::DSTK_CANT_],
        .collection = row[PRODUC::DSTK_COLEC],
        .scaleItem = scaleItem,
    };
    // The product's own supplier wins; its purchase lists are read only when it has none.
    if (package.supplier == 0)
        package.supplier = supplierOfLists(purchaseListsOf(ctx, article));

    const DepotValuation valuation = pcalc2018(ctx, article, today, closing);
    // A depot that the valuation does not mention is handed as "+" and zero, so the record keeps
    // its three depots.
    for (int depot = 1; depot <= 3; ++depot) {
        const auto found = valuation.depots.find(depot);
        package.depots[static_cast<std::size_t>(depot - 1)] =
            legacyStock(found == valuation.depots.end() ? Decimal() : found->second.onHand.stock.quantity);
    }
    package.averageCost = valuation.total.average.national;
    package.lastPurchaseCost = valuation.total.lastPurchase.cost.national;

    ppasainfoacobol3(ctx, package);
    ctx.op.status({});
}

} // namespace telvoran
