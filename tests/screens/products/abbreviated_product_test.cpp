/*
 * Works the short product form through its window and follows the result into the committed rows,
 * the batch file that is started and the products handed to the legacy receiver. The fixture seeds
 * one shirt with its bar codes, puts a recording receiver into the context and reads results back
 * through the second user's connection. Window steps are registered first and run when openForm
 * shows the window. In the form, Alt+C confirms the header and leads to the bar code grid; Esc
 * there commits the work, hands the product over and returns to the header, where another Esc
 * closes the form.
 */
#include "forms/screen/maintenance_screen.h"
#include "panels/panels.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "products/legacy_package.h"
#include "screens/products/abbreviated_product.h"
#include "screens/screens.h"
#include "support/widgets/form_fixture.h"
#include "tables/installation.h"
#include "tables/parties.h"
#include "tables/products.h"
#include "tables/stock.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

/// A base article, which the legacy system is handed.
constexpr qint64 shirt = 100'101'002'000;

// Keeps the articles in order and with repeats, so a test can tell one hand-over from two.
struct RecordingReceiver final : LegacyProductReceiver {
    void receive(const LegacyProduct& product) override { articles << product.article; }
    QList<qint64> articles;
};

/// A shirt with two bar codes, one of which has a part recorded under it, in the screen's real window.
template <typename Installation>
class AbbreviatedProduct : public WithWindows<Installation> {
protected:
    void SetUp() override
    {
        Installation::SetUp();
        if (this->IsSkipped())
            return;
        registerPanels(this->forms);
        registerScreens(this->forms);
        // The context gets only a pointer, so the receiver is a fixture member and outlives the
        // forms a test opens.
        this->ctx.legacyProducts = &receiver;
        this->add({EMPRES::Cod_empres(0), EMPRES::Des_empres("TIENDAS DEL PLATA S.A.")});
        this->add({FAMILI::Cod_famili(1), FAMILI::Des_famili("TIENDA")});
        this->add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10), SUBFAM::SFamDesc("VESTIMENTA")});
        this->add({ACREED::Nro_acreed(501), ACREED::Nom_acreed("TEXTIL ARAZA")});
        // Margin and comment are filled so that a test can see them survive a write by the form.
        this->add({PRODUC::Cod_prod(shirt), PRODUC::Des_prod("CAMISA CELESTE M"), PRODUC::ProdCodAlt("7730001001012"),
                   PRODUC::ProdDetAbr("CAMISA M"), PRODUC::DSTK_PROVE(501), PRODUC::Cod_famili(1), PRODUC::SFamCod(10),
                   PRODUC::ProdMargen(12.5_dec), PRODUC::DSTK_TIPET("P"), PRODUC::ProdComent("Lavar en frío.")});
        for (const QString code : {"7791234000017", "7791234000024", "7791234000031"})
            this->add({LOTES::Cod_prod(shirt), LOTES::LoteCod(code)});
        // This part makes 7791234000031 the bar code that the form refuses to delete.
        this->add({PIEZAS::PiezCod("P-0001"), PIEZAS::Cod_prod(shirt), PIEZAS::LoteCod("7791234000031")});
        // The script holds no commands; the tests look at the starts listed in host.started.
        ASSERT_TRUE(writeFile("borrarbar.bat", "#!/bin/sh\n"));
    }

    [[nodiscard]] QString barcodes()
    {
        QStringList codes;
        // The rows come in code order, whatever the grid shows: 7730001001012 stands before the
        // codes that begin with 779, and ABC after them.
        for (const Row& row : this->other().all("SELECT LoteCod FROM LOTES WHERE Cod_prod = ? ORDER BY LoteCod",
                                                {LOTES::Cod_prod(shirt)}))
            codes << trimRight(row[LOTES::LoteCod]);
        return codes.join(u' ');
    }

    [[nodiscard]] QString stored(const Column<QString>& column)
    {
        // Trailing blanks are dropped, so a blank-filled column compares equal to an empty string.
        return trimRight(this->other().find({PRODUC::Cod_prod(shirt)}, {column})[column]);
    }

    /// The error boxes and questions since the last call.
    QString boxes() { return (std::exchange(this->op.errors, {}) + std::exchange(this->op.questions, {})).join(" / "); }

    RecordingReceiver receiver;
};

