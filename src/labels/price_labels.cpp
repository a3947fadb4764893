/*
 * Decides which label a product gets, with what prices and how many times, then prints it or
 * queues the work as a job. petiq9_2020 is the way in: Queue mode writes a job head and its line,
 * and the other modes go through printLabels. That reads the product, fills in a missing bar code,
 * adds prices, settles the count and calls an output once per label. The final commit closes
 * either path.
 */
#include "labels/price_labels.h"

#include "costing/closings.h"
#include "library/basics.h"
#include "library/dates.h"
#include "platform/values/text.h"
#include "prices/price_list.h"
#include "prices/product_stock.h"
#include "prices/sale_value.h"
#include "rates/in_force.h"
#include "rates/percentages.h"
#include "rates/vat.h"
#include "tables/jobs.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/purchases.h"
#include "tables/stock.h"

namespace telvoran {

namespace {

using namespace std::chrono_literals;

constexpr int supermarketFamily = 1;

// None still allows the gondola label, which printLabels handles before it tests the format.
enum class LabelFormat { None, WithPrice, WithoutPrice };

LabelFormat formatOf(const Row& product)
{
    const QString code = product[PRODUC::DSTK_TIPET];
    return code == u"P" ? LabelFormat::WithPrice : code == u"E" ? LabelFormat::WithoutPrice : LabelFormat::None;
}

/// A job is named by the second in which it was queued, and so waits for one that is free.
std::optional<DateTime> insertJobHead(Context& ctx, const LabelRequest& request, Date today)
{
    while (true) {
        const DateTime now = ctx.clock.now();
        const DateTime stamp = now.toWholeSeconds();
        const Outcome inserted = ctx.db.insert(
            COBOL::table, {COBOL::CoboFech(today), COBOL::CoboTStamp(stamp), COBOL::CoboStat(JobState::Waiting),
                           COBOL::CoboID(xttoc(stamp)), COBOL::TaskTipo("ETIQ"), COBOL::TaskUltLin(1),
                           COBOL::TaskVTipo(request.documentType), COBOL::TaskVNro(request.documentNumber),
                           COBOL::TaskVCuent(request.supplier), COBOL::TaskVFEmi(today)});
        // Success gives the stamp and any other failure gives nothing; only a duplicate goes round
        // again.
        if (inserted.status != DataStatus::Duplicate)
            return inserted ? std::optional(stamp) : std::nullopt;
        // Waits just until the next whole second: at 10:15:30.400 the taken stamp is 10:15:30, so
        // the pause is 600 ms.
        ctx.op.pause(stamp + 1s - now);
    }
}

void queueJob(Context& ctx, const LabelRequest& request)
{
    const Date today = ctx.clock.today();
    const auto stamp = insertJobHead(ctx, request, today);
    if (!stamp)
        return;
    // The line repeats the head's date and stamp, which tie the two together. The date is read
    // once, so they agree even if the wait passes midnight.
    ctx.db.insert(TASKLIN::table,
                  {TASKLIN::CoboFech(today), TASKLIN::CoboTStamp(*stamp), TASKLIN::TaskLin(1),
                   TASKLIN::TaskLTip(request.documentType), TASKLIN::TaskLNro(request.documentNumber),
                   TASKLIN::TaskLProd(request.product), TASKLIN::TaskLCant.with(request.count.truncated()),
                   TASKLIN::TaskLTSIni(ctx.clock.now())});
}

/// "20" begins the EAN-13 codes that are kept for use within a shop.
QString generatedCode(qint64 product)
{
    constexpr qint64 firstOfThirteenDigits = 1'000'000'000'000;
    // Thirteen digits or more give a code with a letter, which xean13 refuses, so the label draws
    // it as Code 39.
    if (product >= firstOfThirteenDigits)
        return fit(u'I' + QString::number(product), PRODUC::ProdCodAlt.width);
    // Product 12345001002 has article and size 12345001, so its digits are 200012345001 before the
    // check digit. The colour is dropped: 12345001003 gets the same code.
    const QString digits = "20" + padLeft(QString::number(ProductCode(product).articleAndSize), 10, u'0');
    return digits + QString::number(xEAN13B(digits));
}

void giveAlternativeCode(Context& ctx, Label& label)
{
    label.alternativeCode = generatedCode(label.product);
    ctx.db.update({PRODUC::ProdCodAlt(label.alternativeCode)}, {PRODUC::Cod_prod(label.product)});
}

void addPrices(Context& ctx, Label& label)
{
    SaleValue value = pvalorvta(ctx, label.product);
    // A colour without a price takes that of its base article: 12345001002 falls back to
    // 12345001000.
    if (value.cashPrice <= 0)
        value = pvalorvta(ctx, ProductCode(label.product).baseArticle());
    label.cashPrice = value.cashPrice;
    label.instalment = value.instalment;
    label.instalments = value.terms.instalments;
}

struct DatedPrice {
    Date since{};
    /// Of all the units that it covers.
    Decimal withVat{};
};

DatedPrice datedPriceInForce(Context& ctx, qint64 product, Date today)
{
    const Row listed = ctx.db.find({PRODPR::Cod_lista(baseSaleList), PRODPR::Cod_prod(product)}, {PRODPR::Pcod_iva});
    // A product that is not on the list counts as having no price, which sends the caller to the
    // base article.
    if (!listed)
        return {};
    const Row dated = rowInForce(ctx, {FECHAP::Cod_lista(baseSaleList), FECHAP::Cod_prod(product)}, FECHAP::Fecha_prec,
                                 today, {FECHAP::Precio_lis});
    return {dated[FECHAP::Fecha_prec],
            raisedBy(dated[FECHAP::Precio_lis], pgetiva(ctx, listed[PRODPR::Pcod_iva], today))};
}

/// Whether the goods already in stock need new labels too.
bool priceChangedToday(Context& ctx, const Label& label, Date today)
{
    DatedPrice price = datedPriceInForce(ctx, label.product, today);
    if (price.withVat <= 0)
        price = datedPriceInForce(ctx, ProductCode(label.product).baseArticle(), today);
    return price.since == today && price.withVat.rounded() != label.cashPrice.rounded();
}

Decimal quantityPurchased(Context& ctx, const LabelRequest& request)
{
    Decimal quantity;
    for (const Row& line : ctx.db.all(
             "SELECT CDocuCanti FROM CDOCUL WHERE CDocuTip = ? AND CDocuNro = ? AND Nro_acreed = ? AND Cod_prod = ?",
             {CDOCUL::CDocuTip(request.documentType), request.documentNumber, request.supplier, request.product}))
        quantity += line[CDOCUL::CDocuCanti];
    return quantity;
}

Decimal countWithPrice(Context& ctx, const LabelRequest& request, const Label& label)
{
    // An explicit request wins. Otherwise a price changed today raises the count to the stock, so
    // 5 with 12 in stock gives 12. A count still at 0 falls back to the purchase document, where
    // lines of 4 and 6 give 10.
    if (request.requested > 0)
        return request.requested;

    Decimal count = request.count;
    if (const Date today = ctx.clock.today(); priceChangedToday(ctx, label, today)) {
        const Date closing = pgetuiff(ctx, allDepots, today, Cancelling::Offer);
        count = std::max(count, pstkprodg(ctx, today, closing, request.product).quantity);
    }
    return count <= 0 && request.documentNumber > 0 ? quantityPurchased(ctx, request) : count;
}

auto outputFor(LabelMode mode, int family)
{
    // The family is tested before the mode, so a supermarket product is printed even in Screen
    // mode.
    if (family == supermarketFamily)
        return retiquetasuper;
    return mode == LabelMode::Screen ? retiqprecscr : retiquetamarcado;
}

Decimal printLabels(Context& ctx, const LabelRequest& request, const PrinterChoice& choose)
{
    const Row product = ctx.db.find({PRODUC::Cod_prod(request.product)},
                                    {PRODUC::DSTK_TIPET, PRODUC::Cod_famili, PRODUC::ProdCodAlt, PRODUC::Des_prod});
    const LabelFormat format = formatOf(product);
    Label label{request.product, product[PRODUC::ProdCodAlt], product[PRODUC::Des_prod], product[PRODUC::Cod_famili]};
    if (format != LabelFormat::None && isBlank(label.alternativeCode))
        giveAlternativeCode(ctx, label);

    // Makes one shelf label whatever the count or the format, and gives the count back unchanged.
    if (request.mode == LabelMode::Gondola) {
        addPrices(ctx, label);
        retiquetagondola(ctx, label, choose);
        return request.count;
    }
    if (format == LabelFormat::None)
        return 0;

    Decimal count = request.count;
    if (format == LabelFormat::WithPrice) {
        addPrices(ctx, label);
        count = countWithPrice(ctx, request, label);
    }
    // Rounding first keeps 2.999 from losing a label: it becomes 3.00 and gives three. A zero or
    // negative count skips the loop below.
    if (count > 0)
        count = count.rounded(2);
    // In Screen mode each label opens its own preview, one after another.
    for (qint64 printed = 0; printed < count.toInteger(); ++printed)
        outputFor(request.mode, label.family)(ctx, label, choose);
    return count;
}

} // namespace

Decimal petiq9_2020(Context& ctx, const LabelRequest& request, const PrinterChoice& choose)
{
    Decimal count = request.count;
    if (request.mode == LabelMode::Queue)
        queueJob(ctx, request);
    else
        count = printLabels(ctx, request, choose);
    ctx.db.commit();
    return count;
}

} // namespace telvoran
