/*
 * Opens a panel over two groups and exports its rows from the menu of a heading, to a text file
 * through the dialog and to a workbook. Windows are worked by scripts given to user.expect, which
 * have to be in place before the form opens. The last test calls the dialog directly.
 */
#include "forms/export/export_dialog.h"
#include "forms/panel/panel_window.h"
#include "platform/os/files.h"
#include "support/tool_output.h"
#include "support/widgets/form_fixture.h"
#include "tables/attributes.h"

#include <QTimer>

namespace telvoran {
namespace {

constexpr const char* dialogTitle = "Exportación a un archivo";

class GridExport : public FormTest {
protected:
    GridExport()
    {
        // In the exported files Ñ shows the encoding, 1234 the format of numbers, and =A1 whether
        // text stays text.
        add({GRUPOS::ProdGrupCo(1), GRUPOS::ProdGrupDe("NIÑOS")});
        add({GRUPOS::ProdGrupCo(1234), GRUPOS::ProdGrupDe("=A1")});
        forms.add(panelForm("panel", {Decimal(0)}, [](Context&, Arguments&) { return groups(); }));
    }

    static PanelDefinition groups()
    {
        return {.heading = {"Grupos", "WGrupos", 100},
                .list = {.columns = {{"Código", GRUPOS::ProdGrupCo}, {"Descripción", GRUPOS::ProdGrupDe}},
                         .order = {GRUPOS::ProdGrupCo}}};
    }

    /// Opens the panel, and takes the n-th entry of the menu of its heading.
    void expectMenuEntry(int entry)
    {
        user.expect("Grupos", [entry](DrivenWindow& panel) {
            // The menu holds up clickHeading until an entry is taken, so the keys are queued first
            // and arrive while it is open. One Down reaches entry 1.
            QTimer::singleShot(0, [entry] {
                for (int step = 0; step < entry; ++step)
                    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
            });
            panel.clickHeading(1, Qt::RightButton);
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
    // Answers are used in order: No leaves the old file alone, and the Yes that follows lets it be
    // overwritten.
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

    EXPECT_EQ(op.questions.value(0), "El archivo GRUPOS.TXT ya existe, ¿ desea sobreescribirlo ?");
    // The text file has no heading line, writes Ñ as the single byte D1, puts text in quotes and
    // leaves numbers plain.
    EXPECT_EQ(readFile("grupos.txt"), "1\t\"NI\xD1OS\"\r\n1234\t\"=A1\"\r\n");
}

TEST_F(GridExport, AWorkbookIsOpenedWithTheDesktopsApplication)
{
    expectMenuEntry(3);
    openPanel();
    ASSERT_EQ(host.opened.size(), 1);
    // The workbook does have headings, in capitals with an underscore for each accented letter,
    // and shows 1234 as 1,234.
    EXPECT_EQ(sheetRows(host.opened[0]), QStringList({"C_DIGO|DESCRIPCI_N", "1|NIÑOS", "1,234|=A1"}));
    removeFile(host.opened[0]);
}

TEST_F(GridExport, AFixedFormatStaysAndLeavingGivesNothing)
{
    user.expect(dialogTitle, [](DrivenWindow& dialog) {
        dialog.type("carta");
        // The caller has given the format, so the dialog shows it but does not let it be changed.
        EXPECT_FALSE(dialog.field("Formato de exportación")->isEnabled());
        dialog.click("Confirmar");
    });
    // Scripts are used in order, so this one leaves the second dialog, which then returns no
    // value.
    user.expect(dialogTitle, [](DrivenWindow& dialog) { dialog.press("Esc"); });
    EXPECT_EQ(wexpxls(ctx, "RTF").value().file, "CARTA.RTF");
    EXPECT_FALSE(wexpxls(ctx));
}

} // namespace
} // namespace telvoran