using AbbreviatedProductOfTwoUsers = AbbreviatedProduct<PostgresTest>;
using AbbreviatedProductAlone = AbbreviatedProduct<ErpTest>;

TEST_F(AbbreviatedProductOfTwoUsers, BarcodesAreDeletedBesideOneThatAnotherHoldsAndTheAlternateCodeIsFiled)
{
    ASSERT_TRUE(other().findForUpdate({LOTES::Cod_prod(shirt), LOTES::LoteCod("7791234000024")}));
    // One Yes is enough: the held code and the one with a part are refused before the question is
    // put.
    op.answers = {Answer::Yes};
    user.expect("Productos Abreviada", [this](DrivenWindow& mini) {
        EXPECT_EQ(mini.focus(), "Alternativo");
        EXPECT_TRUE(mini.shows("TEXTIL ARAZA"));
        EXPECT_TRUE(mini.shows("VESTIMENTA"));
        EXPECT_EQ(mini.text("Tipo de Etiqueta"), "Se emite con precio contado");
        mini.type("abc");
        mini.press("Alt+C");
        EXPECT_EQ(mini.focus(), "Codigo");
        // The empty last row is the one for a new entry.
        EXPECT_THAT(mini.rows(), ElementsAre("7791234000017", "7791234000024", "7791234000031", ""));
        mini.screenshot("tprodmini");

        mini.press("Down");
        mini.click("Elimina Información");
        EXPECT_EQ(boxes(), "Registro reservado por otro");
        EXPECT_THAT(mini.rows(), ElementsAre("7791234000017", "7791234000024", "7791234000031", ""));
        mini.press("Down");
        mini.click("Elimina Información");
        EXPECT_EQ(boxes(), "Eliminación no válida, hay información en %1 Pieza ");
        mini.press("Ctrl+Home");
        mini.click("Elimina Información");
        EXPECT_EQ(boxes(), "Realmente desea eliminar estos datos?");
        // The argument is the product code padded to 13 digits, the bar code and @@:
        // 0100101002000, then 7791234000017. The first entry of a start, the program, is left out
        // of the comparison.
        EXPECT_THAT(host.started.front().mid(1), ElementsAre("01001010020007791234000017@@"));
        EXPECT_THAT(mini.rows(), ElementsAre("7791234000024", "7791234000031", ""));

        mini.press("Ctrl+End");
        mini.type("7790000000001");
        mini.press("Tab");
        EXPECT_EQ(boxes(), "Utilice el Botón Archivar para Agregar Códigos");
        // The code typed into the new row is dropped here; it is missing from the stored codes
        // read below.
        mini.press("Esc");
        EXPECT_EQ(mini.focus(), "Alternativo") << "Esc in the grid goes back to the header";
        EXPECT_EQ(receiver.articles.size(), 1) << "the header's write is committed and handed over";
        // The entry abc is stored in capitals.
        EXPECT_EQ(stored(PRODUC::ProdCodAlt), "ABC");
        EXPECT_EQ(barcodes(), "7791234000024 7791234000031") << "the delete is committed with it";

        // Archivar turns the stored alternate code into a bar code of the product and empties the
        // field: ABC moves from PRODUC to LOTES.
        mini.click("Archivar");
        EXPECT_EQ(mini.text("Alternativo"), "");
        mini.screenshot("tprodmini-archivado");
        mini.press("Esc");
    });
    Decimal code(shirt);
    openForm(ctx, "tprodmini", code);

    EXPECT_EQ(code, Decimal(shirt));
    EXPECT_EQ(boxes(), "");
    other().commit();
    EXPECT_EQ(barcodes(), "7791234000024 7791234000031 ABC");
    EXPECT_EQ(stored(PRODUC::ProdCodAlt), "");
    EXPECT_EQ(other().find({PRODUC::Cod_prod(shirt)}, {PRODUC::ProdMargen})[PRODUC::ProdMargen], 12.5_dec);
    EXPECT_EQ(stored(PRODUC::ProdComent), "Lavar en frío.");
    // Only the completed delete started the batch file; the two refused ones did not.
    EXPECT_EQ(host.started.size(), 1);
    EXPECT_THAT(receiver.articles, ElementsAre(shirt)) << "filing the code raises no AFTER TRN";
}

