/*
 * Builds the tax code screen and registers it under the form name "tivas". The header edits one
 * tax code, and two grids below it hold that code's items and its dated rates. Each grid comes
 * from its own function as a level definition, which the screen uses twice: once as a child level
 * of the header and once in the layout. Hooks on the grids fill in values as records load.
 */
#include "screens/taxes/taxes_screen.h"

#include "forms/view/screen_window.h"
#include "screens/screens.h"
#include "tables/accounts.h"
#include "tables/documents.h"
#include "tables/folders.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/purchases.h"
#include "tables/taxes.h"

namespace telvoran {

namespace {

// Shared by the list of indicators and the proposal for new items, so the proposed value is one
// the list offers.
constexpr int exemptIndicator = 1;

/// The authority's billing indicators (IndFact).
Mask billingIndicators()
{
    return Mask::list({
        {exemptIndicator, "Exento de IVA"},
        {2, "Gravado a Tasa Mínima"},
        {3, "Gravado a Tasa Básica"},
        {4, "Gravado a Otra Tasa"},
        {5, "Entrega Gratuita"},
        {6, "Producto o servicio no Facturable"},
        {7, "No Facturable Negativo"},
        {8, "Negativo para Remitos"},
        {9, "Negativo para Resguardos"},
        {10, "Exportación y Asimiladas"},
        {11, "Impuesto Percibido"},
        {12, "Iva en Suspenso"},
        {0, "sin definir"},
    });
}

LevelDefinition itemsGrid()
{
    const auto itemClass = ScreenField(IVAS2::ItemIVA, " Clase ").capitals().oneOf({"IV", "IC", "CV", "CC"}, "ItemIVA");
    // The look-ups form a chain: the imputation gives its account code in IMPUTA, and that code
    // then finds the account name in RUBROS. The second depends on what the first gives. An
    // imputation of 0 is refused by the minimum of 1.
    const auto imputation =
        ScreenField(IVAS2::Cod_imputa, " Imputación ")
            .masked(Mask::of(IVAS2::Cod_imputa).digitsOnly())
            .prompt("wselimpu")
            .lookUp({.in = IMPUTA::Cod_imputa, .gives = {IMPUTA::Cod_rubro}, .entity = "Imputacion"})
            .lookUp({.in = RUBROS::Cod_rubro, .gives = {RUBROS::Nom_rubro}, .entity = "Rubro", .by = IMPUTA::Cod_rubro})
            .atLeast(1, "Imputación");
    const auto accountName = ScreenField(RUBROS::Nom_rubro, " Nombre Rubro ").capitals().displayOnly();
    const auto indicator = ScreenField(IVAS2::IvaEqDGI, " Equivalente DGI (IndFact) ").masked(billingIndicators());

    // Only a record being inserted gets the proposal; on an existing item the stored indicator
    // must stay as it is.
    const auto proposeIndicator = [](ScreenRecord& item) {
        if (item.mode() == RecordMode::Insert)
            item.set(IVAS2::IvaEqDGI(exemptIndicator));
    };
    return {.kind = LevelDefinition::Kind::Grid,
            .table = IVAS2::table,
            .fields = {itemClass, imputation, accountName, indicator},
            .afterLoad = proposeIndicator};
}

/// "% Total" shows the rate, whatever is stored for it, until it is typed over.
bool copyRateToTotal(ScreenRecord& rate)
{
    rate.set(IVAHIS::IvaPor(rate[IVAHIS::IvaPct2]));
    return true;
}

LevelDefinition ratesGrid()
{
    // The bound is strict and ignores the sign: 99.99 and -99.99 pass, 100 does not. The value
    // must hold a Decimal, or std::get throws.
    const auto fitsTotal = [](const Value& rate) { return std::get<Decimal>(rate).abs() < 100; };
    // The copy hangs on both the rate's rule and the load, so the total follows a newly entered
    // rate as well as a loaded one.
    return {.kind = LevelDefinition::Kind::Grid,
            .table = IVAHIS::table,
            .fields = {ScreenField(IVAHIS::IvaFchVig, " Vigencia "),
                       ScreenField(IVAHIS::IvaPct2, " % Tasa ").inRange(fitsTotal, "% Tasa").rule(copyRateToTotal),
                       ScreenField(IVAHIS::IvaPor, " % Total ")},
            .afterLoad = copyRateToTotal};
}

} // namespace

ScreenDefinition tivas(int openingCode)
{
    // The range alone would admit 0; the positive check rules it out, which leaves 0 free to mean
    // "no opening code".
    const auto code = ScreenField(IVAS::Cod_iva, "Código de Tasa")
                          .between(0, highestTaxCode, "Código IVA")
                          .positive("El IVA debe ser mayor que cero");
    const auto description = ScreenField(IVAS::Des_res_iv, "Detalle").capitals();
    const auto items = itemsGrid();
    const auto rates = ratesGrid();

    using namespace layout;
    // The guards list the columns of other tables that hold a tax code, each with a label for the
    // user. A new table that refers to tax codes needs its own entry here.
    ScreenDefinition screen{
        .heading = {"Impuestos y Retenciones", "TIvas", 268, IdentityBand::Full},
        .header = {.table = IVAS::table,
                   .selectPanel = "wseliva",
                   .guards = {{DOCUME::DocuCodIva, " Docume "},
                              {DGIRLIN::DGIRIVA, " Linea de Retención DGI "},
                              {CDOCUM::CDocuCodIv, " Comprobante de Compra "},
                              {SUBFAM::ProdIva, " SubFamilia "},
                              {PRODPR::Pcod_iva, " Producto en Lista "},
                              {CDOCUL::CDocuIvaLi, " Linea de Compra "},
                              {CARPTI::CTiCodIVA, " Tipo de Carpeta "}},
                   .deleteQuestion = "Eliminar toda la información en Ivas ?",
                   .below = {items, rates}},
        .layout = stack({row({code, description}), beside({grid(items, 8), grid(rates, 8)})}),
    };
    // The code is captured by value because the hook outlives this call. With 0 no hook is set and
    // the key stays open.
    if (openingCode != 0)
        screen.header.fixedKey = [openingCode](ScreenRecord&) { return Value(openingCode); };
    return screen;
}

void registerTaxScreens(FormRegistry& forms)
{
    forms.add(
        screenForm("tivas", {Decimal(0)}, [](Arguments& arguments) { return tivas(valueAs<int>(arguments[0])); }));
}

} // namespace telvoran
