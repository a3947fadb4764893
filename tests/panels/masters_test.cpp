/*
 * Drives the selection panels of the master tables by typing filters and pressing keys, then
 * checks the rows shown, the key handed back and the screen called to add a row. A test first adds
 * rows, then registers with user.expect a script for the window of a given title, and then opens
 * the form, which runs that script before it returns. standIn replaces the screens that a panel
 * calls, while calls and op.errors collect what the panel did. ModelsInEveryForm puts one set of
 * checks to both SQLite and PostgreSQL.
 */
#include "panels_fixture.h"

#include "tables/accounts.h"
#include "tables/attributes.h"
#include "tables/currencies.h"
#include "tables/folders.h"
#include "tables/maps.h"
#include "tables/parties.h"
#include "tables/places.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/taxes.h"

namespace telvoran {
namespace {

using testing::ElementsAre;
using MasterPanels = PanelsTest;

/// A panel over one table, and a row of that table.
struct Master {
    QString name;
    QString title;
    /// The key first, and then the columns of the other filters, in the order of their fields.
    ColumnValues row;
    /// What is typed into each field to find that row.
    QStringList filters;
    // The row as the panel formats it, with its columns joined by "|". This can differ from what
    // is stored: "ACCesorios" is shown in capitals, map type "P" as "Personalizado" and account
    // 110101001 as "1,1,01,01,001".
    QString shown;
    /// The screen that "Agregar" calls, or its error box.
    QString adds;
};

TEST_F(MasterPanels, EachFiltersItsOwnColumnsHandsBackItsKeyAndOpensItsScreen)
{
    // clang-format off
    const Master masters[] = {
        {"wselgrup", "Seleccionar Grupos", {GRUPOS::ProdGrupCo(5), GRUPOS::ProdGrupDe("ACCesorios")},
         {"5", "acc"}, "5|ACCESORIOS", "tprodgr(0)"},
        {"wselorig", "Selección de Orígenes", {ORIGEN::OrigNro(5), ORIGEN::OrigDes("CHINA"), ORIGEN::OrigCod("RP")},
         {"5", "ch", "rp"}, "5|RP|CHINA", "torigen()"},
        {"wseltalle", "Selección de Talles", {TALLES::TalleNro(5), TALLES::TalleCod("XL"), TALLES::TalleDes("EXTRA")},
         {"5", "x", "ex"}, "5|XL|EXTRA", "ttalles()"},
        {"wselvari", "Selección de Variantes", {VARIAN::VariNro(5), VARIAN::VariCod("RAY"), VARIAN::VariDes("a rayas")},
         {"5", "r", "a r"}, "5|RAY|a rayas", "tvarian()"},
        {"wselcolr", "Selección de Colores",
         {COLOR::ColrCod(5), COLOR::ColrAbrv("NAR"), COLOR::ColrDes("ÁMBAR"), COLOR::ColrRed(255), COLOR::ColrGreen(191)},
         {"5", "n", "ám"}, "5|NAR|ÁMBAR|255|191|0", "tcolor(-1,INS)"},
        {"wselmapa", "SelMapa", {MAPA::MapaCod(5), MAPA::MapaDes("TELAS"), MAPA::MapaTipo("P")},
         {"5", "t"}, "5|TELAS|Personalizado", "tmapa()"},
        {"wselfami", "Seleccionar Familias",
         {FAMILI::Cod_famili(5), FAMILI::Des_famili("CALZADO"), FAMILI::FamiMastPi(1000), FAMILI::FamiMastTe(9'999'999'999),
          FAMILI::FamiLiFiTe("S")},
         {"5", "c"}, "5|CALZADO|1000|9999999999|S", "tfamili(0)"},
        {"wseliva", "Seleccionar Ivas", {IVAS::Cod_iva(5), IVAS::Des_res_iv("BASICO")},
         {"5", "b"}, "5|BASICO", "tivas(0)"},
        {"wselrubro", "Selección de un Rubro", {RUBROS::Cod_rubro(110101001), RUBROS::Nom_rubro("CAJA")},
         {"110101001", "c"}, "1,1,01,01,001|CAJA", "tplanct(0)"},
        {"wselmone", "Seleccionar Monedas", {MONEDA::Cod_moneda(5), MONEDA::Nom_moneda("EURO")},
         {"5", "e"}, "5|EURO", "Solo Permite seleccionar"},
        {"wselctipo", "Selección de Tipo de Carpeta", {CARPTI::CarpTipo("IMPO"), CARPTI::CarpTipoDe("DESPACHOS")},
         {"i", "d"}, "IMPO|DESPACHOS", "Solo Permite seleccionar"},
    };
    // clang-format on
    for (const char* screen : {"torigen", "ttalles", "tvarian", "tmapa"})
        standIn(screen);
    // The 9 is a value that the panels do not pass: the log must show the 0 that comes from the
    // panel itself, and the key handed back must still be 5.
    for (const char* screen : {"tprodgr", "tfamili", "tivas", "tplanct"})
        standIn(screen, {Decimal(9)});
    standIn("tcolor", {Decimal(9), QString()});

    for (const Master& master : masters) {
        SCOPED_TRACE(master.name.toStdString());
        add(master.row);
        // Calls and errors pile up across the loop, so they are emptied before a panel is opened;
        // otherwise the single entry expected at the end would be joined by those of earlier
        // panels.
        calls.clear();
        op.errors.clear();
        user.expect(master.title, [&](DrivenWindow& panel) {
            // Each pass puts a value that matches nothing into one field and the right values into
            // the rest, so a filter that had no effect would let the row through. With two
            // filters, passes 0 and 1 must list nothing, and pass 2, where no field is wrong, must
            // list the row.
            for (qsizetype wrong = 0; wrong <= master.filters.size(); ++wrong) {
                // One Shift+Tab for each filter leads from the list back to the first field,
                // because Enter in the last field has moved on to the list.
                panel.press(QString("Shift+Tab ").repeated(master.filters.size()));
                for (qsizetype field = 0; field < master.filters.size(); ++field) {
                    panel.type(field == wrong ? "999999999" : master.filters[field]);
                    panel.press("Enter");
                }
                EXPECT_EQ(panel.rows(), wrong < master.filters.size() ? QStringList() : QStringList{master.shown});
            }
            panel.screenshot(master.name);
            panel.press("F6 Alt+C");
        });
        // The panel is opened without arguments and must still hand back its key, as the one
        // argument in the list afterwards.
        Arguments arguments;
        forms.open(ctx, master.name, arguments);

        EXPECT_EQ(arguments, Arguments{master.row.front().value});
        // Exactly one entry is allowed in both lists together: either the screen was called or the
        // error box appeared, never both.
        EXPECT_THAT(calls + op.errors, ElementsAre(master.adds));
    }
}

/// Models whose codes and names were stored in the forms that other programs and earlier versions leave: composed,
/// with the accent apart, with the Angstrom sign for Å and the Kelvin sign for K, and with two accents in another
/// order than Unicode's; and a year of one.
template <typename Panels>
class ModelsInEveryForm : public Panels {
protected:
    void SetUp() override
    {
        Panels::SetUp();
        // A skip in the base SetUp ends only that function, not this one. Without this check, the
        // statements below would run although the base has not finished setting up.
        if (this->IsSkipped())
            return;
        this->add({ANIOS::Cod_modelo("CAMISÓN"), ANIOS::ModeAnio(2024)});
        // add would store the composed form, so the accent is set apart afterwards with plain SQL.
        // There is no WHERE, so the statement changes every row of ANIOS.
        ASSERT_TRUE(this->db.execute("UPDATE ANIOS SET Cod_modelo = ?", {QString("CAMISO\u0301N")}));
        const std::pair<QString, QString> stored[] = {
            {"CAMISO\u0301N", "CAMISO\u0301N DE NOCHE"},
            {"CAMISOLA", "CAMISOLA"},
            {"CAFÉ-1", "CAFÉ-1"},
            {"CAFE\u0301-2", "CAFE\u0301-2"},
            {"CAFE", "CAFE"},
            {"CAFEA", "CAFEA"},
            {"CAFF", "CAFF"},
            {"CAFZ", "CAFZ"},
            {"\u212bNGSTROM", "\u212bNGSTROM"},
            {"O\u0301\u031bX", "O\u0301\u031bX"},
            {"BETA", "BETA"},
            {"\u212a9", "\u212a9"},
        };
        int place = 0;
        for (const auto& [code, name] : stored) {
            // Stored as they are, past the composing that the program's own writes do.
            const QString key = QString("M%1").arg(++place);
            this->add({COMODE::Cod_modelo(key)});
            ASSERT_TRUE(this->db.execute("UPDATE COMODE SET Cod_modelo = ?, Des_modelo = ? WHERE Cod_modelo = ?",
                                         {code, name, key}));
        }
        this->db.commit();
    }

    /// The rows that the models panel lists with those filters typed, read as characters, in their order.
    QStringList rowsListed(const QString& fromCode, const QString& byName)
    {
        // Filled by the script while the form is open, and so read only after forms.open returns.
        // The script has to copy the rows before Esc closes the panel.
        QStringList rows;
        this->user.expect("Seleccionar Modelos", [&](DrivenWindow& panel) {
            // Two steps back from the list reach the code field; the Enter after the code then
            // moves on to the name.
            panel.press("Shift+Tab Shift+Tab");
            panel.type(fromCode);
            panel.press("Enter");
            panel.type(byName);
            panel.press("Enter");
            rows = panel.rows();
            panel.screenshot("wselmode-every-form");
            panel.press("Esc");
        });
        Arguments arguments;
        this->forms.open(this->ctx, "wselmode", arguments);
        // Composing makes the stored forms comparable with the literals in the tests: the Kelvin
        // sign becomes K, and O with U+0301 and U+031B, in either order, becomes U+1EDA. Only the
        // result is composed here, so a panel that failed to match a separate accent would still
        // be caught by a missing row.
        for (QString& row : rows)
            row = row.normalized(QString::NormalizationForm_C);
        return rows;
    }

    void checkListed()
    {
        // The filters are typed with a composed Ó while the stored code and name have the accent
        // apart, so a plain comparison of the stored text would find nothing.
        EXPECT_EQ(rowsListed("camisón", "camisón d"), QStringList{"CAMISÓN|CAMISÓN DE NOCHE"});
        EXPECT_EQ(this->listed("Seleccionar Año de Variante", "wselanio", {QString("CAMISÓN"), Decimal(0)}),
                  QStringList{"2024"});

        // Worked out by hand from the characters' codes: É is U+00C9, above every capital; Å, U+00C5, is below
        // Æ, U+00C6, though the Angstrom sign, U+212B, is above it; Ớ is U+1EDA; the Kelvin sign is K, U+004B.
        const std::tuple<QString, QString, QStringList> cases[] = {
            {"café",
             "",
             {"CAFÉ-1", "CAFÉ-2", "CAMISOLA", "CAMISÓN", "K9",
              "Ớ"
              "X",
              "ÅNGSTROM"}},
            {"caff",
             "",
             {"CAFF", "CAFZ", "CAFÉ-1", "CAFÉ-2", "CAMISOLA", "CAMISÓN", "K9",
              "Ớ"
              "X",
              "ÅNGSTROM"}},
            {"æ",
             "",
             {"Ớ"
              "X"}},
            {"å",
             "",
             {"Ớ"
              "X",
              "ÅNGSTROM"}},
            {"ớ",
             "",
             {"Ớ"
              "X"}},
            {"", "cafe", {"CAFE", "CAFEA"}},
            {"", "café", {"CAFÉ-1", "CAFÉ-2"}},
            {"", "caf_-", {"CAFÉ-1", "CAFÉ-2"}},
            {"", "cafe_", {"CAFE", "CAFEA"}},
            {"", "å", {"ÅNGSTROM"}},
            {"",
             "ớx",
             {"Ớ"
              "X"}},
            {"", "k9", {"K9"}},
            {"cafe", "%2", {"CAFÉ-2"}},
        };
        for (const auto& [fromCode, byName, codes] : cases) {
            QStringList listed = rowsListed(fromCode, byName);
            // Only the code is compared, which is the part before the first "|".
            for (QString& row : listed)
                row = row.section(u'|', 0, 0);
            // Both lists are sorted alike, so these cases check which models are listed and not in
            // what order.
            listed.sort();
            QStringList expected = codes;
            expected.sort();
            EXPECT_EQ(listed, expected) << fromCode.toStdString() << " " << byName.toStdString();
        }
    }
};

using ModelsInEveryFormOnSqlite = ModelsInEveryForm<PanelsTest>;
using ModelsInEveryFormOnPostgres = ModelsInEveryForm<PostgresPanelsTest>;

TEST_F(ModelsInEveryFormOnSqlite, AreListedExactlyWhereTheirCharactersMeetTheFiltersAndTheirYearsToo)
{
    checkListed();
}

TEST_F(ModelsInEveryFormOnPostgres, AreListedExactlyWhereTheirCharactersMeetTheFiltersAndTheirYearsToo)
{
    checkListed();
}

TEST_F(MasterPanels, MapsOfOtherTypesAreNotListedAndEnterConfirmsOnlyInTheLastColumn)
{
    // Type X must stay out of the list, which leaves map 2 as the only one to choose.
    add({MAPA::MapaCod(1), MAPA::MapaTipo("X")});
    add({MAPA::MapaCod(2), MAPA::MapaTipo("E")});
    // The list has three columns, so the first two Enters only move along the row and the third
    // confirms it.
    expectKeys("SelMapa", "Enter Enter Enter");
    int map = 0;

    openForm(ctx, "wselmapa", map);

    EXPECT_EQ(map, 2);
}

TEST_F(MasterPanels, ColoursAreAddedUntilTheScreenIsLeftWithoutOne)
{
    QStringList typed{"ROJO", "AZUL"};
    // Plays a user who saves two colours and then leaves: the first two calls add ROJO as 1 and
    // AZUL as 2, and the third answers -2, which ends the adding. Without that answer, the panel
    // would go on calling the screen.
    standIn("tcolor", {Decimal(0), QString()}, [&](Arguments& arguments) {
        if (typed.isEmpty())
            arguments[0] = Decimal(-2);
        else
            add({COLOR::ColrCod(count("COLOR") + 1), COLOR::ColrAbrv(typed.takeFirst())});
    });
    user.expect("Seleccionar Color", [](DrivenWindow& panel) {
        EXPECT_EQ(panel.focus(), "Abreviación ::");
        panel.press("F6");
        // One press of F6 has added both colours. They are listed by abbreviation, so AZUL comes
        // before ROJO despite its higher code.
        EXPECT_THAT(panel.rows(), ElementsAre("2|AZUL||0|0|0", "1|ROJO||0|0|0"));
        panel.screenshot("wselcolr2");
        panel.press("Esc");
    });
    openForm(ctx, "wselcolr2", 0);
    EXPECT_EQ(calls, QStringList(3, "tcolor(-1,INS)"));

    // Over an open colour screen, which cannot answer, "Agregar" must still end.
    standIn("tcolor", {Decimal(0), QString()}, [&](Arguments&) { openForm(ctx, "wselcolr2", 0); });
    expectKeys("Seleccionar Color", "F6 Esc");
    openForm(ctx, "tcolor");
}

TEST_F(MasterPanels, SubfamiliesAreThoseOfOneFamilyAndComeBackInTheSecondArgument)
{
    add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10)});
    // Only a capital S shows a letter: VenActua and CstActua give V and T, while the "s" and the
    // "N" leave blanks.
    add({SUBFAM::Cod_famili(2), SUBFAM::SFamCod(20), SUBFAM::SFamAbrv("Bota"), SUBFAM::SFamDesc("Botas"),
         SUBFAM::VenActua("S"), SUBFAM::CstActua("S"), SUBFAM::ComActua("s"), SUBFAM::StkActua("N")});
    standIn("tfamipa", {Decimal(0)});
    user.expect("Seleccionar SubFamilia", [](DrivenWindow& panel) {
        EXPECT_THAT(panel.rows(), ElementsAre("20|Bota|BOTAS| V  T"));
        panel.screenshot("wselsfam");
        // F6 has to pass the family on to tfamipa, and Enter then replaces the 99 with the chosen
        // subfamily while the family stays 2.
        panel.press("F6 Enter");
    });
    int family = 2;
    int subfamily = 99;

