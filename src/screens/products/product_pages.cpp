/*
 * Builds two pages that screens place among their own: a read-only one of what the subfamily
 * gives, and one of the product's DSTK columns. Each comes with an action to run after a load,
 * because the names and inherited values on it are not stored with the product and must be fetched
 * again. One helper reads the subfamily into the record and reports how that went; the field rule
 * refuses on that result, while the load action ignores it.
 */
#include "screens/products/product_pages.h"

#include "platform/values/text.h"
#include "products/inherited_subfamily.h"
#include "tables/products.h"

namespace telvoran {

namespace {

// The unticked text is the starting value too, so a flag for which nothing has been read yet shows
// as unticked.
ScreenField flag(const Column<QString>& column, const QString& caption, const QString& unticked = "N")
{
    return ScreenField(column, caption).masked(Mask::check("S", unticked)).startingAt(unticked).displayOnly();
}

ScreenField shown(const ColumnInfo& column, const QString& label = {})
{
    return ScreenField(column, label).displayOnly();
}

// Takes no label, since it stands beside the code that it names.
ScreenField name(const ColumnInfo& column)
{
    return ScreenField(column).capitals().displayOnly();
}

// Gives true only when the whole read went well. The caller chooses through onMissing whether a
// missing row ends the read or counts as blanks.
bool showInheritedSubfamily(ScreenRecord& product, MissingRow onMissing)
{
    const InheritedSubfamily read =
        readInheritedSubfamily(product.context(), product[PRODUC::Cod_famili], product[PRODUC::SFamCod], onMissing);
    // Set before the status is judged, so that a refusal still leaves on the screen what was
    // found. The test for an empty result matters: with nothing read, the production flag would
    // still be that of the subfamily before, and its "S" would clear the replenishment time.
    for (const ColumnValue& value : read.values)
        product.set(value);
    // A product that is made has no replenishment time.
    if (!read.values.empty() && sameText(product[SUBFAM::PdxActua], "S"))
        product.set(PRODUC::ProdTR(0));
    // A missing row and a lock get their box here; the last three statuses get none, or the user
    // would see two.
    switch (read.status) {
    case DataStatus::Ok:
        return true;
    case DataStatus::NoRow:
        return product.refuse(QString("No existe \"%1\"..").arg(read.missing));
    case DataStatus::Locked:
        return product.refuse(heldByAnotherMessage);
    case DataStatus::Duplicate:
    case DataStatus::Interrupted:
    case DataStatus::Refused:
        break;
    }
    // The database has shown its own box.
    return false;
}

} // namespace

ScreenLayout withButton(ScreenLayout page, const QString& event)
{
    // The page is a copy, so the caller can go on using its own layout without the button.
    page.items.push_back(layout::button(event));
    return page;
}

bool takeSubfamily(ScreenRecord& product)
{
    // A missing row comes back as NoRow with its name in read.missing, which the refusal then
    // shows.
    return showInheritedSubfamily(product, MissingRow::Stops);
}

ProductPage inheritedSubfamilyPage()
{
    const std::vector<ScreenField> flags{
        flag(SUBFAM::ComActua, "Compras"),
        flag(SUBFAM::PdxActua, "Producción"),
        flag(SUBFAM::CstActua, "Costos"),
        flag(SUBFAM::StkActua, "Stock"),
        flag(SUBFAM::VenActua, "Ventas"),
        flag(SUBFAM::LoteActua, "Lote"),
        // A piece flag is "S" or blank, never "N".
        flag(SUBFAM::PiezActua, " Ubicación", ""),
    };
    // Labels go with the inherited accounts by position, so that list must hold at most four
    // entries, in this order.
    const std::array<QString, 4> accountLabels{"Compras/Stock", "Ventas", "Costo de Ventas", "Consumos"};
    std::vector<ScreenField> accounts;
    for (std::size_t place = 0; const InheritedAccount& each : inheritedAccounts()) {
        accounts.push_back(shown(each.imputation, accountLabels[place++]));
        accounts.push_back(shown(each.account));
        accounts.push_back(name(each.accountName));
    }
    const std::vector<ScreenField> codes{
        shown(SUBFAM::Cod_medida, "Medida"),   name(MEDIDA::Des_medida),
        shown(SUBFAM::ElabCod, "Elaboración"), name(SECCIO::Des_seccio),
        shown(SUBFAM::EmpaCod, "Empaque"),     name(EMPAQU::EmpaDes),
        shown(SUBFAM::ProdIva, "Impuesto"),
    };

    using namespace layout;
    std::vector<ScreenLayout> accountRows;
    // Three fields were added for each account, hence the step: four accounts give rows that start
    // at 0, 3, 6 and 9.
    for (std::size_t place = 0; place < accounts.size(); place += 3)
        accountRows.push_back(row({accounts[place], accounts[place + 1], accounts[place + 2]}));
    // Flags and codes are placed by index, so an entry put into the middle of either list moves
    // all that follow it.
    return {
        page("Herencia SubFamilia", {row({flags[0], flags[1], flags[2], flags[3], flags[4]}), row({flags[5], flags[6]}),
                                     group("Imputaciones", accountRows), row({codes[0], codes[1]}),
                                     row({codes[2], codes[3]}), row({codes[4], codes[5]}), codes[6]}),
        [](ScreenRecord& product) { showInheritedSubfamily(product, MissingRow::ReadsBlank); }};
}

ProductPage parametersPage(std::function<QString(Context&, int)> nameOfSupplier, const ParametersWording& wording)
{
    // Both the supplier's rule and the load action use this, so the name follows the number
    // whether it is typed or read.
    const auto showName = [nameOfSupplier](ScreenRecord& product) {
        product.set(supplierName.with(nameOfSupplier(product.context(), product[PRODUC::DSTK_PROVE])));
    };
    const Choice whole{"N", "Es Entero"};
    const Choice twoDecimals{"S", "El Artículo es con dos Decimales"};
    // Only the order of the choices differs; "N" and "S" keep their meaning.
    const std::vector<Choice> decimals =
        wording.decimalsFirst ? std::vector<Choice>{twoDecimals, whole} : std::vector<Choice>{whole, twoDecimals};
    // A supplier that does not exist is taken, with no name.
    const auto nameTheSupplier = [showName](ScreenRecord& product) {
        // The name is set first, so it already belongs to the new number when a negative one is
        // refused; 0 passes.
        showName(product);
        return product[PRODUC::DSTK_PROVE] >= 0 || product.refuse("Campo Codigo de Proveedor para ZOV fuera de rango");
    };
    const std::vector<ScreenField> fields{
        ScreenField(PRODUC::DSTK_PROVE, wording.supplierLabel).prompt("wselacre").rule(nameTheSupplier),
        name(supplierName),
        ScreenField(PRODUC::DSTK_CORTA, "Descripción Corta"),
        ScreenField(PRODUC::DSTK_COD_P, "Asignado"),
        ScreenField(PRODUC::DSTK_TIPET, "Formato de Etiqueta")
            .masked(Mask::list({{"N", "No se emite etiqueta"},
                                {"P", "Se emite con precio contado"},
                                {"E", "Se emite sin precio de venta"}})),
        ScreenField(PRODUC::DSTK_FECUL, "Revaluación/Devaluación"),
        ScreenField(PRODUC::DSTK_DECIM, "Con Decimales").masked(Mask::list(decimals)),
        ScreenField(PRODUC::DSTK_COLEC, "Colección/Envases")
            .masked(Mask::list(
                {{"G", "General"}, {"I", "Invierno"}, {"V", "Verano"}, {"E", "Envase"}, {"", "Sin Envase"}})),
        ScreenField(PRODUC::DSTK_FEMPA, "Factor de Empaque"),
    };
    using namespace layout;
    // The button only names its event, which the screen that places this page has to define.
    return {page("Parámetros", {row({fields[0], button("SELPROVEEDOR"), fields[1]}), fields[2], fields[3], fields[4],
                                fields[5], fields[6], fields[7], fields[8]}),
            showName};
}

} // namespace telvoran
