/*
 * Prints labels through the program's own printing routines and reads the results back as text,
 * page size and barcode, so that the tests judge what comes out on the paper. The fixture stores
 * one shirt with its VAT, price and instalment plan, and supplies a printer choice that sends each
 * label to a numbered PDF. A test changes those rows, prints, and then looks at the files, the
 * value returned and what was stored. The tests of the drawing itself need no printer: they paint
 * a label onto an image of a given resolution.
 */
#include "labels/label_layout.h"
#include "labels/price_labels.h"
#include "library/controls/application.h"
#include "support/fixture.h"
#include "support/tool_output.h"
#include "support/widgets/window_driver.h"
#include "tables/jobs.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/purchases.h"
#include "tables/stock.h"
#include "tables/taxes.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

// Labels are printed to PDF files, which Poppler's tools and zbarimg read.

namespace telvoran {
namespace {

using enum LabelMode;
using testing::HasSubstr;

std::string textOf(const QString& pdf)
{
    // With -raw the text keeps the order in which it was drawn, so the expected texts also fix the
    // order of a label's rows. simplified() turns the line breaks into single spaces.
    return outputOf("pdftotext", {"-raw", pdf, "-"}).simplified().toStdString();
}

/// As "EAN-13:2001234560450", from a picture of the resolution that label printers have.
QString scanned(const QString& pdf)
{
    // pdftoppm adds ".png" to the name it is given, so the picture of 0.pdf is 0.pdf.png. The
    // shell gets that path as $0, which spares quoting it inside the script, and still fails on
    // exit codes other than 0 and 4.
    outputOf("pdftoppm", {"-r", "300", "-gray", "-png", "-singlefile", pdf, pdf});
    // Its exit code 4 only says that it found no symbol.
    return outputOf("sh", {"-c", R"(zbarimg --quiet --nodbus "$0" || [ $? = 4 ])", pdf + ".png"}).trimmed();
}

void keepPicture(const QString& pdf, const QString& name)
{
    // Does nothing unless the variable names a folder, so ordinary runs leave no pictures behind.
    if (const QString folder = qEnvironmentVariable("TELVORAN_SCREENSHOTS"); !folder.isEmpty())
        outputOf("pdftoppm", {"-r", "300", "-png", "-singlefile", pdf, folder + u'/' + name});
}

/// A shirt at 1,000 and 22 % of VAT since last month, payable in four instalments with 10 % more.
class Labels : public ErpTest {
protected:
    // Both are written 123456/045 on a label, which leaves out the last three digits. The base has
    // zeros there, and its price is the one printed when the shirt's own is 0.
    static constexpr qint64 shirt = 123'456'045'012;
    static constexpr qint64 baseShirt = 123'456'045'000;

    Labels()
    {
        // The amounts that the tests expect follow from these rows: 1000 with 22 % is 1220.00, 10
        // % more makes 1342.00, and a quarter of that is 335.50.
        add({IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(Date(2020, 1, 1)), IVAHIS::IvaPor(22)});
        add({PERFIL::PlazCod(4), PERFIL::MPagCuot(4)});
        add({POLITE::PoliCod(1), POLITE::PoliMoneda(1), POLITE::Cod_famili(7), POLITE::PlazCod(4), POLITE::PlazSug("S"),
             POLITE::PlazRecF(10)});
        addProduct(shirt);
        price(shirt, 1000, today - 30);
    }

    // Without an alternative code the product starts with none, the state in which printing a
    // label may give it one.
    void addProduct(qint64 code, const QString& format = "P", const QString& alternativeCode = {})
    {
        add({PRODUC::Cod_prod(code), PRODUC::Des_prod("Camisa de algodón"), PRODUC::Cod_famili(7),
             PRODUC::DSTK_TIPET(format), PRODUC::ProdCodAlt(alternativeCode)});
    }

