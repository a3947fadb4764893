/*
 * Builds the product entry screen in two variants out of one set of functions, each of which reads
 * from a ProductVariant what differs. The pages hold the field rules, the events open other forms
 * or move between pages, and the hooks carry a record through opening, loading, writing and
 * committing. A small shared object takes the caller's code and an installation flag to the
 * closures that need them. Before an update the row is locked again; after an insert the product
 * gets its depot and price rows; after a commit a product dated today is audited.
 */
#include "screens/products/product_screen.h"

#include "forms/view/screen_window.h"
#include "installation/audit.h"
#include "installation/company.h"
#include "installation/workstation.h"
#include "platform/values/text.h"
#include "products/lookups.h"
#include "products/new_product.h"
#include "products/weights.h"
#include "screens/products/product_pages.h"
#include "screens/screens.h"
#include "tables/attributes.h"
#include "tables/maps.h"
#include "tables/products.h"

#include <memory>

namespace telvoran {

namespace {

constexpr const char* caption = "Nuevo Producto";

/// The event's buttons stand on the pages, and not among the screen's commands.
ScreenEvent onPagesOnly(ScreenEvent event)
{
    // Only the button among the commands goes. The event itself stays in the list, because the
    // buttons on the pages refer to it by name.
    event.hasButton = false;
    return event;
}

/// What one opening of the screen keeps beside its record.
struct OpenProduct {
    /// The caller's code: when it is not 0, the screen works on that product alone.
    qint64 entryCode = 0;
    // Stays false until the start hook sets it, which happens only in the variant that hands over
    // to the abbreviated screen; the code rule of the other variant does not look at it.
    bool isBrivInstallation = false;
};

// 0 or less counts as no master. This decides which fields are skipped, and whether the button
// that replicates weights is enabled.
bool hasMaster(const ScreenRecord& product)
{
    return product[PRODUC::ProdMastCo] > 0;
}

bool isSet(const ScreenRecord& product, const Column<QString>& flag)
{
    return sameText(product[flag], "S");
}

// Not the opposite of isSet: a flag that is neither "S" nor "N", such as a blank one, makes both
// of them false.
bool isUnset(const ScreenRecord& product, const Column<QString>& flag)
{
    return sameText(product[flag], "N");
}

// Lets an event that is open to the whole screen act from one field alone.
bool wasLastEntered(const ScreenRecord& product, const ColumnInfo& column)
{
    return product.lastEntered() == column;
}

// The name is not stored with the product, so this runs again whenever the product's code is
// accepted, a master is typed or a stored product is loaded. The 15 blanks match the width of the
// column masterName.
void showMaster(ScreenRecord& product)
{
    product.set(masterName(pgetmdes(product.context(), product[PRODUC::ProdMastCo], blanks(15))));
}

/// Copies the abbreviation into a short description that is still blank.
bool abbreviateShortName(ScreenRecord& product)
{
    if (isEmpty(product.value(PRODUC::DSTK_CORTA)))
        product.set(PRODUC::DSTK_CORTA(product[PRODUC::ProdDetAbr]));
    // True in every case, so that it can serve as the rule of the abbreviation, which has nothing
    // to refuse.
    return true;
}

// Serves both as the field's rule and as a check before the weight is replicated. 0 passes.
bool checkWeight(ScreenRecord& product)
{
    return product[PRODUC::ProdPeso] >= 0 || product.refuse("Campo Peso del Producto fuera de rango");
}

// For the replication, which may start without the user having been through the map's field. 0
// stands for no map and needs no query.
bool checkWeightMap(ScreenRecord& product)
{
    const int map = product[PRODUC::PesoMapa];
    return map == 0 || product.context().db.exists({MAPA::MapaCod(map)}) || product.refuse("No existe \"PesoMapa\"..");
}

/// The attributes of a code of a master table, shown beside it; 0 stands for none.
FieldLookup optionalLookup(const ColumnInfo& in, Columns gives, const QString& entity)
{
    return {.in = in, .gives = std::move(gives), .entity = entity, .optional = true};
}

ScreenField named(const ColumnInfo& column)
{
    return ScreenField(column).capitals().displayOnly();
}

// The pages, with what each variant changes in them.

ScreenLayout definitionPage(const ProductVariant& variant, const std::shared_ptr<OpenProduct>& open)
{
    // Captures the shared object and not the flag's value, because this page is built before the
    // start hook sets the flag. The master's name is shown only once the code has been accepted.
    const auto refuseCode = [variant, open](ScreenRecord& product) {
        const auto refusal = productCodeRefusal(product[PRODUC::Cod_prod], product.mode(), variant.newCodeRules,
                                                open->isBrivInstallation);
        if (refusal)
            return product.refuse(*refusal);
        showMaster(product);
        return true;
    };
    // Any number of products may have a blank alternative code. For another one, the search is
    // given the product's own code as well, and finding something means that the code is taken.
    const auto alternativeIsFree = [](ScreenRecord& product) {
        const QString code = product[PRODUC::ProdCodAlt];
        return isBlank(code) || !pfndalte(product.context(), product[PRODUC::Cod_prod], code)
               || product.refuse("Código Alternativo ya Utilizado");
    };
    const auto code = ScreenField(PRODUC::Cod_prod, "Producto").tip("Código del producto").rule(refuseCode);
    const auto alternative = ScreenField(PRODUC::ProdCodAlt, "Alternativo")
                                 .capitals()
                                 .tip("Código alternativo del producto")
                                 .rule(alternativeIsFree);
    const auto description = ScreenField(PRODUC::Des_prod, "Detalle").capitals().tip("Descripción del producto");
    auto abbreviation = ScreenField(PRODUC::ProdDetAbr, "Abreviado").capitals();
    // The rule fills a column whose field stands on the page "Parámetros", which only this variant
    // has.
    if (variant.keepsLegacyColumns)
        abbreviation = abbreviation.rule(abbreviateShortName);
    const auto family = ScreenField(PRODUC::Cod_famili, "Familia")
                            .tip("Familia a la que pertenece")
                            .prompt("wselfami")
                            .lookUp({.in = FAMILI::Cod_famili, .gives = {FAMILI::Des_famili}, .entity = "Familia"})
                            .atLeast(0, "Familia");
    // The rule searches by family and subfamily together, so the family has to be entered first.
    const auto subfamily = ScreenField(PRODUC::SFamCod, "SubFamilia")
                               .tip("Subfamilia a la que pertenece")
                               .prompt("wselsfam")
                               .promptAfter({PRODUC::Cod_famili})
                               .rule(takeSubfamily);
    // With a master the group is not typed. Where the variant lets 0 stand for no group, the
    // lookup accepts it without a row; atLeast still turns away negative codes.
    const auto group = ScreenField(PRODUC::ProdGrupCo, "Grupo")
                           .skippedWhen(hasMaster)
                           .prompt("wselgrup")
                           .lookUp({.in = GRUPOS::ProdGrupCo,
                                    .gives = {GRUPOS::ProdGrupDe},
                                    .entity = "Grupo",
                                    .optional = variant.groupZeroIsNone})
                           .atLeast(0, "Grupo");
    auto master = ScreenField(PRODUC::ProdMastCo, "Maestro");
    if (variant.masterIsTyped) {
        // The name is shown first and then the code is judged: 0 stands for no master and codes
        // from 100 on are taken, so 57 is refused and 100 passes.
        const auto nameAndCheck = [](ScreenRecord& product) {
            showMaster(product);
            const qint64 code = product[PRODUC::ProdMastCo];
            return code == 0 || code >= 100 || product.refuse("Campo ProdMastCod fuera de rango");
        };
        master = master.rule(nameAndCheck);
    } else {
        master = master.displayOnly();
    }

    using namespace layout;
    std::vector<ScreenLayout> items{
        code,
        alternative,
        description,
        abbreviation,
        row({family, named(FAMILI::Des_famili)}),
        row({subfamily, named(SUBFAM::SFamDesc)}),
        row({group, named(GRUPOS::ProdGrupDe)}),
        row({master, named(masterName)}),
        ScreenField(PRODUC::Prod_fecha, "Ingresado el").displayOnly(),
    };
    if (variant.keepsLegacyColumns) {
        items.push_back(ScreenField(PRODUC::DSTK_BAJA_, "Baja Lógica")
                            .masked(Mask::list({{"S", "Fue dado de Baja"}, {"", "No Fue Dado de Baja"}}))
                            .startingAt("S"));
    }
    // Added after the optional field, so that the button comes last in both variants.
    items.push_back(button("SIGUE"));
    return page("Definición", items);
}

ScreenLayout attributesPage(const ProductVariant& variant)
{
    // Gives an empty condition for a column that the variant does not take from the master, and
    // the caller tests for that before using it. The variant is captured by copy.
    const auto fromMaster = [variant](const ColumnInfo& column) -> ScreenCondition {
        if (std::ranges::find(variant.takenFromMaster, column) == variant.takenFromMaster.end())
            return {};
        return hasMaster;
    };
    // Whether a field is skipped depends on the variant's list. In tprdnew a product with a master
    // skips size, variant, colour, origin and batch; in secondFirmVariant size and colour are not
    // listed and can still be typed.
    const auto coded = [&](const ColumnInfo& column, const QString& label, const char* picture) {
        auto field = ScreenField(column, label).masked(picture);
        if (const auto condition = fromMaster(column))
            field = field.skippedWhen(condition);
        return field;
    };
    // A blank answer becomes "N" here. It has to happen before oneOf, which takes only "S" or "N",
    // so this rule comes first on the field.
    const auto specifications = [](ScreenRecord& product) {
        if (isBlank(product[PRODUC::ProdReUT]))
            product.set(PRODUC::ProdReUT("N"));
        return true;
    };

    using namespace layout;
    // The weight map works the other way round from the coded attributes: it is skipped when the
    // product has no master. The lookups of map, size, variant, colour and origin are optional, so
    // 0 passes there without a row.
    return page("Atributos",
                {
                    ScreenField(PRODUC::ProdPeso, "Peso").rule(checkWeight),
                    ScreenField(PRODUC::ProdVol, "Volumen").atLeast(0, "Volumen del producto"),
                    ScreenField(PRODUC::ProdIMEBA, "Propio").help(variant.ownFigureHelpTopic),
                    row({ScreenField(PRODUC::PesoMapa, "Peso Mapa")
                             .skippedWhen([](const ScreenRecord& product) { return !hasMaster(product); })
                             .prompt("wselmapa")
                             .lookUp(optionalLookup(MAPA::MapaCod, {MAPA::MapaDes}, "PesoMapa")),
                         named(MAPA::MapaDes)}),
                    row({coded(PRODUC::TalleNro, "Talle", "999")
                             .prompt("wseltalle")
                             .lookUp(optionalLookup(TALLES::TalleNro, {TALLES::TalleCod, TALLES::TalleDes}, "Talle")),
                         named(TALLES::TalleCod), named(TALLES::TalleDes)}),
                    row({coded(PRODUC::VariNro, "Variante", "9")
                             .prompt("wselvari")
                             .lookUp(optionalLookup(VARIAN::VariNro, {VARIAN::VariCod, VARIAN::VariDes}, "Variante")),
                         named(VARIAN::VariCod), ScreenField(VARIAN::VariDes).displayOnly()}),
                    row({coded(PRODUC::ColrCod, "Color", "9999")
                             .prompt(variant.colourPanel)
                             .lookUp(optionalLookup(COLOR::ColrCod, {COLOR::ColrDes}, "Color")),
                         named(COLOR::ColrDes)}),
                    row({coded(PRODUC::OrigNro, "Origen", "99")
                             .prompt("wselorig")
                             .lookUp(optionalLookup(ORIGEN::OrigNro, {ORIGEN::OrigDes}, "Origen")),
                         named(ORIGEN::OrigDes)}),
                    coded(PRODUC::PartiCod, "Partida", "9999"),
                    ScreenField(PRODUC::ProdReUT, "Requiere especificaciones?")
                        .masked(Mask::list({{"S", "Si"}, {"N", "No"}}))
                        .rule(specifications)
                        .oneOf({"S", "N"}, "Requiere especificaciones?"),
                    ScreenField(PRODUC::PridUPre, "Unidad Precio").atLeast(1, "PridUPre"),
                    ScreenField(PRODUC::ProdMargen, "% Utilidad"),
                    ScreenField(PRODUC::ProdReinE, "% Reintegro"),
                    button("SIGUE"),
                });
}

ScreenLayout stockPage(const ProductVariant& variant)
{
    // Asks for an explicit "N", so a blank flag leaves the stock fields open.
    const auto keepsNoStock = [](const ScreenRecord& product) { return isUnset(product, SUBFAM::StkActua); };
    // Only an update can bring the warning: changing the factor of a stored product from 1 to 12
    // shows it, entering 12 for a new product does not. Typing the saved factor again does not
    // count as a change.
    const auto factorChanged = [](const ScreenRecord& product) {
        return product.mode() == RecordMode::Update
               && !sameValue(product.value(PRODUC::ProdFactor), product.savedValue(PRODUC::ProdFactor));
    };
    // A maximum equal to the minimum counts as too low: with a minimum of 10, a maximum of 10 is
    // caught and 11 is not. A product whose subfamily does not keep stock is never caught.
    const auto maximumNotAbove = [](const ScreenRecord& product) {
        return isSet(product, SUBFAM::StkActua) && product[PRODUC::Stkmax_pro] <= product[PRODUC::Stkmin_pro];
    };
    const ScreenWarning factorWarning{
        .text = "Cambiar el factor de un producto que ha sido utilizado en comprobantes, puede producir resultados "
                "erróneos en los reportes por unidades de compras, ventas y stock.",
        .title = caption,
        .icon = BoxIcon::Exclamation};
    // The last two checks leave only factors above 0: atLeast stops the negative ones and the
    // requirement stops 0.
    const auto factor = ScreenField(PRODUC::ProdFactor, "Factor")
                            .warn(factorChanged, factorWarning)
                            .atLeast(0, "Factor")
                            .require([](const ScreenRecord& product) { return !product[PRODUC::ProdFactor].isZero(); },
                                     "Debe Indicarse Factor");
    auto multiple = ScreenField(PRODUC::ProdMult, "Múltiplo de")
                        .prompt("wselprod", {QString("   ")})
                        .atLeast(0, "Producto del que es Múltiplo");
    // Of the two variants here only tprdnew lists this column, so in the other the multiple can be
    // typed even when there is a master.
    if (std::ranges::find(variant.takenFromMaster, PRODUC::ProdMult) != variant.takenFromMaster.end())
        multiple = multiple.skippedWhen(hasMaster);
    auto maximum = ScreenField(PRODUC::Stkmax_pro, "Máximo").skippedWhen(keepsNoStock).atLeast(0, "Stock Máximo");
    // One condition serves both outcomes: it is negated where it is a requirement that must hold,
    // and used as it is where it only warns.
    maximum =
        variant.refusesLowMaximum
            ? maximum.require([maximumNotAbove](const ScreenRecord& product) { return !maximumNotAbove(product); },
                              "Error: El Stock Máximo debe ser Mayor que el Mínimo")
            : maximum.warn(maximumNotAbove, {.text = "El Stock Máximo debe ser Mayor que el Mínimo"});

    using namespace layout;
    return page("Stock",
                {
                    factor,
                    multiple,
                    row({ScreenField(PRODUC::Stkmin_pro, "Mínimo en Depósito")
                             .skippedWhen(keepsNoStock)
                             .atLeast(0, "Stock Mínimo"),
                         note("por defecto")}),
                    ScreenField(PRODUC::ProdStkMed, "Crítico").skippedWhen(keepsNoStock).atLeast(0, "Stock Crítico"),
                    maximum,
                    ScreenField(PRODUC::ProdTR, "Tiempo de Reposición").skippedWhen([](const ScreenRecord& product) {
                        return isSet(product, SUBFAM::PdxActua);
                    }),
                    button("SIGUE"),
                });
}

std::vector<ScreenLayout> storedPages(const ProductVariant& variant, const std::shared_ptr<OpenProduct>& open)
{
    // Every one of these pages ends in "SIGUE", because productScreen puts at least one more page
    // after them.
    return {
        definitionPage(variant, open),
        attributesPage(variant),
        stockPage(variant),
        layout::page("Observaciones",
                     {ScreenField(PRODUC::ProdComent).masked(Mask::memo(1000)), layout::button("SIGUE")}),
    };
}

// The events.

std::vector<ScreenEvent> events(const ProductVariant& variant, int pages)
{
    // Whether the product had a row is noted before the models screen opens, since afterwards the
    // two cases look the same. Only a row that appeared meanwhile is adopted; a product that was
    // stored already goes on as it was.
    const auto models = [](ScreenRecord& product) {
        Context& ctx = product.context();
        const ColumnValue code = PRODUC::Cod_prod(product[PRODUC::Cod_prod]);
        const bool wasStored = ctx.db.exists({code});
        product.choose("tprdold", {code.value});
        // The models screen stores a bare row for a product that is still being entered, which the
        // product then fills.
        if (!wasStored && ctx.db.exists({code}))
            product.adoptStoredRow();
    };
    // Only the product's code can name a master.
    const auto chooseFromMaster = [](ScreenRecord& product) {
        // From any other field the event does nothing.
        if (wasLastEntered(product, PRODUC::Cod_prod))
            product.set(
                PRODUC::Cod_prod.with(product.choose("wselprdmast", {product.value(PRODUC::Cod_prod), Decimal(1)})));
    };
    const auto replicateWeight = [](ScreenRecord& product) {
        // The weight goes to the other products as it stands on the screen, so it must pass its checks.
        if (!checkWeight(product) || !checkWeightMap(product))
            return;
        Context& ctx = product.context();
        // The form answers through the same list that carries the question. Element 0 is the
        // master, element 1 has one character for each attribute, and element 2 tells whether to
        // go on.
        Arguments filter{product.value(PRODUC::ProdMastCo), blanks(7), blanks(1)};
        ctx.forms->open(ctx, "wfiltro", filter);
        // Anything but "N", including the blank that was passed in, ends here with no weight
        // replicated.
        if (!sameText(toText(filter[2]), "N"))
            return;
        MasterFilter compares;
        // Each character stands for the attribute at its position: "S S" followed by blanks
        // switches on attributes 0 and 2. A position past the end of the text gives an empty
        // string and so leaves its attribute off.
        for (int attribute = 0; attribute < MasterFilter::Count; ++attribute)
            compares.compares[static_cast<std::size_t>(attribute)] = toText(filter[1]).mid(attribute, 1) == "S";
        // The values are those on the record now, whether or not they have been saved.
        preplpeso(ctx,
                  {.code = product[PRODUC::Cod_prod],
                   .master = product[PRODUC::ProdMastCo],
                   .subfamily = product[PRODUC::SFamCod],
                   .size = product[PRODUC::TalleNro],
                   .variant = product[PRODUC::VariNro],
                   .colour = product[PRODUC::ColrCod],
                   .origin = product[PRODUC::OrigNro],
                   .batch = product[PRODUC::PartiCod],
                   .factor = product[PRODUC::ProdFactor],
                   .weight = product[PRODUC::ProdPeso],
                   .weightMap = product[PRODUC::PesoMapa]},
                  compares);
    };
    // In the order of their entries in "Acciones".
    std::vector<ScreenEvent> list{
        {.name = "MODELOS",
         .label = "Modelos",
         .key = "F7",
         .icon = Icon::Models,
         .toolTip = "Modelos y Códigos de Fábrica",
         .run = models},
        {.name = "ELEGIR INTELIGENTE",
         .label = "Elegir Inteligente",
         .key = "F12",
         .icon = Icon::ChooseFromMaster,
         .toolTip = "Seleccionar producto de maestro",
         .run = chooseFromMaster},
        // Its entry runs whether or not the product has a master.
        {.name = "REPLPESO",
         .label = "ReplPeso",
         .icon = Icon::ReplicateWeight,
         .toolTip = "Replica pesos",
         .buttonEnabledWhen = hasMaster,
         .run = replicateWeight},
        onPagesOnly(nextPageEvent()),
        // From the last page back to the first; on any other there is no page so far back.
        {.name = "INICIO",
         .label = "Inicio",
         .icon = Icon::FirstPage,
         .toolTip = "Inicio",
         .hasButton = false,
         .run = [pages](ScreenRecord& product) { product.showPage(product.frontPage() - (pages - 1)); }},
    };
    // The page "Parámetros" has a button that names this event. The same flag adds that page in
    // productScreen, so the two must go on depending on it together.
    if (variant.keepsLegacyColumns) {
        // Always enabled; only from the supplier's field does it choose a supplier, as F4 does there.
        list.push_back({.name = "SELPROVEEDOR",
                        .label = "SelProveedor",
                        .icon = Icon::Supplier,
                        .toolTip = "SelProveedor",
                        .hasButton = false,
                        .prompts = PRODUC::DSTK_PROVE});
    }
    return list;
}

// Opening, loading, writing and committing.

bool start(const ProductVariant& variant, const std::shared_ptr<OpenProduct>& open, Arguments& arguments,
           ScreenRecord& product)
{
    Context& ctx = product.context();
    // Without the right, a variant that hands over opens the abbreviated screen with the same
    // arguments, and the false result then keeps this one from opening. With an entry code of 0
    // there is no product to hand over, so the user is refused instead.
    if (!ptienepermiso(ctx, 2150, 12)) {
        if (variant.handsOverToAbbreviated && open->entryCode > 0) {
            ctx.forms->open(ctx, "tprodmini", arguments);
            return false;
        }
        return product.refuse("El Usuario No Tiene Permiso de Modificar Productos");
    }
    // Must be settled before a code is entered, because the code rules read it.
    if (variant.handsOverToAbbreviated)
        open->isBrivInstallation = pesbrivo(ctx);
    return true;
}

void afterLoad(const ProductVariant& variant, const std::vector<ProductPage>& shared, ScreenRecord& product)
{
    // A new record takes the starting values and stops there: it has no stored master or subfamily
    // to show yet.
    if (product.mode() == RecordMode::Insert) {
        startNewProduct(product, variant.startingValues);
        return;
    }
    // A stored product may have a blank here, which counts as "N", just as it does when the field
    // is left.
    if (isBlank(product[PRODUC::ProdReUT]))
        product.set(PRODUC::ProdReUT("N"));
    showMaster(product);
    if (variant.keepsLegacyColumns)
        abbreviateShortName(product);
    // The action is optional on a page, so it is tested before the call.
    for (const ProductPage& page : shared) {
        if (page.afterLoad)
            page.afterLoad(product);
    }
}

/// Gives a new product its depot rows and, when it is sold, its price rows, whose prices are then
/// entered. Both commit, so the product is stored before its prices are.
void giveRows(ScreenRecord& product)
{
    // An update leaves the depot and price rows alone.
    if (product.mode() != RecordMode::Insert)
        return;
    Context& ctx = product.context();
    const qint64 code = product[PRODUC::Cod_prod];
    pfildepo(ctx, code);
    // Whether the product is sold is the subfamily's flag, which must already be on the record.
    // Anything but "S" leaves the product with depot rows only.
    if (!isSet(product, SUBFAM::VenActua))
        return;
    const PriceRowValues written = pfillist(ctx, code,
                                            {.vatCode = product[SUBFAM::ProdIva],
                                             .unitsPerPrice = product[PRODUC::PridUPre],
                                             .imputation = product[SUBFAM::Ven_Imputa]});
    // The price rows were written with the values that come back, which may differ from those
    // passed in, so the record takes them over and agrees with the rows.
    product.set(SUBFAM::ProdIva(written.vatCode));
    product.set(PRODUC::PridUPre(written.unitsPerPrice));
    product.set(SUBFAM::Ven_Imputa(written.imputation));
    // Comes last, because the prices screen accepts only lists in which the product already has a
    // row.
    product.choose("tprecpa", {product.value(PRODUC::Cod_prod)});
}

/// AFTER TRN: each commit of a product entered today is audited, its updates' as well as its insert's,
/// and on the second firm's installations gives a selling product its row in list 1.
void afterCommit(const ProductVariant& variant, ScreenRecord& product)
{
    Context& ctx = product.context();
    const qint64 code = product[PRODUC::Cod_prod];
    // The test is on the product's entry date and not on the kind of write: a product entered
    // yesterday and changed today leaves no audit line. The row in list 1 falls under the same
    // test.
    if (product[PRODUC::Prod_fecha] == ctx.clock.today()) {
        const QString description = product[PRODUC::Des_prod];
        // The description is padded to the width of its column, so product 1500 gives "Alta
        // producto 1500 - " and then a text of at least that width.
        paudit(ctx, puspusu(ctx).user.code,
               "Alta producto " + QString::number(code) + " - " + description.leftJustified(PRODUC::Des_prod.width));
        pgrbprco(ctx);
        if (variant.givesListOneRow)
            pnewprodpr(ctx, code);
    }
}

// Each hook holds the variant by copy, because tprdnew passes a temporary that is gone once the
// definition is in use. The arguments are held by reference, since the start hook passes them on,
// and must outlive the screen.
ScreenDefinition productScreen(const ProductVariant& variant, Arguments& arguments)
{
    // Shared, because the code rule, the fixed key and the start hook must all see the same object
    // after this function has returned.
    const auto open = std::make_shared<OpenProduct>();
    open->entryCode = valueAs<qint64>(arguments[0]);

    // Place 0 is the subfamily's page in both variants. Place 1 exists only with the legacy
    // columns, so it may be used only behind that same test.
    std::vector<ProductPage> shared{inheritedSubfamilyPage()};
    if (variant.keepsLegacyColumns)
        shared.push_back(parametersPage(pgetacrnom));
    std::vector<ScreenLayout> pages = storedPages(variant, open);
    // The last page gets "INICIO" where the others have "SIGUE", so the buttons lead through the
    // pages and then back to the first. A page added at the end has to take "INICIO" over.
    if (variant.keepsLegacyColumns) {
        pages.push_back(withButton(shared[0].layout, "SIGUE"));
        pages.push_back(withButton(shared[1].layout, "INICIO"));
    } else {
        pages.push_back(withButton(shared[0].layout, "INICIO"));
    }
    // These columns have no field on a page but travel with the record. The write hook refreshes
    // the same list from the locked row, so both must come from variant.unseen.
    std::vector<ScreenField> unseen;
    for (const ColumnInfo& column : variant.unseen)
        unseen.push_back(ScreenField(column).carried());

    // The write runs between two of these hooks: beforeWrite locks the row again and can refuse an
    // update, and afterWrite needs the product's row to be there already.
    LevelDefinition header{
        .table = PRODUC::table,
        .unshown = unseen,
        .selectPanel = "wselprod",
        .afterLoad = [variant, shared](ScreenRecord& product) { afterLoad(variant, shared, product); },
        .beforeWrite = [unseenColumns =
                            variant.unseen](ScreenRecord& product) { return relockForUpdate(product, unseenColumns); },
        .afterWrite = giveRows,
    };
    header.refusesDelete = "No se Permite Eliminar";
    header.inserts = insertProductRow;
    // With 0 no key is fixed, and the user chooses the product or types a new code.
    if (open->entryCode != 0)
        header.fixedKey = [open](ScreenRecord&) { return Value(Decimal(open->entryCode)); };

    // Counts the shared pages too, because "INICIO" goes back by one less than this number: from
    // the last of six pages it moves five back, to the first. A smaller count would stop short of
    // it.
    const int pageCount = static_cast<int>(pages.size());
    return {
        .heading = variant.heading,
        .header = header,
        .layout = layout::pages(pages),
        .buttonOrder = variant.buttonOrder,
        .buttonsAtSide = variant.buttonsAtSide,
        .pageButtonsStopPassing = variant.stopsOnPageButtons,
        .frontPageInBold = variant.frontPageInBold,
        .events = events(variant, pageCount),
        .start = [variant, open,
                  &arguments](ScreenRecord& product) { return start(variant, open, arguments, product); },
        .afterCommit = [variant](ScreenRecord& product) { afterCommit(variant, product); },
    };
}

// Both variants carry these columns. The list is one static object given out by constant
// reference, so a variant that needs more has to copy it first.
const Columns& unseenCosts()
{
    static const Columns columns{PRODUC::ProdUCOMFe, PRODUC::Cosdo_prod, PRODUC::Cosme_prod, PRODUC::Cosmn_prod,
                                 PRODUC::Ucodo_prod, PRODUC::Ucomn_prod, PRODUC::Ucomo_prod};
    return columns;
}

} // namespace

ScreenDefinition tprdnew(Arguments& arguments)
{
    // Factor and units per price start at 1 because their fields refuse 0; a new product would
    // otherwise be stopped at both. What is not named here keeps the default of ProductVariant.
    return productScreen(
        {
            .heading =
                {.caption = caption, .programName = "TPrdNew", .band = IdentityBand::Full, .bandDateHasTip = false},
            .startingValues = {PRODUC::ProdFactor(1_dec), PRODUC::PridUPre(1_dec)},
            .newCodeRules = {{[](qint64 code, bool) { return code <= 0; }, "El Código no puede ser Nulo"}},
            .unseen = unseenCosts(),
            .takenFromMaster = {PRODUC::ProdGrupCo, PRODUC::TalleNro, PRODUC::VariNro, PRODUC::ColrCod, PRODUC::OrigNro,
                                PRODUC::PartiCod, PRODUC::ProdMult},
            .colourPanel = "wselcolr",
        },
        arguments);
}

ProductVariant secondFirmVariant()
{
    Columns unseen = unseenCosts();
    // Each column added here also has a starting value below, since the user has no field in which
    // to fill it. A new column in this list needs one too, or new products are stored with it
    // empty.
    for (const ColumnInfo& column :
         Columns{PRODUC::DSTK_CONT_, PRODUC::DSTK_IVA, PRODUC::DSTK_CANT_, PRODUC::DSTK_ABIER, PRODUC::DSTK_COD_B,
                 PRODUC::DSTK_PRECA, PRODUC::DSTK_MEDPU, PRODUC::DSTK_SIGUE, PRODUC::DSTK_PRECI, PRODUC::DSTK_DIFPR})
        unseen.push_back(column);
    // The code rules are tried in the order written. On an installation where the flag is set the
    // first never refuses, but the second still applies: 9999999999000 passes and 9999999999001 is
    // refused. The starting maximum of 1000 lies above a minimum of 0, so an untouched pair brings
    // no warning.
    return ProductVariant{
        .heading = {.caption = caption,
                    .programName = "TKWYPrdNew",
                    .helpTopic = 129,
                    .band = IdentityBand::Full,
                    .bandDateHasTip = false},
        .handsOverToAbbreviated = true,
        .startingValues = {PRODUC::ProdFactor(1_dec), PRODUC::PridUPre(1_dec), PRODUC::Stkmax_pro(1000_dec),
                           PRODUC::DSTK_TIPET("N"), PRODUC::DSTK_DECIM("N"), PRODUC::DSTK_COLEC("G"),
                           PRODUC::DSTK_CONT_("N"), PRODUC::DSTK_IVA(3), PRODUC::DSTK_CANT_(12),
                           PRODUC::DSTK_ABIER("S"), PRODUC::DSTK_COD_B("S"), PRODUC::DSTK_PRECA("N"),
                           PRODUC::DSTK_MEDPU("N"), PRODUC::DSTK_SIGUE("N"), PRODUC::DSTK_PRECI("S"),
                           PRODUC::DSTK_DIFPR(1)},
        .newCodeRules =
            {
                {[](qint64 code, bool isBriv) { return code <= 1000000 && !isBriv; },
                 "El Código no puede ser menor de 1000000"},
                // Article 9999999, size 999 and colour 000 is the last code that has no colour.
                {[](qint64 code, bool) { return code > 9999999999000; }, "El producto no puede tener color"},
            },
        .unseen = unseen,
        .keepsLegacyColumns = true,
        .masterIsTyped = true,
        .groupZeroIsNone = true,
        .takenFromMaster = {PRODUC::ProdGrupCo, PRODUC::VariNro, PRODUC::OrigNro, PRODUC::PartiCod},
        .refusesLowMaximum = false,
        .colourPanel = "wselcolr2",
        .ownFigureHelpTopic = 328788,
        .stopsOnPageButtons = true,
        .buttonsAtSide = true,
        .frontPageInBold = true,
        .buttonOrder = {"REPLPESO", "MODELOS", "ELEGIR INTELIGENTE"},
        .givesListOneRow = true,
    };
}

ScreenDefinition tkwyprdnew(Arguments& arguments)
{
    return productScreen(secondFirmVariant(), arguments);
}

std::vector<ScreenLayout> productStoredPages(const ProductVariant& variant)
{
    // The pages get an object of their own, which their closures keep alive. No start hook fills
    // it, so its entry code stays 0 and its installation flag false.
    return storedPages(variant, std::make_shared<OpenProduct>());
}

void registerProductScreens(FormRegistry& forms)
{
    // Both forms run the same code and differ only in the variant that their function passes on.
    forms.add(screenForm("tprdnew", {Decimal(0)}, tprdnew));
    forms.add(screenForm("tkwyprdnew", {Decimal(0)}, tkwyprdnew));
}

} // namespace telvoran