TEST_F(AbbreviatedProductOfTwoUsers, AfterArchivarTheProductIsLockedAgain)
{
    user.expect("Productos Abreviada", [this](DrivenWindow& mini) {
        // Nothing has been typed, so the alternate code from the fixture, 7730001001012, is the
        // one filed.
        mini.click("Archivar");
        EXPECT_EQ(barcodes(), "7730001001012 7791234000017 7791234000024 7791234000031");
        // The filing committed, which ended the screen's lock; another program still cannot take the row.
        EXPECT_EQ(other().findForUpdate({PRODUC::Cod_prod(shirt)}, {}, OnLock::Report).status(), DataStatus::Locked);
        // Ends the second user's attempt, because stored() later reads through the same
        // connection.
        other().rollback();
        mini.press("Tab");
        mini.type("camisa celeste l");
        mini.press("Alt+C");
        EXPECT_EQ(boxes(), "");
        EXPECT_EQ(mini.focus(), "Codigo");
        mini.press("Esc");
        mini.press("Esc");
    });
    openForm(ctx, "tprodmini", shirt);
    EXPECT_EQ(stored(PRODUC::Des_prod), "CAMISA CELESTE L");
    // The form has committed twice, for the filing and for the header, but only the header's write
    // is handed over.
    EXPECT_THAT(receiver.articles, ElementsAre(shirt));
}

TEST_F(AbbreviatedProductOfTwoUsers, ABarcodeThatAnotherDeletedLeavesTheGridAndTellsTheBatchFileNothing)
{
    user.expect("Productos Abreviada", [this](DrivenWindow& mini) {
        mini.press("Alt+C");
        // The row is removed after the grid has been filled, so the form still shows a code that
        // the database no longer has.
        ASSERT_TRUE(other().remove({LOTES::Cod_prod(shirt), LOTES::LoteCod("7791234000017")}));
        other().commit();
        // No answer is queued and none is needed: the missing row is noticed before any question.
        // The batch file hears only of codes that the form itself deleted, so it is not started
        // either.
        mini.click("Elimina Información");
        EXPECT_EQ(boxes(), "");
        EXPECT_THAT(mini.rows(), ElementsAre("7791234000024", "7791234000031", ""));
        mini.press("Esc Esc");
    });
    openForm(ctx, "tprodmini", shirt);
    EXPECT_TRUE(host.started.isEmpty());
    EXPECT_EQ(barcodes(), "7791234000024 7791234000031");
}

TEST_F(AbbreviatedProductAlone, ABarcodeThatTheDatabaseFailsToDeleteStaysInTheGrid)
{
    db.watch([](const QString& statement) {
        // A DriverError returned here makes the statement fail, while nullopt lets it run. HYT00
        // is the ODBC state for an expired timeout.
        return statement.startsWith("DELETE FROM LOTES") ? std::optional(DriverError{"HYT00", 0, "late"})
                                                         : std::nullopt;
    });
    op.answers = {Answer::Yes};
    user.expect("Productos Abreviada", [this](DrivenWindow& mini) {
        mini.press("Alt+C");
        mini.click("Elimina Información");
        // Only the errors are counted, since boxes() would bring in the question that was answered
        // Yes.
        EXPECT_EQ(op.errors.size(), 1);
        EXPECT_THAT(mini.rows(), ElementsAre("7791234000017", "7791234000024", "7791234000031", ""));
        mini.press("Esc Esc");
    });
    openForm(ctx, "tprodmini", shirt);
    db.watch({});
    // The batch file may start only after the database has deleted the row; otherwise it would be
    // told of a code that still exists.
    EXPECT_TRUE(host.started.isEmpty());
    EXPECT_EQ(count("LOTES"), 3);
}

