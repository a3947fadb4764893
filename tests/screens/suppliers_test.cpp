/*
 * Tests the supplier screen tkwyacreed and the creditor screen tacreed without windows, through
 * commands and typed fields. The fixture stores the codes that the fields are checked against; a
 * test opens a screen with an argument list, sends it texts with enter() and commands with run(),
 * and compares the screen's level, the messages and the committed rows. The arguments are kept in
 * a variable, since a screen may write to them. Reading boxes() also empties it, so each check
 * covers what came since the last. A recording follow-up notes which suppliers were changed and
 * what was handed on.
 */
#include "installation/company.h"
#include "installation/workstation.h"
#include "prices/suppliers.h"
#include "screens/suppliers/suppliers_screen.h"
#include "support/forms/screen_fixture.h"
#include "support/suppliers.h"
#include "tables/accounts.h"
#include "tables/folders.h"
#include "tables/installation.h"
#include "tables/parties.h"
#include "tables/places.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/purchases.h"
#include "tables/taxes.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

/// The codes that a supplier's fields are looked up in.
template <typename Erp>
class SupplierCodes : public ScreenFixture<Erp> {
protected:
    void SetUp() override
    {
        ScreenFixture<Erp>::SetUp();
        if (this->IsSkipped())
            return;
        // The context holds just the address, so the follow-up is a member of the fixture and
        // lives through the whole test.
        this->ctx.supplierFollowUp = &followUp;
        for (const ColumnValues& row : supplierCodes())
            this->add(row);
        // The audit trail names the user, so user 0 needs a name.
        this->add({USUARI::UsuaCod(0), USUARI::UsuaNom("ANA")});
    }

    /// Every field of the first four pages of a new supplier, in tab order, on the supplier screen.
    static QStringList newSupplier(const QString& name)
    {
        // 6 + 10 + 18 + 3 = 37 texts, where "" keeps a field as offered. A test that wants to stop
        // earlier cuts texts off the end; cutting elsewhere would shift the later ones into wrong
        // fields.
        return {// "Definición"
                "", name, name + " s.a.", "219999830019", "1", "",
                // "Dirección"
                "grecia 3500", "1", "10", "1001", "11800", "cen", "2311 4455", "", "", "",
                // "Tratamiento"
                "2111.001", "30", "30", "15", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                // "Listas de precios"
                "", "", ""};
    }

    /// A stored supplier whose codes all pass their checks.
    void addSupplier(int number, ColumnValues more = {})
    {
        ColumnValues row{ACREED::Nro_acreed(number),
                         ACREED::Nom_acreed("PROVEEDOR"),
                         ACREED::AcreRzSoc("PROVEEDOR S.A."),
                         ACREED::Cod_ramo(1),
                         ACREED::Cod_pais(1),
                         ACREED::Cod_dep(10),
                         ACREED::Cod_loc(1001),
                         ACREED::ZonaCod("CEN"),
                         ACREED::Cod_imputa(2111.001_dec),
                         ACREED::PlazCod(30),
                         ACREED::ProvApLst("N")};
        // A column given by the caller replaces the standard value instead of being added beside
        // it, since a row may name a column just once. With ProvApLst("S") and ProvLst1(100008),
        // the first overwrites N and the second is appended.
        for (const ColumnValue& each : more) {
            const auto same = std::ranges::find(row, each.column, &ColumnValue::column);
            if (same == row.end())
                row.push_back(each);
            else
                *same = each;
        }
        this->add(row);
    }

    RecordingFollowUp followUp;
};

using SupplierScreen = SupplierCodes<ErpTest>;

