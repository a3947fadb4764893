/*
 * Checks the package of product data that pintpro9acobol prepares for Cobol. It takes the base
 * article of the product passed, joins its subfamily, stock, costs and supplier to it, and hands
 * the result to the receiver in ctx. Without a receiver, the package becomes a tab-separated line
 * in the file that a setting names. The fixture installs a recording receiver, which the file
 * tests take out again by setting the pointer to null.
 */
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "products/legacy_package.h"
#include "support/fixture.h"
#include "tables/folders.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/stock.h"

#include <QRegularExpression>

namespace telvoran {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The base article has the product's code with its last three digits at zero: 100101002003 gives
// 100101002000.
constexpr qint64 article = 100'101'002'000;
constexpr qint64 redShirt = 100'101'002'003;

// Keeps a copy of each package, since the reference passed need not outlive the call.
struct RecordingReceiver final : LegacyProductReceiver {
    void receive(const LegacyProduct& product) override { received.push_back(product); }
    std::vector<LegacyProduct> received;
};

class LegacyPackage : public ErpTest {
protected:
    void SetUp() override
    {
        ErpTest::SetUp();
        ctx.legacyProducts = &receiver;
        add({PRODUC::Cod_prod(article), PRODUC::Des_prod("CAMISA DE ALGODON PEINADO MANGA LARGA"),
             PRODUC::Cod_famili(1), PRODUC::SFamCod(7), PRODUC::DSTK_ABIER("S"), PRODUC::DSTK_PRECA("P"),
             PRODUC::DSTK_DECIM("N"), PRODUC::DSTK_CANT_(12), PRODUC::DSTK_COLEC("V")});
        add({PRODUC::Cod_prod(redShirt), PRODUC::Des_prod("CAMISA ROJA")});
        add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(7), SUBFAM::SFamDesc("CAMISAS"), SUBFAM::ProdIva(2)});
        // The product has an item in two scales, and the package is expected to carry 502, that of
        // scale 2.
        for (const auto& [scale, item] : {std::pair(1, 501), {2, 502}})
            add({BLZPRD::Cod_prod(redShirt), BLZPRD::BalaCod(scale), BLZPRD::BalaProd(item)});
        for (const int depot : {1, 2, 3})
            add({DEPOSI::Cod_deposi(depot)});
    }

    // The last argument ends the order key, so 1 and 2 give 202603011 and 202603012 and the
    // movements of one day keep their sequence.
    void move(int depot, const Decimal& quantity, const QString& system, const Decimal& cost, int order)
    {
        add({STKMOV::Cod_prod(article), STKMOV::Cod_deposi(depot), STKMOV::StkMFech(Date(2026, 3, 1)),
             STKMOV::StkmOrden(QString("20260301%1").arg(order)), STKMOV::SisCod(system), STKMOV::StkMLogCan(quantity),
             STKMOV::StkMOriCan(quantity), STKMOV::StkMCMNUCo(cost)});
    }

    RecordingReceiver receiver;
};

