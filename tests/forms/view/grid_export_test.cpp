/*
 * Exports grids through the menu of their headings and checks the text files and workbooks that
 * come out. The fixture stores two groups and registers a panel over them; a test queues its
 * scripts for the panel and the export dialog first, then opens the form, and looks at the results
 * once it has closed. Text files are read back from disk, while workbooks are found through
 * host.opened. The last test calls wexpxls directly, with no grid behind it.
 */
#include "forms/view/export/export_dialog.h"
#include "forms/view/panel_window.h"
#include "forms/view/screen_window.h"
#include "platform/os/files.h"
#include "support/tool_output.h"
#include "support/widgets/form_fixture.h"
#include "tables/attributes.h"
#include "tables/taxes.h"

#include <QTimer>

namespace telvoran {
namespace {

constexpr const char* dialogTitle = "Exportación a un archivo";

class GridExport : public FormTest {
protected:
    GridExport()
    {
        add({GRUPOS::ProdGrupCo(1), GRUPOS::ProdGrupDe("NIÑOS")});
        // Text that a spreadsheet could take for a formula, under a code long enough to get a
        // thousands separator in the workbook.
        add({GRUPOS::ProdGrupCo(1234), GRUPOS::ProdGrupDe("=A1")});
        forms.add(panelForm("panel", {Decimal(0)}, [](Context&, Arguments&) { return groups(); }));
    }

    static PanelDefinition groups()
    {
        return {.heading = {"Grupos", "WGrupos", 100},
                .list = {.columns = {{"Código", GRUPOS::ProdGrupCo}, {"Descripción", GRUPOS::ProdGrupDe}},
                         .order = {GRUPOS::ProdGrupCo}}};
    }

    /// Takes the n-th entry of the menu of a heading of the grid that has the focus.
    static void takeMenuEntry(DrivenWindow& window, int entry)
    {
        // Queued before the right click because the keys go to the popup, which exists only once
        // that click has opened it.
        QTimer::singleShot(0, [entry] {
            // Nothing is highlighted when the menu opens, so the first Down lands on the first
            // entry and `entry` counts from 1.
            for (int step = 0; step < entry; ++step)
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        });
        window.clickHeading(1, Qt::RightButton);
    }

    void expectMenuEntry(int entry)
    {
        user.expect("Grupos", [entry](DrivenWindow& panel) {
            takeMenuEntry(panel, entry);
            panel.press("Esc");
        });
    }