    openForm(ctx, "wselsfam", family, subfamily);

    EXPECT_EQ(std::pair(family, subfamily), std::pair(2, 20));
    EXPECT_THAT(calls, ElementsAre("tfamipa(2)"));
}

TEST_F(MasterPanels, ASubfamilysUnitPackingAndElaborationAreChosenByNameAndNeverAdded)
{
    add({MEDIDA::Cod_medida(1), MEDIDA::Des_medida("UNIDAD")});
    add({MEDIDA::Cod_medida(2), MEDIDA::Des_medida("KILO")});
    add({EMPAQU::EmpaCod(4), EMPAQU::EmpaDes("CAJA")});
    add({EMPAQU::EmpaCod(5), EMPAQU::EmpaDes("BOLSA")});
    // An elaboration is offered only with the section that names it.
    add({ELABOR::ElabCod(7)});
    add({ELABOR::ElabCod(8)});
    add({SECCIO::Cod_seccio(8), SECCIO::Des_seccio("PANADERIA")});
    // "pa" fits this name as well as PANADERIA, but no elaboration has code 9, so only 8 may be
    // listed. Elaboration 7 is the opposite case, with no section to give it a name.
    add({SECCIO::Cod_seccio(9), SECCIO::Des_seccio("PASTELERIA")});

    const struct {
        const char* name;
        const char* title;
        const char* typed;
        const char* shown;
        int chosen;
    } lists[] = {
        {"wselmedi", "Seleccionar Medidas", "ki", "2|KILO", 2},
        {"wselempa", "Seleccionar Empaques", "bo", "5|BOLSA", 5},
        {"wselelab", "Seleccionar Elaboraciones", "pa", "8|PANADERIA", 8},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        op.errors.clear();
        user.expect(list.title, [&](DrivenWindow& panel) {
            panel.press("Shift+Tab");
            panel.type(list.typed);
            // F6 makes the typed filter take effect but must add nothing here: no screen is called
            // and, unlike in the currency list, no error appears.
            panel.press("F6 Enter");
            EXPECT_THAT(panel.rows(), ElementsAre(list.shown));
            panel.screenshot(list.name);
            panel.press("Enter");
        });
        int code = 0;
        openForm(ctx, list.name, code);
        EXPECT_EQ(code, list.chosen);
        EXPECT_THAT(op.errors, ElementsAre());
    }
    EXPECT_THAT(calls, ElementsAre());
}

