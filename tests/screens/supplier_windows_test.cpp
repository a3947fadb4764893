/*
 * Works the supplier screen "tkwyacreed" and the creditor screen "tacreed" in real windows,
 * directly or from the selection panel "wselacre". Scripts are queued in the order in which their
 * windows open, also for windows nested in one another, and openForm then sets the whole chain
 * going. Inside a script the screen's texts, focus and grid rows are checked; committed() shows
 * what reached the database and boxes() which messages were put up. Two of the tests lock a row
 * from a second connection to see a delete wait for it, and so run on PostgreSQL.
 */
#include "panels/panels.h"
#include "prices/suppliers.h"
#include "screens/screens.h"
#include "support/forms/screen_fixture.h"
#include "support/suppliers.h"
#include "support/widgets/kept_edits.h"
#include "support/widgets/window_driver.h"
#include "tables/accounts.h"
#include "tables/folders.h"
#include "tables/installation.h"
#include "tables/parties.h"
#include "tables/places.h"
#include "tables/prices.h"
#include "tables/taxes.h"

#include <QTest>

#include <QLineEdit>
#include <QTableView>

namespace telvoran {
namespace {

/// The supplier screens in their real windows, worked by keys alone.
template <typename Erp>
class SupplierWindows : public ScreenFixture<Erp> {
protected:
    // The base class depends on the template parameter, so its members are found only through
    // this->.
    SupplierWindows()
    {
        registerPanels(this->forms);
        registerScreens(this->forms);
    }

    void SetUp() override
    {
        ScreenFixture<Erp>::SetUp();
        // A skip in the base SetUp returns from that function alone; without this check the rows
        // would be added to a fixture that was not made ready.
        if (this->IsSkipped())
            return;
        // The rows that the screens look codes up in, such as country 1, department 10 and zone
        // CEN, must be there before a test types them.
        this->add({EMPRES::Cod_empres(0), EMPRES::Des_empres("TIENDAS DEL PLATA S.A.")});
        for (const ColumnValues& row : supplierCodes())
            this->add(row);
    }

    /// Types each text and presses Enter.
    static void fill(DrivenWindow& window, const QStringList& texts)
    {
        for (const QString& text : texts) {
            window.type(text);
            window.press("Enter");
        }
    }

