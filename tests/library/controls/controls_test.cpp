/*
 * Drives the desktop controls through real widgets and compares what comes back with literal
 * expectations. A test builds a control, shows it, sends it mouse or key events, and then reads
 * its state, the operator's messages or the files written. What to do in a window that a call
 * opens is registered with user.expect before that call is made. Printing is checked by reading
 * the PDF back with other programs, so those expectations are about what lies on the page. When
 * TELVORAN_SCREENSHOTS is set, the printing tests put their PDFs there instead of in the test's
 * own folder.
 */
#include "library/controls/application.h"
#include "library/controls/chart_control.h"
#include "library/controls/cursor_windows.h"
#include "library/controls/key_timer.h"
#include "library/controls/layout_editor.h"
#include "library/controls/printing.h"
#include "library/controls/progress_window.h"
#include "library/controls/tree_view.h"
#include "library/reports/export_files.h"
#include "platform/os/files.h"
#include "support/fixture.h"
#include "support/tool_output.h"
#include "support/widgets/window_driver.h"

#include <QChartView>
#include <QFileDialog>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMimeData>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace telvoran {
namespace {

using namespace std::chrono_literals;

QPixmap square(const QColor& colour, const QRect& area = {0, 0, 16, 16})
{
    // A new pixmap holds undefined pixels, so it is cleared before painting; what lies outside
    // `area` stays transparent and lets a picture below show through.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    // The painter is a temporary, so it has ended and let go of the pixmap before the return.
    QPainter(&picture).fillRect(area, colour);
    return picture;
}

class Controls : public ErpTest {
protected:
    static void show(QWidget& widget, const QString& name)
    {
        widget.show();
        // A failed ASSERT leaves only this function: the failure is recorded, but the calling test
        // goes on. Keys sent later need the window to be active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
        DrivenWindow(&widget).screenshot(name);
    }

    static Cursor codes()
    {
        using enum TypeLetter;
        Cursor cursor({{"Codigo", Text, 8}, {"Nombre", Text, 20}, {"Tipo", Text, 1}, {"Largo", Number, 3}});
        cursor.xappe({QString("TOTAL"), QString("Importe con IVA"), QString("N"), Decimal(12)});
        cursor.xappe({QString("7"), QString("Línea"), QString("N"), Decimal(3)});
        return cursor;
    }

    WindowDriver user;
};

// A tree whose nodes are numbered in the order they are added: 1 is R, 2 is N under R, 3 is B
// under N, 4 is D under R, and 5 is Z at the top. The letters are the extra values that shape()
// prints, so node 1 starts as R(N(B))(D).
class Tree : public Controls {
protected:
    Tree()
    {
        images->add("folder", square(Qt::darkYellow));
        images->add("mark", square(Qt::red, {8, 8, 8, 8}), "overlay");
        tree.add(0, "Ropa", "folder", "R", true);
        tree.add(1, "Niños", "folder.mark", "N");
        tree.add(2, "Bebés", "unknown", "B");
        tree.add(1, "Damas", "folder", "D");
        tree.add(0, "Bazar", "folder", "Z");
        tree.expandAll();
    }

    // Recurses by scanning the whole numbering for nodes whose parent is `index`, so children
    // appear in number order, each in its own parentheses. A "+" after a letter means that the
    // node is ticked.
    QString shape(int index)
    {
        QString text = tree.extra(index) + (tree.ischecked(index) ? "+" : "");
        for (int each = 1; each <= tree.count(); ++each)
            text += tree.nparent(each) == index ? "(" + shape(each) + ")" : "";
        return text;
    }

    QPoint centreOf(int index) { return tree.visualItemRect(tree.node(index)).center(); }

