/*
 * Defines the chart-of-accounts screen: its fields, choices, rules and what happens around loading
 * and saving. tplanct ties the helpers together: newAccountHasParent is the rule on the code,
 * forceValues runs after loading, chooseGroupingAccount answers F9 and offerImputation follows a
 * commit. Much of it turns on isGrouping, which tells from the code alone whether an account
 * groups others; such an account needs no currency and has several fields skipped or set to "N".
 */
#include "screens/accounts/accounts_screen.h"

#include "forms/view/screen_window.h"
#include "platform/values/text.h"
#include "screens/accounts/account_code.h"
#include "screens/screens.h"
#include "tables/accounts.h"
#include "tables/currencies.h"
#include "tables/folders.h"

namespace telvoran {

namespace {

Mask accountTypes()
{
    return Mask::list({{"S", "Monetaria"}, {"N", "No Monetaria"}, {" ", "No Aplica"}});
}

Mask exchangeClasses()
{
    return Mask::list(
        {{"N", "No Genera"}, {"G", "Gravada"}, {"E", "Exenta"}, {"B", "Activos Fijos"}, {"C", "Bienes de Cambio"}});
}

Mask yesOrNo()
{
    return Mask::list({{"S", "Si"}, {"N", "No"}});
}

/// The lines of the statement of sources and uses of funds.
Mask fundsStatementLines()
{
    return Mask::list({
        {0, "No Aplica"},
        {1110, "Ventas Exportación"},
        {1120, "Ventas Plaza"},
        {1130, "Otros Ingresos Operativos"},
        {1210, "Costo de lo Vendido"},
        {1211, "Costos Fijos de lo Vendido"},
        {1212, "Costos Variables de lo Vendido"},
        {1220, "Gastos de Administración y Ventas"},
        {1221, "Costos Fijos Gastos Admi. y Ventas"},
        {1222, "Costos Variables Gastos Admi.y Ventas"},
        {1310, "Cuentas a Cobrar"},
        {1320, "Inventarios"},
        {1330, "Cuentas a Pagar"},
        {1340, "Otras Evoluciones Proyectadas"},
        {2110, "Aportes de Capital"},
        {2120, "Otros Ingresos que Afectan K de T"},
        {2130, "Otros Ingresos que No AfectanK de T"},
        {2210, "Inversiones en Activos Fijos"},
        {2220, "Dividendos"},
        {2230, "Otros Egresos que Afectan K de T"},
        {2240, "Otros Egresos que No Afectan K de T"},
        {3110, "Nuevos Préstamos de Largo Plazo"},
        {3120, "Nuevos Préstamos de Corto Plazo"},
        {3130, "Otros Ing. Fin. que Afectan Kde T"},
        {3140, "Otros Ing. Fin. que No Afectan K de T"},
        {3210, "Intereses"},
        {3220, "Porción Corriente Préstamos L.Plazo"},
        {3230, "Cancelación Préstamos Corto Plazo"},
        {3240, "Otros Egr. Fin. que Afectan Kde T"},
        {3250, "Otros Egr. Fin. que No Afectan K de T"},
    });
}

bool isGrouping(const ScreenRecord& account)
{
    return isGroupingAccount(account[RUBROS::Cod_rubro]);
}

/// A stored account is never refused, even when its parent has gone.
bool newAccountHasParent(ScreenRecord& account)
{
    if (account.mode() != RecordMode::Insert)
        return true;

    // pctrlrub names the level that is missing, and the message adds the level that needs it: code
    // 123400789 lacks its sub-rubro and gives the first message.
    switch (pctrlrub(account.context(), account[RUBROS::Cod_rubro])) {
    case MissingParent::SubRubro:
        return account.refuse("No existe SubRubro para Cuenta");
    case MissingParent::Rubro:
        return account.refuse("No existe Rubro para SubRubro");
    case MissingParent::SubChapter:
        return account.refuse("No existe SubCapitulo para Rubro");
    case MissingParent::Chapter:
        return account.refuse("No existe Capitulo para SubCapitulo");
    // The parent is there, or the code is a chapter and needs none.
    case MissingParent::None:
        break;
    }
    return true;
}

// Runs after a record is loaded. Of the accounts already stored, a grouping one has its type set
// back to "N", while others keep theirs.
void forceValues(ScreenRecord& account)
{
    // Every new account starts as monetary, a grouping one too.
    if (account.mode() == RecordMode::Insert)
        account.set(RUBROS::Tipo_cta_r("S"));
    else if (isGrouping(account))
        account.set(RUBROS::Tipo_cta_r("N"));

    // The flags are forced in all modes, new accounts included. RubrCarpAb at "N" also makes
    // tplanct skip the default folder type.
    if (isGrouping(account)) {
        for (const auto& flag : {RUBROS::Dif_cambio, RUBROS::RubrCarpAb, RUBROS::RubCeCoEs})
            account.set(flag("N"));
    }
}

void chooseGroupingAccount(ScreenRecord& account)
{
    account.set(RUBROS::Cod_rubro.with(account.choose("wverpadr", {account[RUBROS::Cod_rubro]})));
}

// Grouping accounts are not offered an imputation. The result of the choice is not used here, so
// the account stays as committed.
void offerImputation(ScreenRecord& account)
{
    if (!isGrouping(account))
        account.choose("wwalimpu", {account[RUBROS::Cod_rubro], account[RUBROS::Nom_rubro]});
}

} // namespace

ScreenDefinition tplanct()
{
    // A grouping account passes without a currency because its currency field is skipped and the
    // operator could not fill it.
    const auto hasCurrency = [](const ScreenRecord& a) { return a[RUBROS::Cod_moneda] != 0 || isGrouping(a); };
    // Reads the flag of the auxiliary field, which therefore stands before the folder type in the
    // layout.
    const auto takesNoFolder = [](const ScreenRecord& a) { return sameText(a[RUBROS::RubrCarpAb], "N"); };

    // The minimum ensures a chapter digit, as 100000000 is the first code with nine digits. The
    // parent rule applies besides it.
    const auto code =
        ScreenField(RUBROS::Cod_rubro, "Rubro").atLeast(lowestAccountCode, "Rubro").rule(newAccountHasParent);
    const auto name = ScreenField(RUBROS::Nom_rubro, "Detalle").capitals();
    // The look-up is optional and the minimum is 0, so a 0 gets as far as the last rule, which
    // refuses it unless the account is grouping.
    const auto currency =
        ScreenField(RUBROS::Cod_moneda, "Código de Moneda")
            .masked(Mask::of(RUBROS::Cod_moneda).digitsOnly())
            .skippedWhen(isGrouping)
            .prompt("wselmone")
            .lookUp({.in = MONEDA::Cod_moneda, .gives = {MONEDA::Nom_moneda}, .entity = "Moneda", .optional = true})
            .atLeast(0, "Moneda")
            .require(hasCurrency, "Debe Especificarse Moneda");
    const auto currencyName = ScreenField(MONEDA::Nom_moneda).capitals().displayOnly();
    const auto exchangeClass = ScreenField(RUBROS::Dif_cambio, "Dif.Cambio/Bien de uso")
                                   .masked(exchangeClasses())
                                   .startingAt("N")
                                   .skippedWhen(isGrouping)
                                   .listed("Ajusta dif.cambio O Bienes Uso");
    const auto type = ScreenField(RUBROS::Tipo_cta_r, "Tipo de rubro").masked(accountTypes()).skippedWhen(isGrouping);
    const auto fundsLine = ScreenField(RUBROS::OrdOAF1, "Orden para estado de origen y aplicación de fondos")
                               .masked(fundsStatementLines());
    // Starting at "S" leaves the folder type open on an ordinary new account until the operator
    // answers "N".
    const auto auxiliary =
        ScreenField(RUBROS::RubrCarpAb, "Centro de Costos Auxiliar").masked(yesOrNo()).startingAt("S");
    const auto folderType =
        ScreenField(RUBROS::CarpTip, "por Defecto")
            .capitals()
            .skippedWhen(takesNoFolder)
            .prompt("wselctipo")
            .lookUp({.in = CARPTI::CarpTipo, .gives = {CARPTI::CarpTipoDe}, .entity = "carp", .optional = true});
    const auto folderTypeName = ScreenField(CARPTI::CarpTipoDe).capitals().displayOnly();
    const auto structural =
        ScreenField(RUBROS::RubCeCoEs, "Centro de Costos Estructural").masked(yesOrNo()).startingAt("S");

    using namespace layout;
    // The guards name the columns of other tables that hold an account's code, each with its own
    // wording.
    return {
        .heading = {"Plan de cuentas", "TPlanct", 389, IdentityBand::Full},
        .header = {.table = RUBROS::table,
                   .selectPanel = "wselrubro",
                   .guards = {{RESTRI::Cod_rubro, " Restricción "},
                              {IMPUTA::Cod_rubro, " Imputacion "},
                              {AGRRUB::Cod_rubro, " AgrRub "}},
                   .afterLoad = forceValues},
        .layout = stack({code, name, row({currency, currencyName}), exchangeClass, type, fundsLine,
                         row({auxiliary, folderType, folderTypeName}), structural}),
        .events = {{.label = "Ver Grandes Rubros", .key = "F9", .icon = Icon::List, .run = chooseGroupingAccount}},
        .afterCommit = offerImputation,
    };
}

void registerAccountScreens(FormRegistry& forms)
{
    // tplanct is passed as a function, not called here; the form goes by the same name.
    forms.add(screenForm("tplanct", {Decimal(0)}, tplanct));
}

} // namespace telvoran