    WindowDriver user;
};

using SupplierWindowsTest = SupplierWindows<ErpTest>;
using SupplierWindowsOfTwoUsers = SupplierWindows<PostgresTest>;

/// Enter through the fields of the four pages, a text for each; "" leaves a field as it is.
void fillPages(DrivenWindow& screen, const QStringList& texts)
{
    // An empty text must not be typed but still costs an Enter, so a list has to name each field
    // up to the one where it stops.
    for (const QString& text : texts) {
        if (!text.isEmpty())
            screen.type(text);
        screen.press("Enter");
    }
}

// The ten fields of the address page, shared by both screens. Zone "cen" is typed in lower case
// although the code is CEN.
const QStringList addressPage{"grecia 3500", "1", "10", "1001", "11800", "cen", "2311 4455", "", "", ""};

// Goes through four windows: the outer panel, the supplier screen, the panel of withholding lines,
// and a second selection panel opened from the screen itself. The supplier found there is then
// deleted while another user holds its status row.
TEST_F(SupplierWindowsOfTwoUsers, ASupplierIsCreatedFoundAgainThroughANestedPanelAndDeletedWithItsLines)
{
    // The creditor test below adds no such row, and there F6 opens "Acreedores" instead of
    // "Proveedores".
    add({FOLDER::CarpTipo("KWY"), FOLDER::CarpNro(1)});
    // The highest number in use; a new supplier gets the next one, 42.
    add({ACREED::Nro_acreed(41), ACREED::Nom_acreed("OTRO")});
    user.expect("Seleccionar Acreedores", [](DrivenWindow& outer) { outer.press("F6 Esc"); });
    user.expect("Proveedores", [this](DrivenWindow& screen) {
        EXPECT_EQ(screen.text("Proveedor"), "42");
        EXPECT_TRUE(screen.shows("Insertar"));
        // Enters 6 + 10 + 18 + 2 = 36 fields and so stops on the last field of the lists page,
        // from where Alt+C confirms.
        fillPages(screen, QStringList{"", "hilanderia", "hilanderia del cerro", "219999830019", "1", ""} + addressPage
                              + QStringList{"2111.001", "30", "10", "20", "30"} + QStringList(13, "")
                              + QStringList{"", ""});
        screen.press("Alt+C");
        EXPECT_EQ(screen.focus(), "DGIRForm");
        screen.screenshot("tkwyacreed-withholding");
        screen.press("F4 Enter Enter");
        EXPECT_EQ(screen.rows(), (QStringList{"2181|2|IRAE|7.00", "|||"}));
        screen.press("Esc");
        fillPages(screen, {"01/02/26 10:30", "1"});
        EXPECT_EQ(screen.rows(), (QStringList{"01/02/26 10:30|1|AL DIA", "||"}));
        screen.press("Esc");
        // Leaving the status rows finishes supplier 42, and the screen turns to the next new one.
        EXPECT_TRUE(screen.shows("Insertar"));
        EXPECT_EQ(screen.text("Proveedor"), "43");

        // The other user now holds the status row, which the delete has to reserve too.
        ASSERT_TRUE(other().findForUpdate({ACRSTT::Nro_acreed(42)}));
        // The lock is given up once one refusal has been recorded, so the next try succeeds.
        // Without this commit the delete would keep meeting the reserved row.
        db.watch([this](const QString&) {
            if (op.errors.size() == 1)
                other().commit();
            return std::nullopt;
        });
        op.answers = {Answer::Yes};
        screen.click("Panel de Selección");
        EXPECT_EQ(screen.text("Proveedor"), "42");
        // The lists were left blank and got numbers of their own: 100000 + 42 and 200000 + 42.
        EXPECT_EQ(committed({ACREED::Nro_acreed, ACREED::ProvLst1, ACREED::ProvLst2}), "41|0|0 42|100042|200042");
        screen.click("Elimina Información");
        // No supplier is left above it, so a new one is offered under the number that is free again.
        EXPECT_TRUE(screen.shows("Insertar"));
        EXPECT_EQ(screen.text("Proveedor"), "42");
        screen.press("Esc");
    });
    user.expect("Seleccionar Lineas de Retención DGI", [](DrivenWindow& lines) { lines.press("Down Enter"); });
    // Has the same title as the outer panel, so it must be queued after it: the first script goes
    // to the first window.
    user.expect("Seleccionar Acreedores", [](DrivenWindow& inner) {
        fillPages(inner, {"HIL", "", ""});
        EXPECT_EQ(inner.rows(), QStringList{"42|HILANDERIA|219999830019"});
        inner.press("Enter");
    });
    openForm(ctx, "wselacre", 0);

    // The refusal comes before the question, so the rows are reserved before the user is asked.
    EXPECT_EQ(boxes(), "ACRSTT   reservado por otro / Eliminar toda la información en Acreedor ?");
    EXPECT_EQ(committed({ACREED::Nro_acreed}), "41");
    EXPECT_EQ(committed({ACRRET::Nro_acreed}), "");
    EXPECT_EQ(committed({ACRSTT::Nro_acreed}), "");
    EXPECT_EQ(committed({LISTA::Cod_lista}), "100042 200042") << "a deleted supplier's lists stay";
}

// The creditor's counterpart, with three differences: the screen opens on an existing record, the
// number is typed by hand, and there is no page for withholding.
TEST_F(SupplierWindowsOfTwoUsers, ACreditorIsCreatedFoundAgainThroughANestedPanelAndDeletedWithItsLines)
{
    add({ACREED::Nro_acreed(3), ACREED::Nom_acreed("OTRO")});
    user.expect("Seleccionar Acreedores", [](DrivenWindow& outer) { outer.press("F6 Esc"); });
    user.expect("Acreedores", [this](DrivenWindow& screen) {
        EXPECT_EQ(screen.text("Proveedor"), "3");
        EXPECT_TRUE(screen.shows("Modificar"));
        // Typing 7, which is not stored, turns the change of creditor 3 into a new entry. The list
        // covers 5 + 10 + 13 + 1 fields and runs straight into the status rows.
        fillPages(screen, QStringList{"7", "estudio mendieta", "", "1234567", "1"} + addressPage
                              + QStringList{"2111.001", "30"} + QStringList(11, "") + QStringList{""});
        EXPECT_EQ(screen.focus(), "Fecha");
        fillPages(screen, {"01/02/26 10:30", "1", "02/02/26 11:00", "2"});
        screen.press("Esc");
        EXPECT_TRUE(screen.shows("Insertar"));
        // No next number is proposed here, unlike on the supplier screen, so the field goes back
        // to 0.
        EXPECT_EQ(screen.text("Proveedor"), "0");

        // Locks the second of the two status rows, which takes the moment in the key as well as
        // the number.
        ASSERT_TRUE(other().findForUpdate(
            {ACRSTT::Nro_acreed(7), ACRSTT::ProvFeStat(DateTime{Date(2026, 2, 2), std::chrono::hours(11)})}));
        db.watch([this](const QString&) {
            // Held through two refusals this time, so the same message must appear twice before
            // the question.
            if (op.errors.size() == 2)
                other().commit();
            return std::nullopt;
        });
        op.answers = {Answer::Yes};
        screen.click("Panel de Selección");
        EXPECT_EQ(screen.text("Proveedor"), "7");
        // N and 45 were never typed: they are what a new creditor starts with. Creditor 3 was
        // stored without them and keeps a blank and 0.
        EXPECT_EQ(committed({ACREED::Nro_acreed, ACREED::ProvApLst, ACREED::ProvRetTOT}), "3||0 7|N|45");
        screen.click("Elimina Información");
        EXPECT_EQ(screen.text("Proveedor"), "0");
        screen.press("Esc");
    });
    user.expect("Seleccionar Acreedores", [](DrivenWindow& inner) {
        fillPages(inner, {"EST", "", ""});
        EXPECT_EQ(inner.rows(), QStringList{"7|ESTUDIO MENDIETA|1234567"});
        inner.press("Enter");
    });
    openForm(ctx, "wselacre", 0);

    EXPECT_EQ(boxes(), "ACRSTT   reservado por otro / ACRSTT   reservado por otro / Eliminar toda la información en "
                       "Acreedor ?");
    EXPECT_EQ(committed({ACREED::Nro_acreed}), "3");
    EXPECT_EQ(committed({ACRSTT::Nro_acreed}), "");
}

TEST_F(SupplierWindowsTest, EveryPageOfBothScreens)
{
    add({ACREED::Nro_acreed(5), ACREED::Nom_acreed("ARAZA"), ACREED::AcreRzSoc("TEXTIL ARAZA S.A."),
         ACREED::Cod_pais(1), ACREED::Cod_dep(10), ACREED::Cod_loc(1001), ACREED::ZonaCod("CEN"), ACREED::Cod_ramo(1),
         ACREED::Cod_imputa(2111.001_dec), ACREED::PlazCod(30), ACREED::ProvApLst("S")});
    add({ACRSTT::Nro_acreed(5), ACRSTT::ProvFeStat(DateTime{Date(2025, 4, 2), std::chrono::hours(9)}),
         ACRSTT::CueSCod(1)});
    add({ACRRET::Nro_acreed(5), ACRRET::DGIRForm(2181), ACRRET::DGIRLin(2)});
    for (const QString& name : {QString("tkwyacreed"), QString("tacreed")}) {
        user.expect(name == "tacreed" ? "Acreedores" : "Proveedores", [name](DrivenWindow& screen) {
            screen.type("5");
            screen.press("Enter");
            // The supplier screen has one page more, for withholding.
            const int pages = name == "tacreed" ? 5 : 6;
            for (int page = 0; page < pages; ++page) {
                screen.screenshot(QString("%1-%2").arg(name).arg(page + 1));
                screen.choose("Sigue");
            }
            // The supplier screen takes one Esc more to leave than the creditor screen.
            screen.press(name == "tacreed" ? "Esc Esc" : "Esc Esc Esc");
        });
        openForm(ctx, name, 0);
    }
}

TEST_F(SupplierWindowsTest, AMomentThatDoesNotExistIsRefusedInItsCellAndInicioGoesOnePageBack)
{
    add({ACREED::Nro_acreed(5), ACREED::Nom_acreed("ARAZA"), ACREED::AcreRzSoc("TEXTIL ARAZA S.A."),
         ACREED::Cod_pais(1), ACREED::Cod_dep(10), ACREED::Cod_loc(1001), ACREED::ZonaCod("CEN"), ACREED::Cod_ramo(1),
         ACREED::Cod_imputa(2111.001_dec), ACREED::PlazCod(30), ACREED::ProvApLst("N")});
    user.expect("Acreedores", [this](DrivenWindow& screen) {
        screen.press("Alt+C");
        EXPECT_EQ(screen.focus(), "Fecha");
        // Digits fill the day, month and year in turn, so this begins with 31/02/24, a day that
        // does not exist.
        screen.type("31022410");
        screen.press("Enter");
        EXPECT_EQ(boxes(), "Campo Fecha fuera de rango");
        EXPECT_EQ(screen.focus(), "Fecha");
        // The refused text is still in the cell; selecting it lets the next entry replace it.
        screen.press("Ctrl+A");
        // 2024 is a leap year, so 29/02/24 is accepted.
        fillPages(screen, {"2902241000", "1"});
        EXPECT_EQ(screen.rows(), (QStringList{"29/02/24 10:00|1|AL DIA", "||"}));
        screen.click("Inicio");
        EXPECT_TRUE(screen.shows("Lista de precios en dólares"));
        EXPECT_FALSE(screen.shows("TAcreed"));
        screen.press("F2");
        EXPECT_TRUE(screen.shows("TAcreed"));
        screen.press("Esc");
    });
    openForm(ctx, "tacreed", 0);
    EXPECT_EQ(committed({ACRSTT::Nro_acreed, ACRSTT::ProvFeStat, ACRSTT::CueSCod}), "5|29/02/24 10:00:00|1");
}

TEST_F(SupplierWindowsTest, AnEmptyMomentLeftEmptyOnTheNewRowGoesToTheRowStoredWithoutOne)
{
    add({ACREED::Nro_acreed(5), ACREED::Nom_acreed("ARAZA"), ACREED::AcreRzSoc("TEXTIL ARAZA S.A."),
         ACREED::Cod_pais(1), ACREED::Cod_dep(10), ACREED::Cod_loc(1001), ACREED::ZonaCod("CEN"), ACREED::Cod_ramo(1),
         ACREED::Cod_imputa(2111.001_dec), ACREED::PlazCod(30), ACREED::ProvApLst("N")});
    // An empty moment is a key like any other, so the empty cell of the new row matches this row.
    add({ACRSTT::Nro_acreed(5), ACRSTT::ProvFeStat(DateTime()), ACRSTT::CueSCod(1)});
    user.expect("Acreedores", [](DrivenWindow& screen) {
        // Ctrl+End moves to the new row, below the stored one.
        screen.press("Alt+C Ctrl+End");
        EXPECT_EQ(screen.focus(), "Fecha");
        screen.press("Enter");
        EXPECT_EQ(screen.focus(), "Status");
        const auto* cell = qobject_cast<QLineEdit*>(screen.widget()->focusWidget());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(), "1") << "the stored row's status is the one shown";
        // Back on row 0: the stored row was found, and no second one with the same key was begun.
        EXPECT_EQ(screen.widget()->findChild<QTableView*>()->currentIndex().row(), 0);
        screen.press("Esc Esc");
    });
    openForm(ctx, "tacreed", 0);
}

TEST_F(SupplierWindowsTest, EditsKeptAfterNoToTheDiscardQuestionAreWrittenUnderTheNumberThatWentBack)
{
    // Stored once for both passes, so the creditor screen starts from the name that the supplier
    // screen has just written.
    for (const auto& [number, name] : {std::pair{5, "ARAZA"}, {6, "BUTIA"}})
        add({ACREED::Nro_acreed(number), ACREED::Nom_acreed(name), ACREED::AcreRzSoc(name), ACREED::Cod_pais(1),
             ACREED::Cod_dep(10), ACREED::Cod_loc(1001), ACREED::ZonaCod("CEN"), ACREED::Cod_ramo(1),
             ACREED::Cod_imputa(2111.001_dec), ACREED::PlazCod(30), ACREED::ProvApLst("N")});
    for (const auto& [form, title, edited] :
         {std::tuple{"tkwyacreed", "Proveedores", "ARAZA S.A."}, {"tacreed", "Acreedores", "TEXTIL ARAZA"}}) {
        SCOPED_TRACE(form);
        const KeptEdits edits{form, title, "Proveedor", "Razón Social", "5", "6", edited};
        // The helper is no member of the fixture, so it is handed a function through which it can
        // read the messages.
        user.expect(title, [&](DrivenWindow& screen) { keepEditsAfterNo(screen, edits, [this] { return boxes(); }); });
        openForm(ctx, form, 0);
        EXPECT_EQ(boxes(), "");
        // Supplier 6 must keep its name: the edits belong to number 5, although 6 was typed in
        // between.
        EXPECT_EQ(committed({ACREED::Nro_acreed, ACREED::AcreRzSoc}), QString("5|%1 6|BUTIA").arg(edited));
    }
}

} // namespace
} // namespace telvoran