// Follows a new supplier from the offered number to the stored rows of four tables, and checks
// halfway that nothing is committed too early.
TEST_F(SupplierScreen, ANewSupplierIsStoredWithItsListsWithholdingAndStatusInOneCommit)
{
    add({ACREED::Nro_acreed(41)});
    Arguments arguments{Decimal(0)};
    open(tkwyacreed(arguments));
    EXPECT_EQ(screen->mode(), RecordMode::Insert);
    EXPECT_EQ(screen->level().value(ACREED::Nro_acreed), Value(Decimal(42)));

    QStringList fields = newSupplier("hilanderia");
    // Without its last text the list stops on the last field, so that Confirm, and not Enter,
    // leaves the page.
    fields.removeLast();
    enter(fields);
    run(Confirm);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(screen->level().definition().table.name, std::string_view("ACRRET"));
    enter({"2181", "2"});
    run(Escape);
    enter({"01/02/26 10:30", "1"});
    // The withholding and the status have been entered, but the commit comes with the Escape out
    // of the status rows.
    EXPECT_EQ(committed({ACREED::Nro_acreed}), "41");
    run(Escape);

    // Supplier 41 was stored with a number alone and shows blanks and zeros; 42 shows what the
    // screen fills in: capitals, both lists, S, 100 and the day's date.
    EXPECT_EQ(committed({ACREED::Nro_acreed, ACREED::Nom_acreed, ACREED::ProvLst1, ACREED::ProvLst2, ACREED::ProvApLst,
                         ACREED::ProvTrRent, ACREED::Acr_fecha_}),
              "41||0|0||0|  /  / 42|HILANDERIA|100042|200042|S|100|10/03/26");
    EXPECT_EQ(committed({ACRRET::Nro_acreed, ACRRET::DGIRForm, ACRRET::DGIRLin}), "42|2181|2");
    EXPECT_EQ(committed({ACRSTT::Nro_acreed, ACRSTT::ProvFeStat, ACRSTT::CueSCod}), "42|01/02/26 10:30:00|1");
    EXPECT_EQ(committed({LISTA::Cod_lista, LISTA::ListaTipo}), "100042|C 200042|C");
    EXPECT_THAT(auditTrail(), ElementsAre("42 Alta el 10/03/26 usuario ANA puesto " + trimBlanks(workstationKey(ctx))));
    EXPECT_THAT(followUp.changed, ElementsAre(42));
    // An ASSERT, because the next line would otherwise index an empty list.
    ASSERT_EQ(followUp.handed.size(), 1U);
    // Counted from zero: the second term is the 15 typed on the treatment page.
    EXPECT_EQ(followUp.handed[0].termValues[1], 15);
    // After the insert, the next new supplier is offered.
    EXPECT_EQ(screen->level().value(ACREED::Nro_acreed), Value(Decimal(43)));
    EXPECT_EQ(screen->mode(), RecordMode::Insert);
}

// An argument of 0 asks for a new supplier, yet 0 can also be a stored number. The blank name
// shows that the screen did not load the row called CERO.
TEST_F(SupplierScreen, ASupplierNumberedZeroIsNeverTakenForTheNewOneThatTheScreenOffers)
{
    addSupplier(0, {ACREED::Nom_acreed("CERO")});
    addSupplier(6);
    Arguments arguments{Decimal(0)};
    open(tkwyacreed(arguments));
    EXPECT_EQ(screen->mode(), RecordMode::Insert);
    // One above the highest stored number, 6.
    EXPECT_EQ(screen->level().value(ACREED::Nro_acreed), Value(Decimal(7)));
    EXPECT_TRUE(isBlank(valueAs<QString>(screen->level().value(ACREED::Nom_acreed))));

    enter(newSupplier("siete"));
    run(Escape, Escape);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(committed({ACREED::Nro_acreed, ACREED::Nom_acreed}), "0|CERO 6|PROVEEDOR 7|SIETE");
    EXPECT_EQ(screen->mode(), RecordMode::Insert);
    EXPECT_EQ(screen->level().value(ACREED::Nro_acreed), Value(Decimal(8)));
    EXPECT_TRUE(isBlank(valueAs<QString>(screen->level().value(ACREED::Nom_acreed))));
}

