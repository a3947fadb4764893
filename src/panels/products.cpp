/*
 * Finds a product in two steps: a chooser collects the search terms, and the first term that
 * applies decides which of four lists opens over the same joined tables. The chooser passes its
 * terms by position, with the module and a result slot last, and reads the chosen code back from
 * that slot. A slot still at -1 means that nothing was chosen. The argument order must therefore
 * agree between the openForm calls, the registered samples and the indexes that productList reads.
 */
#include "panels/products.h"

#include "forms/panel/selection_panel.h"
#include "forms/view/panel_window.h"
#include "installation/company.h"
#include "panels/behaviours.h"
#include "panels/panels.h"
#include "platform/values/text.h"
#include "tables/preferences.h"
#include "tables/products.h"

#include <QRegularExpression>

namespace telvoran {

namespace {

using Field = PanelField;

/// What a list hands back to the chooser when it is left without a choice.
constexpr int noProduct = -1;

/// The behaviour of sales prices: "F" when they are forced.
QString pvprepre(Context& ctx)
{
    return ctx.db.find({PREFVE::PrefCod(preferencesRow)}, {PREFVE::PrefBeHave})[PREFVE::PrefBeHave];
}

AddDefinition addProduct(Context& ctx, const QString& module)
{
    // Forced prices refuse a new product only to the module "VEN"; any other module may add one.
    const bool forced = pvprepre(ctx) == "F" && module == "VEN";
    return {.run = opens(peskwynd(ctx) ? "tkwyprdnew" : "tprdnew", {Decimal(0)}),
            .refusal = forced ? "No Permite Agregar Producto si Precio es Forzado" : ""};
}

/// The supplier's code is matched in any case, which no index can do. The server drops the rows
/// that cannot match, and the panel tests the rest.
void matchAssignedCode(ListDefinition& list, const Value& typed)
{
    static const QRegularExpression plainStart("^[0-9A-Z]*");

    // Typing "ab-1" gives the pattern "AB-1%" and the plain start "AB". The server then narrows by
    // "AB%", and the panel keeps the rows that match the whole pattern.
    const QString pattern = trimRight(toText(typed)).toUpper() + u'%';
    const QString start = plainStart.match(pattern).captured();
    // Without a plain start the server gets no condition on the code, so rows where it is null
    // stay in the result. A LIKE would drop them, as it is not true of NULL.
    if (start.isEmpty())
        list.nullsFirst = true;
    else
        list.where = list.where && Condition{"UPPER(PRODUC.DSTK_COD_P) LIKE ?", {QString(start + u'%')}};
    // The pattern is captured by value because the list runs this test after the function has
    // returned.
    list.keeps = [pattern](const Row& row) { return matchesLike(row[PRODUC::DSTK_COD_P].toUpper(), pattern); };
}

std::vector<PanelColumn> productColumns(ProductSearch search)
{
    const PanelColumn code(" Código ", PRODUC::Cod_prod);
    const PanelColumn assigned(" Asignado ", PRODUC::DSTK_COD_P);
    const bool showsSupplier = search == ProductSearch::ByAssigned || search == ProductSearch::BySupplier;
    // Thirty of its forty characters, so that the lists fit a screen 1024 pixels wide; the column widens.
    const auto name =
        PanelColumn(showsSupplier ? " Descripción  " : " Descripción ", PRODUC::Des_prod, Mask::text(30).capitals());
    const auto unit = PanelColumn(" Medida ", MEDIDA::Des_medida).capitals();
    const auto behaviours = behavioursColumn(search == ProductSearch::ByCode ? " Atrib " : " Atributos ");

    // Family and subfamily codes appear in this search alone, which leaves out the alternative
    // code. The other three share the set below.
    if (search == ProductSearch::ByAssigned)
        return {code, assigned, name, {" Fami ", PRODUC::Cod_famili}, {" SFam ", PRODUC::SFamCod}, unit, behaviours};
    return {code, PanelColumn(" Alternativo ", PRODUC::ProdCodAlt).capitals(), name, unit, assigned, behaviours};
}

/// Asks what to search by, and opens the list that searches by it. Its arguments are the product
/// and the ERP's module.
PanelDefinition wselprod(Context& ctx, Arguments& arguments)
{
    // These numbers are positions in the panel's fields below, so both must be reordered together.
    enum { Name, Code, Alternative, Assigned, Supplier, Module };

    const auto search = [&](SelectionPanel& panel) {
        const auto at = [&](int field) -> const Value& { return panel.value(field); };
        // Judges a field by its first character alone.
        const auto filled = [&](int field) { return !isBlank(toText(at(field)).left(1)); };
        Decimal chosen = noProduct;
        // The order of these tests settles which term wins when several are typed. With an
        // alternative code and supplier 12 both filled, wselprd3 opens and is not told of the
        // supplier. The assigned code comes before the supplier because its list takes both. A
        // name or a product code alone falls through to wselprd2.
        if (filled(Alternative))
            openForm(ctx, "wselprd3", at(Code), at(Alternative), at(Name), at(Module), chosen);
        else if (filled(Assigned))
            openForm(ctx, "wselprd5", at(Code), at(Assigned), at(Supplier), at(Name), at(Module), chosen);
        else if (valueAs<int>(at(Supplier)) > 0)
            openForm(ctx, "wselprdacr", at(Code), at(Supplier), at(Name), at(Module), chosen);
        else
            openForm(ctx, "wselprd2", at(Code), at(Alternative), at(Name), at(Module), chosen);

        // Only a real choice overwrites the caller's product. Otherwise the chooser stays open for
        // another search.
        if (chosen != noProduct) {
            arguments[0] = chosen;
            ctx.forms->setStatus(ctx, {});
            panel.close();
        }
    };
    const auto chooseSupplier = [&ctx](SelectionPanel& panel) {
        // F4 acts only while the supplier field has the focus.
        if (panel.focus() != PanelFocus::field(Supplier))
            return;
        Decimal supplier = 0;
        openForm(ctx, "wselacre", supplier);
        // Whatever the supplier panel leaves here replaces the number typed before. A 0 counts as
        // no supplier in the test that search makes.
        panel.setValue(Supplier, supplier);
    };
    return {
        .heading = {"Seleccionar Productos", "WSelProd"},
        .fields =
            {Field("Nombre ::", Mask::of(PRODUC::Des_prod)).capitals(),
             Field("Código >=", Mask::of(PRODUC::Cod_prod)).tip("Seleccionar por código de producto"),
             Field("Alternativo ::", Mask::of(PRODUC::ProdCodAlt)).capitals().tip("Seleccionar por código alternativo"),
             Field("Asignado >=", Mask::of(PRODUC::DSTK_COD_P)).tip("Seleccionar por Codigo Asignado por Proveedor"),
             Field("Proveedor =", Mask::of(PRODUC::DSTK_PROVE)).tip("Seleccionar por Proveedor Predeterminado"),
             Field("Modulo", "XXX").fixedAt(arguments[1])},
        .enter = search,
        .add = addProduct(ctx, toText(arguments[1])),
        .commands = {{"Elegir", Qt::Key_F4, chooseSupplier}},
        .tips = {.confirm = "Ir a Panel de Selección", .refresh = {}},
        .refreshButton = true,
    };
}

} // namespace

PanelDefinition productList(ProductSearch search, Context& ctx, Arguments& arguments)
{
    // Counted from the end because the lists differ in length. With the six arguments of
    // ByAssigned, the result is at 5, the module at 4 and the name at 3; with the five of the
    // others, they are at 4, 3 and 2.
    const std::size_t result = arguments.size() - 1;
    const QString module = toText(arguments[result - 1]);
    // Holds the alternative code, the assigned code or the supplier, depending on the search.
    const Value& sought = arguments[1];

    const auto code = Field("Producto", Mask::of(PRODUC::Cod_prod)).fixedAt(arguments[0]);
    const auto soughtIn = [&](const ColumnInfo& column) {
        return Field("", Mask::of(column)).capitals().fixedAt(sought).beside();
    };
    const auto name = Field::prefix("", PRODUC::Des_prod).capitals().fixedAt(arguments[result - 2]).beside();
    const auto attribute = behaviourFilter(module);
    const auto family = Field("Familia", Mask::of(PRODUC::Cod_famili))
                            .filtering(std::bind_front(equalUnlessZero, PRODUC::Cod_famili))
                            .beside();
    // Carries no filter of its own: the two searches that show it put the supplier's condition
    // into the list themselves.
    const auto supplier = Field("Proveedor", Mask::of(PRODUC::DSTK_PROVE)).beside();

    // The outer joins keep a product whose family, subfamily or measure has no row. The withdrawal
    // mark is tested for NULL apart, because <> 'S' is not true of NULL and would hide unmarked
    // products.
    PanelDefinition panel{
        .list = {.columns = productColumns(search),
                 .order = {PRODUC::Cod_prod},
                 .from = "PRODUC LEFT OUTER JOIN FAMILI ON FAMILI.Cod_famili = PRODUC.Cod_famili"
                         " LEFT OUTER JOIN SUBFAM ON SUBFAM.Cod_famili = PRODUC.Cod_famili"
                         " AND SUBFAM.SFamCod = PRODUC.SFamCod"
                         " LEFT OUTER JOIN MEDIDA ON MEDIDA.Cod_medida = SUBFAM.Cod_medida",
                 .where = {"(PRODUC.DSTK_BAJA_ <> 'S' OR PRODUC.DSTK_BAJA_ IS NULL)"},
                 .hidden = {FAMILI::Des_famili, SUBFAM::SFamDesc},
                 .rowStatus = [](const Row& row) { return row[FAMILI::Des_famili] + u' ' + row[SUBFAM::SFamDesc]; },
                 // Among many products the server would plan the page of each list anew at each run.
                 .plannedOnce = true},
        .results = {{result, PRODUC::Cod_prod}},
        .add = addProduct(ctx, module),
        .tips = {.confirm = "Confirmar el Producto Seleccionado", .add = "Agregar Producto"},
    };
    // Each case adds to list.where and must not replace it, or withdrawn products would be listed
    // again.
    ListDefinition& list = panel.list;

    switch (search) {
    case ProductSearch::ByCode:
        panel.heading = {"Selecc.Producto x Código", "WSelPrd2"};
        panel.fields = {code, soughtIn(PRODUC::ProdCodAlt), name, attribute, family};
        list.where = list.where && atLeast(PRODUC::Cod_prod, arguments[0])
                     && atLeast(PRODUC::ProdCodAlt, PRODUC::ProdCodAlt.with(sought).value);
        break;
    case ProductSearch::ByAlternative:
        panel.heading = {"Selecc.Producto x Cód.Altern.", "WSelPrd3"};
        panel.fields = {code, soughtIn(PRODUC::ProdCodAlt), name, attribute, family};
        list.where =
            list.where && startingWith(PRODUC::ProdCodAlt, sought) && rangeOfPrefix(PRODUC::ProdCodAlt, sought);
        // The product code comes second to give a fixed order to products that share an
        // alternative code.
        list.order = {PRODUC::ProdCodAlt, PRODUC::Cod_prod};
        break;
    case ProductSearch::ByAssigned:
        panel.heading = {"Selecciona Producto por Asignado", "WSelPrd5"};
        panel.fields = {code, soughtIn(PRODUC::DSTK_COD_P), name, attribute, family, supplier.fixedAt(arguments[2])};
        // The supplier is optional here, as the chooser opens this list for an assigned code even
        // when no supplier was given.
        list.where = list.where && equalUnlessZero(PRODUC::DSTK_PROVE, arguments[2]);
        list.order = {PRODUC::DSTK_COD_P, PRODUC::Cod_prod};
        matchAssignedCode(list, sought);
        break;
    case ProductSearch::BySupplier:
        panel.heading = {"Sel Producto por Proveedor", "WSelPrdAcr"};
        panel.fields = {code, name, attribute, supplier.fixedAt(sought), family};
        // The chooser opens this list only for a supplier above 0, so a plain equality is enough
        // for it.
        list.where = list.where && equalTo(PRODUC::DSTK_PROVE, sought);
        break;
    }
    return panel;
}

void registerProductPanels(FormRegistry& forms)
{
    const Value number = Decimal(0);
    const Value text = QString();
    // The result slot starts at the same value that the chooser compares with.
    const Value none = Decimal(noProduct);
    // Binding the search leaves a function of the context and the arguments, the same shape as
    // wselprod.
    const auto list = [](ProductSearch search) { return std::bind_front(productList, search); };

    forms.add(panelForm("wselprod", {number, text}, wselprod));
    forms.add(panelForm("wselprd2", {number, text, text, text, none}, list(ProductSearch::ByCode)));
    forms.add(panelForm("wselprd3", {number, text, text, text, none}, list(ProductSearch::ByAlternative)));
    // One argument longer than its neighbours: the supplier stands at index 2, where productList
    // reads it for this search.
    forms.add(panelForm("wselprd5", {number, text, number, text, text, none}, list(ProductSearch::ByAssigned)));
    forms.add(panelForm("wselprdacr", {number, number, text, text, none}, list(ProductSearch::BySupplier)));
}

} // namespace telvoran
