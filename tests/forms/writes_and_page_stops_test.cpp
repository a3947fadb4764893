/*
 * Drives screens built from a ScreenDefinition against a test database and checks what they write
 * and where the focus stops. Tests add rows, open a definition, type values and run operations
 * such as Delete, NextField or Confirm. They then compare the messages from boxes(), the values on
 * screen and the committed columns. Tests that need their own hooks or fields open another
 * definition over the one the fixture's constructor opened.
 */
#include "support/forms/screen_fixture.h"
#include "tables/attributes.h"
#include "tables/products.h"

namespace telvoran {
namespace {

/// Products, which are never deleted.
class ProductClasses : public ScreenFixture<ErpTest> {
protected:
    // The row goes in before the screen opens, so there is a record to show. Tests below count on
    // its key 7, family 1 and subfamily 10.
    ProductClasses()
    {
        add({PRODUC::Cod_prod(7), PRODUC::Cod_famili(1), PRODUC::SFamCod(10)});
        const auto family = ScreenField(PRODUC::Cod_famili);
        const auto subfamily = ScreenField(PRODUC::SFamCod);
        open({
            .heading = {"Productos", "TPrueba"},
            .header = {.table = PRODUC::table, .refusesDelete = "No se Permite Eliminar"},
            .layout = layout::stack({ScreenField(PRODUC::Cod_prod), family, subfamily}),
        });
    }
};

TEST_F(ProductClasses, ALevelThatNeverDeletesReadsTheRecordAndRefusesKeepingItsEdits)
{
    // The empty entry keeps the key 7 already shown; 2 goes into the family and is not confirmed.
    enter({"", "2"});
    run(Delete);
    EXPECT_EQ(boxes(), "No se Permite Eliminar");
    EXPECT_EQ(shown(), "UPD [7]|2|10");
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Cod_famili}), "7|1");
}

TEST_F(ProductClasses, ANewRecordIsInsertedThroughTheHelperOfItsTable)
{
    ScreenDefinition products{
        .heading = {"Productos", "TPrueba"},
        .header = {.table = PRODUC::table},
        .layout = layout::stack({ScreenField(PRODUC::Cod_prod), ScreenField(PRODUC::Des_prod)}),
    };
    QStringList inserted;
    // This hook does the insert for the screen. The key is the first of the values, and the added
    // column is one the layout lacks. The list is captured by reference, so it must outlive the
    // screen's writes.
    products.header.inserts = [&inserted](Database& db, ColumnValues values) {
        inserted << toText(values.front().value);
        values.push_back(PRODUC::DSTK_IVA(3));
        return db.insert(PRODUC::table, values, OnLock::Report);
    };
    open(products);
    enter({"8", "tuerca"});
    EXPECT_EQ(inserted.join(", "), "8");
    // Row 7 was added without a name or DSTK_IVA, hence the blank and the 0. Row 8 has the 3 that
    // only the hook supplies.
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::DSTK_IVA}), "7||0 8|tuerca|3");
}

TEST_F(ProductClasses, AWriteChangesOnlyWhatTheUserOrARuleChangedAndStillFindsAnUnchangedRow)
{
    // Another program stored the name with a NUL, which the driver reads up to it.
    ASSERT_TRUE(db.execute("UPDATE PRODUC SET Des_prod = 'TUERCA' || char(0) || 'M6' WHERE Cod_prod = 7"));
    // Without the commit, other() would not see the new name.
    db.commit();
    // Hex keeps the NUL and the bytes after it visible. There is no WHERE because row 7 is the
    // only one; once it is gone the result is an empty string.
    const auto storedName = [this] { return other().first("SELECT hex(Des_prod) FROM PRODUC").text(); };
    const QString name = storedName();
    // If the NUL had not been stored, the later comparison would prove nothing.
    ASSERT_TRUE(name.contains("00"));
    ScreenDefinition products{
        .heading = {"Productos", "TPrueba"},
        .header = {.table = PRODUC::table,
                   .beforeWrite =
                       [](ScreenRecord& product) {
                           // Family 2 gives 2 * 10 + 1 = 21, a change the user never typed.
                           product.set(PRODUC::SFamCod(product[PRODUC::Cod_famili] * 10 + 1));
                           return true;
                       }},
        .layout = layout::stack({ScreenField(PRODUC::Cod_prod), ScreenField(PRODUC::Des_prod),
                                 ScreenField(PRODUC::Cod_famili), ScreenField(PRODUC::SFamCod)}),
    };
    open(products);
    enter({"", "", "2", ""});
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Cod_famili, PRODUC::SFamCod}), "7|2|21");
    // Writing back the name as the screen read it would have lost everything from the NUL on.
    EXPECT_EQ(storedName(), name);

    // Nothing left to change: the write finds that the row is there, or that it has gone.
    enter({"7", "", "", ""});
    EXPECT_EQ(boxes(), "");
    // Three entries for four fields: the record is read, but the write waits for the last one.
    enter({"7", "", ""});
    // A commit of another module on the shared connection frees the row, as filing an alternate code does.
    db.commit();
    ASSERT_TRUE(other().remove({PRODUC::Cod_prod(7)}));
    other().commit();
    // The fourth entry sets off the write. It has no column to change, yet must still notice that
    // the row is gone.
    enter({""});
    EXPECT_EQ(boxes(), "No se encontró el registro");
    EXPECT_EQ(storedName(), "");
}

