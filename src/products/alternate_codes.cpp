#include "products/alternate_codes.h"

#include "platform/os/files.h"
#include "platform/values/text.h"
#include "tables/parties.h"
#include "tables/products.h"

#include <QDir>
#include <QFileInfo>

namespace telvoran {

namespace {

constexpr qsizetype productDigits = 13;
constexpr qsizetype barcodeWidth = 15;
constexpr const char* batchFile = "borrarbar.bat";

#ifdef Q_OS_WIN
constexpr bool batchFilesNeedCommandProcessor = true;
#else
constexpr bool batchFilesNeedCommandProcessor = false;
#endif

} // namespace

qint64 alternativeCodeHolder(Context& ctx, qint64 product, const QString& alternativeCode)
{
    if (isBlank(alternativeCode))
        return 0;
    const Sql query = "SELECT Cod_prod FROM PRODUC WHERE ProdCodAlt = ? ORDER BY ProdCodAlt, Cod_prod";
    // The code as typed, composed, and as an earlier version may have stored it, with its accents apart.
    ColumnValues forms{PRODUC::ProdCodAlt(alternativeCode)};
    if (const auto apart = writtenApart(forms))
        forms.push_back(apart->front());
    for (const ColumnValue& form : forms) {
        for (const Row& holder : ctx.db.all(query, {form})) {
            const qint64 other = holder[PRODUC::Cod_prod];
            if (other != product && other > 0)
                return other;
        }
    }
    return 0;
}

qint64 pexistelote(Context& ctx, const QString& code)
{
    if (isBlank(code))
        return 0;
    // Of several products that keep the code, the one of highest code.
    const Sql query = "SELECT Cod_prod FROM LOTES WHERE LoteCod = ? ORDER BY LoteCod, Cod_prod DESC";
    const ColumnValues typed{LOTES::LoteCod(code)};
    Row holder = ctx.db.first(query, {typed.front()});
    if (!holder)
        if (const auto apart = writtenApart(typed))
            holder = ctx.db.first(query, {apart->front()});
    return holder ? holder[LOTES::Cod_prod] : 0;
}

void parchivar(Context& ctx, qint64 product, QString& alternativeCode)
{
    const Row stored = ctx.db.findForUpdate({PRODUC::Cod_prod(product)}, {PRODUC::ProdCodAlt});
    if (stored) {
        QString kept = stored[PRODUC::ProdCodAlt];
        if (!isBlank(kept)) {
            // The insert alone would not meet the code that an earlier version stored with its accents apart.
            const ColumnValues lot{LOTES::Cod_prod(product), LOTES::LoteCod(kept)};
            const Outcome filed =
                ctx.db.exists(lot) ? Outcome{DataStatus::Duplicate} : ctx.db.insert(LOTES::table, lot);
            // A code that the product keeps already is filed all the same; one that the database
            // refused stays the alternate code, so that it is not lost.
            if (filed.status == DataStatus::Ok || filed.status == DataStatus::Duplicate) {
                kept.clear();
                alternativeCode.clear();
            }
        }
        ctx.db.update({PRODUC::ProdCodAlt(kept)}, {PRODUC::Cod_prod(product)});
        cancelCheck(ctx.op);
    }
    ctx.db.commit();
}

QString deletedBarcodeArgument(qint64 product, const QString& barcode)
{
    const QString code = trimBlanks(barcode);
    return padLeft(QString::number(product), productDigits, u'0') + code
           + QString(std::max<qsizetype>(0, barcodeWidth - code.size()), u'@');
}

bool passesCommandProcessor(const QString& argument)
{
    static const QString special = QStringLiteral("\"%!&|<>^()");
    return std::ranges::none_of(argument, [](QChar c) { return c < u' ' || special.contains(c); });
}

void pborrarbar(Context& ctx, qint64 product, const QString& barcode)
{
    const QString argument = deletedBarcodeArgument(product, barcode);
    if (batchFilesNeedCommandProcessor && !passesCommandProcessor(argument))
        return;
    const QFileInfo file(realPath(batchFile));
    if (!file.isFile())
        return;
    ctx.host.start(QDir::toNativeSeparators(file.absoluteFilePath()), {argument});
}

QString pgetprovnom(Context& ctx, qint64 product)
{
    const Row row = ctx.db.find({PRODUC::Cod_prod(product)}, {PRODUC::DSTK_PROVE});
    if (!row || row[PRODUC::DSTK_PROVE] <= 0)
        return {};
    const Row supplier = ctx.db.find({ACREED::Nro_acreed(row[PRODUC::DSTK_PROVE])}, {ACREED::Nom_acreed});
    return supplier ? QString(supplier[ACREED::Nom_acreed]) : QString();
}

} // namespace telvoran