TEST_F(MasterPanels, OnlyGroupingAccountsAreParents)
{
    // An account whose last three digits are 000 groups others. 110101001 does not, so it must be
    // missing from the list.
    add({RUBROS::Cod_rubro(100000000), RUBROS::Nom_rubro("ACTIVO")});
    add({RUBROS::Cod_rubro(110101000), RUBROS::Nom_rubro("CAJAS")});
    add({RUBROS::Cod_rubro(110101001), RUBROS::Nom_rubro("CAJA CHICA")});
    user.expect("Seleccionar Rubros Padres", [](DrivenWindow& panel) {
        EXPECT_THAT(panel.rows(), ElementsAre("1,0,00,00,000|ACTIVO", "1,1,01,01,000|CAJAS"));
        panel.screenshot("wverpadr");
        panel.press("Shift+Tab");
        // The _ stands for one character, so the name needs an A in second place: CAJAS has it and
        // ACTIVO does not.
        panel.type("_a");
        panel.press("F6");
        EXPECT_THAT(panel.rows(), ElementsAre("1,1,01,01,000|CAJAS"));
        panel.press("Esc");
    });

    openForm(ctx, "wverpadr", 0);
}

TEST_F(MasterPanels, SuppliersOpenEmptyAndAddThroughTheInstallationsScreen)
{
    // Three of these suppliers fail one filter each: SAMAN has a number below 1500, SADIA a RUC
    // that does not begin with 21, and CASA a name that does not begin with SA. Only 1700 passes
    // all three.
    add({ACREED::Nro_acreed(1400), ACREED::Nom_acreed("SAMAN"), ACREED::Ruc_acreed("210000000011")});
    add({ACREED::Nro_acreed(1500), ACREED::Nom_acreed("SADIA"), ACREED::Ruc_acreed("110000000012")});
    add({ACREED::Nro_acreed(1600), ACREED::Nom_acreed("CASA"), ACREED::Ruc_acreed("210000000013")});
    add({ACREED::Nro_acreed(1700), ACREED::Nom_acreed("SAnta"), ACREED::Ruc_acreed("210000000014")});
    standIn("tacreed", {Decimal(9)});
    standIn("tkwyacreed", {Decimal(9)});
    user.expect("Seleccionar Acreedores", [](DrivenWindow& panel) {
        EXPECT_THAT(panel.rows(), ElementsAre());
        // The panel opens in the name field, so the texts go to name, number and RUC in that
        // order. The number is a lower bound, which is why 1500 lets 1700 through.
        for (const char* typed : {"sa", "1500", "21"}) {
            panel.type(typed);
            panel.press("Enter");
        }
        EXPECT_THAT(panel.rows(), ElementsAre("1,700|SANTA|210000000014"));
        panel.screenshot("wselacre");
        panel.press("F6 Esc");
    });
    openForm(ctx, "wselacre", 0);

    // The flags add up, since the first row stays when the second is added. With KWY alone the
    // panel calls tkwyacreed, and with BRIV beside it tacreed again, as when there is neither.
    for (const char* flag : {"KWY", "BRIV"}) {
        add({FOLDER::CarpTipo(flag), FOLDER::CarpNro(1)});
        expectKeys("Seleccionar Acreedores", "F6 Esc");
        openForm(ctx, "wselacre", 0);
    }
    EXPECT_THAT(calls, ElementsAre("tacreed(0)", "tkwyacreed(0)", "tacreed(0)"));
}