    // Declared before the tree because members are built in this order and the tree is given the
    // images.
    std::shared_ptr<ImageList> images = iniciarIconos();
    treeview tree{op, images};
};

TEST_F(Tree, ComposesOrReplacesAnImageThatTheListLacks)
{
    EXPECT_EQ(tree.getnodeimage(2), "folder.mark");
    EXPECT_EQ(tree.getnodeimage(3), "none");
    // The blanks after the name must not matter. The overlay covers only its lower right quarter,
    // so (2, 2) still shows the folder and (12, 12) the mark.
    const QImage composed = images->getIcono("folder.mark  ").toImage();
    EXPECT_EQ(composed.pixelColor(2, 2), Qt::darkYellow);
    EXPECT_EQ(composed.pixelColor(12, 12), Qt::red);
    // Two images were added by name; the plain list still counts 2 after a composition and a
    // replacement, while the list asked for with true counts 4.
    EXPECT_EQ(images->getIconos().tope(), 2);
    EXPECT_EQ(images->getIconos(true).tope(), 4);
}

TEST_F(Tree, CopiesAndRemovesSubtrees)
{
    // With true the node itself is copied, and its copy gets number 6, the next after the five
    // there are. The tree then has 5 + 4 = 9 nodes.
    EXPECT_EQ(tree.replicate(1, 5, true), 6);
    EXPECT_EQ(shape(5), "Z(R(N(B))(D))");
    // With false only what hangs from node 1 is copied. The target lies inside the source, so the
    // copy must not go on to copy what it has just added: three nodes come in, which makes 12.
    EXPECT_EQ(tree.replicate(1, 3, false), 3);
    EXPECT_EQ(shape(1), "R(N(B(N(B))(D)))(D)");

    tree.selected = 5;
    // R now heads seven nodes, so 12 - 7 = 5 stay. The selection was on Bazar and must still be on
    // it, although the nodes numbered before it are gone.
    tree.remove(1);
    EXPECT_EQ(tree.count(), 5);
    EXPECT_EQ(tree.getnodetext(tree.selected), "Bazar");
    tree.remove(6);
    EXPECT_EQ(op.messages, QStringList{"zov.treeview.remove -> No existe el nodo 6."});
}

TEST_F(Tree, AnswersTheUsersClicksChecksAndDrops)
{
    QStringList hooks;
    tree.nodeclick = [&] { hooks << "click " + tree.extra(tree.selected); };
    tree.nodeRightClick = [&] { hooks << "right " + tree.extra(tree.selected); };
    tree.nodecheck = [&] { hooks << "check " + tree.extra(tree.lastclicked); };
    tree.Drop = [&] { hooks << tree.DropData + " on " + tree.extra(tree.DropNode); };
    tree.autocheck = true;
    tree.setCheckboxes(true);
    tree.setdragdrop(true, true);
    // The hooks are already in place, yet the expected list has no entry for this call: ticking
    // from code is silent.
    tree.check(1, true, true);
    show(tree, "tree");

    // The right click also makes R the current node, so Down goes from it to N and Space unticks
    // N. The one "+" left on D shows that this also cleared B below and R above.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, centreOf(1));
    QTest::keyClick(&tree, Qt::Key_Down);
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(shape(1), "R(N(B))(D+)");

    QMimeData carried;
    carried.setText("Z");
    QDragEnterEvent entering(centreOf(4), Qt::CopyAction, &carried, Qt::LeftButton, {});
    QDropEvent dropping(centreOf(4), Qt::CopyAction, &carried, Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &entering);
    QApplication::sendEvent(tree.viewport(), &dropping);
    EXPECT_EQ(hooks, QStringList({"right R", "click N", "check N", "Z on D"}));
}

TEST_F(Controls, AChartBreaksItsLineAtAMissingValueAndReportsClicks)
{
    // Sales are 100 + 9 * row * row, so row 4 holds 100 + 144 = 244, the point clicked below. The
    // 2 in the last column of row 3 marks the second series as missing there.
    Array table(5, 4);
    const char* months[] = {"Ene", "Feb", "Mar", "Abr", "Ene"};
    for (int row = 1; row <= 5; ++row)
        table.assign(
            row, {QString(months[row - 1]), Decimal(100 + row * row * 9), Decimal(9 - row), Decimal(row == 3 ? 2 : 0)});
    ChartControl control;
    control.resize(640, 380);
    control.setChartData(table, 5, 1, 0, true);
    control.setSeriesAttributes(1, {.legend = "Ventas", .hasMarkers = true, .colour = 255});
    control.setSeriesAttributes(2, {.legend = "Días", .colour = 160 * 256, .onSecondaryAxis = true});
    control.setTitle("Ventas & plazos");
    control.setAxisTitle(ChartControl::Axis::Value, "Miles de $");
    control.setLegendVisible(true);
    show(control, "chart");

    QStringList curves;
    for (QAbstractSeries* each : control.chart().series()) {
        // Series without a name are left out. Días has lost its third point and comes as two
        // pieces of two points. Colours carry red in the low byte: 255 is #ff0000 and 160 * 256 is
        // #00a000.
        if (const auto* curve = static_cast<QLineSeries*>(each); !curve->name().isEmpty())
            curves << QString("%1 %2 %3").arg(curve->name(), curve->pen().color().name()).arg(curve->count());
    }
    EXPECT_EQ(curves, QStringList({"Ventas #ff0000 5", "Días #00a000 2", "Días #00a000 2"}));

    int selections = 0;
    control.pointSelectedEvent = [&] { ++selections; };
    auto* view = control.findChild<QGraphicsView*>();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->mapFromScene(control.chart().mapToPosition({4, 244})));
    EXPECT_EQ(std::tuple(selections, control.series, control.point), std::tuple(1, 1, 4));
}

