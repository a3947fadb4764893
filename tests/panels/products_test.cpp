/*
 * Checks the four product lists and the chooser that opens them, against a small catalogue built
 * afresh for each test. Catalogue holds the rows and the shared table of searches, and takes the
 * installation as a parameter so that the same searches run on two of them. Windows are scripted
 * by title before openForm is called; a chooser script can lead to further windows, whose scripts
 * must also be waiting by then. The later tests follow a choice, a cancelled search and the add
 * key through to the caller.
 */
#include "panels_fixture.h"

#include "tables/folders.h"
#include "tables/parties.h"
#include "tables/preferences.h"
#include "tables/products.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

const QString chooser = "Seleccionar Productos";
const std::map<QString, QString> titles{
    {"wselprd2", "Selecc.Producto x Código"},
    {"wselprd3", "Selecc.Producto x Cód.Altern."},
    {"wselprd5", "Selecciona Producto por Asignado"},
    {"wselprdacr", "Sel Producto por Proveedor"},
};

// The base decides which database the catalogue lives in; being a template parameter, its members
// have to be reached through this->.
template <typename Installation>
class Catalogue : public Installation {
protected:
    void SetUp() override
    {
        // The base may skip the test during its own set-up, and the rows must not be added in that
        // case.
        Installation::SetUp();
        if (this->IsSkipped())
            return;
        this->add({FAMILI::Cod_famili(1), FAMILI::Des_famili("ROPA")});
        this->add({MEDIDA::Cod_medida(1), MEDIDA::Des_medida("Unidad")});
        this->add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10), SUBFAM::SFamDesc("CAMISAS"), SUBFAM::Cod_medida(1),
                   SUBFAM::VenActua("S"), SUBFAM::StkActua("S")});
        // Family 2 carries the ComActua and PdxActua flags and family 1 the VenActua and StkActua
        // ones, so a module argument separates product 2 from 1 and 3. Family 3 has no subfamily
        // row, which leaves product 4 without one.
        this->add({SUBFAM::Cod_famili(2), SUBFAM::SFamCod(10), SUBFAM::ComActua("S"), SUBFAM::PdxActua("S")});
        addProduct(1, "CAMISA", 1, "B9", "ab-1", 7);
        addProduct(2, "TELA", 2, "AZ", "AB-2", 8);
        addProduct(3, "CAMISÓN", 1, "AZ", "ñu", 7);
        addProduct(4, "SIN SUBFAMILIA", 3, "A9Z", "", 0);
        addProduct(5, "CAMISA RETIRADA", 1, "AZ", "AB", 7);
        // Product 5 would match many of the searches by name, code or supplier, so its absence
        // from the results shows that withdrawn products are left out.
        this->db.update({PRODUC::DSTK_BAJA_("S")}, {PRODUC::Cod_prod(5)});
        // Product 4 ends with NULL rather than an empty text; the search for "_" in wselprd5 still
        // expects it, and expects it first.
        this->db.execute("UPDATE PRODUC SET DSTK_COD_P = NULL WHERE Cod_prod = 4");
    }

    void addProduct(int code, const char* name, int family, const char* alternative, const char* assigned, int supplier)
    {
        this->add({PRODUC::Cod_prod(code), PRODUC::Des_prod(name), PRODUC::Cod_famili(family), PRODUC::SFamCod(10),
                   PRODUC::ProdCodAlt(alternative), PRODUC::DSTK_COD_P(assigned), PRODUC::DSTK_PROVE(supplier)});
    }

    void checkEverySearch()
    {
        // The last text holds the codes in listed order. In wselprd2 the first two arguments are
        // lower bounds: from code 2 and alternative "AA", product 4 falls out because A9Z sorts
        // before AA. In wselprd5 case is ignored when matching but not when sorting, so "Ab" gives
        // AB-2 before ab-1. "Ñ__" finds the two-letter "ñu", so its third place is met without a
        // visible character.
        const std::tuple<QString, Arguments, QString> cases[] = {
            {"wselprd2", {0_dec, "", "", "   "}, "1234"},     {"wselprd2", {2_dec, "AA", "", ""}, "23"},
            {"wselprd2", {0_dec, "", "CAMIS_N", ""}, "3"},    {"wselprd2", {0_dec, "", "", "VEN"}, "13"},
            {"wselprd2", {0_dec, "", "", "STK"}, "13"},       {"wselprd2", {0_dec, "", "", "PDX"}, "2"},
            {"wselprd2", {0_dec, "", "", "XYZ"}, "2"},        {"wselprd3", {9_dec, "A", "", ""}, "423"},
            {"wselprd3", {9_dec, "AZ", "C", ""}, "3"},        {"wselprd3", {9_dec, "A9Z", "", ""}, "4"},
            {"wselprd3", {9_dec, "_9", "", ""}, "41"},        {"wselprd5", {9_dec, "Ab", 0_dec, "", ""}, "21"},
            {"wselprd5", {9_dec, "a%1", 0_dec, "", ""}, "1"}, {"wselprd5", {9_dec, "ab", 8_dec, "", ""}, "2"},
            {"wselprd5", {9_dec, "Ñ__", 0_dec, "", ""}, "3"}, {"wselprd5", {9_dec, "_", 0_dec, "", ""}, "4213"},
            {"wselprdacr", {9_dec, 7_dec, "", ""}, "13"},     {"wselprdacr", {9_dec, 7_dec, "", "COM"}, ""},
        };
        for (const auto& [name, arguments, expected] : cases) {
            QString codes;
            // Takes the first character of the row as the code, which works only while catalogue
            // codes have a single digit.
            for (const QString& row : this->listed(titles.at(name), name, arguments))
                codes += row.front();
            EXPECT_EQ(codes, expected) << name.toStdString() << " " << toText(arguments[1]).toStdString();
        }
    }
};