    // Replaces whatever prices the product had, so a test can call it repeatedly for one product.
    // The amount and its date go to FECHAP and the units to PRODPR, which lets a test make the two
    // tables agree or differ.
    void price(qint64 product, const Decimal& amount, Date since, const Decimal& units = 1)
    {
        db.remove({PRODPR::Cod_prod(product)});
        db.remove({FECHAP::Cod_prod(product)});
        add({PRODPR::Cod_lista(1), PRODPR::Cod_prod(product), PRODPR::Pcod_iva(1), PRODPR::Upre_venta(units)});
        add({FECHAP::Cod_lista(1), FECHAP::Cod_prod(product), FECHAP::Fecha_prec(since), FECHAP::Precio_lis(amount)});
    }

    void change(const ColumnValue& value) { db.update({value}, {PRODUC::Cod_prod(shirt)}); }

    Decimal print(const LabelRequest& request)
    {
        // Numbering restarts at 0.pdf, so each call writes over the files of the one before; read
        // them before printing again.
        files.clear();
        return petiq9_2020(ctx, request, toFile);
    }

    /// Has the preview of the next price label do what its button "Imprimir" does.
    void printFromPreview()
    {
        // This only registers what to do, so it has to come before the print that opens the
        // window.
        user.expect("Etiqueta con Precio SCR", [](DrivenWindow& window) {
            auto* viewer = qobject_cast<QPrintPreviewDialog*>(window.widget());
            EXPECT_TRUE(viewer->isMaximized());
            window.screenshot("label_preview");
            // Sends the signal directly, with the dialog's own printer, and then closes the
            // preview so that the waiting print call can return.
            Q_EMIT viewer->paintRequested(viewer->printer());
            window.press("Esc");
        });
    }

    QString storedCode(qint64 product)
    {
        return other().find({PRODUC::Cod_prod(product)})[PRODUC::ProdCodAlt].trimmed();
    }

