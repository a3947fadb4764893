#include "panels/panels.h"

#include "forms/panel/selection_panel.h"
#include "forms/view/panel_window.h"
#include "platform/values/text.h"
#include "products/lookups.h"
#include "tables/attributes.h"
#include "tables/products.h"

namespace telvoran {

namespace {

using Field = PanelField;

/// Chooses a product of a master, with its latest price in a list. Its arguments are the master's
/// code, which becomes the product's, and the list.
PanelDefinition wselprdmast(Context& ctx, Arguments& arguments)
{
    enum { Master, MasterName, Prefix };
    enum { Code, Name, Price };

    const int list = valueAs<int>(arguments[1]);
    const auto master = valueAs<qint64>(arguments[0]);
    const auto price = [&ctx, list](const Row& row) { return Value(pgetprc2(ctx, list, row[PRODUC::Cod_prod])); };
    // F8 lists the products whose description begins with what is selected in the description
    // cell, also from a button reached from it; with nothing selected, all of them again.
    const auto filterBySelection = [](SelectionPanel& panel) {
        if (panel.lastInput() != PanelFocus::grid() || panel.currentColumn() != Name)
            return;
        panel.setValue(Prefix, panel.selectedText());
        panel.refresh();
    };
    return {
        .heading = {"Seleccionar producto de maestro", "WSelPrdMast", 263578},
        .fields = {Field("Productos del Maestro", Mask::of(PRODUC::Cod_prod)).fixedAt(arguments[0]),
                   Field("", Mask::of(MASTER::MastDes)).capitals().fixedAt(pgetmdes(ctx, master, blanks(15))).beside(),
                   Field::prefix("", PRODUC::Des_prod).hidden()},
        .list = {.columns = {PanelColumn(" Producto ", PRODUC::Cod_prod).help(328013),
                             PanelColumn(" Descripción ", PRODUC::Des_prod).capitals().help(328027),
                             PanelColumn(" Precio ", Mask::text(17), {PRODUC::Cod_prod}, price)},
                 .order = {PRODUC::ProdMastCo, PRODUC::Cod_prod},
                 .where = equalTo(PRODUC::ProdMastCo, Decimal(master))
                          && Condition{"(PRODUC.DSTK_BAJA_ <> 'S' OR PRODUC.DSTK_BAJA_ IS NULL)"},
                 .detail = {"Observaciones del producto seleccionado", PRODUC::ProdComent},
                 .enterInLastColumnOnly = true},
        .add = {.run = [](SelectionPanel&) {}, .button = AddDefinition::Button::Disabled},
        .commands = {{"FiltroPorSeleccion", Qt::Key_F8, filterBySelection}},
        .tips = {.confirm = "Confirmar el Producto Seleccionado", .add = "Agregar", .accented = true},
    };
}

/// The box of each attribute, with the flag of the master that offers it.
struct Opening {
    const char* caption;
    Column<QString> flag;
};

const std::array<Opening, 7> openings{{{"SubFamilia", MASTER::MastApElab},
                                       {"Talle", MASTER::MastApTall},
                                       {"Variante", MASTER::MastApVari},
                                       {"Color", MASTER::MastApColo},
                                       {"Origen", MASTER::MastApOrig},
                                       {"Partida", MASTER::MastApPart},
                                       {"Múltiplo", MASTER::MastApFact}}};

/// Asks by which attributes the products of a master must equal the product on the screen. Its
/// arguments are the master's code, the seven "S" or "N" of the answer, and "N" once it is confirmed,
/// otherwise "S".
PanelDefinition wfiltro(Context& ctx, Arguments& arguments)
{
    constexpr int firstBox = 1;
    arguments[2] = QString("S");

    Columns flags;
    for (const Opening& opening : openings)
        flags.push_back(opening.flag);
    const Row master = ctx.db.find({MASTER::MastCod(valueAs<qint64>(arguments[0]))}, flags);

    std::vector<Field> fields{Field::remark("Indicar por cuales aperturas se filtran los productos del maestro "
                                            "respecto al producto seleccionado anteriormente.")};
    // What the boxes start with is also the answer until it is confirmed.
    QString answer;
    for (const Opening& opening : openings) {
        const bool closed = master && master[opening.flag] == "N";
        // A master opens by its subfamilies unless it says otherwise, and the others are the user's to tick.
        const bool ticked = master && !closed && opening.flag == MASTER::MastApElab;
        answer += ticked ? u'S' : u'N';
        const auto box = Field(opening.caption, Mask::check("S", "N")).startingAt(QString(ticked ? "S" : "N"));
        fields.push_back(closed ? box.fixedAt(QString("N")) : box);
    }
    arguments[1] = answer;
    // "Renovar" shows again what the answer holds, and reads nothing.
    const auto showAnswer = [&arguments](SelectionPanel& panel) {
        const QString answer = toText(arguments[1]);
        for (int box = 0; box < static_cast<int>(openings.size()); ++box)
            panel.setValue(firstBox + box, QString(answer[box]));
    };
    const auto confirm = [&arguments](SelectionPanel& panel) {
        QString answer;
        for (std::size_t box = 0; box < openings.size(); ++box)
            answer += toText(panel.value(firstBox + static_cast<int>(box)));
        arguments[1] = answer;
        arguments[2] = QString("N");
        panel.close();
    };
    return {
        .heading = {.caption = "Filtrar productos :",
                    .programName = "WFiltro",
                    .helpTopic = 262717,
                    .band = IdentityBand::None},
        .fields = fields,
        .enter = confirm,
        .confirmingField = firstBox + static_cast<int>(openings.size()) - 1,
        .refresh = showAnswer,
        .tips = {.confirm = "Confirmar Filtro", .exit = "Cancelar"},
    };
}

} // namespace

void registerMasterPanels(FormRegistry& forms)
{
    forms.add(panelForm("wselprdmast", {Decimal(0), Decimal(1)}, wselprdmast));
    forms.add(panelForm("wfiltro", {Decimal(0), QString(7, u'N'), QString("S")}, wfiltro));
}

} // namespace telvoran