TEST_F(AbbreviatedProductAlone, WithoutTheRightToChangeItTheUserSeesTheProductView)
{
    // The option row takes a right away. With this one the form gives way to the product view, and
    // the caller's code still comes back unchanged.
    add({OPCION::MenuCod(2150), OPCION::MenuOpt(20)});
    user.expect("Ver Producto", [](DrivenWindow& view) {
        EXPECT_TRUE(view.shows("CAMISA CELESTE M"));
        view.press("Esc");
    });
    Decimal code(shirt);
    openForm(ctx, "tprodmini", code);
    EXPECT_EQ(code, Decimal(shirt));
}

TEST_F(AbbreviatedProductAlone, TheGuardedFieldsNeedTheirRightAndTheProductIsNeverDeleted)
{
    // Option 15 leaves the form open but guards the name and the supplier.
    add({OPCION::MenuCod(2150), OPCION::MenuOpt(15)});
    // The form does not know label type x: it reports it on opening and shows the text for no
    // label in its place.
    db.update({PRODUC::DSTK_TIPET("x")}, {PRODUC::Cod_prod(shirt)});
    db.commit();
    user.expect("Productos Abreviada", [this](DrivenWindow& mini) {
        EXPECT_EQ(boxes(), "Tipo de Etiqueta fuera de rango");
        EXPECT_EQ(mini.text("Tipo de Etiqueta"), "No se emite etiqueta");
        mini.press("Tab");
        mini.type("otra");
        mini.press("Tab");
        EXPECT_EQ(boxes(), "No tiene permiso para cambiar el Nombre");
        // The right is needed for a different value, not for typing: in capitals this equals the
        // stored name and is let through.
        mini.type("camisa celeste m");
        mini.press("Tab Tab");
        // The range is checked before the right, so -1 gets the range box and 502 the one about
        // permission. The stored 501 then passes.
        mini.type("-1");
        mini.press("Tab");
        EXPECT_EQ(boxes(), "Campo Codigo de Proveedor para ZOV fuera de rango");
        mini.type("502");
        mini.press("Tab");
        EXPECT_EQ(boxes(), "No tiene permiso para cambiar el Proveedor");
        mini.type("501");
        mini.press("Tab");
        mini.click("Elimina Información");
        EXPECT_EQ(boxes(), "No se Permite Eliminar Productos / Tipo de Etiqueta fuera de rango")
            << "the product is shown again as it is stored, with the box of its label type";
        mini.press("Esc");
    });
    openForm(ctx, "tprodmini", shirt);
    EXPECT_EQ(count("PRODUC"), 1);
    EXPECT_TRUE(receiver.articles.isEmpty()) << "nothing was written";
}

TEST_F(AbbreviatedProductAlone, EliminarShowsTheStoredProductAgainAndDropsWhatWasTypedUnasked)
{
    user.expect("Productos Abreviada", [this](DrivenWindow& mini) {
        mini.type("7730001009999");
        mini.press("Tab");
        // In the header this button deletes nothing, but it reads the product again, which throws
        // away the 7730001009999 typed above.
        mini.click("Elimina Información");
        EXPECT_EQ(boxes(), "No se Permite Eliminar Productos");
        EXPECT_EQ(mini.text("Alternativo"), "7730001001012");
        EXPECT_EQ(mini.focus(), "Alternativo");
        mini.press("Alt+C");
        EXPECT_EQ(boxes(), "") << "nothing is left to be asked about";
        mini.press("Esc Esc");
    });
    openForm(ctx, "tprodmini", shirt);
    EXPECT_EQ(stored(PRODUC::ProdCodAlt), "7730001001012");
}