TEST_F(Controls, TheProgressWindowShowsZeroAsOneAndIsFoundByItsTag)
{
    barra_de_progreso window;
    window.setObjectName("avance-1");
    window.set_title("Procesando");
    window.set_max(4);
    // Nothing done out of 4 is shown as 1 out of 4, which is the 25% below.
    window.set_progress(0);
    show(window, "progress");
    EXPECT_EQ(window.findChild<QProgressBar*>()->text(), "25%");
    EXPECT_EQ(findFormByTag("avance"), &window);
    EXPECT_EQ(findFormByTag("otro"), nullptr);
}

TEST_F(Controls, TheTimerTypesTheKeysOfItsLastStart)
{
    QLineEdit line;
    show(line, "line");
    zovtimer timer;
    timer.start("no", 1ms);
    // The second start comes before the first has typed, so "no" must not appear. The backspace
    // takes away the x.
    timer.start("síx\b", 1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.isPending(); }, 60'000));
    EXPECT_EQ(line.text(), "sí");
}

TEST_F(Controls, AListingRepeatsItsHeadingOnEveryPage)
{
    Cursor cursor = codes();
    for (int number = 1; number <= 100; ++number)
        cursor.xappe({QString::number(number), QString("Año"), QString("C"), Decimal(number)});
    TextPrinter printer;
    printer.device().setOutputFileName(qEnvironmentVariable("TELVORAN_SCREENSHOTS", folder.path()) + "/listing.pdf");
    ASSERT_TRUE(printer.print(listingLines(cursor), true));

    // pdftotext ends a page with a form feed, so the empty part after the last page is dropped.
    const QStringList pages =
        outputOf("pdftotext", {"-layout", printer.device().outputFileName(), "-"}).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(
        pages[0].simplified().startsWith("CODIGO NOMBRE TIPO LARGO TOTAL Importe con IVA N 12 7 Línea N 3 1 Año"));
    EXPECT_TRUE(pages[1].simplified().startsWith("CODIGO NOMBRE TIPO LARGO"));
    EXPECT_TRUE(pages[1].simplified().endsWith("100 Año C 100"));

    // Without a name the file is dummy.rtf. Braces are RTF syntax, so they go out as the codes 123
    // and 125, as does ñ as 241.
    printer.outputfile("", "rtf");
    ASSERT_TRUE(printer.lpr("{ñ}"));
    EXPECT_TRUE(readFile("dummy.rtf").value().contains(R"(\u123?\u241?\u125?\par)"));
}

/// The first lines of a listing on paper, read in its fixed pitch: the width of its first word, "NOMBRE",
/// lets the reader place each character.
QStringList linesInPlaces(const QString& pdf, int count)
{
    const auto first = QRegularExpression(R"re(xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)")re")
                           .match(outputOf("pdftotext", {"-bbox", pdf, "-"}));
    if (!first.hasMatch())
        return {};
    // NOMBRE has six letters, so a sixth of its width is the pitch: a box from 10 to 46 would give
    // 6.
    const double pitch = (first.captured(2).toDouble() - first.captured(1).toDouble()) / 6;
    QStringList lines =
        outputOf("pdftotext", {"-layout", "-fixed", QString::number(pitch), pdf, "-"}).split(u'\n').mid(0, count);
    // The heading's margin is cut from each line alike, so columns stay aligned with the heading.
    const qsizetype margin = lines[0].indexOf("NOMBRE");
    for (QString& line : lines)
        line = line.mid(margin).trimmed();
    return lines;
}