TEST_F(MasterPanels, TheSupplierScreensCodesFilterByCodeAndNameAndHandBackTheCode)
{
    struct CodeList {
        QString name;
        QString title;
        ColumnValues row;
        QString typed;
        QString shown;
    };
    // clang-format off
    const CodeList lists[] = {
        {"wselpais", "Seleccionar Paises", {PAISES::Cod_pais(5), PAISES::Des_pais("PERU")}, "5", "5|PERU"},
        {"wseldpto", "Seleccionar Departamentos", {DEPART::Cod_dep(5), DEPART::Des_dep("FLORIDA")}, "5", "5|FLORIDA"},
        {"wselloc", "Seleccionar Localidades", {LOCALI::Cod_loc(5), LOCALI::Des_loc("SARANDI")}, "5", "5|SARANDI"},
        {"wselzona", "Seleccionar Zonas", {ZONAS::ZonaCod("NORT"), ZONAS::ZonaDesc("NORTE")}, "n", "NORT|NORTE"},
        {"wselramo", "Seleccionar Ramos", {RAMOS::Cod_ramo(5), RAMOS::Des_ramo("TEXTIL")}, "5", "5|TEXTIL"},
        {"wselplaz", "Seleccionar Perfiles de Vencimientos", {PERFIL::PlazCod(5), PERFIL::PlazDesc("30 DIAS")}, "5",
         "5|30 DIAS"},
        {"wselpoco", "Seleccionar Políticas Comerciales", {POLITI::PoliCod(5), POLITI::PoliDes("CONTADO")}, "5",
         "5|CONTADO"},
        {"wselcust", "Seleccionar Status de Cuenta", {CUESTT::CueSCod(5), CUESTT::CueSDet("EN JUICIO")}, "5",
         "5|EN JUICIO"},
    };
    // clang-format on
    for (const CodeList& list : lists) {
        SCOPED_TRACE(list.name.toStdString());
        add(list.row);
        user.expect(list.title, [&](DrivenWindow& panel) {
            panel.press("Shift+Tab Shift+Tab");
            panel.type(list.typed);
            panel.press("Enter");
            // The code already matches, so an empty list here proves that the name filter works
            // too.
            panel.type("x");
            panel.press("Enter");
            EXPECT_THAT(panel.rows(), ElementsAre());
            panel.press("Shift+Tab");
            // The name must be the second column of the row and hold text, because std::get throws
            // for any other type. Its first two letters are typed in lower case to show that case
            // does not matter.
            panel.type(std::get<QString>(list.row[1].value).left(2).toLower());
            panel.press("Enter");
            EXPECT_THAT(panel.rows(), ElementsAre(list.shown));
            panel.screenshot(list.name);
            panel.press("Alt+C");
        });
        Arguments arguments{list.row.front().value};
        // The key is blanked so that finding it again proves that the panel wrote it. The blank
        // has the key's own type: text for zones, a number for the others.
        arguments[0] = list.name == "wselzona" ? Value(QString()) : Value(Decimal(0));
        forms.open(ctx, list.name, arguments);
        EXPECT_EQ(arguments, Arguments{list.row.front().value});
    }
}

