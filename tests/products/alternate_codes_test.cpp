/*
 * Checks how a product's alternate code in PRODUC and its barcodes in LOTES are looked up, how an
 * alternate code is filed as a barcode, and how a batch file is started for a barcode. The tests
 * put rows in with add, call the function through ctx and, where a commit matters, read the result
 * back through other(), which sees committed data. Some codes are stored with their accents as
 * separate characters, since both spellings must count as one code. The batch file tests go from
 * the layout of the argument to a real process.
 */
#include "platform/os/files.h"
#include "products/alternate_codes.h"
#include "support/fixture.h"
#include "tables/parties.h"
#include "tables/products.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace telvoran {
namespace {

using testing::ElementsAre;

constexpr qint64 shirt = 100'101'002'003;
constexpr qint64 trousers = 100'101'004'000;

using AlternateCodes = ErpTest;

TEST_F(AlternateCodes, TheOwnersOfACodeAreOtherProductsOrTheHolderOfABarcode)
{
    add({PRODUC::Cod_prod(shirt), PRODUC::ProdCodAlt("7730001")});
    add({PRODUC::Cod_prod(trousers), PRODUC::ProdCodAlt("7730002")});
    // Asked for the trousers, the lookup leaves out their own row, so product 0 is the one holder
    // left and the answer must still be 0.
    add({PRODUC::Cod_prod(0), PRODUC::ProdCodAlt("7730002")});
    add({LOTES::Cod_prod(shirt), LOTES::LoteCod("7790001")});

    EXPECT_EQ(ppexisalter(ctx, "7730001", shirt), 0);
    EXPECT_EQ(ppexisalter(ctx, "7730001", trousers), shirt);
    // Product 0 stands for none, and a blank code has no owner at all.
    EXPECT_EQ(ppexisalter(ctx, "7730002", trousers), 0);
    EXPECT_EQ(ppexisalter(ctx, "   ", trousers), 0);

    EXPECT_EQ(pexistelote(ctx, "7790001"), shirt);
    // The shirt holds this code as its alternate code in PRODUC, not as a barcode in LOTES, so it
    // has no owner here.
    EXPECT_EQ(pexistelote(ctx, "7730001"), 0);
    EXPECT_EQ(pexistelote(ctx, ""), 0);

    // Codes that an earlier version stored with their accents apart are held all the same.
    add({LOTES::Cod_prod(trousers), LOTES::LoteCod("PANTALÓN")});
    // Stores O followed by U+0301, while the lookups below pass the single character Ó. A
    // comparison by code points alone would find no owner.
    ASSERT_TRUE(db.execute("UPDATE LOTES SET LoteCod = ? WHERE Cod_prod = ?", {QString("PANTALO\u0301N"), trousers}));
    ASSERT_TRUE(db.execute("UPDATE PRODUC SET ProdCodAlt = ? WHERE Cod_prod = ?", {QString("CAMISO\u0301"), shirt}));
    db.commit();
    EXPECT_EQ(pexistelote(ctx, "PANTALÓN"), trousers);
    EXPECT_EQ(ppexisalter(ctx, "CAMISÓ", trousers), shirt);
}

TEST_F(AlternateCodes, FilingMovesTheStoredCodeIntoTheBarcodesAndCommits)
{
    add({PRODUC::Cod_prod(shirt), PRODUC::ProdCodAlt("7730001"), PRODUC::Des_prod("CAMISA")});
    QString onScreen = "TYPED";

    parchivar(ctx, shirt, onScreen);

    EXPECT_EQ(onScreen, "");
    // What another program sees is committed: the stored code, not the one typed on the screen.
    const Row filed = other().find({LOTES::Cod_prod(shirt), LOTES::LoteCod("7730001")},
                                   {LOTES::LoteDes, LOTES::LoteFchIni, LOTES::LoteCant, LOTES::CrAmCod});
    ASSERT_TRUE(filed);
    EXPECT_TRUE(isEmpty(filed.value(LOTES::LoteFchIni)));
    EXPECT_EQ(count("LOTES"), 1);
    EXPECT_EQ(other().find({PRODUC::Cod_prod(shirt)}, {PRODUC::ProdCodAlt})[PRODUC::ProdCodAlt].trimmed(), "");

    // The product keeps that code already: no second row, and the alternate code is blanked still.
    ctx.db.update({PRODUC::ProdCodAlt("7730001")}, {PRODUC::Cod_prod(shirt)});
    onScreen = "7730001";
    parchivar(ctx, shirt, onScreen);
    EXPECT_EQ(onScreen, "");
    EXPECT_EQ(count("LOTES"), 1);
    EXPECT_EQ(other().find({PRODUC::Cod_prod(shirt)}, {PRODUC::ProdCodAlt})[PRODUC::ProdCodAlt].trimmed(), "");
}

TEST_F(AlternateCodes, ACodeThatTheProductKeepsWithItsAccentsApartIsNotFiledAgain)
{
    // As the version before stored them: the bar code with its accent apart, and the alternate code too or not.
    for (const qint64 product : {shirt, trousers}) {
        SCOPED_TRACE(product);
        add({PRODUC::Cod_prod(product), PRODUC::ProdCodAlt("CAFÉ-7")});
        add({LOTES::Cod_prod(product), LOTES::LoteCod("CAFÉ-7")});
        ASSERT_TRUE(db.execute("UPDATE LOTES SET LoteCod = ? WHERE Cod_prod = ?", {QString("CAFE\u0301-7"), product}));
        // The shirt has a composed alternate code against a decomposed barcode, the trousers have
        // both decomposed. Comparing the stored texts as they are would miss the match for the
        // shirt.
        if (product == trousers) {
            ASSERT_TRUE(
                db.execute("UPDATE PRODUC SET ProdCodAlt = ? WHERE Cod_prod = ?", {QString("CAFE\u0301-7"), product}));
        }
        db.commit();
        QString onScreen = "CAFÉ-7";

        parchivar(ctx, product, onScreen);

        EXPECT_EQ(onScreen, "");
        EXPECT_EQ(count("LOTES WHERE Cod_prod = ?", {product}), 1);
        EXPECT_EQ(other().find({PRODUC::Cod_prod(product)}, {PRODUC::ProdCodAlt})[PRODUC::ProdCodAlt].trimmed(), "");
    }
}

TEST_F(AlternateCodes, FilingNothingLeavesTheCodeOnScreenAndStillCommits)
{
    add({PRODUC::Cod_prod(shirt)});
    // This insert stays uncommitted, so other() can find the row at the end only if parchivar
    // commits even when it files nothing.
    ctx.db.insert(PRODUC::table, {PRODUC::Cod_prod(trousers), PRODUC::ProdCodAlt("PENDING")});

    QString onScreen = "TYPED";
    parchivar(ctx, shirt, onScreen);
    EXPECT_EQ(onScreen, "TYPED");
    QString ofNone = "TYPED";
    // There is no product 5: a missing product leaves the text alone, just as one without an
    // alternate code does.
    parchivar(ctx, 5, ofNone);
    EXPECT_EQ(ofNone, "TYPED");

    EXPECT_EQ(count("LOTES"), 0);
    // The commit made the other product's pending insert durable too.
    EXPECT_TRUE(other().exists({PRODUC::Cod_prod(trousers)}));
}

TEST_F(AlternateCodes, ACodeThatTheDatabaseRefusedToFileStaysTheAlternateCode)
{
    add({PRODUC::Cod_prod(shirt), PRODUC::ProdCodAlt("7730001")});
    // An error returned here makes the statement fail, and nullopt lets it run. Only the insert
    // into LOTES is refused, so an UPDATE that blanks the alternate code would still succeed; if
    // it did not depend on the insert, the code would be lost from both tables.
    db.watch([](const QString& statement) -> std::optional<DriverError> {
        if (statement.startsWith(u"INSERT INTO LOTES"))
            return DriverError{"HYT00", 0, "timed out"};
        return std::nullopt;
    });
    QString onScreen = "7730001";

    parchivar(ctx, shirt, onScreen);
    db.watch({});

    EXPECT_EQ(onScreen, "7730001");
    EXPECT_EQ(count("LOTES"), 0);
    EXPECT_EQ(other().find({PRODUC::Cod_prod(shirt)}, {PRODUC::ProdCodAlt})[PRODUC::ProdCodAlt].trimmed(), "7730001");
}

TEST_F(AlternateCodes, TheBatchFileArgumentIsThirteenDigitsAndFifteenCharactersOfCode)
{
    // The first case pads 1234567890 to 0001234567890, trims the barcode to the seven characters
    // 7790001 and adds eight @ to reach fifteen, 28 characters in all. A full barcode gets no @,
    // an empty one gets fifteen, and a blank inside the code is kept.
    const struct {
        qint64 product;
        QString barcode;
        QString argument;
    } cases[] = {
        {1'234'567'890, "  7790001 ", "00012345678907790001@@@@@@@@"},
        {shirt, "123456789012345", "0100101002003123456789012345"},
        {shirt, "", "0100101002003@@@@@@@@@@@@@@@"},
        {shirt, "A B", "0100101002003A B@@@@@@@@@@@@"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.barcode.toStdString());
        EXPECT_EQ(deletedBarcodeArgument(each.product, each.barcode), each.argument);
    }
}

TEST_F(AlternateCodes, TheCommandProcessorIsPassedOnlyTextWithoutItsSpecialCharacters)
{
    for (const QString plain : {"0100101002003A B@@@@@@@@@@@@", "0100101002003A-B_C.D/@@@@@@@@"})
        EXPECT_TRUE(passesCommandProcessor(plain)) << plain.toStdString();
    // Percent and exclamation marks count as special because cmd expands variables between them,
    // and a line break because it ends the command.
    for (const QString special : {"X&calc", "X|more", "X>out", "X<in", "X^", "%PATH%", "!x!", "\"q", "(x)", "a\nb"})
        EXPECT_FALSE(passesCommandProcessor(special)) << special.toStdString();
}

TEST_F(AlternateCodes, TheBatchFileOfTheWorkingFolderIsStartedWithTheArgumentAlone)
{
    pborrarbar(ctx, shirt, "7790001");
    EXPECT_TRUE(host.started.isEmpty()) << "there is no batch file";

    ASSERT_TRUE(writeFile("borrarbar.bat", "#!/bin/sh\n"));
    pborrarbar(ctx, shirt, "7790001");
    ASSERT_EQ(host.started.size(), 1);
    // The first entry is the program, by its path in the test folder; the entries after it are the
    // arguments, of which there must be exactly one.
    EXPECT_EQ(host.started.front().front(), folder.path("borrarbar.bat"));
    EXPECT_THAT(host.started.front().mid(1), ElementsAre("01001010020037790001@@@@@@@@"));
}

#ifndef Q_OS_WIN
TEST_F(AlternateCodes, ABarcodeOfTheShellsSpecialCharactersRunsNothingButTheBatchFile)
{
    // The script writes its argument count and first argument to a temporary file and then renames
    // it, so the wait below cannot find a half-written "seen".
    ASSERT_TRUE(writeFile("borrarbar.bat", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > seen.tmp && mv seen.tmp seen\n"));
    ASSERT_TRUE(QFile::setPermissions("borrarbar.bat", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    SystemHost system;
    Context real{db, clock, op, system, settings};

    // The barcode has 14 characters, so one @ fills it to fifteen. Had a shell interpreted it, the
    // touch command would have created the file x.
    pborrarbar(real, shirt, "$(touch x);&|`");

    QDeadlineTimer deadline(30'000);
    // The script runs as a process of its own and may finish after pborrarbar returns, hence the
    // polling, for 30 seconds at most.
    while (!fileExists("seen") && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(fileExists("seen"));
    EXPECT_EQ(QString::fromUtf8(*readFile("seen")), "1|0100101002003$(touch x);&|`@");
    EXPECT_FALSE(fileExists("x"));
}
#endif

TEST_F(AlternateCodes, TheSupplierNameIsThatOfTheProductsOwnSupplier)
{
    add({ACREED::Nro_acreed(7), ACREED::Nom_acreed("TEXTIL SUR")});
    add({ACREED::Nro_acreed(8), ACREED::Nom_acreed("")});
    add({PRODUC::Cod_prod(1), PRODUC::DSTK_PROVE(7)});
    add({PRODUC::Cod_prod(2), PRODUC::DSTK_PROVE(0)});
    add({PRODUC::Cod_prod(3), PRODUC::DSTK_PROVE(9)});
    add({PRODUC::Cod_prod(4), PRODUC::DSTK_PROVE(8)});

    EXPECT_EQ(pgetprovnom(ctx, 1).trimmed(), "TEXTIL SUR");
    // Four ways to have no name: supplier 0, supplier 9 without a row, supplier 8 with an empty
    // name, and product 5, which does not exist.
    for (const qint64 none : {2, 3, 4, 5})
        EXPECT_EQ(pgetprovnom(ctx, none).trimmed(), "") << none;
}

} // namespace
} // namespace telvoran