TEST_F(Controls, AListingGivesEveryCharacterOnePlace)
{
    // Accents written apart, one that no letter takes, one that begins a column, and emoji.
    const QString acute = "\u0301";
    using enum TypeLetter;
    Cursor cursor({{"Nombre", Text, 10}, {"Nota", Text, 6}, {"Precio", Number, 6, 2}});
    cursor.xappe({("A" + acute).repeated(10), acute + "abc", 3.25_dec});
    cursor.xappe({QString("123456789e"), acute + "abc", Decimal(1)});
    cursor.xappe({"Q" + acute + QString(9, u'x'), QString("😀").repeated(6), 3.25_dec});
    // A line end, codes that no text may hold, and a flag after an emoji.
    cursor.xappe({QString("l\u00ednea\r\nabcd"), QString("\uFFFE😀🇺🇾z"), Decimal(2)});
    // A keycap, and two pictographs that a ZWJ joins.
    cursor.xappe({QString("1\ufe0f\u20e3ab"), QString("©\u200d©x"), Decimal(1)});
    // The Arabic number sign, which joins the blank after it, at a column's end and before its blanks.
    cursor.xappe({QString("xxxxxxxxx\u0600"), QString("ab\u0600"), Decimal(1)});
    const QStringList expected{"NOMBRE      NOTA    PRECIO", "ÁÁÁÁÁÁÁÁÁÁ  ?abc      3.25", "123456789e  ?abc      1.00",
                               "Qxxxxxxxxx  ??????    3.25", "línea abcd  ???z      2.00", "1ab         ©x        1.00",
                               "xxxxxxxxx?  ab?       1.00"};
    const QString pictures = qEnvironmentVariable("TELVORAN_SCREENSHOTS", folder.path());

    TextPrinter printer;
    printer.device().setOutputFileName(pictures + "/uneven.pdf");
    ASSERT_TRUE(printer.print(listingLines(cursor), true));
    EXPECT_EQ(linesInPlaces(printer.device().outputFileName(), 7), expected);

    // The same in the RTF form, as the word processor lays it out in the fixed pitch that it names. The
    // reader of its page takes an accent that the word processor draws over a letter for a line of its own.
    QStringList lines = listingLines(cursor);
    lines.replaceInStrings("Q" + acute, "Q");
    const QByteArray temporaryFolder = qgetenv("TMPDIR");
    // The conversion works in the test's folder. TMPDIR goes back before the assertion, so a
    // failed conversion does not leave it changed.
    qputenv("TMPDIR", folder.path().toUtf8());
    printer.outputfile("uneven", "rtf");
    ASSERT_TRUE(printer.print(lines, true));
    const QString converted = xrtf2pdf(op, folder.path("uneven.rtf"));
    qputenv("TMPDIR", temporaryFolder);
    ASSERT_FALSE(converted.isEmpty());
    // QFile::copy does not write over a file that exists.
    QFile::remove(pictures + "/uneven_rtf.pdf");
    QFile::copy(converted, pictures + "/uneven_rtf.pdf");
    EXPECT_EQ(linesInPlaces(converted, 7), expected);
}

/// A listing of one line as it is printed, at 150 dots an inch.
QImage printedLine(const QString& line, const QString& pdf)
{
    TextPrinter printer;
    printer.device().setOutputFileName(pdf);
    EXPECT_TRUE(printer.print({line}, false));
    outputOf("pdftoppm", {"-r", "150", "-gray", "-png", "-singlefile", pdf, pdf});
    return QImage(pdf + ".png");
}

TEST_F(Controls, StackedAccentsThatNoLetterTakesAreAllOnPaper)
{
    const QString folder = qEnvironmentVariable("TELVORAN_SCREENSHOTS", this->folder.path());
    const QImage bare = printedLine("Qx", folder + "/bare.pdf");
    // A null image would differ from the others and make the comparisons below pass for nothing.
    ASSERT_FALSE(bare.isNull());
    // One, two and three accents over a letter that holds none of them.
    const QString stacks[] = {"\u0301", "\u0301\u0301", "\u0301\u0300", "\u0301\u0301\u0301"};
    for (int each = 0; each < std::ssize(stacks); ++each) {
        const QString pdf = folder + "/accents" + QString::number(each + 1) + ".pdf";
        EXPECT_NE(printedLine("Q" + stacks[each] + "x", pdf), bare) << stacks[each].size() << " accents";
    }
}

