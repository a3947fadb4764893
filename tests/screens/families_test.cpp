/*
 * Drives the families screen and its parametrised variant, where a family and its subfamilies are
 * edited on two levels. The fixture stores the rows that a subfamily must refer to and replaces
 * two procedures with recorders. A test adds its own rows, opens a screen with a family number,
 * sends it text and commands, and compares boxes, shown values and committed rows. Subfamily
 * writes stay uncommitted until the focus returns to the family or the screen closes, so the rows
 * are read after Escape or Exit. The Postgres tests use a second connection to lock or delete rows
 * meanwhile.
 */
#include "installation/workstation.h"
#include "screens/families/family_procedures.h"
#include "screens/families/family_screens.h"
#include "support/forms/screen_fixture.h"
#include "tables/accounts.h"
#include "tables/attributes.h"
#include "tables/folders.h"
#include "tables/installation.h"
#include "tables/parties.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/taxes.h"

namespace telvoran {
namespace {

/// A company with what a subfamily must name: a unit, a packing, a tax, and accounts.
template <typename Erp>
class FamilyScreens : public ScreenFixture<Erp> {
protected:
    void SetUp() override
    {
        ScreenFixture<Erp>::SetUp();
        // A skip in the base's SetUp returns from that method alone, so without this check the
        // inserts below would still run.
        if (this->IsSkipped())
            return;
        this->add({MEDIDA::Cod_medida(1), MEDIDA::Des_medida("UNIDAD")});
        this->add({EMPAQU::EmpaCod(2), EMPAQU::EmpaDes("CAJA")});
        this->add({IVAS::Cod_iva(1), IVAS::Des_res_iv("BASICO")});
        this->add({ELABOR::ElabCod(3)});
        this->add({SECCIO::Cod_seccio(3), SECCIO::Des_seccio("PANADERIA")});
        for (const auto& [imputation, account, name] : {std::tuple{"1141.001", 110301001, "MERCADERIA"},
                                                        {"4111.001", 410101001, "VENTAS"},
                                                        {"5111.001", 510101001, "COSTO DE VENTAS"},
                                                        {"6111.001", 610101001, "CONSUMOS"}}) {
            // An imputation shows the name of the account it points to, so both rows are needed.
            // leadingNumber turns the text 1141.001 into the decimal code.
            this->add({IMPUTA::Cod_imputa(leadingNumber(QString(imputation))), IMPUTA::Cod_rubro(account)});
            this->add({RUBROS::Cod_rubro(account), RUBROS::Nom_rubro(name)});
        }
        // Both procedures must be replaced before a screen is opened with them. This one reads the
        // member when it is called, so a test can still choose the default imputation after SetUp.
        procedures.defaultImputation = [this](Context&, int selector) {
            selectors << selector;
            return defaultImputation;
        };
        procedures.salesImputationChanged = [this](Context&, int family, int subfamily, const Decimal& before,
                                                   const Decimal& after) {
            salesChanges << QString("%1 %2 %3 %4").arg(family).arg(subfamily).arg(before.toString(), after.toString());
        };
    }

    void openFamilies(int family = 0)
    {
        // The list is a member so that a test can compare it after the screen has closed; a local
        // one would be gone by then.
        arguments = {Decimal(family)};
        this->open(tfamili(this->ctx, arguments, procedures));
    }

    void openParametrised(int family)
    {
        arguments = {Decimal(family)};
        this->open(tfamipa(this->ctx, arguments, procedures));
    }

    /// Sends the focus to a field, and types over it.
    void fill(const ColumnInfo& column, const QString& text)
    {
        this->screen->focus(column);
        this->type(text);
    }

    /// A new subfamily of the family on screen, with no more than it needs to be saved.
    void newSubfamily(const QString& code, const QString& description)
    {
        // The three codes name rows of the fixture. Confirm inserts the subfamily but commits
        // nothing yet.
        fill(SUBFAM::SFamCod, code);
        fill(SUBFAM::SFamDesc, description);
        fill(SUBFAM::Cod_medida, "1");
        fill(SUBFAM::ProdIva, "1");
        fill(SUBFAM::EmpaCod, "2");
        this->run(ScreenCommand::Confirm);
    }

