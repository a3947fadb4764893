/*
 * Builds the two screens that edit families and the subfamilies below them, both through one
 * builder steered by a variant. The builder makes the fields, then the two levels, the layout and
 * the events, and returns them as one definition; the checks and hooks inside it are lambdas that
 * run later, while a user works on records. They share a small state that the start event fills,
 * so it has to run before a new subfamily can receive its default consumption account or a
 * restricted user can be refused a discount subfamily. Loading a subfamily fills its gaps, field
 * rules and requirements check what is entered, and writing one reports a changed sales
 * imputation.
 */
#include "screens/families/family_screens.h"

#include "forms/view/screen_window.h"
#include "installation/company.h"
#include "installation/workstation.h"
#include "platform/values/text.h"
#include "screens/screens.h"
#include "tables/accounts.h"
#include "tables/attributes.h"
#include "tables/parties.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/purchases.h"
#include "tables/taxes.h"

#include <memory>

namespace telvoran {

namespace {

/// The right that lets a user of a firm that restricts them work with discount subfamilies.
constexpr int discountMenu = 1598;
constexpr int discountOption = 6;

// The stored values of a yes-or-no flag. Not every box uses the pair: some store a blank for one
// of the two states, and a check against "N" does not match those blanks.
constexpr const char* ticked = "S";
constexpr const char* unticked = "N";

/// What the two screens do differently.
struct FamilyScreenVariant {
    FormHeading heading;
    QString familyLabel;
    /// Only the commission of the family is edited, and its other columns are left as they are.
    bool editsOnlyCommission = false;
    /// The subfamily's second description, supplier, adjustment product, parent and promotion flag.
    bool hasSubfamilyExtras = false;
    /// " Seriado", which only a subfamily handled by lots can have; otherwise " Ubicación", open to all.
    bool serialNeedsLots = false;
    /// "Prioridad" before the sales tax, not after the export refund.
    bool priorityFirst = false;
    /// Discount subfamilies are kept to users with the right, where the installation asks for one.
    bool checksDiscountRight = false;
    // The behaviour and the accounts stand on two tabbed pages; otherwise they are two groups, one
    // under the other.
    bool hasPages = false;
};

/// What the screen learns as it starts.
struct FamilyScreenState {
    // Given to a new subfamily whose consumption imputation is 0. With the standard `ptraimpc`,
    // which answers 0 for every selector, it changes nothing.
    Decimal defaultConsumption;
    /// Empty where nothing restricts discount subfamilies.
    std::optional<bool> mayUseDiscounts;
};

/// A subfamily whose code begins with the digits 20, as 20, 205 and 200001 do, gives a discount.
bool isDiscountSubfamily(int code)
{
    // The test is on the decimal text and not on a range, so 2 and 120 are not discount codes, and
    // neither is -20, whose text begins with the minus sign.
    return QString::number(code).startsWith(QLatin1String("20"));
}

// A blank flag counts as not ticked, so a row with gaps behaves here as if it held "N".
bool isTicked(const ScreenRecord& record, const Column<QString>& flag)
{
    return sameText(record[flag], ticked);
}

Mask yesOrNoBox()
{
    return Mask::check(ticked, unticked);
}

/// The types of subfamily, whose code is stored.
Mask subfamilyTypes()
{
    return Mask::list({
        {"BC", "Bienes de Cambio"},
        {"BU", "Bienes de Uso"},
        {"GA", "Gastos"},
        {"PF", "Productos Financieros"},
        {"CE", "Cobranza de Entes"},
        {"OT", "Otros"},
        {"ME", "Medicamentos"},
        {"MC", "Medicamentos Controlados"},
        {"SP", "SubProducto"},
        {"MO", "Mano de Obra"},
        {"IM", "Impuestos"},
        {"CT", "Por Cuenta y Orden Terceros"},
        {"OF", "Operciones Financieras"},
        {"CJ", "Cajas Retornables"},
        {"PU", "Publicidad"},
    });
}

// What a blank type becomes, in `defaultType`.
constexpr const char* otherType = "OT";
// The one type with which a supplier can be entered; the supplier field is skipped for the others.
constexpr const char* onBehalfOfOthers = "CT";

/// The eight behaviour flags that are either "S" or "N", with the name of each in its range message.
struct Behaviour {
    Column<QString> flag;
    const char* caption;
    const char* name;
};

// The order here is the order of the boxes on screen. `familyScreen` inserts the serial box by
// position, straight after " Lotes", and cuts the rows by position too, so adding or moving an
// entry means checking both places. The list is built on the first call and then shared by both
// screens and by the defaults of a new subfamily.
const std::vector<Behaviour>& behaviours()
{
    static const std::vector<Behaviour> all{
        {SUBFAM::ComActua, " Compras", "Se Compra"},
        {SUBFAM::PdxActua, " Producción", "Se Produce"},
        {SUBFAM::CstActua, " Costos", "Se Costea"},
        {SUBFAM::StkActua, " Stock", "Se Stockea"},
        {SUBFAM::VenActua, " Ventas", "Se Vende"},
        {SUBFAM::LoteActua, " Lotes", "Abre por Lotes"},
        {SUBFAM::ORDCActua, " Orden de Compra", "Se incluye en ORDC"},
        {SUBFAM::PPRCActua, " Pedido de Precios", "Se incluye en PPRC"},
    };
    return all;
}

// Called when the lots box is edited and again when a row is loaded, so that a serial mark does
// not stay behind once lots are off. Only the variant with `serialNeedsLots` calls it.
void blankSerialWithoutLots(ScreenRecord& subfamily)
{
    if (!isTicked(subfamily, SUBFAM::LoteActua))
        subfamily.set(SUBFAM::PiezActua(""));
}

// Serves both the rule of the type field and the loading of a row, so a stored subfamily without a
// type shows "OT" as soon as it is read. A type that is already there stays.
void defaultType(ScreenRecord& subfamily)
{
    if (isBlank(subfamily[SUBFAM::SFamTipo]))
        subfamily.set(SUBFAM::SFamTipo(otherType));
}

/// One of the four default imputations, with the account that it posts to and that account's name.
struct Imputation {
    // The column's name doubles as the role that keeps this imputation's account and account name
    // apart from those of the other three.
    Column<Decimal> column;
    const char* label;
    // Passed to both lookups, that of the imputation and that of its account.
    const char* entity;
    const char* rangeName;
};

// One row of the accounts: the code that the user types, and the account and its name, which are
// only displayed.
struct ImputationFields {
    ScreenField code;
    ScreenField account;
    ScreenField name;
};

// Chains two lookups on the code field. The first finds the imputation and gives its account; the
// second goes by that account and gives its name, so it must come after the first. The range
// accepts 0 or anything from 1 up, which refuses 0.5 and -3.
ImputationFields imputationFields(const Imputation& imputation)
{
    // All four imputations read these same two columns. Without a role of its own for each, the
    // four rows would share one account and one name.
    const auto account = inRole(IMPUTA::Cod_rubro, imputation.column.name);
    const auto name = inRole(RUBROS::Nom_rubro, imputation.column.name);
    // An imputation of 0 stands for none: it posts to account 0, which has no name. Any other needs
    // the account that it names, 0 too.
    const auto code =
        ScreenField(imputation.column, imputation.label)
            .masked(Mask::of(imputation.column).digitsOnly())
            .prompt("wselimpu")
            .lookUp({.in = IMPUTA::Cod_imputa, .gives = {account}, .entity = imputation.entity, .optional = true})
            .lookUp({.in = RUBROS::Cod_rubro,
                     .gives = {name},
                     .entity = imputation.entity,
                     .optional = true,
                     .by = account,
                     .optionalWith = imputation.column})
            .inRange([](const Value& value) { return std::get<Decimal>(value) == 0 || std::get<Decimal>(value) >= 1; },
                     imputation.rangeName);
    return {code, ScreenField(account).displayOnly(), ScreenField(name).capitals().displayOnly()};
}

// The variant and the procedures are captured by value in the lambdas below, because these outlive
// this call and the variant is a local of the function that calls it. Capturing either by
// reference would leave the lambdas with a dangling one. The arguments are read here once and are
// not captured.
ScreenDefinition familyScreen(const FamilyScreenVariant& variant, Context& ctx, Arguments& arguments,
                              const FamilyProcedures& procedures)
{
    // Filled by the start event and read by the lambdas that run after it. The shared pointer
    // gives them all the same object and keeps it alive once this function has returned.
    const auto state = std::make_shared<FamilyScreenState>();
    // Needs at least one argument. A 0 means that the caller names no family, which matters when
    // the key is fixed further down.
    const int givenFamily = valueAs<int>(arguments.at(0));

    // The family.

    auto familyCode = ScreenField(FAMILI::Cod_famili, variant.familyLabel);
    // The commission-only screen takes its family from the caller and not from typing, so the
    // range is checked only in the full screen.
    if (!variant.editsOnlyCommission)
        familyCode = familyCode.atLeast(0, "Familia");
    auto familyName = ScreenField(FAMILI::Des_famili).capitals();
    if (variant.editsOnlyCommission)
        familyName = familyName.displayOnly();
    const auto commission = ScreenField(FAMILI::FamiPct, "Porcentaje  Comisión Centro Comercial");
    const auto endOfSeason =
        ScreenField(FAMILI::FamiLiFiTe, "Liquidaciones de Fin de Temporada").masked(Mask::check(ticked, ""));
    // Ticked, it stores a blank.
    const auto decimals =
        ScreenField(FAMILI::FamiDecima, "Acepta Decimales").masked(Mask::check("", unticked)).startingAt(unticked);
    const auto mastersFrom = ScreenField(FAMILI::FamiMastPi, "Rango de Maestros   Desde:");
    // The two ends may be equal: 100 to 100 passes and 100 to 99 is refused.
    const auto mastersTo =
        ScreenField(FAMILI::FamiMastTe, "Hasta")
            .require([](const ScreenRecord& f) { return f[FAMILI::FamiMastTe] >= f[FAMILI::FamiMastPi]; },
                     "Verificar Rango");
    const auto preferredRange = ScreenField(FAMILI::FamiRango, "Rango Preferido");
    // This level shows the names of two products, so each description is read into a role named
    // after the column that holds the product. With one shared role the second name would replace
    // the first.
    const auto productName = [](const ColumnInfo& product) { return inRole(PRODUC::Des_prod, product.name); };
    const auto genericProduct = ScreenField(FAMILI::FamiPrdTes, "Producto Genérico para Pedidos")
                                    .lookUp({.in = PRODUC::Cod_prod, .gives = {productName(FAMILI::FamiPrdTes)}});
    const auto genericName = ScreenField(productName(FAMILI::FamiPrdTes)).displayOnly();
    const auto interestProduct = ScreenField(FAMILI::FamiProdIn, "Prod. Intereses Financieros (Vtas)")
                                     .lookUp({.in = PRODUC::Cod_prod, .gives = {productName(FAMILI::FamiProdIn)}});
    const auto interestName = ScreenField(productName(FAMILI::FamiProdIn)).displayOnly();
    // Decided once, while the screen is being built, and not for each family. The interest fields
    // are made in any case, but they enter the layout only when this is true.
    const bool showsInterest = !variant.editsOnlyCommission && !pesbrivo(ctx);

    // The subfamily: its key and names.

    const auto mayUseCode = [state, variant](ScreenRecord& subfamily) {
        // Three things let a code through: a variant that does not check, a right that is held or
        // not asked for, and a code that is not a discount one. An empty `mayUseDiscounts` reads
        // as true. For a user without the right, 205 is refused and 305 passes. The same lambda
        // serves as the rule of the code field and as the check before a deletion.
        if (!variant.checksDiscountRight || state->mayUseDiscounts.value_or(true)
            || !isDiscountSubfamily(subfamily[SUBFAM::SFamCod]))
            return true;
        return subfamily.refuse("El usuario no tiene permiso para trabajar con SubFamilias de descuento");
    };
    // Only a new row has to have positive codes, so a stored subfamily with code 0 can still be
    // opened and changed. The family's code counts too: a new subfamily 5 under family 0 is
    // refused.
    const auto hasPositiveCodes = [](const ScreenRecord& subfamily) {
        return subfamily.mode() != RecordMode::Insert
               || (subfamily[FAMILI::Cod_famili] > 0 && subfamily[SUBFAM::SFamCod] > 0);
    };
    // The promotion is looked up by `SUBFAM::kPrmCod`, which is carried unshown with the row, and
    // not by the code typed in this field. It is optional, so a subfamily without a promotion is
    // accepted.
    const auto subfamilyCode =
        ScreenField(SUBFAM::SFamCod, "Código")
            .lookUp({.in = KPROMO::kPrmCod, .entity = "Promoción General", .optional = true, .by = SUBFAM::kPrmCod})
            .rule(mayUseCode)
            .require(hasPositiveCodes, "El Código debe ser Mayor que Cero");
    const auto abbreviation = ScreenField(SUBFAM::SFamAbrv, "Abrev");
    const auto description = ScreenField(SUBFAM::SFamDesc, "Descripción").capitals();
    const auto unit = ScreenField(SUBFAM::Cod_medida, "Medida")
                          .prompt("wselmedi")
                          .lookUp({.in = MEDIDA::Cod_medida, .gives = {MEDIDA::Des_medida}, .entity = "Medida"})
                          .atLeast(0, "Medida");
    const auto unitName = ScreenField(MEDIDA::Des_medida).capitals().displayOnly();
    const auto secondLine = ScreenField(SUBFAM::SFamD2);

    // Its behaviour.

    std::vector<ScreenField> flags;
    for (const Behaviour& behaviour : behaviours()) {
        auto flag = ScreenField(behaviour.flag, behaviour.caption)
                        .masked(yesOrNoBox())
                        .oneOf({QString(ticked), QString(unticked)}, behaviour.name);
        // Unticking lots blanks the serial mark at once instead of leaving that to the next load.
        // The rule only adjusts the record, so it always accepts.
        if (behaviour.flag == SUBFAM::LoteActua && variant.serialNeedsLots)
            flag = flag.rule([](ScreenRecord& subfamily) {
                blankSerialWithoutLots(subfamily);
                return true;
            });
        flags.push_back(flag);
    }
    // This box stores a blank when unticked, not "N". It therefore stays out of `behaviours()`,
    // whose blank flags are turned into "N" in a new subfamily.
    auto serial = ScreenField(SUBFAM::PiezActua, variant.serialNeedsLots ? " Seriado" : " Ubicación")
                      .masked(Mask::check(ticked, ""));
    if (variant.serialNeedsLots)
        serial = serial.skippedWhen([](const ScreenRecord& s) { return !isTicked(s, SUBFAM::LoteActua); });
    // Position 6 is the place after " Lotes", which is the sixth behaviour and so has index 5. The
    // list then holds nine boxes.
    flags.insert(flags.begin() + 6, serial);

    const auto priority =
        ScreenField(SUBFAM::SFamPrior, "Prioridad").capitals().skippedWhen([](const ScreenRecord& subfamily) {
            // Compared with "N" and not through `isTicked`, so a stored row whose sales flag is
            // blank leaves the priority open. In a new subfamily the flag starts as "N", and the
            // field is skipped until sales is ticked.
            return sameText(subfamily[SUBFAM::VenActua], unticked);
        });
    // The range limits the code of the tax, which is looked up in `IVAS`, and not a rate.
    const auto salesTax = ScreenField(SUBFAM::ProdIva, "Impuesto Ventas Predeterminado")
                              .prompt("wseliva")
                              .lookUp({.in = IVAS::Cod_iva, .entity = "prodiva"})
                              .between(0, 20, "ProdIva");
    const auto exportRefund = ScreenField(SUBFAM::SFamReinE, "% Reintegro Exportación");
    // One code is looked up in two tables, both optional, and only the section gives a
    // description, which becomes the tip. The code may be 0 as long as the subfamily is not
    // produced: with " Producción" ticked, 0 is refused.
    const auto elaboration =
        ScreenField(SUBFAM::ElabCod, "Elaboración / Sección")
            .prompt("wselelab")
            .lookUp({.in = ELABOR::ElabCod, .entity = "Elaboracion", .optional = true})
            .lookUp(
                {.in = SECCIO::Cod_seccio, .gives = {SECCIO::Des_seccio}, .entity = "Elaboracion", .optional = true})
            .tipFrom(SECCIO::Des_seccio)
            .atLeast(0, "Elaboración")
            .require([](const ScreenRecord& s) { return !isTicked(s, SUBFAM::PdxActua) || s[SUBFAM::ElabCod] != 0; },
                     "Debe Indicarse Elaboración");
    const auto packing = ScreenField(SUBFAM::EmpaCod, "Empaque")
                             .prompt("wselempa")
                             .lookUp({.in = EMPAQU::EmpaCod, .gives = {EMPAQU::EmpaDes}, .entity = "Empaque"})
                             .tipFrom(EMPAQU::EmpaDes);
    const auto type = ScreenField(SUBFAM::SFamTipo, "Tipo").masked(subfamilyTypes()).rule([](ScreenRecord& s) {
        defaultType(s);
        return true;
    });

    const auto supplier =
        ScreenField(SUBFAM::SFamCodPro, "Proveedor")
            .skippedWhen([](const ScreenRecord& s) { return !sameText(s[SUBFAM::SFamTipo], onBehalfOfOthers); })
            .prompt("wselacre")
            .atLeast(0, "Venta por Cuenta Ajena");
    const auto adjustmentName = inRole(PRODUC::Des_prod, SUBFAM::SFamProdAj.name);
    // Fetches the description through `pgetdepr` instead of a declared lookup. Product 0 stands
    // for none and passes without a read. Since `pgetdepr` answers blank for a product that does
    // not exist, a code above 0 that comes back without a name is refused.
    const auto checkAdjustment = [adjustmentName](ScreenRecord& subfamily) {
        const qint64 product = subfamily[SUBFAM::SFamProdAj];
        // The name must be set before the test below, which reads it back from the record.
        if (product != 0)
            subfamily.set(adjustmentName.with(pgetdepr(subfamily.context(), product)));
        if (isBlank(subfamily[adjustmentName]) && product > 0)
            return subfamily.refuse("Producto para Ajuste Financiero Incorrecto");
        return true;
    };
    // The chooser answers -1 when it is left after a search without a choice.
    const auto adjustment = ScreenField(SUBFAM::SFamProdAj, "Producto para Ajuste Financiero")
                                .prompt("wselprod", {QString("   ")})
                                .ignoringChoice(Decimal(-1))
                                .rule(checkAdjustment);
    const auto adjustmentShown = ScreenField(adjustmentName).capitals().displayOnly();
    // The same chooser as in `chooseSubfamily`, which also puts the family's code ahead of the
    // subfamily's.
    const auto parent =
        ScreenField(SUBFAM::SFamPadre, "SubFamilia Padre").prompt("wselsfam").promptAfter({FAMILI::Cod_famili});
    // Stores "X" or a blank, unlike the other boxes, and a ticked one means that promotions are
    // off.
    const auto promotionsOff = ScreenField(SUBFAM::SfamPromAb, "Desactiva Promociones").masked(Mask::check("X", ""));

    // Its accounts.

    const auto purchases = imputationFields({SUBFAM::Com_imputa, "Compras/Stock", "ComPrd", "Codigo de Imputación"});
    const auto sales = imputationFields({SUBFAM::Ven_Imputa, "Ventas", "VenPrd", "Ven Imputacion"});
    const auto costs = imputationFields({SUBFAM::Cst_Imputa, "Costo de Ventas", "CosPrd", "Cst Imputacion"});
    const auto consumption = imputationFields({SUBFAM::Cmo_imputa, "Consumos", "RubCons", ""});
    // A subfamily that is bought or stocked needs this imputation. With both flags off, 0 passes;
    // with either of them on, it is refused.
    const auto purchasesCode = purchases.code.require(
        [](const ScreenRecord& s) {
            return s[SUBFAM::Com_imputa] != 0 || !(isTicked(s, SUBFAM::ComActua) || isTicked(s, SUBFAM::StkActua));
        },
        "Debe Indicarse Imputación de Compras/Stock");
    // A missing sales imputation is told here, once the cost of sales is known too.
    const auto costsCode = costs.code.require(
        [](const ScreenRecord& s) {
            // Once sales is ticked, both imputations must be given: sales 12 with cost 0 is
            // refused, and so is sales 0 with cost 12. With sales off, neither is asked for.
            return !isTicked(s, SUBFAM::VenActua) || (s[SUBFAM::Ven_Imputa] != 0 && s[SUBFAM::Cst_Imputa] != 0);
        },
        "Debe Indicarse Imputación de Ventas y Costo de Ventas");

    // The levels.

    // Read with the row and written back as read; a new subfamily has none.
    std::vector<ScreenField> carried{ScreenField(SUBFAM::kPrmCod).carried()};
    if (variant.hasSubfamilyExtras)
        carried.push_back(ScreenField(SUBFAM::SFamIVACta).carried());

    // Runs on each loaded row, new or stored. The flags and the consumption account are filled
    // only in a new one, so looking at a stored subfamily does not alter them. The serial mark and
    // the type are put right in both cases.
    const auto applyDefaults = [state, variant](ScreenRecord& subfamily) {
        if (subfamily.mode() == RecordMode::Insert) {
            for (const Behaviour& behaviour : behaviours()) {
                if (isBlank(subfamily[behaviour.flag]))
                    subfamily.set(behaviour.flag(unticked));
            }
            // 0 stands for no imputation, so an account that is already there is kept.
            if (subfamily[SUBFAM::Cmo_imputa] == 0)
                subfamily.set(SUBFAM::Cmo_imputa(state->defaultConsumption));
        }
        if (variant.serialNeedsLots)
            blankSerialWithoutLots(subfamily);
        defaultType(subfamily);
    };
    // Compares the value saved with the row against the one now in the record, which relies on the
    // saved value still being the old one when this runs after the write.
    const auto reportSalesChange = [procedures](ScreenRecord& subfamily) {
        const Decimal before = std::get<Decimal>(subfamily.savedValue(SUBFAM::Ven_Imputa));
        const Decimal after = subfamily[SUBFAM::Ven_Imputa];
        // Only an update that replaces an existing account is reported. A change from 40 to 55 or
        // from 40 to 0 is; one from 0 to 55 is not, nor is a write that leaves 40 as it was.
        if (subfamily.mode() == RecordMode::Update && before > 0 && before != after)
            procedures.salesImputationChanged(subfamily.context(), subfamily[FAMILI::Cod_famili],
                                              subfamily[SUBFAM::SFamCod], before, after);
    };

    // Each guard names another table's subfamily column together with its family column, because a
    // subfamily's code identifies it only within its family.
    LevelDefinition subfamilies{
        .table = SUBFAM::table,
        .unshown = carried,
        .selectPanel = "wselsfam",
        .guards = {{PRODUC::SFamCod, " Producto ", {PRODUC::Cod_famili}},
                   {SECIMP::SFamCod, " Imputación en Sector/Subfam ", {SECIMP::Cod_famili}},
                   {SEGMENTO::SFamCod, " Segmentos ", {SEGMENTO::Cod_famili}},
                   {POLMSF::SFamCod, " Subfamilia en Política ", {POLMSF::Cod_famili}}},
        .afterLoad = applyDefaults,
        .afterWrite = reportSalesChange,
    };
    // Has to be set before `families` is built, since that takes a copy of this level and would
    // miss a later change.
    if (variant.checksDiscountRight)
        subfamilies.beforeDelete = mayUseCode;

    LevelDefinition families{
        .table = FAMILI::table,
        .opensOnBlankKey = true,
        .selectPanel = variant.editsOnlyCommission ? QString() : QString("wselfami"),
        .guards = {{MASTER::Cod_famili, " Maestro "},
                   {KWYP::Cod_famili, " Presupuesto ded Compras "},
                   {SUBFAM::Cod_famili, " SubFamilia "}},
        .below = {subfamilies},
    };
    // In the commission-only screen the key is fixed even when the caller gives 0. In the full
    // screen 0 leaves all families open, while 7 confines the screen to family 7.
    if (variant.editsOnlyCommission || givenFamily != 0)
        families.fixedKey = [givenFamily](ScreenRecord&) { return Value(givenFamily); };

    // The layout.

    using namespace layout;
    // The family's flags stand beside its name, and the subfamily's last codes in two columns, so that
    // the window fits a laptop's screen.
    std::vector<ScreenLayout> familyRows;
    if (variant.editsOnlyCommission) {
        familyRows = {row({familyCode, familyName}), commission};
    } else {
        familyRows = {row({familyCode, familyName, endOfSeason, decimals}),
                      row({mastersFrom, mastersTo, preferredRange}), row({genericProduct, genericName})};
        if (showsInterest)
            familyRows.push_back(row({interestProduct, interestName}));
    }

    // A button is tied to an event by its name, so "SELSFAM" here must match the event defined
    // below. The same holds for "SELPRODUCTO" and "SELPADRE", whose buttons and events are both
    // added only with the subfamily extras.
    std::vector<ScreenLayout> names{row({subfamilyCode, button("SELSFAM"), abbreviation, description, unit, unitName})};
    if (variant.hasSubfamilyExtras)
        names.emplace_back(secondLine);

    std::vector<ScreenLayout> boxes(flags.begin(), flags.end());
    // The first row takes the five boxes from " Compras" to " Ventas". The second takes the other
    // four: " Lotes", the serial box, " Orden de Compra" and " Pedido de Precios".
    std::vector<ScreenLayout> behaviour{row(std::vector<ScreenLayout>(boxes.begin(), boxes.begin() + 5)),
                                        row(std::vector<ScreenLayout>(boxes.begin() + 5, boxes.end()))};
    const std::vector<ScreenLayout> taxes = variant.priorityFirst
                                                ? std::vector<ScreenLayout>{priority, salesTax, exportRefund}
                                                : std::vector<ScreenLayout>{salesTax, exportRefund, priority};
    behaviour.push_back(beside({stack(taxes), stack({elaboration, packing, type})}));
    if (variant.hasSubfamilyExtras)
        behaviour.push_back(beside({stack({supplier, row({adjustment, button("SELPRODUCTO"), adjustmentShown})}),
                                    stack({row({parent, button("SELPADRE")}), promotionsOff})}));
    // Uses `purchasesCode` and `costsCode`, which carry the added requirements. The `code` members
    // of `purchases` and `costs` lack them, and putting those here would drop the checks.
    const std::vector<ScreenLayout> accounts{
        row({purchasesCode, purchases.account, purchases.name}), row({sales.code, sales.account, sales.name}),
        row({costsCode, costs.account, costs.name}), row({consumption.code, consumption.account, consumption.name})};

    std::vector<ScreenLayout> whole{stack(familyRows), group("Sub Familias:", names)};
    if (variant.hasPages) {
        whole.push_back(pages({page("Comportamiento", behaviour), page("Imputaciones", accounts)}));
    } else {
        whole.push_back(group("Comportamiento", behaviour));
        whole.push_back(group("Imputaciones", accounts));
    }

    // The events.

    const auto chooseSubfamily = [](ScreenRecord& record) {
        // The chooser receives the family and the subfamily in this order and answers through the
        // same arguments, so the second one is read back once it has closed.
        Arguments keys{record.value(FAMILI::Cod_famili), record.value(SUBFAM::SFamCod)};
        record.context().forms->open(record.context(), "wselsfam", keys);
        record.set(SUBFAM::SFamCod.with(keys[1]));
    };
    std::vector<ScreenEvent> events{{.name = "SELSFAM",
                                     .label = "Selsfam",
                                     .toolTip = "Seleccionar SubFamilia",
                                     .run = chooseSubfamily,
                                     .thenFocus = SUBFAM::SFamCod}};
    if (variant.hasSubfamilyExtras) {
        // This event and the next have no `run` of their own; each names the field whose prompt it
        // opens.
        events.push_back(
            {.name = "SELPRODUCTO", .label = "SelProducto", .toolTip = "SelProducto", .prompts = SUBFAM::SFamProdAj});
        events.push_back(
            {.name = "SELPADRE", .label = "SelPadre", .toolTip = "SelPadre", .prompts = SUBFAM::SFamPadre});
    }

    // Fills the shared state and always lets the screen start. The right is asked for only where
    // the variant checks it and `peskwynd` holds; otherwise `mayUseDiscounts` stays empty, which
    // `mayUseCode` takes as permission.
    const auto start = [state, variant, procedures](ScreenRecord& family) {
        Context& ctx = family.context();
        state->defaultConsumption = procedures.defaultImputation(ctx, consumptionAccountSelector);
        if (variant.checksDiscountRight && peskwynd(ctx))
            state->mayUseDiscounts = ptienepermiso(ctx, discountMenu, discountOption);
        return true;
    };

    return {
        .heading = variant.heading,
        .header = families,
        .layout = stack(whole),
        .events = events,
        .start = start,
    };
}

} // namespace

// Turns on every switch of the variant except `editsOnlyCommission`, so the family's own columns
// can be edited too.
ScreenDefinition tfamili(Context& ctx, Arguments& arguments, const FamilyProcedures& procedures)
{
    const FamilyScreenVariant full{
        .heading = {"Familias y SubFamilias", "TFamili", 215, IdentityBand::Full},
        .familyLabel = "Familia/Seccion",
        .hasSubfamilyExtras = true,
        .serialNeedsLots = true,
        .priorityFirst = true,
        .checksDiscountRight = true,
        .hasPages = true,
    };
    return familyScreen(full, ctx, arguments, procedures);
}

// The switches left at false give a " Ubicación" box that is open without lots, the sales tax
// ahead of the priority, no check on discount subfamilies, and groups instead of pages.
ScreenDefinition tfamipa(Context& ctx, Arguments& arguments, const FamilyProcedures& procedures)
{
    const FamilyScreenVariant parametrised{
        .heading = {"Familia Parametrizada", "TFamipa", 216, IdentityBand::Full},
        .familyLabel = "Familia",
        .editsOnlyCommission = true,
    };
    return familyScreen(parametrised, ctx, arguments, procedures);
}

// The registered forms pass no procedures, so they run with the defaults of `FamilyProcedures`. To
// use replacements, a caller has to call `tfamili` or `tfamipa` itself.
void registerFamilyScreens(FormRegistry& forms)
{
    // The builder reads the argument at position 0, so both forms are registered with one, and its
    // 0 names no family.
    const Arguments family{Decimal(0)};
    forms.add(
        screenForm("tfamili", family, [](Context& ctx, Arguments& arguments) { return tfamili(ctx, arguments); }));
    forms.add(
        screenForm("tfamipa", family, [](Context& ctx, Arguments& arguments) { return tfamipa(ctx, arguments); }));
}

} // namespace telvoran