TEST_F(AbbreviatedProductAlone, AGuardedFieldLeftBackwardsIsRefusedAtTheWrite)
{
    add({OPCION::MenuCod(2150), OPCION::MenuOpt(15)});
    user.expect("Productos Abreviada", [this](DrivenWindow& mini) {
        mini.press("Tab");
        mini.type("otra");
        // Going backwards leaves the field without its check, so the forbidden name is still there
        // at Alt+C. The write has to check the right once more, or the name would be stored.
        mini.press("Shift+Tab");
        EXPECT_EQ(mini.focus(), "Alternativo");
        mini.press("Alt+C");
        EXPECT_EQ(boxes(), "No tiene permiso para cambiar el Nombre");
        EXPECT_NE(mini.focus(), "Codigo");
        // The focus never reached the grid, so a single Esc closes the form.
        mini.press("Esc");
    });
    openForm(ctx, "tprodmini", shirt);
    EXPECT_EQ(stored(PRODUC::Des_prod), "CAMISA CELESTE M");
    EXPECT_TRUE(receiver.articles.isEmpty());
}

TEST_F(AbbreviatedProductAlone, ANameThatAnotherProgramStoredWithANulKeepsItWhenOnlyAnotherFieldChanges)
{
    // The length is given because the text contains a NUL: 6 + 1 + 6 = 13 bytes. Without it the
    // array would end after CAMISA.
    const QByteArray name("CAMISA\0OXFORD", 13);
    ASSERT_TRUE(db.execute("UPDATE PRODUC SET Des_prod = 'CAMISA' || char(0) || 'OXFORD' WHERE Cod_prod = ?", {shirt}));
    db.commit();
    // The driver reads the name up to its NUL.
    ASSERT_EQ(stored(PRODUC::Des_prod), "CAMISA");
    user.expect("Productos Abreviada", [this](DrivenWindow& mini) {
        mini.press("Tab Tab");
        EXPECT_EQ(mini.focus(), "Abreviada");
        mini.type("camisa ox");
        mini.press("Alt+C");
        EXPECT_EQ(boxes(), "");
        EXPECT_EQ(mini.focus(), "Codigo");
        mini.press("Esc Esc");
    });
    openForm(ctx, "tprodmini", shirt);
    EXPECT_EQ(stored(PRODUC::ProdDetAbr), "CAMISA OX");
    // The bytes are compared in hex, because a plain read would stop at the NUL. Had the form
    // written back the name it read, only CAMISA would be left in the row. SQL's hex gives capital
    // digits and toHex small ones, hence toUpper.
    EXPECT_EQ(other().first("SELECT hex(Des_prod) FROM PRODUC").text(), QString::fromLatin1(name.toHex().toUpper()));
    EXPECT_THAT(receiver.articles, ElementsAre(shirt));
}