using Products = Catalogue<PanelsTest>;
using ProductsOnPostgres = Catalogue<PostgresPanelsTest>;

TEST_F(Products, EachListSearchesByItsOwnArguments)
{
    checkEverySearch();
}

TEST_F(ProductsOnPostgres, EachListSearchesByItsOwnArguments)
{
    // Patterns, accents and sort order depend on the database, so the same cases must give the
    // same codes in the same order here.
    checkEverySearch();
}

TEST_F(Products, RowsShowTheirSubfamilyAndTheUserNarrowsByAttributeAndFamily)
{
    EXPECT_THAT(listed(titles.at("wselprd5"), "wselprd5", {0_dec, "ab", 7_dec}),
                ElementsAre("1|ab-1|CAMISA|1|10|UNIDAD| VS"));

    user.expect(titles.at("wselprd2"), [](DrivenWindow& panel) {
        EXPECT_EQ(panel.rows().first(), "1|B9|CAMISA|UNIDAD|ab-1| VS");
        // Both names are padded to 30 characters with one blank between them: ROPA takes 26 blanks
        // plus that one, CAMISAS 23.
        EXPECT_TRUE(panel.shows("ROPA" + QString(27, u' ') + "CAMISAS" + QString(23, u' ')));
        // The panel opened for VEN, which excludes product 4 for lack of a subfamily. End changes
        // that first filter, and without it typing family 3 could not bring the product up.
        panel.press("Shift+Tab Shift+Tab End Tab");
        panel.type("3");
        panel.press("Tab");
        EXPECT_THAT(panel.rows(), ElementsAre("4|A9Z|SIN SUBFAMILIA|||"));
        panel.press("Esc");
    });
    openForm(ctx, "wselprd2", 0, "", "", "VEN");
}

TEST_F(Products, TheChooserOpensTheFirstListThatFitsAndClosesWithItsChoice)
{
    // The typed texts overlap to show which list wins: an alternative code beats an assigned one
    // and a supplier, an assigned code beats a supplier, and a supplier beats a product code. "
    // X", with its leading blank, does not count as an alternative code.
    const std::tuple<QStringList, QString, int> cases[] = {
        {{"t", "", "", "", ""}, "wselprd2", 2},    {{"", "3", " X", "", ""}, "wselprd2", 3},
        {{"", "", "b", "ñ", "8"}, "wselprd3", 1},  {{"", "", "", "ab", "7"}, "wselprd5", 1},
        {{"", "4", "", "", "8"}, "wselprdacr", 2}, {{"nada", "", "", "", ""}, "wselprd2", 0},
    };
    for (const auto& [typed, list, chosen] : cases) {
        // The init-capture gives the texts a name of their own, since a structured binding cannot
        // be captured directly before C++20.
        user.expect(chooser, [&texts = typed](DrivenWindow& dialog) {
            for (const QString& text : texts) {
                dialog.type(text);
                dialog.press("Enter");
            }
        });
        expectKeys(titles.at(list), "Enter");
        // Starts at 77, a code not in the catalogue, so an untouched value differs from the 0
        // expected when the list is empty.
        qint64 product = 77;
        openForm(ctx, "wselprod", product, "   ");
        EXPECT_EQ(product, chosen);
        EXPECT_EQ(forms.status(), "");
    }
}

TEST_F(Products, ASearchLeftWithoutAChoiceNeverReachesTheCaller)
{
    add({ACREED::Nro_acreed(1008)});
    user.expect(chooser, [](DrivenWindow& dialog) {
        dialog.press("F4 Tab Tab Tab Tab F4");
        EXPECT_EQ(dialog.text("Proveedor ="), "1,008");
        dialog.screenshot("wselprod");
        dialog.press("Enter F4");
        EXPECT_EQ(dialog.text("Proveedor ="), "0");
        dialog.press("Esc");
    });
    // These run while the chooser is still open: its second F4 picks creditor 1008, Enter opens
    // the supplier's list, and the last F4 is cancelled, which resets the supplier to 0.
    expectKeys("Seleccionar Acreedores", "F5 Alt+C");
    expectKeys(titles.at("wselprdacr"), "Esc");
    expectKeys("Seleccionar Acreedores", "Esc");
    qint64 product = 77;

    openForm(ctx, "wselprod", product, "VEN");

    EXPECT_EQ(product, 77);
}

TEST_F(Products, AddOpensTheInstallationsScreenUnlessSalesPricesAreForced)
{
    standIn("tprdnew", {Decimal(9)});
    standIn("tkwyprdnew", {Decimal(9)});
    // Presses F6 once in the chooser and once in the list it opens, so two entries are expected.
    // Exchanging both logs for empty ones keeps a run from seeing the entries of the one before.
    const auto addFromChooserAndList = [&](const QString& module) {
        expectKeys(chooser, "F6 Alt+C Esc");
        expectKeys(titles.at("wselprd2"), "F6 Esc");
        openForm(ctx, "wselprod", 0, module);
        return std::exchange(calls, {}) + std::exchange(op.errors, {});
    };

    EXPECT_EQ(addFromChooserAndList("VEN"), QStringList(2, "tprdnew(0)"));
    add({PREFVE::PrefCod(0), PREFVE::PrefBeHave("F")});
    add({FOLDER::CarpTipo("KWY"), FOLDER::CarpNro(1)});
    // Two errors and no call: the refusal comes before any screen is opened. The same preference
    // does not hold back module COM.
    EXPECT_EQ(addFromChooserAndList("VEN"), QStringList(2, "No Permite Agregar Producto si Precio es Forzado"));
    EXPECT_EQ(addFromChooserAndList("COM"), QStringList(2, "tkwyprdnew(0)"));
}

} // namespace
} // namespace telvoran