    QString subfamilies()
    {
        return this->committed({SUBFAM::Cod_famili, SUBFAM::SFamCod, SUBFAM::SFamDesc, SUBFAM::ComActua,
                                SUBFAM::LoteActua, SUBFAM::PiezActua, SUBFAM::SFamTipo, SUBFAM::Cmo_imputa,
                                SUBFAM::kPrmCod});
    }

    QString families()
    {
        return this->committed({FAMILI::Cod_famili, FAMILI::Des_famili, FAMILI::FamiPct, FAMILI::FamiDecima,
                                FAMILI::FamiLiFiTe, FAMILI::FamiRango});
    }

    /// The value that a field of any level shows.
    QString shows(const ColumnInfo& column) const
    {
        // The level is looked up along with the field, since the column may be on the level
        // without the focus. placeOf throws std::logic_error for a column that the screen does not
        // have.
        const auto place = this->screen->placeOf(column);
        return place.level.field(place.field).mask.format(place.level.value(column));
    }

    // With this row the families screen asks for a right before it accepts a discount subfamily.
    // Without it, the first test can insert subfamily 20 unasked.
    void makeKwyndInstallation() { this->add({FOLDER::CarpTipo("KWY"), FOLDER::CarpNro(1)}); }

    FamilyProcedures procedures;
    Decimal defaultImputation;
    QList<int> selectors;
    QStringList salesChanges;
    Arguments arguments;
};

using FamiliesScreen = FamilyScreens<ErpTest>;
using ParametrisedFamilyScreen = FamilyScreens<ErpTest>;
using FamiliesScreenOnPostgres = FamilyScreens<PostgresTest>;

TEST_F(FamiliesScreen, AFamilyAndItsSubfamiliesAreCommittedTogetherWhenTheFocusIsBackInTheFamily)
{
    defaultImputation = leadingNumber(u"6111.001");
    openFamilies();
    EXPECT_EQ(selectors, QList<int>{29});
    enter({"5", "calzado"});
    run(Confirm);
    newSubfamily("10", "botas");
    EXPECT_EQ(shows(SUBFAM::SFamCod), "0") << "after an insert the level starts the next subfamily";
    newSubfamily("20", "sandalias");
    // Both levels have been confirmed, yet nothing is committed until the Escape below brings the
    // focus back to the family.
    EXPECT_EQ(families() + subfamilies(), "");

    run(Escape);
    EXPECT_EQ(families(), "5|CALZADO|0|N||");
    // The default imputation, asked for when the screen opened, ends up in Cmo_imputa of both
    // rows.
    EXPECT_EQ(subfamilies(), "5|10|BOTAS|N|N||OT|6111.001|0 5|20|SANDALIAS|N|N||OT|6111.001|0");
    EXPECT_EQ(boxes(), "");
    run(Exit);
    EXPECT_EQ(arguments, Arguments{Decimal(0)});
}

TEST_F(FamiliesScreen, OpensOnFamilyZeroAndNotOnTheLowestFamily)
{
    add({FAMILI::Cod_famili(1), FAMILI::Des_famili("TIENDA")});
    // The number 0 asks for family 0 itself. It is not stored yet, so the screen starts an insert
    // and does not go on to family 1.
    openFamilies();
    EXPECT_EQ(codeOf(screen->mode()) + " " + shows(FAMILI::Cod_famili) + "|" + shows(FAMILI::Des_famili).trimmed(),
              "INS 0|");
    EXPECT_EQ(screen->focusedField()->column, FAMILI::Cod_famili);
    add({FAMILI::Cod_famili(0), FAMILI::Des_famili("GENERAL")});
    openFamilies();
    EXPECT_EQ(codeOf(screen->mode()) + " " + shows(FAMILI::Des_famili).trimmed(), "UPD GENERAL");
    run(Exit);
    EXPECT_EQ(committed({FAMILI::Cod_famili, FAMILI::Des_famili}), "0|GENERAL 1|TIENDA");
}

TEST_F(FamiliesScreen, TheFamilysCheckBoxesStoreTheirOwnPairsAndItsCommissionIsLeftAsItIs)
{
    add({FAMILI::Cod_famili(7), FAMILI::Des_famili("VARIOS"), FAMILI::FamiPct(Decimal(12) + Decimal(1) / 2),
         FAMILI::FamiDecima(" "), FAMILI::FamiRango("A1")});
    openFamilies();
    enter({"7"});
    EXPECT_EQ(shows(FAMILI::FamiDecima), "Sí") << "a blank accepts decimals";
    fill(FAMILI::FamiLiFiTe, "Sí");
    fill(FAMILI::FamiDecima, "No");
    // The empty entry keeps the 5 and the 0 goes into the next field, so the range would run from
    // 5 to 0 and is refused. With 5 at both ends it passes.
    fill(FAMILI::FamiMastPi, "5");
    enter({"", "0"});
    EXPECT_EQ(boxes(), "Verificar Rango");
    fill(FAMILI::FamiMastTe, "5");
    run(Confirm, Exit);
    EXPECT_EQ(families(), "7|VARIOS|12.5|N|S|A1");
}

TEST_F(FamiliesScreen, OnABrivoInstallationTheInterestProductIsNeitherShownNorChanged)
{
    add({FOLDER::CarpTipo("BRIV"), FOLDER::CarpNro(1)});
    add({FAMILI::Cod_famili(7), FAMILI::FamiProdIn(44)});
    openFamilies();
    // The field is absent from the screen and not just skipped, so its column cannot be found.
    EXPECT_THROW(static_cast<void>(screen->placeOf(FAMILI::FamiProdIn)), std::logic_error);
    enter({"7", "varios"});
    run(Confirm, Escape);
    enter({"8", "otros"});
    run(Confirm, Exit);
    EXPECT_EQ(committed({FAMILI::Cod_famili, FAMILI::Des_famili, FAMILI::FamiProdIn}), "7|VARIOS|44 8|OTROS|0");
}

TEST_F(FamiliesScreen, ASubfamilyCodeIsRefusedForItsPromotionItsDiscountOrItsZeros)
{
    makeKwyndInstallation();
    plogin(ctx, 3);
    // The option exists but user 3 has no RIGHTS row for it, which is what makes the screen refuse
    // discount codes.
    add({OPCION::MenuCod(1598), OPCION::MenuOpt(6)});
    add({FAMILI::Cod_famili(0)});
    add({FAMILI::Cod_famili(5)});
    add({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(30), SUBFAM::kPrmCod(4)});
    add({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(205)});
    openFamilies();
    enter({"0", ""});
    run(Confirm);
    enter({"1"});
    EXPECT_EQ(boxes(), "El Código debe ser Mayor que Cero") << "family 0 takes no new subfamily";

    run(Escape);
    enter({"5"});
    run(Confirm);
    // Six codes bring four boxes. Code 0 is refused for its value and 30 because promotion 4 is
    // not stored; 205 is one of the two refused as discount subfamilies.
    for (const char* code : {"0", "30", "205", "2000", "120", "2"})
        enter({code});
    EXPECT_EQ(boxes(), "El Código debe ser Mayor que Cero / No existe \"Promoción General\".. / "
                       "El usuario no tiene permiso para trabajar con SubFamilias de descuento / "
                       "El usuario no tiene permiso para trabajar con SubFamilias de descuento");

    // With the right, and in the parametrised screen, a discount subfamily is like any other.
    add({RIGHTS::MenuCod(1598), RIGHTS::UsuaCod(3), RIGHTS::MenuOpt(6)});
    run(Exit);
    openFamilies();
    enter({"5"});
    run(Confirm);
    enter({"205"});
    EXPECT_EQ(boxes(), "");
    run(Exit);
}

TEST_F(FamiliesScreen, TheBehaviourAndAccountFieldsRefuseWhatTheirRulesSay)
{
    add({FAMILI::Cod_famili(5)});
    // These rows exist but fail a further rule: tax 21 is out of range, elaboration 4 has no
    // section 4 beside it, imputation 0.5 is out of range, 9 points to account 999, which is not
    // stored, and 8 points to account 0.
    add({IVAS::Cod_iva(21)});
    add({ELABOR::ElabCod(4)});
    add({IMPUTA::Cod_imputa(Decimal(1) / 2), IMPUTA::Cod_rubro(610101001)});
    add({IMPUTA::Cod_imputa(9), IMPUTA::Cod_rubro(999)});
    add({IMPUTA::Cod_imputa(8), IMPUTA::Cod_rubro(0)});
    openFamilies(5);
    EXPECT_EQ(shows(FAMILI::Cod_famili), "5");
    run(Confirm);

    const struct {
        ColumnInfo column;
        const char* typed;
        const char* refusal;
    } cases[] = {
        {SUBFAM::Cod_medida, "0", "No existe \"Medida\".."},
        {SUBFAM::ProdIva, "25", "No existe \"prodiva\".."},
        {SUBFAM::ProdIva, "21", "Campo ProdIva fuera de rango"},
        {SUBFAM::ElabCod, "4", "No existe \"Elaboracion\".."},
        {SUBFAM::ElabCod, "-1", "No existe \"Elaboracion\".."},
        {SUBFAM::EmpaCod, "0", "No existe \"Empaque\".."},
        {SUBFAM::SFamProdAj, "123", "Producto para Ajuste Financiero Incorrecto"},
        {SUBFAM::Com_imputa, "9", "No existe \"ComPrd\".."},
        {SUBFAM::Cst_Imputa, "8", "No existe \"CosPrd\".."},
        {SUBFAM::Ven_Imputa, "0.5", "Campo Ven Imputacion fuera de rango"},
        {SUBFAM::Cmo_imputa, "0.5", "Campo  fuera de rango"},
        {SUBFAM::Cmo_imputa, "7", "No existe \"RubCons\".."},
    };
    enter({"10"});
    for (const auto& each : cases) {
        SCOPED_TRACE(each.column.name);
        fill(each.column, each.typed);
        run(NextField);
        EXPECT_EQ(boxes(), each.refusal);
        EXPECT_EQ(screen->focusedField()->column, each.column);
        // A valid value must replace the refused one before the next case moves the focus. Unit
        // and packing refuse 0, so they get stored codes, as the tax does; the other fields accept
        // 0 for none.
        type(each.column == SUBFAM::ProdIva      ? "1"
             : each.column == SUBFAM::Cod_medida ? "1"
             : each.column == SUBFAM::EmpaCod    ? "2"
                                                 : "0");
    }

    // The flags make what they name required.
    fill(SUBFAM::ComActua, "Sí");
    fill(SUBFAM::PdxActua, "Sí");
    fill(SUBFAM::VenActua, "Sí");
    // Confirm stops at the first demand that is not met and leaves the focus there, so type goes
    // straight into the refused field. The demands come in turn: elaboration, purchase imputation,
    // then sales and cost of sales together.
    run(Confirm);
    EXPECT_EQ(boxes(), "Debe Indicarse Elaboración");
    type("3");
    run(Confirm);
    EXPECT_EQ(boxes(), "Debe Indicarse Imputación de Compras/Stock");
    type("1141.001");
    fill(SUBFAM::Cst_Imputa, "5111.001");
    run(Confirm);
    EXPECT_EQ(boxes(), "Debe Indicarse Imputación de Ventas y Costo de Ventas") << "told at the cost of sales";
    EXPECT_EQ(screen->focusedField()->column, SUBFAM::Cst_Imputa);
    fill(SUBFAM::Ven_Imputa, "4111.001");
    run(NextField);
    // Several imputations show an account name, and inRole picks the one that belongs to
    // Ven_Imputa: 4111.001 leads to account 410101001.
    EXPECT_EQ(shows(inRole(RUBROS::Nom_rubro, "Ven_Imputa")), "VENTAS");
    run(Confirm);
    EXPECT_EQ(boxes(), "");
}

TEST_F(FamiliesScreen, SerialPiecesNeedLotsAndTheSupplierIsForSalesOnBehalfOfOthers)
{
    add({FAMILI::Cod_famili(5)});
    add({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(10), SUBFAM::LoteActua("N"), SUBFAM::PiezActua("S"),
         SUBFAM::SFamCodPro(123), SUBFAM::SfamPromAb("S"), SUBFAM::Cod_medida(1), SUBFAM::ProdIva(1),
         SUBFAM::EmpaCod(2), SUBFAM::kPrmCod(0)});
    for (const auto& flag : {SUBFAM::ComActua, SUBFAM::PdxActua, SUBFAM::CstActua, SUBFAM::StkActua, SUBFAM::VenActua,
                             SUBFAM::ORDCActua, SUBFAM::PPRCActua})
        ctx.db.update({flag("N")}, {SUBFAM::Cod_famili(5), SUBFAM::SFamCod(10)});
    // The updates ran on the screen's own connection, so they are committed before it opens; a
    // rollback there would undo them.
    ctx.db.commit();
    openFamilies(5);
    run(Confirm);
    enter({"10"});
    EXPECT_EQ(shows(SUBFAM::SFamTipo), "Otros");
    // Lots are off in the stored row, so the piece box cannot be entered although it holds S. The
    // supplier is closed as long as the type is Otros.
    EXPECT_FALSE(screen->level().canEnter(screen->placeOf(SUBFAM::PiezActua).field));
    EXPECT_FALSE(screen->level().canEnter(screen->placeOf(SUBFAM::SFamCodPro).field));
    fill(SUBFAM::SFamTipo, "Por Cuenta y Orden Terceros");
    EXPECT_TRUE(screen->level().canEnter(screen->placeOf(SUBFAM::SFamCodPro).field));
    fill(SUBFAM::SFamCodPro, "-1");
    run(NextField);
    EXPECT_EQ(boxes(), "Campo Venta por Cuenta Ajena fuera de rango");
    type("77");
    run(Confirm, Exit);
    // The update blanks the piece flag, which has no lots behind it, stores CT for the chosen type
    // and puts supplier 77 in place of 123.
    EXPECT_EQ(committed({SUBFAM::SFamCod, SUBFAM::PiezActua, SUBFAM::SFamTipo, SUBFAM::SFamCodPro, SUBFAM::SfamPromAb}),
              "10||CT|77|S")
        << "an odd promotion flag is kept until its box is visited";
}

TEST_F(FamiliesScreen, AChangedSalesImputationIsReportedAfterTheUpdate)
{
    add({FAMILI::Cod_famili(5)});
    add({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(10), SUBFAM::Cod_medida(1), SUBFAM::ProdIva(1), SUBFAM::EmpaCod(2),
         SUBFAM::Ven_Imputa(leadingNumber(u"4111.001"))});
    for (const auto& flag : {SUBFAM::ComActua, SUBFAM::PdxActua, SUBFAM::CstActua, SUBFAM::StkActua, SUBFAM::VenActua,
                             SUBFAM::LoteActua, SUBFAM::ORDCActua, SUBFAM::PPRCActua})
        ctx.db.update({flag("N")}, {SUBFAM::Cod_famili(5), SUBFAM::SFamCod(10)});
    ctx.db.commit();
    openFamilies(5);
    run(Confirm);
    // The first value equals the stored one and reports nothing. The next two are changes, from
    // 4111.001 to 5111.001 and from there to 0. The last starts from 0 and is not reported either,
    // so four updates give two reports.
    for (const char* sales : {"4111.001", "5111.001", "0", "4111.001"}) {
        enter({"10"});
        fill(SUBFAM::Ven_Imputa, sales);
        run(Confirm);
    }
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(salesChanges, (QStringList{"5 10 4111.001 5111.001", "5 10 5111.001 0"}));
}

TEST_F(FamiliesScreen, AnAdjustmentProductIsChosenOrLeftAsItWas)
{
    add({FAMILI::Cod_famili(5)});
    add({PRODUC::Cod_prod(100101002003), PRODUC::Des_prod("CAMISA")});
    panel("wselprod", {Decimal(0), QString()}, Decimal(-1));
    openFamilies(5);
    run(Confirm);
    enter({"10"});
    fill(SUBFAM::Cod_medida, "1");
    fill(SUBFAM::ProdIva, "1");
    fill(SUBFAM::EmpaCod, "2");
    fill(SUBFAM::SFamProdAj, "100101002003");
    run(Prompt);
    EXPECT_EQ(shows(SUBFAM::SFamProdAj), "100101002003") << "the chooser's -1 is no product";
    run(NextField);
    EXPECT_EQ(shows(inRole(PRODUC::Des_prod, "SFamProdAj")), "CAMISA");

    // The panel answers 5 and leaves its second argument, the typed 3, as it is. A screen that
    // took the answer for the parent would show 5.
    panel("wselsfam", {Decimal(0), Decimal(0)}, Decimal(5));
    fill(SUBFAM::SFamPadre, "3");
    run(Prompt);
    EXPECT_EQ(panelCalls, (QStringList{"wselprod 100101002003 ", "wselsfam 5 3"}));
    EXPECT_EQ(shows(SUBFAM::SFamPadre), "3") << "the parent comes back in the second argument";
}

TEST_F(FamiliesScreen, AFamilyWriteLeavesTheSubfamilysEditsUnsaved)
{
    add({FAMILI::Cod_famili(5), FAMILI::Des_famili("CALZADO")});
    add({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(10), SUBFAM::SFamDesc("BOTAS")});
    openFamilies();
    enter({"5"});
    run(Confirm);
    enter({"10", "", "zuecos"});
    // Back in the family, its code is read again; confirming writes the family, and leaving the
    // subfamily code reads that again too. Each asks before it drops the edit.
    screen->focus(FAMILI::Des_famili);
    run(Confirm, NextField);
    // No answer was queued, so both questions get the fixture's default reply, and the typed text
    // is still there afterwards.
    EXPECT_EQ(op.questions, QStringList(2, discardQuestion));
    EXPECT_EQ(shows(SUBFAM::SFamDesc), "ZUECOS");
    run(Exit);
}

TEST_F(FamiliesScreen, DeletesAreRefusedByTheFirstGuardThatFindsARow)
{
    add({FAMILI::Cod_famili(5)});
    // Family 5 is held by a master alone. Family 6 has both subfamilies and a product, and the
    // subfamily is named; its subfamily 10 has a product and a segment, and the product is named.
    // Those two cases pin the order of the guards.
    add({MASTER::MastCod(1), MASTER::Cod_famili(5)});
    add({FAMILI::Cod_famili(6)});
    add({SUBFAM::Cod_famili(6), SUBFAM::SFamCod(10), SUBFAM::kPrmCod(0)});
    add({SUBFAM::Cod_famili(6), SUBFAM::SFamCod(20)});
    add({PRODUC::Cod_prod(1), PRODUC::Cod_famili(6), PRODUC::SFamCod(10)});
    add({SEGMENTO::SegmId(1), SEGMENTO::Nro_acreed(1), SEGMENTO::Cod_famili(6), SEGMENTO::SFamCod(10)});
    // A product of another family with the same subfamily code stops nothing.
    add({PRODUC::Cod_prod(2), PRODUC::Cod_famili(7), PRODUC::SFamCod(20)});
    openFamilies();
    enter({"5"});
    run(Delete);
    EXPECT_EQ(boxes(), guardMessage + " Maestro ");
    enter({"6"});
    run(Delete);
    EXPECT_EQ(boxes(), guardMessage + " SubFamilia ");

    run(Confirm);
    enter({"10"});
    run(Delete);
    EXPECT_EQ(boxes(), guardMessage + " Producto ");
    // Nothing in family 6 refers to subfamily 20, so the delete gets as far as its question.
    enter({"20"});
    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(boxes(), deleteQuestion);
    run(Exit);
    EXPECT_EQ(committed({SUBFAM::Cod_famili, SUBFAM::SFamCod}), "6|10") << "a subfamily delete sets the commit";
}

TEST_F(FamiliesScreen, ADiscountSubfamilyIsNotDeletedByAUserWithoutTheRight)
{
    makeKwyndInstallation();
    add({OPCION::MenuCod(1598), OPCION::MenuOpt(6)});
    add({FAMILI::Cod_famili(5)});
    add({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(20)});
    openFamilies(5);
    run(Confirm, Last);
    EXPECT_EQ(shows(SUBFAM::SFamCod), "20");
    // The Yes is there in case the question is asked. The refusal is the one box expected, so the
    // right must be checked before the question.
    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(boxes(), "El usuario no tiene permiso para trabajar con SubFamilias de descuento");
    run(Exit);
    EXPECT_EQ(count("SUBFAM"), 1);
}

TEST_F(ParametrisedFamilyScreen, CreatesItsFamilyAndChangesOnlyItsCommission)
{
    makeKwyndInstallation();
    // Family 8 is not stored. Its number comes from the argument, and the focus starts on the
    // commission instead of the code.
    openParametrised(8);
    EXPECT_EQ(shows(FAMILI::Cod_famili), "8");
    EXPECT_EQ(screen->focusedField()->column, FAMILI::FamiPct);
    type("2.5");
    run(Confirm);
    newSubfamily("205", "descuentos");
    EXPECT_EQ(boxes(), "") << "no right is asked here";
    run(Escape);
    EXPECT_EQ(screen->focusedField()->column, FAMILI::FamiPct);
    // Apart from the code and the commission the new row is blank or empty, where the families
    // screen stores N in FamiDecima.
    EXPECT_EQ(families(), "8||2.5|||");
    EXPECT_EQ(committed({SUBFAM::SFamCod, SUBFAM::SFamD2, SUBFAM::SfamPromAb, SUBFAM::SFamPadre}), "205|||0");

    // Another family's subfamilies are out of reach, and navigation keeps to this family.
    add({FAMILI::Cod_famili(9)});
    add({SUBFAM::Cod_famili(9), SUBFAM::SFamCod(300)});
    run(Next, Last);
    EXPECT_EQ(shows(FAMILI::Cod_famili), "8");
    run(Confirm, Last);
    EXPECT_EQ(shows(SUBFAM::SFamCod), "205");
    run(Exit);
    EXPECT_EQ(arguments, Arguments{Decimal(8)});
    EXPECT_EQ(selectors, QList<int>{29});
}

TEST_F(ParametrisedFamilyScreen, AnUpdateLeavesTheColumnsThatTheScreenDoesNotShow)
{
    add({FAMILI::Cod_famili(4), FAMILI::Des_famili("REGALOS"), FAMILI::FamiDecima("N"), FAMILI::FamiRango("Z9")});
    add({SUBFAM::Cod_famili(4), SUBFAM::SFamCod(10), SUBFAM::SFamD2("SEGUNDA"), SUBFAM::SFamPadre(3),
         SUBFAM::SfamPromAb("X"), SUBFAM::kPrmCod(0), SUBFAM::LoteActua("N"), SUBFAM::PiezActua("S")});
    openParametrised(4);
    run(Confirm);
    enter({"10"});
    fill(SUBFAM::Cod_medida, "1");
    for (const auto& flag : {SUBFAM::ComActua, SUBFAM::PdxActua, SUBFAM::CstActua, SUBFAM::StkActua, SUBFAM::VenActua,
                             SUBFAM::ORDCActua, SUBFAM::PPRCActua})
        fill(flag, "No");
    fill(SUBFAM::ProdIva, "1");
    fill(SUBFAM::EmpaCod, "2");
    run(Confirm, Exit);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(families(), "4|REGALOS|0|N||Z9");
    // The S in PiezActua survives with LoteActua at N, whereas the families screen blanks it in
    // the same state.
    EXPECT_EQ(committed({SUBFAM::SFamCod, SUBFAM::SFamD2, SUBFAM::SFamPadre, SUBFAM::SfamPromAb, SUBFAM::PiezActua}),
              "10|SEGUNDA|3|X|S")
        << "a location needs no lots";
}

TEST_F(FamiliesScreenOnPostgres, ASubfamilyDeletedMeanwhileIsNeverReplacedByTheNextInTheDelete)
{
    add({FAMILI::Cod_famili(5)});
    add({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(10)});
    add({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(20)});
    openFamilies(5);
    run(Confirm, First);
    EXPECT_EQ(shows(SUBFAM::SFamCod), "10");
    // The second connection removes the row on display. A delete that fetched the next row instead
    // would take 20.
    other().remove({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(10)});
    other().commit();

    // Two Yes answers stand ready, so a mistaken delete would go through and show in the final
    // rows. The empty boxes below show that neither question was asked.
    op.answers = {Answer::Yes, Answer::Yes};
    run(Delete);
    EXPECT_EQ(codeOf(screen->mode()) + " " + shows(SUBFAM::SFamCod), "INS 10");
    // Nor is the one after a code typed over the record on screen.
    run(Next);
    // 15 is not stored, and the next row after it is the 20 that was on screen.
    type("15");
    run(Delete);
    EXPECT_EQ(codeOf(screen->mode()) + " " + shows(SUBFAM::SFamCod), "INS 15");
    EXPECT_EQ(boxes(), "");
    run(Exit);
    EXPECT_EQ(committed({SUBFAM::Cod_famili, SUBFAM::SFamCod}), "5|20");
}

TEST_F(FamiliesScreenOnPostgres, AGivenFamilyThatAnotherWorkstationHoldsClosesEitherScreen)
{
    add({FAMILI::Cod_famili(5)});
    // The row stays locked until the second connection commits at the end, so both screens meet it
    // held.
    other().findForUpdate({FAMILI::Cod_famili(5)});
    openParametrised(5);
    EXPECT_EQ(boxes(), heldByAnotherMessage);
    EXPECT_TRUE(screen->isClosed());
    openFamilies(5);
    EXPECT_EQ(boxes(), heldByAnotherMessage);
    EXPECT_TRUE(screen->isClosed());
    other().commit();
}

TEST_F(FamiliesScreenOnPostgres, ASubfamilyThatAnotherWorkstationHoldsIsReportedAtOnce)
{
    add({FAMILI::Cod_famili(5)});
    add({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(10)});
    // The family row is free, so the screen opens; the lock is met when code 10 is read.
    other().findForUpdate({SUBFAM::Cod_famili(5), SUBFAM::SFamCod(10)});
    openFamilies(5);
    run(Confirm);
    enter({"10"});
    EXPECT_EQ(boxes(), heldByAnotherMessage);
    other().commit();
}

using FamilyProceduresTest = ErpTest;

TEST_F(FamilyProceduresTest, AProductsDescriptionIsBlankWhenThereIsNoSuchProduct)
{
    add({PRODUC::Cod_prod(100101002003), PRODUC::Des_prod("CAMISA DE ALGODON")});

    // Both results are trimmed, so the checks do not depend on padding; a missing product may give
    // an empty text or blanks.
    EXPECT_EQ(pgetdepr(ctx, 100101002003).trimmed(), "CAMISA DE ALGODON");
    EXPECT_EQ(pgetdepr(ctx, 100101002004).trimmed(), "");
}

} // namespace
} // namespace telvoran