TEST_F(AbbreviatedProductAlone, ACodeWithoutAProductIsInsertedThroughTheProductHelper)
{
    // Product 9 already has the code OTRO, so the first attempt to confirm is refused.
    add({PRODUC::Cod_prod(9), PRODUC::ProdCodAlt("OTRO")});
    user.expect("Productos Abreviada", [this](DrivenWindow& mini) {
        mini.type("otro");
        mini.press("Tab");
        mini.type("pantalon");
        mini.press("Alt+C");
        EXPECT_EQ(boxes(), "Este Código Alternativo Pertenece a otro Producto");
        EXPECT_EQ(mini.focus(), "Tipo de Etiqueta");
        // The refusal leaves the focus on the label type, seven steps after the alternate code.
        mini.press("Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab");
        EXPECT_EQ(mini.focus(), "Alternativo");
        mini.type("nuevo");
        mini.press("Alt+C");
        EXPECT_EQ(mini.focus(), "Codigo");
        mini.press("Esc Esc");
    });
    openForm(ctx, "tprodmini", 555'000);
    const Row inserted = other().find({PRODUC::Cod_prod(555'000)},
                                      {PRODUC::Des_prod, PRODUC::ProdCodAlt, PRODUC::DSTK_TIPET, PRODUC::Prod_fecha});
    ASSERT_TRUE(inserted);
    EXPECT_EQ(trimRight(inserted[PRODUC::Des_prod]), "PANTALON");
    // No label type was typed; N is what the new product gets by itself, while its date stays
    // empty.
    EXPECT_EQ(trimRight(inserted[PRODUC::DSTK_TIPET]), "N");
    EXPECT_TRUE(inserted[PRODUC::Prod_fecha].isEmpty());
    EXPECT_EQ(boxes(), "");
}

TEST_F(AbbreviatedProductAlone, AnUnchangedHeaderIsWrittenAndHandedOverAndLeavingAtOnceWritesNothing)
{
    user.expect("Productos Abreviada", [](DrivenWindow& mini) {
        mini.type("no se guarda");
        mini.press("Esc");
    });
    openForm(ctx, "tprodmini", shirt);
    // Nothing has been handed over so far, so the one article expected at the end must come from
    // the second visit.
    EXPECT_TRUE(receiver.articles.isEmpty());
    EXPECT_EQ(stored(PRODUC::ProdCodAlt), "7730001001012") << "typing is dropped unasked";

    user.expect("Productos Abreviada", [](DrivenWindow& mini) {
        mini.press("Alt+C");
        mini.click("Vuelve al Dialogo Anterior");
    });
    openForm(ctx, "tprodmini", shirt);
    EXPECT_THAT(receiver.articles, ElementsAre(shirt)) << "Salir in the grid commits the confirmed header";
    EXPECT_EQ(boxes(), "");
}

TEST_F(AbbreviatedProductAlone, ArchivarFilesNothingThatAProductKeepsAsABarcode)
{
    // This gives the shirt's stored alternate code to product 9 as a bar code, which sets up the
    // second refusal.
    add({LOTES::Cod_prod(9), LOTES::LoteCod("7730001001012")});
    user.expect("Productos Abreviada", [](DrivenWindow& mini) {
        // This code is already a bar code of the shirt itself; it counts as taken even though the
        // product is the same.
        mini.type("7791234000017");
        mini.click("Archivar");
        // The stored code, which is the one filed, belongs to another product too.
        mini.type("xyz");
        mini.click("Archivar");
        mini.press("Esc");
    });
    openForm(ctx, "tprodmini", shirt);
    // These texts arrive as messages, which boxes() does not collect. The product code is set
    // flush right in 14 places: 100101 002 000 fills them, and 9 has 13 blanks before it.
    EXPECT_THAT(
        op.messages,
        ElementsAre("El Codigo de Barras 7791234000017  \rya se encuentra adjudicado al Producto: 100101 002 000",
                    QString("El Codigo de Barras 7730001001012  \rya se encuentra adjudicado al Producto: ")
                        + QString(13, u' ') + "9"));
    // Three codes of the shirt and one of product 9: neither attempt added a row.
    EXPECT_EQ(count("LOTES"), 4);
    EXPECT_EQ(stored(PRODUC::ProdCodAlt), "7730001001012");
}

TEST_F(AbbreviatedProductOfTwoUsers, AProductThatAnotherHoldsClosesTheScreenUnseen)
{
    ASSERT_TRUE(other().findForUpdate({PRODUC::Cod_prod(shirt)}));
    Arguments code{Decimal(shirt)};
    // The held row makes open() close the screen at once, so there is no window to drive and the
    // test uses the screen object directly.
    MaintenanceScreen screen(ctx, tprodmini(code));
    screen.open();
    EXPECT_TRUE(screen.isClosed());
    EXPECT_EQ(boxes(), "Registro reservado por otro");
    EXPECT_TRUE(receiver.articles.isEmpty());
    // A screen that closes this early must hand the caller's product code back as it was.
    EXPECT_EQ(code.front(), Value(Decimal(shirt)));
}

} // namespace
} // namespace telvoran