/// Three pages: the first ends in a field that is always passed over, the last takes no input.
ScreenDefinition colourPages(bool buttonsStopPassing)
{
    using namespace layout;
    // Makes ColrDes unreachable whatever the record holds, so after ColrCod only the button is
    // left on the first page.
    const auto always = [](const ScreenRecord&) { return true; };
    // Pages count from 0. SIGUE stands on pages 0 and 1 and INICIO on page 2, so the buttons never
    // lead past the last page.
    return {
        .heading = {"Colores", "TPrueba"},
        .header = {.table = COLOR::table},
        .layout = pages({page("Uno", {ScreenField(COLOR::ColrCod), ScreenField(COLOR::ColrDes).skippedWhen(always),
                                      button("SIGUE")}),
                         page("Dos", {ScreenField(COLOR::ColrAbrv), button("SIGUE")}),
                         page("Tres", {ScreenField(COLOR::ColrRed).displayOnly(), button("INICIO")})}),
        .pageButtonsStopPassing = buttonsStopPassing,
        .events = {{.name = "SIGUE",
                    .label = "Sigue",
                    .run = [](ScreenRecord& colour) { colour.showPage(colour.frontPage() + 1); }},
                   {.name = "INICIO", .label = "Inicio", .run = [](ScreenRecord& colour) { colour.showPage(0); }}},
    };
}

using PageButtons = ScreenFixture<ErpTest>;

TEST_F(PageButtons, TabStopsOnAPageButtonOnlyWhereTheScreenSaysSo)
{
    // Gives the stop as page and name, such as "0 SIGUE". The button is tested first, because the
    // field is read only when no button has the focus.
    const auto focus = [this] {
        const ScreenEvent* button = screen->focusedButton();
        return QString::number(screen->frontPage()) + " "
               + (button ? button->name : QString(screen->focusedField()->column.name));
    };
    add({COLOR::ColrCod(1)});
    open(colourPages(false));
    QStringList reached;
    // From ColrCod, 1 leads to page 1; from ColrAbrv, R leads past page 2 and back to the start,
    // so two steps cover three pages.
    for (const char* typed : {"1", "R"}) {
        type(typed);
        run(NextField);
        reached << focus();
    }
    EXPECT_EQ(reached, (QStringList{"1 ColrAbrv", "0 ColrCod"}))
        << "passing over a page's last fields, and over a page that takes no input, which confirms";
    EXPECT_EQ(committed({COLOR::ColrCod, COLOR::ColrAbrv}), "1|R");

    open(colourPages(true));
    reached = {};
    // An empty entry types nothing, since the focus is then on a button. The button of page 1 is
    // not among the stops: its field is not passed over.
    for (const char* typed : {"1", "", "V", ""}) {
        if (*typed)
            type(typed);
        run(NextField);
        reached << focus();
    }
    EXPECT_EQ(reached, (QStringList{"0 SIGUE", "1 ColrAbrv", "2 INICIO", "0 ColrCod"}));
    EXPECT_EQ(committed({COLOR::ColrCod, COLOR::ColrAbrv}), "1|V");
}

TEST_F(PageButtons, ANewRecordWhoseRowAnotherScreenStoredIsWrittenOverItAndStaysNew)
{
    ScreenDefinition colours = colourPages(false);
    bool wasNew = false;
    // The flag starts false, so the test also fails if this hook never runs.
    colours.header.afterWrite = [&wasNew](ScreenRecord& colour) { wasNew = colour.mode() == RecordMode::Insert; };
    // Stores a row with the key alone and commits it, then has the record adopt that row, so the
    // confirm writes over it instead of meeting a duplicate key.
    colours.events.push_back({.name = "GUARDA", .run = [](ScreenRecord& colour) {
                                  colour.context().db.insert(COLOR::table, {COLOR::ColrCod(colour[COLOR::ColrCod])});
                                  colour.context().db.commit();
                                  colour.adoptStoredRow();
                              }});
    open(colours);
    enter({"4"});
    type("AZUL");
    // Raised by name, as no page has a button for it. AZUL is typed but not yet written, and must
    // survive the event.
    screen->raise("GUARDA");
    run(Confirm);
    EXPECT_EQ(boxes(), "");
    EXPECT_TRUE(wasNew);
    EXPECT_EQ(committed({COLOR::ColrCod, COLOR::ColrAbrv}), "4|AZUL");
}

} // namespace
} // namespace telvoran