// The screen shows a moment to the minute, but the key in the table is exact. If the shown text
// were read back as the key, neither the change nor the delete would find the row.
TEST_F(SupplierScreen, AMomentStoredWithSecondsIsKeptWholeWhenItsStatusChangesAndWhenItIsDeleted)
{
    addSupplier(5);
    // 37815 seconds are 10 hours, 30 minutes and 15 seconds.
    add({ACRSTT::Nro_acreed(5), ACRSTT::ProvFeStat(DateTime{Date(2026, 2, 1), std::chrono::seconds(37'815)}),
         ACRSTT::CueSCod(1)});
    add({ACRSTT::Nro_acreed(5), ACRSTT::ProvFeStat(DateTime{Date(2026, 2, 2), std::chrono::hours(9)}),
         ACRSTT::CueSCod(1)});
    Arguments arguments{Decimal(0)};
    open(tkwyacreed(arguments));
    enter({"5"});
    screen->focus(ACRSTT::CueSCod, 0);
    enter({"2"});
    EXPECT_THAT(rows(ACRSTT::ProvFeStat), ElementsAre("01/02/26 10:30|2|CON ATRASO", "02/02/26 09:00|1|AL DIA"));
    run(Exit);
    EXPECT_EQ(boxes(), "");
    // The status has changed to 2 and the 15 seconds are still there.
    EXPECT_EQ(committed({ACRSTT::ProvFeStat, ACRSTT::CueSCod}), "01/02/26 10:30:15|2 02/02/26 09:00:00|1");

    open(tkwyacreed(arguments));
    enter({"5"});
    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(boxes(), "Eliminar toda la información en Acreedor ?");
    EXPECT_EQ(committed({ACRSTT::Nro_acreed}), "");
}

using CreditorScreen = SupplierCodes<ErpTest>;
using SupplierScreenOfTwoUsers = SupplierCodes<PostgresTest>;

// Three openings: with 0, which is refused with a message; with a number, which closes without
// one; and the creditor screen, which opens in spite of the missing right.
TEST_F(SupplierScreen, WithoutTheRightToCreateSuppliersItDoesNotOpen)
{
    // The tests above open the same screen without this row; storing it is what brings the
    // refusal.
    add({OPCION::MenuCod(2150), OPCION::MenuOpt(11)});
    Arguments none{Decimal(0)};
    open(tkwyacreed(none));
    EXPECT_EQ(boxes(), "El Usuario No Tiene Permiso para Crear Proveedores");
    EXPECT_EQ(shown(), "closed");

    Arguments passed{Decimal(5)};
    open(tkwyacreed(passed));
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(shown(), "closed");
    // The screen has replaced the number in the caller's arguments with tacrepa(5), even though it
    // did not open.
    EXPECT_EQ(passed, Arguments{Decimal(tacrepa(5))});

    Arguments creditor{Decimal(0)};
    open(tacreed(creditor));
    EXPECT_NE(shown(), "closed") << "the creditor screen needs no right";
}

TEST_F(CreditorScreen, ItOpensOnTheLowestNumberAndANewOneNeedsANumberOfItsOwn)
{
    // Stored before the lower number, so the screen must go by number and not by order of entry.
    add({ACREED::Nro_acreed(9), ACREED::Nom_acreed("NUEVE")});
    add({ACREED::Nro_acreed(4), ACREED::Nom_acreed("CUATRO")});
    Arguments arguments{Decimal(0)};
    open(tacreed(arguments));
    EXPECT_EQ(screen->mode(), RecordMode::Update);
    EXPECT_EQ(screen->level().value(ACREED::Nom_acreed).index(), 0U);
    EXPECT_EQ(trimBlanks(valueAs<QString>(screen->level().value(ACREED::Nom_acreed))), "CUATRO");

    // Zero is refused as a number here, where the supplier screen would offer the next free one.
    enter({"0"});
    EXPECT_EQ(boxes(), "No puede ingresar un código de proveedor igual a cero");
    enter({"6", "", ""});
    EXPECT_EQ(boxes(), "") << "a creditor may have blank names";
    EXPECT_EQ(screen->level().value(ACREED::ProvApLst), Value(QString("N")));
    EXPECT_EQ(screen->level().value(ACREED::ProvRetTOT), Value(Decimal(45)));
    EXPECT_EQ(screen->level().value(ACREED::ProvTrRent), Value(Decimal(100)));

    Arguments pinned{Decimal(9)};
    open(tacreed(pinned));
    run(First, Next);
    // A number passed at opening pins the screen: First would otherwise lead to creditor 4.
    EXPECT_EQ(screen->level().value(ACREED::Nro_acreed), Value(Decimal(9)));
}

TEST_F(SupplierScreen, ListsAreCheckedWhenTheyChangeAndGivenUpWhenTheBoxIsUnticked)
{
    // Stored without the type C, so it is not a purchase list and must be refused.
    add({LISTA::Cod_lista(1), LISTA::Cod_moneda(1)});
    add({LISTA::Cod_lista(100'001), LISTA::Cod_moneda(1), LISTA::ListaTipo("C")});
    Arguments arguments{Decimal(0)};
    open(tkwyacreed(arguments));
    QStringList fields = newSupplier("uno");
    // Takes off the three texts of the lists page, which are typed separately below.
    fields.erase(fields.end() - 3, fields.end());
    enter(fields);
    enter({"", "1", ""});
    EXPECT_EQ(boxes(), "No existe alguna de las listas, ó no se corresponde con la moneda, ó no son listas de compras");
    // One step back reaches the first list again, so the two texts that follow fill both list
    // fields.
    run(PreviousField);
    enter({"100001", ""});
    EXPECT_EQ(boxes(), "") << "the last refusal does not stick";
    // Entering past the last field leads to ACRSTT, while Confirm leads to ACRRET in the other
    // tests.
    EXPECT_EQ(screen->level().definition().table.name, std::string_view("ACRSTT")) << "on the next page";

    // Numbered by the pattern 100000 and 200000 plus the supplier, as the screen does for lists
    // that it makes itself.
    addSupplier(8, {ACREED::ProvApLst("S"), ACREED::ProvLst1(100'008), ACREED::ProvLst2(200'008)});
    open(tkwyacreed(arguments));
    enter({"8"});
    screen->focus(ACREED::ProvApLst);
    screen->type(QString("N"));
    run(NextField);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(screen->level().definition().table.name, std::string_view("ACRSTT")) << "the lists were passed over";
    run(Exit);
    // Supplier 1 keeps the list that was typed; for supplier 8, taking the tick off has set both
    // lists to 0.
    EXPECT_EQ(committed({ACREED::Nro_acreed, ACREED::ProvApLst, ACREED::ProvLst1, ACREED::ProvLst2}),
              "1|S|100001|0 8|N|0|0");
}

TEST_F(SupplierScreen, AnEarlierSuppliersImputationNeedsTheRightToChange)
{
    add({OPCION::MenuCod(1249), OPCION::MenuOpt(4)});
    // The second imputation must exist, or its own check would refuse it before the right is
    // looked at.
    add({IMPUTA::Cod_imputa(2111.002_dec), IMPUTA::Cod_rubro(210101001)});
    // Entered the day before the test's date, 10/03/26, while supplier 6 is entered on that very
    // day.
    addSupplier(5, {ACREED::Acr_fecha_(Date(2026, 3, 9))});
    addSupplier(6, {ACREED::Acr_fecha_(Date(2026, 3, 10))});
    Arguments arguments{Decimal(0)};
    for (const int supplier : {5, 6}) {
        open(tkwyacreed(arguments));
        enter({QString::number(supplier)});
        screen->focus(ACREED::Cod_imputa);
        enter({"2111.002"});
        screen->focus(ACREED::Cod_imputa);
        enter({"2111.001"});
    }
    // One message from four entries: supplier 5 is refused at 2111.002. Going back to its stored
    // 2111.001 brings none, and supplier 6 may be changed freely.
    EXPECT_EQ(boxes(), "No tiene permiso para modificar imputación");
}

TEST_F(SupplierScreen, ATaxIdThatFailsItsCheckIsOnlyWarnedOf)
{
    Arguments arguments{Decimal(0)};
    open(tkwyacreed(arguments));
    // The last digit is the check digit: 8 here, where the accepted number ends in 9.
    enter({"", "uno", "uno", "219999830018"});
    EXPECT_EQ(boxes(), "El dígito verificador del R.U.T. no es correcto");
    // The focus has moved on to the next field, so the number was let through.
    EXPECT_EQ(screen->focusedField()->column, ACREED::Cod_ramo);
}

TEST_F(SupplierScreen, TheGuardsOfEachScreenAndWhatTheFollowUpIsHanded)
{
    // Dated one day before the test's date, which puts this test past the cut-over until the row
    // is deleted below.
    add({FOLDER::CarpTipo("KWY"), FOLDER::CarpNro(1), FOLDER::CarpFch2(Date(2026, 3, 9))});
    for (const int supplier : {5, 6, 7})
        addSupplier(supplier, {ACREED::Acr_bonifi(2), ACREED::Acr_fecha_(Date(2026, 3, 10))});
    add({ACRRET::Nro_acreed(5), ACRRET::DGIRForm(2181), ACRRET::DGIRLin(2)});
    add({CDOCUM::CDocuTip("FACT"), CDOCUM::CDocuNro(1), CDOCUM::Nro_acreed(6)});
    add({MUESTRA::Nro_acreed(6), MUESTRA::muesprod(1)});

    Arguments arguments{Decimal(0)};
    open(tacreed(arguments));
    // The screen has opened on the lowest number, 5, whose withholding row blocks the delete
    // before any question is asked.
    run(Delete);
    EXPECT_EQ(boxes(), guardMessage + " Retención a Proveedor ");
    run(Next, Delete);
    // Supplier 6 has a CDOCUM row as well, yet the message names Muestra alone.
    EXPECT_EQ(boxes(), guardMessage + " Muestra ");

    open(tkwyacreed(arguments));
    op.answers = {Answer::Yes};
    // The same supplier 5 that the creditor screen would not delete; this screen removes the
    // withholding row along with it.
    enter({"5"});
    run(Delete);
    EXPECT_EQ(boxes(), "Eliminar toda la información en Acreedor ?");
    EXPECT_EQ(committed({ACREED::Nro_acreed}), "6 7");
    EXPECT_EQ(committed({ACRRET::Nro_acreed}), "");
    EXPECT_THAT(followUp.changed, ElementsAre(5)) << "the deleted supplier";
    EXPECT_TRUE(followUp.handed.empty()) << "past the cut-over";

    // With the folder row gone the cut-over no longer holds, and the next change is handed on
    // again.
    db.execute("DELETE FROM FOLDER");
    db.commit();
    open(tacreed(arguments));
    enter({"7", "OTRO"});
    run(Confirm, Escape);
    EXPECT_EQ(boxes(), "");
    ASSERT_EQ(followUp.handed.size(), 1U);
    // The whole structure is compared, so the fields not named must have their defaults. The
    // supplier has an Acr_bonifi of 2, which must not turn up here. The names come padded to 30
    // characters.
    EXPECT_EQ(followUp.handed[0], (LegacySupplier{.number = 7,
                                                  .name = QString("OTRO").leftJustified(30),
                                                  .businessName = QString("PROVEEDOR S.A.").leftJustified(30),
                                                  .imputation = 2111.001_dec}))
        << "the creditor screen hands nothing of the treatment";
    EXPECT_EQ(auditTrail().size(), 2U) << "a supplier entered today, at each commit";
}

// The lists are numbered after the supplier, so when the number is lost to another user, lists
// made for it must not follow the record to its new number.
TEST_F(SupplierScreenOfTwoUsers, AListMadeForANumberThatWasTakenMeanwhileGoesBackToNone)
{
    Arguments arguments{Decimal(0)};
    open(tkwyacreed(arguments));
    QStringList fields = newSupplier("uno");
    fields.removeLast();
    enter(fields);
    // Takes number 1 after the screen has offered it but before it is stored.
    other().insert(ACREED::table, {ACREED::Nro_acreed(1)});
    other().commit();
    run(Confirm);
    EXPECT_EQ(boxes(), "Ya existe el registro");
    // The number is still 1 on the screen, so its list is kept until another number is typed.
    EXPECT_EQ(screen->level().value(ACREED::ProvLst1), Value(Decimal(100'001)));
    EXPECT_EQ(screen->focusedField()->column, ACREED::Nro_acreed) << "on the way into the grid";

    // What was typed survives the new number, and the list alone goes back to 0.
    enter({"2"});
    EXPECT_EQ(screen->level().value(ACREED::Nom_acreed), Value(QString("UNO").leftJustified(30)));
    EXPECT_EQ(screen->level().value(ACREED::ProvLst1), Value(Decimal(0)));
    run(Confirm);
    EXPECT_EQ(screen->level().definition().table.name, std::string_view("ACRRET"));
    run(Exit);
    // Row 1 is the other user's and has no lists; supplier 2 got lists made from its own number.
    EXPECT_EQ(committed({ACREED::Nro_acreed, ACREED::ProvLst1, ACREED::ProvLst2}), "1|0|0 2|100002|200002");
}

} // namespace
} // namespace telvoran