    // Taken once, when the fixture is built, and unchanged when a test advances the clock.
    const Date today = clock.today();
    SpanishTexts spanish;
    WindowDriver user;
    QStringList files;
    // Runs once for each label, so the length of files is also the number of labels printed.
    PrinterChoice toFile = [this](Context&, QPrinter& printer) {
        files << folder.path(QString("%1.pdf").arg(files.size()));
        printer.setOutputFileName(files.last());
        return true;
    };
};

TEST_F(Labels, ThePriceLabelIsPreviewedAndPrintsOnTwoInchesByOne)
{
    printFromPreview();
    EXPECT_EQ(print({.mode = Screen, .product = shirt, .count = 1}), 1);

    ASSERT_EQ(files.size(), 1);
    // The shirt was stored without a code. The one expected here is 200, then the product without
    // its last three digits, 123456045, then the EAN check digit: 18 from the odd places and 3 *
    // 14 from the even ones make 60, which leaves 0.
    EXPECT_EQ(textOf(files[0]),
              "007 123456/045 Contado: 1220.00 4 * 335.50 PTF 1342.00 Camisa de algodón 2001234560450");
    // PDF points are 72 to the inch, so two inches by one are 144 x 72.
    EXPECT_THAT(outputOf("pdfinfo", files).simplified().toStdString(),
                AllOf(HasSubstr("Pages: 1 "), HasSubstr("Page size: 144 x 72 pts")));
    EXPECT_EQ(scanned(files[0]), "EAN-13:2001234560450");
    EXPECT_EQ(storedCode(shirt), "2001234560450");
    EXPECT_EQ(op.statuses, QStringList({"Imprimiendo...", ""}));
    keepPicture(files[0], "label_price");

    addProduct(12'345'678'901'234);
    price(12'345'678'901'234, 5'000'000, today - 1);
    db.update({PRODUC::Des_prod("JUEGO DE SÁBANAS DE ALGODÓN DOS PLAZAS Ñ")}, {PRODUC::Cod_prod(12'345'678'901'234)});
    printFromPreview();
    print({.mode = Screen, .product = 12'345'678'901'234, .count = 1});
    EXPECT_THAT(textOf(files.at(0)), HasSubstr("12345678/901 Contado: 6100000.00"));
    EXPECT_EQ(scanned(files[0]), "CODE-39:I12345678901234");
    keepPicture(files[0], "label_price_code39");
}

TEST_F(Labels, EveryCodeScansAsItselfOrHasNoBars)
{
    // The first digit of an EAN-13 has no bars of its own but selects the pattern of the next six.
    // The cases here start with every digit except 2, which the shirt's own code covers. Twelve
    // digits get their check digit added: 400638133393 scans as 4006381333931. Products of 14
    // digits take Code 39 even for a valid EAN, as do codes of eleven digits. Ñ has no Code 39
    // symbol and the asterisk is its start and stop mark, so those codes get no bars.
    const struct {
        qint64 product;
        const char* code;
        const char* scans;
    } cases[] = {
        {1, "7730001001012", "EAN-13:7730001001012"},
        {1, "400638133393", "EAN-13:4006381333931"},
        {1, "5901234123457", "EAN-13:5901234123457"},
        {1, "8711253001202", "EAN-13:8711253001202"},
        {1, "9780201379624", "EAN-13:9780201379624"},
        {1, "012345678901", "EAN-13:0123456789012"},
        {1, "123456789012", "EAN-13:1234567890128"},
        {1, "300000000000", "EAN-13:3000000000007"},
        {1, "600000000000", "EAN-13:6000000000004"},
        {9'999'999'999'999, "7730001001012", "EAN-13:7730001001012"},
        {10'000'000'000'000, "7730001001012", "CODE-39:7730001001012"},
        {1, "01234567895", "CODE-39:01234567895"},
        {1, "ABCDEFGHIJKLMNO", "CODE-39:ABCDEFGHIJKLMNO"},
        {1, "PQRSTUVWXYZ", "CODE-39:PQRSTUVWXYZ"},
        {1, " A-. $/+%Z", "CODE-39:A-. $/+%Z"},
        {1, "AÑO-24", ""},
        {1, "A*B", ""},
    };
    for (const auto& [product, code, scans] : cases) {
        // This call bypasses print(), so files is not cleared and grows with each case; hence
        // last().
        retiquetasuper(ctx, {.product = product, .alternativeCode = code}, toFile);
        EXPECT_EQ(scanned(files.last()), scans);
        // The code is printed as text even where it has no bars.
        EXPECT_THAT(textOf(files.last()), HasSubstr(QString(code).trimmed().toStdString()));
    }
}

TEST_F(Labels, TheLongestCodeScansFromAThermalPrinterOf203Dots)
{
    // 8000 dots a metre are 203.2 an inch, so 406 x 203 dots are the same two inches by one.
    QImage paper(406, 203, QImage::Format_Grayscale8);
    paper.setDotsPerMeterX(8000);
    paper.setDotsPerMeterY(8000);
    // A new QImage holds undefined pixels until it is filled.
    paper.fill(Qt::white);
    {
        // The painter must end before the image is read, hence the inner block.
        QPainter page(&paper);
        drawPriceLabel(page, {.product = 12'345'678'901'234, .alternativeCode = "I12345678901234"});
    }
    // Each dot becomes 3 x 3 equal ones, because scaled() does not smooth by default: zbarimg gets
    // a larger picture with the same bar widths in proportion.
    ASSERT_TRUE(paper.scaled(paper.size() * 3).save("paper.png"));
    EXPECT_EQ(outputOf("zbarimg", {"--quiet", "--nodbus", "paper.png"}).trimmed(), "CODE-39:I12345678901234");
}

/// A price label at 300 dots an inch, kept as a picture where pictures are asked for.
QImage priceLabelOf(const Label& label, const QString& name)
{
    QImage paper(600, 300, QImage::Format_Grayscale8);
    // 11811 dots a metre are 300 an inch, which makes 600 x 300 dots two inches by one.
    paper.setDotsPerMeterX(11811);
    paper.setDotsPerMeterY(11811);
    paper.fill(Qt::white);
    {
        QPainter page(&paper);
        drawPriceLabel(page, label);
    }
    if (const QString folder = qEnvironmentVariable("TELVORAN_SCREENSHOTS"); !folder.isEmpty())
        paper.save(folder + u'/' + name + ".png");
    return paper;
}

TEST_F(Labels, AnAccentWrittenApartIsDrawnOnItsOwnLetter)
{
    const Label label{.product = shirt, .alternativeCode = "2001234560450", .family = 7, .cashPrice = 1220};
    Label apart = label;
    apart.description = "CAMISA DE ALGODO\u0301N ACAMPANADA";
    Label together = label;
    together.description = "CAMISA DE ALGODÓN ACAMPANADA";
    // The letter and its combining accent must give the same pixels as the single character Ó.
    EXPECT_EQ(priceLabelOf(apart, "label_accent_apart"), priceLabelOf(together, "label_accent_together"));

    // An accent that no letter of the font takes is drawn over its letter, the last of the line: whatever
    // it adds to the label lies within the letter's columns.
    Label bare = label;
    bare.description = "CAMISA Q";
    Label accented = label;
    accented.description = "CAMISA Q\u0301";
    const QImage without = priceLabelOf(bare, "label_accent_bare");
    const QImage with = priceLabelOf(accented, "label_accent_uncomposable");
    int letterEnd = 0;
    int accentEnd = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            // These rows lie inside the description's band, which runs from about 129 to 179 dots,
            // so the bars and the other texts cannot move letterEnd.
            const bool isDescription = y > 132 && y < 170;
            if (isDescription && qGray(without.pixel(x, y)) < 128)
                letterEnd = std::max(letterEnd, x);
            if (with.pixel(x, y) != without.pixel(x, y))
                accentEnd = std::max(accentEnd, x);
        }
    }
    // Above 0 means that the accent was drawn at all; the next line keeps it from landing to the
    // right of the Q.
    EXPECT_GT(accentEnd, 0);
    EXPECT_LE(accentEnd, letterEnd);
}