TEST_F(LegacyPackage, TheBaseArticleIsHandedOverWithItsSubfamilyStockAndCostsAndTheScaleItemOfTheProductPassed)
{
    // Stock travels as a sign and an amount: minus 3 in depot 1 becomes "-" and 3. The sale has
    // cost 0 and must leave both costs at the 10 of the purchase.
    move(2, 5, "COM", 10, 1);
    move(1, -3, "VEN", 0, 2);
    add({LISTA::Cod_lista(100'000), LISTA::ListaTipo("C")});
    add({PRODPR::Cod_lista(100'000), PRODPR::Cod_prod(article)});

    pintpro9acobol(ctx, redShirt, "M", 0);

    ASSERT_EQ(receiver.received.size(), 1);
    const LegacyProduct& sent = receiver.received.front();
    EXPECT_EQ(sent.article, article);
    // The description is cut to 30 characters for the package, while the status line below shows
    // it whole.
    EXPECT_EQ(sent.description, "CAMISA DE ALGODON PEINADO MANG");
    // The first qualifying purchase list is 100000, which stands for no supplier.
    EXPECT_EQ(sent.supplier, 0);
    EXPECT_EQ(sent.subfamilyName.trimmed(), "CAMISAS");
    EXPECT_EQ(sent.vatCode, 2);
    // Unlike the other values, this one belongs to the red shirt that was passed, not to its base
    // article.
    EXPECT_EQ(sent.scaleItem, 502);
    EXPECT_EQ(sent.depots[0], (LegacyStock{"-", 3}));
    EXPECT_EQ(sent.depots[1], (LegacyStock{"+", 5}));
    EXPECT_EQ(sent.depots[2], (LegacyStock{"+", 0}));
    EXPECT_EQ(sent.averageCost, Decimal(10));
    EXPECT_EQ(sent.lastPurchaseCost, Decimal(10));
    EXPECT_THAT(op.statuses, ElementsAre("Preparando Paquete para Enviar a Cobol  100101 002 000 CAMISA DE ALGODON "
                                         "PEINADO MANGA LARGA   ",
                                         ""));

    // The position of a value is part of the format: the action comes first, the article second
    // and the scale item last, at index 26.
    const QStringList values = sent.values();
    ASSERT_EQ(values.size(), 27);
    EXPECT_THAT(values.mid(0, 2), ElementsAre("M", "100101002000"));
    EXPECT_EQ(values[7], "N");
    EXPECT_THAT(values.mid(10, 4), ElementsAre("S", "P", "N", "12"));
    EXPECT_THAT(values.mid(14, 3), ElementsAre("-", "3", "0.00"));
    EXPECT_EQ(values[24], "V");
    EXPECT_EQ(values[26], "502");
}

TEST_F(LegacyPackage, APurchaseListOfTheSupplierGivesTheSupplierOfAProductWithoutOne)
{
    // The first list that qualifies decides, and the supplier is what remains after its hundred
    // thousands. Lists 50 and 300000 are passed over, 100005 gives 5 and 150000 gives 50000. In
    // the last case 200000 gives 0, and 100009 is not tried after it.
    const struct {
        std::vector<int> lists;
        int supplier;
    } cases[] = {
        {{}, 0}, {{50, 100'005}, 5}, {{200'007}, 7}, {{300'000, 150'000}, 50'000}, {{200'000, 100'009}, 0},
    };
    for (const auto& each : cases)
        EXPECT_EQ(supplierOfLists(each.lists), each.supplier);
    EXPECT_EQ(baseArticle(redShirt), article);
}

TEST_F(LegacyPackage, NothingIsHandedOverAfterTheCutOverForThePlainActionOrWithoutTheBaseArticle)
{
    pintpro9acobol(ctx, redShirt, "P", 0);
    // The base article of this code would be 100101009000, which was never added.
    pintpro9acobol(ctx, 100'101'009'001, "M", 0);
    EXPECT_THAT(receiver.received, IsEmpty());
    EXPECT_THAT(op.statuses, ElementsAre(""));

    // With this dated folder row in place, the call that otherwise hands over a package does
    // nothing.
    add({FOLDER::CarpTipo("KWY"), FOLDER::CarpNro(1), FOLDER::CarpFch2(Date(2026, 3, 9))});
    pintpro9acobol(ctx, redShirt, "M", 0);
    EXPECT_THAT(receiver.received, IsEmpty());
}

TEST_F(LegacyPackage, WithoutAReceiverEachPackageIsALineOfTheFileThatTheSettingNames)
{
    ctx.legacyProducts = nullptr;
    pintpro9acobol(ctx, redShirt, "M", 0);
    EXPECT_FALSE(fileExists("legado.txt"));

    // The two calls below must add to the same file, one line each, rather than replace it.
    settings.set("LegacyProductFile", "legado.txt");
    pintpro9acobol(ctx, redShirt, "M", 0);
    pintpro9acobol(ctx, article, "A", 3);

    const QStringList lines = QString::fromUtf8(*readFile("legado.txt")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].split(u'\t').size(), 27);
    EXPECT_TRUE(lines[0].startsWith("M\t100101002000\tCAMISA DE ALGODON PEINADO MANG\t0\t7\t"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\t0")) << "the base article itself has no scale item";
    // Index 8 carries the last argument of the call, here 3.
    EXPECT_EQ(lines[1].split(u'\t')[8], "3");
}

TEST_F(LegacyPackage, NoValueCarriesATabOrALineEndIntoTheFile)
{
    ctx.legacyProducts = nullptr;
    settings.set("LegacyProductFile", "legado.txt");
    // Covers the Unicode line ends besides CR and LF. Splitting the file by all of them must give
    // one record, which proves that none came through inside a value.
    const QRegularExpression lineEnd("[\r\n\v\f\\x{85}\\x{2028}\\x{2029}]");
    // In the first case CR and LF together become one blank and the tab another. In the one with
    // the flag, 12 characters and 16 composed É make 28, the flag is the 29th and X the 30th, so
    // YZ is dropped.
    const struct {
        QString description;
        QString asFiled;
    } cases[] = {
        {"CAMISA\r\nA\t999", "CAMISA A 999"},
        {"A\nB\rC\vD\fE", "A B C D E"},
        {QString::fromUtf16(u"A\u0085B\u2028C\u2029D"), "A B C D"},
        // Cut to 30 characters of the composed text, a flag whole.
        {"CAMISA AZUL " + QString("E\u0301").repeated(16) + "🇺🇾XYZ",
         "CAMISA AZUL " + QString("É").repeated(16) + "🇺🇾X"},
        // The Arabic number sign joins the blank after it.
        {"CAMISA \u0600", "CAMISA \u0600"},
    };
    for (const auto& each : cases) {
        // The file grows with each call, so it has to go before a case can expect a single record.
        removeFile("legado.txt");
        db.update({PRODUC::Des_prod(each.description)}, {PRODUC::Cod_prod(article)});
        db.update({SUBFAM::SFamDesc("CAMISAS\tLARGAS\r\n")}, {SUBFAM::SFamCod(7)});
        db.commit();

        pintpro9acobol(ctx, article, "M", 0);

        const QString file = QString::fromUtf8(*readFile("legado.txt"));
        const QStringList records = file.split(lineEnd, Qt::SkipEmptyParts);
        ASSERT_EQ(records.size(), 1) << each.asFiled.toStdString();
        EXPECT_TRUE(file.endsWith(records.front() + "\r\n"));
        const QStringList fields = records.front().split(u'\t');
        ASSERT_EQ(fields.size(), 27) << records.front().toStdString();
        EXPECT_EQ(fields[1], "100101002000");
        EXPECT_EQ(fields[2], fitCharacters(each.asFiled, 30));
        EXPECT_EQ(characterCount(fields[2]), 30) << fields[2].toStdString();
        // The column's 30 places hold CR and LF, which are one character, and one blank here.
        EXPECT_EQ(fields[5], fit("CAMISAS LARGAS", 29));
        EXPECT_EQ(fields[6], "1");
    }
}

} // namespace
} // namespace telvoran
