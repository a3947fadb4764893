#include "screens/products/abbreviated_product.h"

#include "forms/view/screen_window.h"
#include "installation/company.h"
#include "installation/workstation.h"
#include "platform/values/text.h"
#include "products/alternate_codes.h"
#include "products/legacy_package.h"
#include "screens/products/product_pages.h"
#include "screens/products/product_record.h"
#include "screens/screens.h"
#include "tables/products.h"
#include "tables/stock.h"

#include <memory>

namespace telvoran {

namespace {

constexpr int productMenu = 2150;
/// May change a product on this screen at all.
constexpr int changesHere = 20;
/// May change the guarded fields.
constexpr int changesGuarded = 15;

const std::vector<Choice>& labelTypes()
{
    static const std::vector<Choice> types{
        {"N", "No se emite etiqueta"}, {"P", "Se emite con precio contado"}, {"E", "Se emite sin precio de venta"}};
    return types;
}

/// What one opening of the screen learns at its START.
struct OpenMini {
    bool mayChangeGuarded = false;
    bool isCutOver = false;
    /// Of the supplier stored when the screen opened, whatever "Proveedor" says since.
    QString supplierName;
};

/// A field that only the right to change the guarded fields lets differ from what was loaded.
struct Guarded {
    ColumnInfo column;
    const char* message;
};

const std::vector<Guarded>& guardedFields()
{
    static const std::vector<Guarded> fields{
        {PRODUC::Des_prod, "No tiene permiso para cambiar el Nombre"},
        {PRODUC::ProdDetAbr, "No tiene permiso para cambiar la Abreviada"},
        {PRODUC::DSTK_PROVE, "No tiene permiso para cambiar el Proveedor"},
        {PRODUC::DSTK_COD_P, "No tiene permiso para cambiar el Asignado"},
        {PRODUC::SFamCod, "No tiene permiso para cambiar el SubFamilia"},
        {PRODUC::DSTK_FEMPA, "No tiene permiso para cambiar el Factor de Empaque"},
    };
    return fields;
}

const Guarded& guardOf(const ColumnInfo& column)
{
    return *std::ranges::find(guardedFields(), column, &Guarded::column);
}

bool keepsGuarded(const OpenMini& open, const ScreenRecord& product, const Guarded& guarded)
{
    return open.mayChangeGuarded || sameValue(product.value(guarded.column), product.savedValue(guarded.column));
}

ScreenField guardedField(const std::shared_ptr<OpenMini>& open, const ColumnInfo& column, const QString& label)
{
    const Guarded& guarded = guardOf(column);
    return ScreenField(column, label)
        .require([open, &guarded](const ScreenRecord& product) { return keepsGuarded(*open, product, guarded); },
                 guarded.message);
}

/// The other product that holds the alternate code, as an alternate code or as a bar code; 0 for none.
qint64 ownerOfAlternative(ScreenRecord& product)
{
    Context& ctx = product.context();
    const qint64 code = product[PRODUC::Cod_prod];
    const QString alternative = product[PRODUC::ProdCodAlt];
    for (const qint64 owner : {ppexisalter(ctx, alternative, code), pexistelote(ctx, alternative)}) {
        if (owner != 0 && owner != code)
            return owner;
    }
    return 0;
}

/// The checks of the confirm again, since going back to a field or filling it by F4 passes them by;
/// then the product is locked again, since a commit of another module may have ended its lock.
bool mayWrite(const OpenMini& open, ScreenRecord& product)
{
    for (const Guarded& guarded : guardedFields()) {
        if (!keepsGuarded(open, product, guarded))
            return product.refuse(guarded.message);
    }
    if (ownerOfAlternative(product) != 0)
        return product.refuse("Este Código Alternativo Pertenece a otro Producto");
    return relockForUpdate(product, {});
}

void showLoaded(const OpenMini& open, ScreenRecord& product)
{
    Context& ctx = product.context();
    product.set(supplierName(open.supplierName));
    const Row subfamily =
        ctx.db.find({SUBFAM::Cod_famili(product[PRODUC::Cod_famili]), SUBFAM::SFamCod(product[PRODUC::SFamCod])},
                    {SUBFAM::SFamDesc});
    product.set(SUBFAM::SFamDesc(subfamily ? QString(subfamily[SUBFAM::SFamDesc]) : QString()));
    if (product.mode() != RecordMode::Update)
        return;
    const QString type = product[PRODUC::DSTK_TIPET];
    if (std::ranges::none_of(labelTypes(), [&](const Choice& choice) { return sameValue(choice.value, type); })) {
        product.refuse("Tipo de Etiqueta fuera de rango");
        product.set(PRODUC::DSTK_TIPET("N"));
    }
}

/// 'ARCHIVAR': files the stored alternate code as a bar code, unless some product keeps the code on
/// screen as one already.
void archive(ScreenRecord& product)
{
    Context& ctx = product.context();
    const QString typed = product[PRODUC::ProdCodAlt];
    if (isBlank(typed))
        return;
    const qint64 code = product[PRODUC::Cod_prod];
    const auto tellOwner = [&product](const QString& barcode, qint64 owner) {
        const QString digits = padLeft(QString::number(owner), 12);
        product.warn({.text = "El Codigo de Barras " + fit(barcode, 15) + "\r"
                              + "ya se encuentra adjudicado al Producto: " + digits.left(6) + ' ' + digits.mid(6, 3)
                              + ' ' + digits.mid(9),
                      .title = "ZOV 2015",
                      .icon = BoxIcon::None});
    };
    if (const qint64 owner = pexistelote(ctx, typed))
        return tellOwner(typed, owner);
    // What is filed is the code stored, which another product may keep as a bar code already.
    const QString stored = ctx.db.find({PRODUC::Cod_prod(code)}, {PRODUC::ProdCodAlt})[PRODUC::ProdCodAlt];
    if (!isBlank(stored) && !sameText(stored, typed)) {
        const qint64 owner = pexistelote(ctx, stored);
        if (owner != 0 && owner != code)
            return tellOwner(stored, owner);
    }
    QString alternative = typed;
    parchivar(ctx, code, alternative);
    // The filing's commit ended the lock on the product, which is taken again before it is shown,
    // so that nobody changes it between here and the next write. What was filed is shown all the
    // same; should another hold the product meanwhile, the write tries the lock again.
    relockForUpdate(product, {});
    if (product.lastEntered() == LOTES::LoteCod) {
        product.set(PRODUC::ProdCodAlt(alternative));
        product.reloadBelow();
    } else {
        product.readAgain();
    }
}

ScreenDefinition abbreviated(Arguments& arguments, const std::shared_ptr<OpenMini>& open)
{
    const auto code = ScreenField(PRODUC::Cod_prod, "Producto");
    const auto alternative = ScreenField(PRODUC::ProdCodAlt, "Alternativo").capitals();
    const auto description = guardedField(open, PRODUC::Des_prod, "Descripción").capitals();
    const auto abbreviation = guardedField(open, PRODUC::ProdDetAbr, "Abreviada").capitals();
    const auto supplier = ScreenField(PRODUC::DSTK_PROVE, "Proveedor")
                              .atLeast(0, "Codigo de Proveedor para ZOV")
                              .require(
                                  [open](const ScreenRecord& product) {
                                      return keepsGuarded(*open, product, guardOf(PRODUC::DSTK_PROVE));
                                  },
                                  guardOf(PRODUC::DSTK_PROVE).message);
    const auto assigned = guardedField(open, PRODUC::DSTK_COD_P, "Asignado");
    const auto family = ScreenField(PRODUC::Cod_famili, "Familia")
                            .masked("999")
                            .displayOnly()
                            .lookUp({.in = FAMILI::Cod_famili, .gives = {FAMILI::Des_famili}});
    // The panel hands the family back as it was given.
    const auto subfamily = guardedField(open, PRODUC::SFamCod, "SubFamilia")
                               .masked("999999")
                               .prompt("wselsfam")
                               .promptAfter({PRODUC::Cod_famili});
    const auto factor = guardedField(open, PRODUC::DSTK_FEMPA, "Factor de Empaque").masked("99");
    const auto label =
        ScreenField(PRODUC::DSTK_TIPET, "Tipo de Etiqueta").masked(Mask::list(labelTypes())).startingAt("N");
    const auto name = [](const ColumnInfo& column) { return ScreenField(column).capitals().displayOnly(); };

    const LevelDefinition barcodes{
        .kind = LevelDefinition::Kind::Grid,
        .table = LOTES::table,
        .fields = {ScreenField(LOTES::LoteCod, " Codigo ")},
        .guards = {{PIEZAS::LoteCod, " Pieza ", {PIEZAS::Cod_prod}}, {LOTDEP::LoteCod, " Lote en Depósito "}},
        .beforeWrite = [](ScreenRecord& row) { return row.refuse("Utilice el Botón Archivar para Agregar Códigos"); },
        // The batch file is told of the row's stored code, whatever has been typed over it.
        .afterDelete =
            [](ScreenRecord& row) {
                pborrarbar(row.context(), row[PRODUC::Cod_prod], valueAs<QString>(row.savedValue(LOTES::LoteCod)));
            },
    };

    LevelDefinition header = fixedProductHeader(arguments);
    header.unshown = {ScreenField(PRODUC::ProdMargen).carried(), ScreenField(PRODUC::ProdComent).carried()};
    header.afterLoad = [open](ScreenRecord& product) { showLoaded(*open, product); };
    header.beforeWrite = [open](ScreenRecord& product) { return mayWrite(*open, product); };
    // A product is never deleted here: "Eliminar" reads it again, and shows it as it is stored.
    header.refusesDelete = "No se Permite Eliminar Productos";
    header.refusedDeleteShowsStored = true;
    header.below = {barcodes};

    using namespace layout;
    return {
        .heading = {"Productos Abreviada", "TProdMini", 425, IdentityBand::Full},
        .header = std::move(header),
        .layout = stack({code, alternative, description, abbreviation, row({supplier, name(supplierName)}), assigned,
                         row({family, name(FAMILI::Des_famili)}), row({subfamily, name(SUBFAM::SFamDesc)}), factor,
                         label, group("Códigos de Barra", {grid(barcodes, 6)})}),
        .hasNavigationButtons = false,
        .events = {{.name = "ARCHIVAR", .label = "Archivar", .run = archive}},
        .afterCommit =
            [open](ScreenRecord& product) {
                if (!open->isCutOver)
                    pintpro9acobol(product.context(), product[PRODUC::Cod_prod], "M", 0);
            },
    };
}

} // namespace

ScreenDefinition tprodmini(Arguments& arguments)
{
    const auto open = std::make_shared<OpenMini>();
    ScreenDefinition definition = abbreviated(arguments, open);
    definition.start = [open, &arguments](ScreenRecord& product) {
        Context& ctx = product.context();
        // Without the right to change a product here, the user only looks at it.
        if (!ptienepermiso(ctx, productMenu, changesHere)) {
            Arguments code{arguments[0]};
            ctx.forms->open(ctx, "wverprod", code);
            arguments[0] = code[0];
            return false;
        }
        open->supplierName = pgetprovnom(ctx, valueAs<qint64>(arguments[0]));
        open->mayChangeGuarded = ptienepermiso(ctx, productMenu, changesGuarded);
        open->isCutOver = pesapagon(ctx);
        return true;
    };
    return definition;
}

void registerAbbreviatedProductScreens(FormRegistry& forms)
{
    forms.add(screenForm("tprodmini", {Decimal(0)}, tprodmini));
}

} // namespace telvoran