TEST_F(Labels, EachRowOfThePriceLabelKeepsToItsPlaceWhateverItsScript)
{
    const Label label{.product = shirt, .alternativeCode = "2001234560450", .family = 7, .cashPrice = 1220};
    Label latin = label;
    latin.description = "CAMISA DE ALGODON";
    // Letters with signs above and below them, which a font without the script draws as boxes.
    Label devanagari = label;
    devanagari.description =
        "\u0915\u092e\u0940\u091c\u093c \u0938\u0942\u0924\u0940 \u0915\u0941\u0930\u094d\u0924\u093e";
    // Everything else on the label is equal, so the dots that differ from this picture are those
    // of the description.
    const QImage blank = priceLabelOf(label, "label_description_blank");
    for (const Label& described : {latin, devanagari}) {
        SCOPED_TRACE(described.description.toStdString());
        // The name ends in the first character's code, 67 for C and 2325 for the Devanagari
        // letter, so the two pictures do not overwrite each other.
        const QImage drawn =
            priceLabelOf(described, "label_description_" + QString::number(described.description.front().unicode()));
        // At 300 dots an inch a point is 25/6 dots: the instalments' line of 8 points on its baseline at 29
        // points reaches 31, and the bars begin at 43.
        int top = drawn.height();
        int bottom = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) != blank.pixel(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // In whole dots the description has to stay from 129 up to, but not including, 179.
        EXPECT_GE(top, 31 * 25 / 6);
        EXPECT_LT(bottom, 43 * 25 / 6);
    }
}

