/*
 * Finds imputations and creates them for an account. `wselimpu` takes a name, an imputation and an
 * account, opens either `wrplan` or `wiplan` with them, and passes the imputation that comes back
 * to its own caller. Both lists share one builder and differ in order and row tests. Creation is
 * separate: `wwalimpu` reads the number and reports the result, while `palimpu` does the database
 * work.
 */
#include "panels/panels.h"

#include "forms/panel/selection_panel.h"
#include "forms/view/panel_window.h"
#include "platform/values/text.h"
#include "tables/accounts.h"
#include "tables/currencies.h"

namespace telvoran {

namespace {

using Field = PanelField;

enum class ListedBy { Account, Imputation };

/// `wrplan` and `wiplan` list the imputations from where their arguments say: an account, an
/// imputation and the beginning of the account's name. Left without a choice they hand back 0 and 0.
PanelDefinition imputationList(ListedBy listedBy, Context&, Arguments& arguments)
{
    // The starting values are taken out and the arguments zeroed in one step. From here on the
    // conditions must use these copies; the arguments are filled again only through `results`,
    // when a row is chosen.
    const Value account = std::exchange(arguments[0], Decimal(0));
    const Value imputation = std::exchange(arguments[1], Decimal(0));

    // The outer joins keep an imputation in the query even when its account or currency has no row
    // of its own.
    PanelDefinition panel{
        .list = {.columns = {PanelColumn(" Imputación ", IMPUTA::Cod_imputa), PanelColumn(" Rubro ", IMPUTA::Cod_rubro),
                             PanelColumn(" Nombre Rubro ", RUBROS::Nom_rubro).capitals(),
                             PanelColumn(" Moneda ", MONEDA::Simbolo_mo)},
                 .from = "IMPUTA LEFT OUTER JOIN RUBROS ON RUBROS.Cod_rubro = IMPUTA.Cod_rubro"
                         " LEFT OUTER JOIN MONEDA ON MONEDA.Cod_moneda = RUBROS.Cod_moneda",
                 .where = atLeast(IMPUTA::Cod_rubro, account) && startingWith(RUBROS::Nom_rubro, arguments[2])},
        .results = {{0, IMPUTA::Cod_rubro}, {1, IMPUTA::Cod_imputa}},
        .add = {opens("tplanct", {Decimal(0)})},
    };
    if (listedBy == ListedBy::Account) {
        panel.heading = {"Seleccionar por Rubros", "WRPlan", 263372};
        panel.list.order = {IMPUTA::Cod_rubro, IMPUTA::Cod_imputa};
        // Rows with a blank account name are dropped here, a test that the list by imputation does
        // not make.
        panel.list.keeps = [](const Row& row) { return !isBlank(row[RUBROS::Nom_rubro]); };
    } else {
        panel.heading = {"Selección por Imputación", "WIPlan", 262852};
        panel.list.order = {IMPUTA::Cod_imputa};
        // Only this list starts at the imputation too; the one by account ignores that argument.
        // With account 0 and imputation 500 it begins at the first code from 500 up.
        panel.list.where = panel.list.where && atLeast(IMPUTA::Cod_imputa, imputation);
    }
    return panel;
}

/// Chooses an imputation, through the list that fits what is typed.
PanelDefinition wselimpu(Context& ctx, Arguments& arguments)
{
    // These are positions in `fields` below, so both must keep the same order.
    enum { Name, Imputation, Account };
    const auto search = [&](SelectionPanel& panel) {
        auto account = valueAs<Decimal>(panel.value(Account));
        auto imputation = valueAs<Decimal>(panel.value(Imputation));
        // The account wins when both are typed: 0 and 25 open `wiplan`, while 10 and 25, or 0 and
        // 0, open `wrplan`. The two variables are passed on as arguments, so the list can replace
        // what was typed.
        openForm(ctx, account <= 0 && imputation > 0 ? "wiplan" : "wrplan", account, imputation, panel.value(Name));
        // After a list left without a choice this is 0, and the panel closes all the same.
        arguments[0] = imputation;
        panel.close();
    };
    return {
        .heading = {"Seleccionar Imputación", "WSelImpu", 263507},
        .fields = {Field("Descripción   : :", Mask::of(RUBROS::Nom_rubro)).capitals(),
                   Field("Imputación  >=", Mask::of(IMPUTA::Cod_imputa)),
                   Field("Rubro          >=", Mask::of(IMPUTA::Cod_rubro))},
        .enter = search,
    };
}

// `Refused` covers an account that does not exist, a number not above 1 and an insert that fails
// for a reason other than a duplicate.
enum class Creation { Done, Duplicate, Refused };

/// Gives an account one more imputation, and commits.
Creation palimpu(Context& ctx, const Decimal& imputation, int account)
{
    if (!ctx.db.exists({RUBROS::Cod_rubro(account)}))
        return Creation::Refused;
    // Asked first, since an installation's table need not have a unique index.
    if (ctx.db.exists({IMPUTA::Cod_imputa(imputation)}))
        return Creation::Duplicate;

    const Outcome inserted = ctx.db.insert(IMPUTA::table, {IMPUTA::Cod_imputa(imputation), IMPUTA::Cod_rubro(account)});
    // The commit runs before the outcome is examined, hence also after a failed insert; the early
    // returns above do not reach it.
    ctx.db.commit();
    // A unique index, where there is one, can still report a duplicate that the earlier question
    // did not see.
    if (inserted.status == DataStatus::Duplicate)
        return Creation::Duplicate;
    return inserted ? Creation::Done : Creation::Refused;
}

/// Offers one attempt at creating an imputation. Its arguments are the account's code and name.
PanelDefinition wwalimpu(Context& ctx, Arguments& arguments)
{
    enum { Account, Name, Imputation };
    const auto create = [&ctx](SelectionPanel& panel) {
        const auto imputation = valueAs<Decimal>(panel.value(Imputation));
        // Numbers up to 1 are refused without touching the database.
        const Creation result =
            imputation > 1 ? palimpu(ctx, imputation, valueAs<int>(panel.value(Account))) : Creation::Refused;
        if (result == Creation::Refused)
            ctx.op.errorBox("Rubro Incorrecto");
        else if (result == Creation::Duplicate)
            ctx.op.errorBox("No se puede duplicar el Rubro");
        // Reached after success and after either message, which is what limits the panel to one
        // attempt.
        panel.close();
    };
    return {
        .heading = {.caption = "Alta Imputación desde Rubros", .programName = "WWAlImpu", .band = IdentityBand::None},
        .fields = {Field("", Mask::of(RUBROS::Cod_rubro)).fixedAt(arguments[0]),
                   Field("", Mask::of(RUBROS::Nom_rubro)).capitals().fixedAt(arguments[1]).beside(),
                   Field("Rubro", Mask::of(IMPUTA::Cod_imputa))},
        .enter = create,
        .tips = {.confirm = "Confirmar", .accented = true},
    };
}

} // namespace

void registerImputationPanels(FormRegistry& forms)
{
    // Account, imputation and beginning of the name, in the order `imputationList` reads them.
    // `std::bind_front` fixes the kind of list and leaves the context and arguments to be supplied
    // on opening.
    const Arguments search{Decimal(0), Decimal(0), QString()};
    forms.add(panelForm("wrplan", search, std::bind_front(imputationList, ListedBy::Account)));
    forms.add(panelForm("wiplan", search, std::bind_front(imputationList, ListedBy::Imputation)));
    forms.add(panelForm("wselimpu", {Decimal(0)}, wselimpu));
    forms.add(panelForm("wwalimpu", {Decimal(0), QString()}, wwalimpu));
}

} // namespace telvoran