    void openPanel()
    {
        int code = 0;
        openForm(ctx, "panel", code);
    }
};

TEST_F(GridExport, TheDialogAsksBeforeItOverwrites)
{
    ASSERT_TRUE(writeFile("grupos.txt", "old"));
    // Taken in order: the No leaves the old file as it was, and the Yes given after Alt+C lets the
    // export replace it.
    op.answers = {Answer::No, Answer::Yes};
    expectMenuEntry(2);
    user.expect(dialogTitle, [](DrivenWindow& dialog) {
        dialog.type("grupos");
        dialog.press("Enter Down Down Down Down Enter");
        dialog.screenshot("wexpxls");
        EXPECT_EQ(dialog.text("Ingrese el nombre completo del archivo"), "GRUPOS.TXT");
        EXPECT_EQ(readFile("grupos.txt"), "old");
        dialog.press("Alt+C");
    });
    openPanel();

    EXPECT_EQ(op.questions.value(0), "El archivo grupos.txt ya existe, ¿ desea sobreescribirlo ?")
        << "the file's name as this system spells it";
    // Numbers go bare and texts in quotes, with a tab between them and no heading line. Ñ is the
    // single byte D1, not its two bytes of UTF-8.
    EXPECT_EQ(readFile("grupos.txt"), "1\t\"NI\xD1OS\"\r\n1234\t\"=A1\"\r\n");
}

TEST_F(GridExport, AFixedWidthFileKeepsItsColumnsWhateverTheTextsHold)
{
    // Accents written apart, one that no letter of the code page takes, and an emoji.
    add({GRUPOS::ProdGrupCo(7), GRUPOS::ProdGrupDe("A\u0301RBOL Q\u0301 😀")});
    expectMenuEntry(2);
    user.expect(dialogTitle, [](DrivenWindow& dialog) {
        dialog.type("grupos");
        dialog.press("Enter Down Down Down Down Down Down Enter");
    });
    openPanel();

    // Each line is 4 places for the code, 30 for the name and the line end. The A and its accent
    // become the one byte C1, the accent on the Q is dropped, and the emoji becomes one question
    // mark, so the padding still ends at place 30.
    EXPECT_EQ(readFile("GRUPOS.DAT"), "   1" + QByteArray("NI\xD1OS").leftJustified(30) + "\r\n   7"
                                          + QByteArray("\xC1RBOL Q ?").leftJustified(30) + "\r\n1234"
                                          + QByteArray("=A1").leftJustified(30) + "\r\n");
}

TEST_F(GridExport, AWorkbookIsOpenedWithTheDesktopsApplication)
{
    expectMenuEntry(3);
    openPanel();
    ASSERT_EQ(host.opened.size(), 1);
    // Headings are put in capitals with an underscore for each accented letter, and =A1 arrives as
    // text rather than as a formula's result.
    EXPECT_EQ(sheetRows(host.opened[0]), QStringList({"C_DIGO|DESCRIPCI_N", "1|NIÑOS", "1,234|=A1"}));
    removeFile(host.opened[0]);
}

TEST_F(GridExport, OfAScreenTheClickedGridGoesWithoutItsNewEntryRow)
{
    add({IVAS::Cod_iva(1)});
    add({IVAS2::Cod_iva(1), IVAS2::ItemIVA("IC"), IVAS2::CtaGCI("A")});
    // The starting value B gives the new entry row something to show, so that row would be noticed
    // if it were exported.
    const LevelDefinition items{
        .kind = LevelDefinition::Kind::Grid,
        .table = IVAS2::table,
        .fields = {ScreenField(IVAS2::ItemIVA, "Clase"), ScreenField(IVAS2::CtaGCI, "Cuenta").startingAt("B")}};
    const LevelDefinition rates{
        .kind = LevelDefinition::Kind::Grid,
        .table = IVAHIS::table,
        .fields = {ScreenField(IVAHIS::IvaFchVig, "Desde"), ScreenField(IVAHIS::IvaPor, "Tasa")}};
    const ScreenField code(IVAS::Cod_iva);
    forms.add(screenForm("screen", {}, [&](Arguments&) {
        return ScreenDefinition{.heading = {"Ivas", "TIvas"},
                                .header = {.table = IVAS::table,
                                           .unshown = {ScreenField(IVAS::Des_res_iv).displayOnly()},
                                           .below = {items, rates}},
                                .layout = layout::stack({code, layout::grid(items, 3), layout::grid(rates, 3)})};
    }));

    user.expect("Ivas", [](DrivenWindow& screen) {
        screen.press("Enter");
        takeMenuEntry(screen, 3);
        screen.press("Esc");
        // The rates have no records, so their one row is the new entry row and their workbook
        // holds headings alone.
        EXPECT_EQ(screen.rows().size(), 1) << "the second grid has the focus";
        takeMenuEntry(screen, 3);
        screen.press("Esc Esc");
    });
    openForm(ctx, "screen");
    ASSERT_EQ(host.opened.size(), 2);
    EXPECT_EQ(sheetRows(host.opened[0]), QStringList({"CLASE|CUENTA", "IC|A"}));
    EXPECT_EQ(sheetRows(host.opened[1]), QStringList{"DESDE|TASA"});
    for (const QString& workbook : host.opened)
        removeFile(workbook);
}

TEST_F(GridExport, AFixedFormatStaysAndLeavingGivesNothing)
{
    user.expect(dialogTitle, [](DrivenWindow& dialog) {
        dialog.type("carta");
        EXPECT_FALSE(dialog.field("Formato de exportación")->isEnabled());
        dialog.click("Confirmar");
    });
    // Scripts for the same title are used in the order they were queued: this one serves the
    // second call, whose Esc yields an empty result.
    user.expect(dialogTitle, [](DrivenWindow& dialog) { dialog.press("Esc"); });
    EXPECT_EQ(wexpxls(ctx, "RTF").value().file, "CARTA.RTF");
    EXPECT_FALSE(wexpxls(ctx));
}

} // namespace
} // namespace telvoran