TEST_F(Labels, TheModeTheFamilyAndTheFormatChooseWhatIsPrinted)
{
    const auto expectOne = [this](const LabelRequest& request, const QString& name, const std::string& text) {
        print(request);
        ASSERT_EQ(files.size(), 1) << text;
        EXPECT_EQ(textOf(files[0]), text);
        keepPicture(files[0], name);
    };
    // A mode made from the letter X prints the description first and the prices with $, unlike the
    // label of Screen.
    expectOne({.mode = LabelMode{'X'}, .product = shirt, .count = 1}, "label_marked",
              "Camisa de algodón 123456/045 Fam. 007 $ 1220.00 4 cuotas de $ 335.50 PTF $ 1342.00 2001234560450");

    change(PRODUC::DSTK_TIPET("E"));
    // One label comes out although five are requested, and a product of format E shows no price.
    expectOne({.product = shirt, .count = 1, .requested = 5}, "label_unpriced",
              "Camisa de algodón 123456/045 Fam. 007 2001234560450");

    change(PRODUC::DSTK_TIPET("P"));
    change(PRODUC::Cod_famili(1));
    // Family 1 alone changes the result: in family 7 the same request prints the price label.
    expectOne({.mode = Screen, .product = shirt, .count = 1}, "label_supermarket",
              "Camisa de algodón 123456/045 Fam. 001 2001234560450");

    change(PRODUC::DSTK_TIPET("N"));
    // With the shirt at 0 the price comes from the base product, 500 * 1.22 = 610.00. Gondola
    // prints a single label although the count is 3.
    price(shirt, 0, today - 1);
    price(baseShirt, 500, today - 1);
    expectOne({.mode = Gondola, .product = shirt, .count = 3}, "label_gondola",
              "Camisa de algodón $ 610.00 123456/045");
}