TEST_F(Controls, ACursorIsExportedAsExcel5ByDefaultOrShownAndATableIsBrowsed)
{
    Report report;
    report.use(codes());
    xexport(ctx, report, "a.xls", "", "largo, codigo");
    EXPECT_TRUE(readFile("a.xls").value().startsWith("\xD0\xCF\x11\xE0"));
    EXPECT_EQ(sheetRows("a.xls"), QStringList({"LARGO|CODIGO", "12|TOTAL", "3|7"}));

    // Gives a handler that holds the text by value, since it runs later, when the window opens.
    // Index (1, 0) is the second record's first column.
    const auto shows = [](const QString& corner) {
        return [corner](DrivenWindow& window) {
            EXPECT_EQ(window.widget()->findChild<QTableView*>()->model()->index(1, 0).data().toString(), corner);
            window.press("Esc");
        };
    };
    user.expect("Reporte", shows("Línea"));
    xexport(ctx, report, {}, "scr", "nombre");

    xexport(ctx, report, "codes.dbf", "dbf");
    user.expect("codes", shows("7"));
    xbrowse(ctx, nullptr, "codes");
    xbrowse(ctx, nullptr, "missing");
    {
        // Keeps the table open until the block ends, so the browse inside it finds it in use.
        Report changing;
        ASSERT_TRUE(changing.xuse("codes", ctx));
        xbrowse(ctx, nullptr, "codes");
    }
    EXPECT_EQ(op.errors, QStringList({"No se pudo abrir la tabla missing: no existe",
                                      "No se pudo abrir la tabla codes: está en uso"}));
}

TEST_F(Controls, TheFileChooserSpeaksSpanishWhateverTheWorkstationsLanguage)
{
    const SpanishTexts spanish;
    ASSERT_TRUE(QDir().mkdir("PEDIDOS"));
    QFile list("LISTA.XLS");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly) && list.write("x") == 1 && list.flush());
    // The time is set after the flush; bytes written out later would give the file a new one.
    ASSERT_TRUE(list.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(13, 5)), QFileDevice::FileModificationTime));
    list.close();

    QMap<QString, QStringList> shown;
    user.expect("Seleccionar archivo", [&](DrivenWindow& window) {
        auto* chooser = qobject_cast<QFileDialog*>(window.widget());
        chooser->setDirectory(QDir::currentPath());
        const auto* view = chooser->findChild<QTreeView*>();
        const QAbstractItemModel& files = *view->model();
        // The chooser's model lists a folder in the background, so the rows have to be awaited.
        ASSERT_TRUE(QTest::qWaitFor([&] { return files.rowCount(view->rootIndex()) == 2; }));
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 4; ++column)
                shown[files.index(row, 0, view->rootIndex()).data().toString()]
                    << files.index(row, column, view->rootIndex()).data().toString();
        }
        window.screenshot("file_chooser");
        window.press("Esc");
    });
    EXPECT_EQ(xgetFile("Planilla:XLS"), "");

    EXPECT_EQ(shown["PEDIDOS"].value(2), "Carpeta");
    EXPECT_EQ(shown["LISTA.XLS"].value(3), "01/03/26 13:05");
}

TEST_F(Controls, PrintingToNoPrinterIsAFailure)
{
    TextPrinter printer;
    printer.device().setOutputFormat(QPrinter::PdfFormat);
    EXPECT_FALSE(printer.lpr("texto"));
}

TEST_F(Controls, TheLayoutEditorTypesTheChosenPlaceholder)
{
    // The literal is split after \x1B because a hex escape takes in every hex digit that follows
    // it, and E is one.
    ASSERT_TRUE(exportToFile(ctx, codes(), "codes.dbf", "DBF")
                && writeFile("factura.fmt", " \x1B"
                                            "E\xA0\r\nfin"));
    // Registered in the order in which the windows open: the editor, then what its three F4 bring
    // up. The first list is answered with Down and Enter, the second is left with Esc, the third
    // takes the row it starts on.
    user.expect("factura.fmt", [](DrivenWindow& editor) {
        editor.press("F4 F4 F4");
        editor.screenshot("layout-editor");
        editor.press("Esc");
    });
    user.expect("Códigos", [](DrivenWindow& list) {
        list.screenshot("browse");
        list.press("Down Enter");
    });
    user.expect("xEditFmt", [](DrivenWindow& question) { question.type("s"); });
    user.expect("Códigos", [](DrivenWindow& list) { list.press("Esc"); });
    user.expect("Códigos", [](DrivenWindow& list) { list.press("Enter"); });
    user.expect("xEditFmt", [](DrivenWindow& question) { question.type("B"); });

    xEditFmt(ctx, nullptr, "FACTURA ", "codes");
    // A placeholder is as wide as the code's Largo, its brackets included: [TOTAL     ] is 12
    // characters and (7) is 3. The bytes that were in the file follow unchanged.
    EXPECT_EQ(readFile("factura.fmt"), "[TOTAL     ](7) \x1B"
                                       "E\xA0\r\nfin");
    xEditFmt(ctx, nullptr, "factura", "missing");
    EXPECT_EQ(op.messages, QStringList{"No se pudo traer la información"});
}

} // namespace
} // namespace telvoran