TEST_F(MasterPanels, PurchaseListsAloneAreOfferedAndAWithholdingLineComesBackWhole)
{
    add({LISTA::Cod_lista(1), LISTA::Des_lista("PUBLICO"), LISTA::Cod_moneda(1)});
    // Only this list has ListaTipo "C", so Enter on the first row must give 100501 and not the
    // public list 1.
    add({LISTA::Cod_lista(100501), LISTA::Des_lista("PROV501 $"), LISTA::Cod_moneda(1), LISTA::ListaTipo("C")});
    expectKeys("Seleccionar Listas de Compra", "Enter");
    int list = 0;
    openForm(ctx, "wselcpre", list);
    EXPECT_EQ(list, 100501);

    add({DGIRLIN::DGIRForm(2181), DGIRLIN::DGIRLin(1), DGIRLIN::DGiRDesc("IRPF"), DGIRLIN::DGIRTasa(7)});
    add({DGIRLIN::DGIRForm(2181), DGIRLIN::DGIRLin(2), DGIRLIN::DGiRDesc("IRAE"), DGIRLIN::DGIRTasa(3)});
    user.expect("Seleccionar Lineas de Retención DGI", [](DrivenWindow& panel) {
        EXPECT_THAT(panel.rows(), ElementsAre("2181|1|IRPF|7.00", "2181|2|IRAE|3.00"));
        panel.screenshot("wseldgirlin");
        // Down moves to the second line. Both rows share form 2181, so the form alone would not
        // tell them apart and the line number has to come back with it.
        panel.press("Down Enter");
    });
    int form = 0;
    int line = 0;
    openForm(ctx, "wseldgirlin", form, line);
    EXPECT_EQ(std::pair(form, line), std::pair(2181, 2));
}

} // namespace
} // namespace telvoran