TEST_F(Labels, ALabelledProductWithoutACodeIsGivenOne)
{
    const struct {
        qint64 product;
        const char* format;
        const char* before;
        const char* after;
    } cases[] = {
        {123'456'045'013, "E", "", "2001234560450"},
        {7'001, "P", "", "2000000000077"},
        {1'234'567'890'123, "P", "", "I1234567890123"},
        {123'456'789'012'345, "P", "", "I12345678901234"},
        {8, "P", "PROPIO", "PROPIO"},
        {9, "N", "", ""},
    };
    for (const auto& [product, format, before, after] : cases) {
        addProduct(product, format, before);
        print({.product = product});
        EXPECT_EQ(storedCode(product), after);
    }
    print({.product = 1'234'567'890'123, .count = 1});
    EXPECT_EQ(scanned(files.at(0)), "CODE-39:I1234567890123");
}

TEST_F(Labels, TheCountComesFromTheRequestTheStockOrThePurchase)
{
    // The line of supplier 502 has the same document number and must not be counted: for 501 the
    // sum is 1.5 + 2 = 3.5.
    for (const auto& [line, supplier, quantity] : {std::tuple{1, 501, 1.5_dec}, {2, 501, 2_dec}, {1, 502, 40_dec}})
        add({CDOCUL::CDocuTip("FC"), CDOCUL::CDocuNro(9), CDOCUL::Nro_acreed(supplier), CDOCUL::CDocuNroLi(line),
             CDOCUL::Cod_prod(shirt), CDOCUL::CDocuCanti(quantity)});
    add({INVEFI::InvFFch(today - 9)});
    add({INVFIS::Cod_prod(shirt), INVFIS::InvFFch(today - 9), INVFIS::InvFCant(5)});

    // Gives the value returned and the labels really printed, which differ when the count has a
    // fraction.
    const auto settled = [this](const Decimal& count, const Decimal& requested = 0, int document = 9) {
        const Decimal result = print({Marked, "FC", document, 501, shirt, count, requested});
        return QString("%1 -> %2").arg(result.toString()).arg(files.size());
    };
    EXPECT_EQ(settled(2.5_dec), "2.5 -> 2");
    EXPECT_EQ(settled(0.5_dec), "0.5 -> 0");
    // Rounding to cents comes before dropping the fraction, so 2.996 becomes 3.00 and prints
    // three; 2.5 still prints two.
    EXPECT_EQ(settled(2.996_dec), "3 -> 3");
    // A requested number takes the place of the count, even when it is smaller.
    EXPECT_EQ(settled(7, 1), "1 -> 1");
    // A count of 0 falls back to the purchase, and to nothing if the document has no lines, as
    // with 8 below.
    EXPECT_EQ(settled(0), "3.5 -> 3");
    EXPECT_EQ(settled(0, 0, 8), "0 -> 0");

    price(shirt, 1000, today);
    EXPECT_EQ(settled(1), "1 -> 1") << "today's list price is the one on the label";
    price(shirt, 1000, today - 1, 2);
    EXPECT_EQ(settled(1), "1 -> 1") << "it differs, but not since today";
    price(shirt, 1000, today, 2);
    // The price now differs and is dated today, so the whole stock of 5 needs labels; a larger
    // count, as in the next line, still wins.
    EXPECT_EQ(settled(1), "5 -> 5");
    EXPECT_EQ(settled(6), "6 -> 6");
    price(shirt, 0, today - 1);
    // The same comparison works through the base product's price once the shirt's own is 0.
    price(baseShirt, 1000, today, 2);
    EXPECT_EQ(settled(1), "5 -> 5");

    change(PRODUC::DSTK_TIPET("E"));
    // For format E the purchase's 3.5 is not used, and format N prints nothing even when asked for
    // two.
    EXPECT_EQ(settled(0), "0 -> 0");
    change(PRODUC::DSTK_TIPET("N"));
    EXPECT_EQ(settled(2, 2), "0 -> 0");
}

TEST_F(Labels, AJobWaitsForASecondOfItsOwn)
{
    using namespace std::chrono_literals;
    clock.advance(300ms);
    // The caller gets 2.9 back while the job stores 2, and the requested 7 leaves no trace in it.
    EXPECT_EQ(print({Queue, "FC", 9, 501, shirt, 2.9_dec, 7}), 2.9_dec);
    print({.mode = Queue, .product = 77});

    QStringList jobs;
    for (const Row& job : other().all("SELECT CoboID, CoboStat, TaskTipo, TaskUltLin, TaskVTipo, TaskVNro, TaskVCuent,"
                                      " TaskLin, TaskLTip, TaskLNro, TaskLProd, TaskLCant FROM COBOL J, TASKLIN L"
                                      " WHERE L.CoboTStamp = J.CoboTStamp AND L.CoboFech = ? AND J.CoboFech = ?"
                                      " AND TaskVFEmi = ? ORDER BY CoboID",
                                      {today, today, today})) {
        QStringList cells;
        for (std::size_t place = 0; place < 12; ++place)
            cells << job.text(place).trimmed();
        jobs << cells.join(u'|');
    }
    // The id is the date and time to the second, 10 March 2026 at 10:00:00. Both jobs are made at
    // once, so the second must move on to 10:00:01 to keep the ids apart.
    EXPECT_EQ(jobs, QStringList({"260310100000|0|ETIQ|1|FC|9|501|1|FC|9|123456045012|2",
                                 "260310100001|0|ETIQ|1||0|0|1||0|77|0"}));
    EXPECT_EQ(files.size(), 0);
    // Queueing a label does not give the product its code.
    EXPECT_EQ(storedCode(shirt), "");
}

TEST_F(Labels, APrinterThatDoesNotExistGetsNoLabelAndOpensNoPreview)
{
    settings.set("ETIQUETAMARCADO", "no-such-printer");
    // No printer choice is passed, so the printer comes from the setting. The count comes back as
    // 2 although nothing was printed.
    for (const LabelMode mode : {Screen, Marked})
        EXPECT_EQ(petiq9_2020(ctx, {.mode = mode, .product = shirt, .count = 2}), 2);
    // Each label tries the printer by itself: two modes by two labels make four messages.
    EXPECT_EQ(op.statuses, QStringList(4, "No se pudo abrir la impresora de etiquetas"));
}

} // namespace
} // namespace telvoran
