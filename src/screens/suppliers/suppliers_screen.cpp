/*
 * Builds the supplier screen and the creditor screen, which maintain the same table, from one
 * definition. A `SupplierScreenKind` holds what differs, and `supplierScreen` turns it into
 * fields, pages, delete guards and callbacks. When the screen opens, `start` checks the right to
 * it and fills a shared `SupplierSession`, which the imputation rule and the follow-up read later.
 * A new record then gets its defaults after loading, the field rules check or complete what is
 * typed, and `followUp` passes each committed record on to the other programs. The price lists
 * depend on several rules together: one drops lists made for another number, one gives lists up,
 * and one checks or creates them.
 */
#include "screens/suppliers/suppliers_screen.h"

#include "forms/view/screen_window.h"
#include "screens/screens.h"

#include "installation/company.h"
#include "installation/workstation.h"
#include "platform/values/text.h"
#include "prices/price_list.h"
#include "prices/suppliers.h"
#include "tables/accounts.h"
#include "tables/parties.h"
#include "tables/places.h"
#include "tables/preferences.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/purchases.h"
#include "tables/taxes.h"

#include <memory>

namespace telvoran {

namespace {

/// How a column of the withholding settings is shown on one of the two screens. The same three
/// columns mean different things on each.
struct WithholdingColumn {
    QString label;
    // For a list mask, the pairs of stored value and shown text; the stored value is the same
    // column on both screens, but the texts differ.
    Mask mask;
};

/// All that tells the supplier screen from the creditor screen. The rest is one definition.
struct SupplierScreenKind {
    FormHeading heading;
    /// Only a user with this right may open the screen; the menu is 0 when none is needed.
    int createMenu = 0;
    // Passed to `ptienepermiso` together with `createMenu`, and not looked at while that is 0.
    int createOption = 0;
    /// A new record starts on the next free number, which a key of 0 also takes. Otherwise a new
    /// record waits for its number and refuses 0.
    bool proposesNumber = false;
    /// A number that the caller passes is the only one the screen works on.
    bool pinsPassedNumber = false;
    /// The supplier's withholdings, on a page of their own that Confirmar leads to.
    bool hasWithholdings = false;
    // Applies to both the name and the "Razón Social".
    bool namesRequired = false;
    /// "Actualiza" is on the first page; otherwise it is carried unseen.
    bool showsUpdateMark = false;
    // Caption of `PlazCod`, which both screens show.
    QString paymentTermLabel;
    /// "Valores", "Descuento %" and "Recargo %", which are also handed to the legacy system.
    bool hasTermsAndDiscounts = false;
    // Shown on `ProvRetRg`.
    WithholdingColumn net;
    // Shown on `ProvRetTOT`, the column that `newRegime` fills in a new record.
    WithholdingColumn regime;
    // Shown on `ProvRetIVA`. The supplier screen uses that column for the kind of cheque, and
    // `legacyOf` hands it over as such.
    WithholdingColumn vat;
    /// The title over those three columns; without one they stand on a line of their own.
    QString withholdingsTitle;
    // Replaces a 0 in the regime of a new record. It must hold a `Decimal`, since `newSupplier`
    // reads it as one.
    Value newRegime;
    // "S" or "N", given to a new record whose own mark is blank.
    QString opensListsByDefault;
    /// Values of the legacy hand-over that the creditor screen leaves at 0.
    bool handsTreatmentToLegacy = false;
};

// What is not named here keeps its default: the number passed is only proposed, not pinned, and
// the three withholding columns stand in a plain row because they have no title.
SupplierScreenKind supplierKind()
{
    return {
        .heading = {"Proveedores", "TKWYAcreed", 109, IdentityBand::Full},
        .createMenu = 2150,
        .createOption = 11,
        .proposesNumber = true,
        .hasWithholdings = true,
        .namesRequired = true,
        .showsUpdateMark = true,
        .paymentTermLabel = "Forma de Pago",
        .hasTermsAndDiscounts = true,
        .net = {"Resguardos", Mask::list({{Decimal(0), "No Lleva "}, {99.99_dec, "Genera"}})},
        .regime = {"Tipo", Mask::list({{Decimal(1), "Ordenes"}, {Decimal(2), "Mercaderia"}, {Decimal(0), "Ninguna"}})},
        .vat = {"Cheque", Mask::list({{Decimal(0), "A la Orden"}, {Decimal(1), "No a la Orden"}})},
        .newRegime = Decimal(0),
        .opensListsByDefault = "S",
        .handsTreatmentToLegacy = true,
    };
}

// With `createMenu` left at 0 the screen opens without a check of rights. No number is proposed,
// both names may stay blank, and withholdings have no page here, so they block a delete instead.
SupplierScreenKind creditorKind()
{
    return {
        .heading = {"Acreedores", "TAcreed", 5, IdentityBand::Full},
        .pinsPassedNumber = true,
        .paymentTermLabel = "Perfil",
        .net = {"Neto", Mask::of(ACREED::ProvRetRg)},
        .regime = {"Impuesto", Mask::list({{Decimal(0), "EXON"},
                                           {Decimal(45), "IRPF"},
                                           {Decimal(46), "IRAE"},
                                           {Decimal(47), "IRNR"},
                                           {Decimal(99), "IPEQUE"}})},
        .vat = {"IVA", Mask::of(ACREED::ProvRetIVA)},
        .withholdingsTitle = "Retenciones / Resguardos",
        .newRegime = Decimal(45),
        .opensListsByDefault = "N",
    };
}

/// What the screen learns when it opens and keeps while it is open.
struct SupplierSession {
    // Read once in `start`, for the note that `followUp` writes on the day of entry.
    WorkstationIdentity identity;
    /// The right to change the imputation of a supplier entered on an earlier day.
    bool mayChangeImputation = false;
};

// Anything but "S" counts as not opening lists, blank included. `leaveLists` and the skipping of
// the list fields look for "N" instead, so a blank mark neither gives lists up nor has them
// checked.
bool opensLists(const ScreenRecord& supplier)
{
    return trimBlanks(supplier[ACREED::ProvApLst]) == "S";
}

// Pairs the two columns so that they can be compared and passed on as one value: the first is the
// list in national currency, the second the one in dollars.
SupplierLists listsOf(const ScreenRecord& supplier)
{
    return {supplier[ACREED::ProvLst1], supplier[ACREED::ProvLst2]};
}

void setLists(ScreenRecord& supplier, const SupplierLists& lists)
{
    supplier.set(ACREED::ProvLst1(lists.national));
    supplier.set(ACREED::ProvLst2(lists.dollars));
}

/// A new supplier keeps no lists that were made for another number, as for the one whose insert was refused.
bool forgetListsOfOthers(ScreenRecord& supplier)
{
    // A stored supplier may keep a list that was opened for another one; only a new record is
    // cleared.
    if (supplier.mode() != RecordMode::Insert)
        return true;
    // Say lists were made for supplier 120, its insert was refused and the number is now 121: the
    // owner, 120, differs, so each such list becomes 0. With both gone, `checkLists` later gives
    // 121 lists of its own. A list for which no owner is found is left alone.
    for (const Column<int>& list : {ACREED::ProvLst1, ACREED::ProvLst2}) {
        const std::optional<int> owner = supplierOfPurchaseList(supplier[list]);
        if (owner && *owner != supplier[ACREED::Nro_acreed])
            supplier.set(list(0));
    }
    return true;
}

/// The tax-id check only warns.
bool warnOfTaxId(ScreenRecord& supplier)
{
    // `pctrlruc` answers with a text that begins with "OK" when the number passes; any other
    // answer is itself the message to show.
    const QString message = pctrlruc(supplier[ACREED::Ruc_acreed]);
    // The result of `refuse` is dropped on purpose of the rule: returning true lets the user go on
    // after the message.
    if (!message.startsWith("OK"))
        supplier.refuse(message);
    return true;
}

/// A supplier that no longer opens lists gives up those it has.
bool leaveLists(ScreenRecord& supplier)
{
    // `pprovlsn` gets the lists the supplier had, and the record takes the lists it returns. It is
    // not called when there are none to give up.
    const SupplierLists lists = listsOf(supplier);
    if (trimBlanks(supplier[ACREED::ProvApLst]) == "N" && lists != SupplierLists{})
        setLists(supplier, pprovlsn(supplier.context(), supplier[ACREED::Nro_acreed], lists));
    return true;
}

/// Changed lists must be purchase lists of their currencies; a supplier that opens lists and has
/// none is given its own.
bool checkLists(ScreenRecord& supplier)
{
    // Without the mark "S" the lists are neither created nor checked.
    if (!opensLists(supplier))
        return true;
    const SupplierLists lists = listsOf(supplier);
    // The stored pair is the measure of change. With 5 and 7 stored, 5 and 7 pass without a check,
    // so an old pair does not block other edits; 5 and 8 go to `pchklstp`.
    const SupplierLists saved{valueAs<int>(supplier.savedValue(ACREED::ProvLst1)),
                              valueAs<int>(supplier.savedValue(ACREED::ProvLst2))};
    // Tested before the comparison with the stored pair, so a supplier whose lists were both
    // cleared is given lists again, as a new one is.
    if (lists == SupplierLists{})
        setLists(supplier, pprovlst(supplier.context(), supplier[ACREED::Nro_acreed]));
    else if (lists != saved && pchklstp(supplier.context(), lists) == "N")
        return supplier.refuse("No existe alguna de las listas, ó no se corresponde con la moneda, ó no son listas de "
                               "compras");
    return true;
}

/// "Alta el 28/12/26 usuario ANA puesto CAJA1"
QString creationNote(Date today, const WorkstationIdentity& identity)
{
    // Day, month and year take two digits each, filled with zeros: 5 March 2026 becomes
    // "05/03/26".
    const QString date = QString("%1/%2/%3")
                             .arg(today.day(), 2, 10, QChar('0'))
                             .arg(today.month(), 2, 10, QChar('0'))
                             .arg(today.year() % 100, 2, 10, QChar('0'));
    // The fixed words and the date take 33 characters, which leaves 20 for the user and the
    // workstation together. The cut is made at the end, so the workstation's name is shortened
    // first.
    constexpr int longestNote = 53;
    return ("Alta el " + date + " usuario " + trimBlanks(identity.user.name) + " puesto "
            + trimBlanks(identity.workstation))
        .left(longestNote);
}

LegacySupplier legacyOf(const ScreenRecord& supplier, const SupplierScreenKind& kind)
{
    // The business name is cut to its first 30 characters for the hand-over; the record itself
    // keeps it whole.
    LegacySupplier legacy{.number = supplier[ACREED::Nro_acreed],
                          .name = supplier[ACREED::Nom_acreed],
                          .businessName = QString(supplier[ACREED::AcreRzSoc]).left(30),
                          .imputation = supplier[ACREED::Cod_imputa]};
    // For a creditor the fields below keep the defaults of `LegacySupplier`. They include
    // `ProvRetIVA`, which on the creditor screen is a VAT figure and not a kind of cheque.
    if (kind.handsTreatmentToLegacy) {
        legacy.bonus = supplier[ACREED::Acr_bonifi];
        legacy.discount = supplier[ACREED::DPRO_DESC];
        legacy.surcharge = supplier[ACREED::DPRO_RF];
        legacy.termValues[0] = supplier[ACREED::PlazValor1];
        // The three term values keep their order: `PlazValor1` goes to index 0 and `PlazValor3` to
        // index 2.
        legacy.termValues[1] = supplier[ACREED::PlazValor2];
        legacy.termValues[2] = supplier[ACREED::PlazValor3];
        legacy.paymentTerm = supplier[ACREED::PlazCod];
        legacy.cheque = supplier[ACREED::ProvRetIVA];
    }
    return legacy;
}

/// AFTER TRN: the ERP's follow-up of the supplier just committed, deleted ones included.
void followUp(ScreenRecord& supplier, const SupplierScreenKind& kind, const SupplierSession& session)
{
    Context& ctx = supplier.context();
    const int number = supplier[ACREED::Nro_acreed];
    const Date today = ctx.clock.today();
    // The test is on the date of entry, not on the kind of change, so another commit of the same
    // record on that day passes the note again.
    if (supplier[ACREED::Acr_fecha_] == today)
        paudiacr(ctx, number, creationNote(today, session.identity));
    pactualizaproveedor(ctx, number);
    // Installations for which `pesapagon` answers true get no hand-over to the legacy system.
    if (!pesapagon(ctx))
        ppasainfoprove(ctx, legacyOf(supplier, kind));
}

/// The line of a withholding form, which the grid shows with its description and rate.
bool lookUpWithholdingLine(ScreenRecord& withholding, bool quietly)
{
    // The line's key has two parts, form and line number, and both are taken from the row being
    // edited.
    const Row line = withholding.context().db.find(
        {DGIRLIN::DGIRForm(withholding[ACRRET::DGIRForm]), DGIRLIN::DGIRLin(withholding[ACRRET::DGIRLin])},
        {DGIRLIN::DGiRDesc, DGIRLIN::DGIRTasa});
    // On a quiet lookup the two columns are set even when no row was found, so they do not keep
    // the texts of a line read before. A missing line that was typed leaves them as they are and
    // is refused.
    if (line || quietly) {
        withholding.set({DGIRLIN::DGiRDesc, line.value(DGIRLIN::DGiRDesc)});
        withholding.set({DGIRLIN::DGIRTasa, line.value(DGIRLIN::DGIRTasa)});
    }
    // True when the line exists or the lookup is quiet; only otherwise does `refuse` run and show
    // its message.
    return line || quietly || withholding.refuse("No existe \"Linea de Retención DGI\"..");
}

// The check hangs on the line number alone, because by then both parts of the key are there. The
// prompt on the form fills both at once.
LevelDefinition withholdingsGrid()
{
    return {.kind = LevelDefinition::Kind::Grid,
            .table = ACRRET::table,
            .fields = {ScreenField(ACRRET::DGIRForm, " DGIRForm ").prompt("wseldgirlin").promptAlso(ACRRET::DGIRLin),
                       ScreenField(ACRRET::DGIRLin, " DGIRLin ").rule([](ScreenRecord& withholding) {
                           // Not quiet: a line that the user types has to exist. The same lookup
                           // after loading is quiet, so a stored row whose line no longer exists
                           // can still be shown.
                           return lookUpWithholdingLine(withholding, false);
                       }),
                       ScreenField(DGIRLIN::DGiRDesc, " DGi RDesc ").displayOnly(),
                       ScreenField(DGIRLIN::DGIRTasa, " DGIRTasa ").displayOnly()},
            .afterLoad = [](ScreenRecord& withholding) { lookUpWithholdingLine(withholding, true); }};
}

// The status code must exist in `CUESTT` and may be 0; its lookup also fills the detail shown
// beside it.
LevelDefinition statusGrid()
{
    return {.kind = LevelDefinition::Kind::Grid,
            .table = ACRSTT::table,
            .fields = {ScreenField(ACRSTT::ProvFeStat, " Fecha ").whenUnreadable("Campo Fecha fuera de rango"),
                       ScreenField(ACRSTT::CueSCod, " Status ")
                           .masked(Mask::of(ACRSTT::CueSCod).digitsOnly())
                           .prompt("wselcust")
                           .lookUp({.in = CUESTT::CueSCod, .gives = {CUESTT::CueSDet}, .entity = "Status de Cuenta"})
                           .atLeast(0, "Código de Status de Cuenta"),
                       ScreenField(CUESTT::CueSDet, " Detalle de Status  ").capitals().displayOnly()}};
}

/// Page "Dirección".
std::vector<ScreenLayout> addressPage()
{
    const auto address = ScreenField(ACREED::Dir_acreed, "Dirección");
    // The only code on this page that must be at least 1; department and locality accept 0 as
    // their lowest value.
    const auto country = ScreenField(ACREED::Cod_pais, "País")
                             .prompt("wselpais")
                             .lookUp({.in = PAISES::Cod_pais, .gives = {PAISES::Des_pais}, .entity = "Pais"})
                             .atLeast(1, "País");
    // Display-only: the lookup of the country fills it through `gives`. The names of department,
    // locality and zone work the same way.
    const auto countryName = ScreenField(PAISES::Des_pais).capitals().displayOnly();
    const auto department = ScreenField(ACREED::Cod_dep, "Depto.")
                                .prompt("wseldpto")
                                .lookUp({.in = DEPART::Cod_dep, .gives = {DEPART::Des_dep}, .entity = "Departamento"})
                                .atLeast(0, "Departamento");
    const auto departmentName = ScreenField(DEPART::Des_dep).capitals().displayOnly();
    // The mask leaves the field blank at 0, though 0 is what the record holds.
    const auto locality = ScreenField(ACREED::Cod_loc, "Localidad")
                              .masked(Mask::of(ACREED::Cod_loc).blankAtZero())
                              .prompt("wselloc")
                              .lookUp({.in = LOCALI::Cod_loc, .gives = {LOCALI::Des_loc}, .entity = "Localidad"})
                              .atLeast(0, "Localidad");
    const auto localityName = ScreenField(LOCALI::Des_loc).capitals().displayOnly();
    const auto postalCode = ScreenField(ACREED::Acr_cod_po, "Cód.Postal");
    const auto zone = ScreenField(ACREED::ZonaCod, "Zona")
                          .capitals()
                          .prompt("wselzona")
                          .lookUp({.in = ZONAS::ZonaCod, .gives = {ZONAS::ZonaDesc}, .entity = "Zona"});
    const auto zoneName = ScreenField(ZONAS::ZonaDesc).capitals().displayOnly();
    const auto telephone = ScreenField(ACREED::Tel_fax_ac, "Teléfono");
    const auto fax = ScreenField(ACREED::ProFax, "Fax");
    const auto mail = ScreenField(ACREED::ProeMail, "e-Mail");
    const auto receptionMail = ScreenField(ACREED::ProvEMail2, "EMail de Recepción de Mercadería ");

    using namespace layout;
    return {address,
            row({country, countryName}),
            row({department, departmentName}),
            row({locality, localityName}),
            row({postalCode, zone, zoneName}),
            row({telephone, fax}),
            mail,
            receptionMail};
}

/// Page "Tratamiento".
std::vector<ScreenLayout> treatmentPage(const SupplierScreenKind& kind, const std::shared_ptr<SupplierSession>& session)
{
    const auto accountName = ScreenField(RUBROS::Nom_rubro).capitals().displayOnly();
    // The two lookups form a chain: the first finds the imputation and gives its `Cod_rubro`, by
    // which the second finds the account whose name is shown. Turned round, the second would
    // search with an account code that does not yet belong to this imputation.
    const auto imputation =
        ScreenField(ACREED::Cod_imputa, "Imputación")
            .masked(Mask::of(ACREED::Cod_imputa).digitsOnly())
            .help(327799)
            .prompt("wselimpu")
            .lookUp({.in = IMPUTA::Cod_imputa, .gives = {IMPUTA::Cod_rubro}, .entity = "Imputacion"})
            .lookUp({.in = RUBROS::Cod_rubro, .gives = {RUBROS::Nom_rubro}, .entity = "Rubro", .by = IMPUTA::Cod_rubro})
            .rule([](ScreenRecord& supplier) {
                // The typed code is replaced by the one `pgetder` returns for it, so what is
                // stored can differ from what was typed.
                supplier.set(ACREED::Cod_imputa(pgetder(supplier[ACREED::Cod_imputa])));
                return true;
            })
            .atLeast(1, "Imputación")
            .rule([session](ScreenRecord& supplier) {
                // Without the right, an imputation can change only on the day of entry or where no
                // date of entry is stored. For a supplier entered yesterday, 120 changed to 130 is
                // refused, while 120 left as it was passes.
                const Date entered = supplier[ACREED::Acr_fecha_];
                const bool unchanged =
                    sameValue(supplier.value(ACREED::Cod_imputa), supplier.savedValue(ACREED::Cod_imputa));
                // `session` is read here, when the rule runs, and not when the page is built; at
                // that time `start` has not yet filled it.
                if (session->mayChangeImputation || entered.isEmpty() || entered == supplier.context().clock.today()
                    || unchanged)
                    return true;
                return supplier.refuse("No tiene permiso para modificar imputación");
            });
    const auto paymentTerm =
        ScreenField(ACREED::PlazCod, kind.paymentTermLabel)
            .help(327802)
            .prompt("wselplaz")
            .lookUp({.in = PERFIL::PlazCod, .gives = {PERFIL::PlazDesc}, .entity = "Perfil de Vencimientos"})
            .atLeast(0, "Perfil de Vencimientos");
    const auto paymentTermName = ScreenField(PERFIL::PlazDesc).displayOnly();
    // The three values stand in one row, so only the first carries the caption. Each takes 0 to
    // 30, and `name` is what the range message calls it.
    const auto termValue = [](const Column<int>& column, const char* name) {
        return ScreenField(column, column == ACREED::PlazValor1 ? "Valores" : "").between(0, 30, name);
    };
    const auto termValue1 = termValue(ACREED::PlazValor1, "Plaz Valor1");
    const auto termValue2 = termValue(ACREED::PlazValor2, "Plaz Valor2");
    const auto termValue3 = termValue(ACREED::PlazValor3, "Plaz Valor3");
    const auto vatTreatment = ScreenField(ACREED::PrTrIVA, "Tratamiento de  IVA")
                                  .masked(Mask::list({{Decimal(0), "No Separa"}, {Decimal(1), "Separa"}}));
    const auto accountStatus = ScreenField(ACREED::ProvStat, "Status de la cuenta")
                                   .help(327807)
                                   .masked(Mask::list({{Decimal(0), "Activa"}, {Decimal(1), "Inactiva"}}));
    // This field and the next two take caption and mask from the kind. On the supplier screen
    // `ProvRetRg` is a choice between 0, "No Lleva", and 99.99, "Genera"; on the creditor screen
    // it is a number typed with the column's own mask.
    const auto net = ScreenField(ACREED::ProvRetRg, kind.net.label).masked(kind.net.mask);
    const auto regime = ScreenField(ACREED::ProvRetTOT, kind.regime.label).masked(kind.regime.mask);
    const auto vat = ScreenField(ACREED::ProvRetIVA, kind.vat.label).masked(kind.vat.mask);
    const auto netLimit = ScreenField(ACREED::ProvTopeRg, "Tope de Resguardo Neto");
    const auto limitCurrency = ScreenField(ACREED::ProvTRMon, "Moneda").atLeast(0, "ProvTRMon");
    const auto creditLimit =
        ScreenField(ACREED::Acr_tope_c, "Tope Crédito").help(327796).atLeast(0, "Acr Tope Crédito");
    const auto incomeTax = ScreenField(ACREED::ProvTrRent, "% Tributación de las rentas").help(327818);
    const auto bonus = ScreenField(ACREED::Acr_bonifi, "Bonificación").help(327797);
    const auto discount = ScreenField(ACREED::DPRO_DESC, "Descuento %");
    const auto surcharge = ScreenField(ACREED::DPRO_RF, "Recargo %");
    const auto policy =
        ScreenField(ACREED::PoliCod, "Política Comercial")
            .prompt("wselpoco")
            .lookUp({.in = POLITI::PoliCod, .gives = {POLITI::PoliDes}, .entity = "Politica", .optional = true})
            .atLeast(0, "Código de Politica");
    const auto policyName = ScreenField(POLITI::PoliDes).capitals().displayOnly();

    using namespace layout;
    // The order of `items` is the order of the rows on the page, so the optional rows are pushed
    // at the point where they belong.
    std::vector<ScreenLayout> items{row({imputation, accountName}), row({paymentTerm, paymentTermName})};
    if (kind.hasTermsAndDiscounts)
        items.push_back(row({termValue1, termValue2, termValue3}));
    // Built once and then placed either as it is or inside a titled group, so both screens keep
    // the same three fields in the same order.
    const ScreenLayout withholdingSettings = row({net, regime, vat});
    items.insert(items.end(), {row({vatTreatment, accountStatus}),
                               kind.withholdingsTitle.isEmpty() ? withholdingSettings
                                                                : group(kind.withholdingsTitle, {withholdingSettings}),
                               row({netLimit, limitCurrency}), row({incomeTax, creditLimit}), bonus});
    // Discount and surcharge follow the bonus, with the commercial policy after them as the last
    // row.
    if (kind.hasTermsAndDiscounts)
        items.push_back(row({discount, surcharge}));
    items.push_back(row({policy, policyName}));
    return items;
}

/// Page "Listas de precios".
std::vector<ScreenLayout> listsPage()
{
    // Evaluated on the current record, so the two list fields open or close as the mark above them
    // changes.
    const auto isNotOpeningLists = [](const ScreenRecord& supplier) {
        return trimBlanks(supplier[ACREED::ProvApLst]) == "N";
    };
    // The box stores "S" or "N". Its rule, `leaveLists`, gives up the lists as soon as it holds
    // "N", before the list fields are passed over.
    const auto opens = ScreenField(ACREED::ProvApLst, "Proveedor abre listas de precios")
                           .masked(Mask::check(QString("S"), QString("N")))
                           .rule(leaveLists);
    const auto nationalList = ScreenField(ACREED::ProvLst1, "Lista de precios en moneda nacional")
                                  .masked(Mask::of(ACREED::ProvLst1).digitsOnly())
                                  .prompt("wselcpre")
                                  .skippedWhen(isNotOpeningLists);
    // `checkLists` hangs on the second list and not on the first, because it judges the pair:
    // checked after the first field, a pair still being typed would be refused or completed too
    // early.
    const auto dollarList = ScreenField(ACREED::ProvLst2, "Lista de precios en dólares")
                                .masked(Mask::of(ACREED::ProvLst2).digitsOnly())
                                .prompt("wselcpre")
                                .skippedWhen(isNotOpeningLists)
                                .rule(checkLists);

    using namespace layout;
    return {opens, nationalList, dollarList,
            note("* Si el proveedor abre listas de precio y no se le asignaron, el sistema las creará "
                 "automáticamente.")};
}

// `kind` is a reference to a temporary of the caller, so the callbacks that outlive this call
// capture a copy. `arguments` is captured by reference, because `start` may write to it, and so
// must outlive the screen.
ScreenDefinition supplierScreen(const SupplierScreenKind& kind, Arguments& arguments)
{
    // Read once, while the definition is built: 0 means that the caller passed no number. The
    // registration gives the form this one parameter, so index 0 exists.
    const int passed = valueAs<int>(arguments.at(0));
    // Still empty here; `start` fills it. The pages and the follow-up hold the same object and so
    // see what it learns.
    const auto session = std::make_shared<SupplierSession>();
    // The supplier screen requires both names; the creditor screen takes them blank.
    const auto requiredIf = [](bool required, ScreenField field, ScreenCondition check, const QString& message) {
        // When the field is not required it comes back unchanged, and neither condition nor
        // message is used.
        return required ? field.require(std::move(check), message) : field;
    };

    // Page "Definición".
    const auto number = ScreenField(ACREED::Nro_acreed, "Proveedor")
                            .masked(Mask::of(ACREED::Nro_acreed).digitsOnly())
                            .atLeast(0, "Nro acreedor")
                            .require(
                                [](const ScreenRecord& supplier) {
                                    // Only a new record is refused with 0; in the other modes the
                                    // condition holds for any number.
                                    return supplier.mode() != RecordMode::Insert || supplier[ACREED::Nro_acreed] != 0;
                                },
                                "No puede ingresar un código de proveedor igual a cero")
                            .rule(forgetListsOfOthers);
    const auto name = requiredIf(
        kind.namesRequired, ScreenField(ACREED::Nom_acreed).capitals(),
        [](const ScreenRecord& supplier) { return !isBlank(supplier[ACREED::Nom_acreed]); },
        "El nombre no puede ser nulo");
    const auto businessName = requiredIf(
        kind.namesRequired, ScreenField(ACREED::AcreRzSoc, "Razón Social").capitals(),
        [](const ScreenRecord& supplier) { return !isBlank(supplier[ACREED::AcreRzSoc]); },
        "La razón social no puede ser nula");
    const auto taxId = ScreenField(ACREED::Ruc_acreed, "R.U.T.").help(327789).rule(warnOfTaxId);
    const auto electronicSince = ScreenField(ACREED::ProvFAElec, "Fecha de Alta Electrónica").displayOnly();
    const auto business = ScreenField(ACREED::Cod_ramo, "Ramo")
                              .help(327798)
                              .prompt("wselramo")
                              .lookUp({.in = RAMOS::Cod_ramo, .gives = {RAMOS::Des_ramo}, .entity = "Ramo"})
                              .atLeast(0, "Ramo");
    const auto businessDescription = ScreenField(RAMOS::Des_ramo).capitals().displayOnly();
    const auto entered = ScreenField(ACREED::Acr_fecha_, "Ingresado el").displayOnly();
    // One column in two forms. The shown form goes on the page "Definición", the carried one into
    // `unshown`.
    const auto updateMark =
        kind.showsUpdateMark ? ScreenField(ACREED::Actualiza, "Actualiza") : ScreenField(ACREED::Actualiza).carried();

    // Each grid is defined once and used twice: on its page, where it is shown, and in `below`,
    // which makes it a level of the supplier.
    const LevelDefinition withholdings = withholdingsGrid();
    const LevelDefinition statuses = statusGrid();

    std::vector<ScreenField> unshown{ScreenField(ACREED::ProvRef1).carried(), ScreenField(ACREED::ProvRef2).carried()};
    // This takes for granted that a kind with terms and discounts also shows "Actualiza". A kind
    // with the first but not the second would have that mark neither on a page nor among the
    // carried columns.
    unshown.push_back(kind.hasTermsAndDiscounts ? ScreenField(ACREED::DPRO_TIPDO).carried() : updateMark);

    // Each entry names a column of another table that refers to the supplier, with the name of
    // that table for the user.
    std::vector<DeleteGuard> guards{{PIEZAS::PiezAcr, " Pieza "},
                                    {PREFGE::Nro_acreed, " Preferencias Gestoría "},
                                    {MUESTRA::Nro_acreed, " Muestra "},
                                    {SEGMENTO::Nro_acreed, " Segmentos "},
                                    {GETPR::Nro_acreed, " Tipo y Proveedor Gestoria "},
                                    {FAMPRO::Nro_acreed, " Familia de Proveedores "}};
    // On the supplier screen withholdings are a grid of the record and are deleted with it. The
    // creditor screen does not show them, so there they stand in the way of a delete.
    if (!kind.hasWithholdings)
        guards.push_back({ACRRET::Nro_acreed, " Retención a Proveedor "});
    guards.insert(guards.end(),
                  {{CDOCUM::Nro_acreed, " Comprobante de Compra "}, {ACRLIN::Nro_acreed, " Lineas de Acreedor "}});

    // Runs after loading, and leaves a stored record untouched.
    const auto newSupplier = [kind](ScreenRecord& supplier) {
        if (supplier.mode() != RecordMode::Insert)
            return;
        // This date is what later allows a free change of the imputation on the same day and makes
        // `followUp` pass on the creation note.
        supplier.set(ACREED::Acr_fecha_(supplier.context().clock.today()));
        if (isBlank(supplier[ACREED::ProvApLst]))
            supplier.set(ACREED::ProvApLst(kind.opensListsByDefault));
        // For a new record 0 counts as not filled in and becomes 100 percent. A user can still
        // type another figure afterwards.
        if (supplier[ACREED::ProvTrRent] == 0)
            supplier.set(ACREED::ProvTrRent(100));
        // A new creditor thus starts at 45, "IRPF". For a supplier the new value is 0 as well, so
        // nothing changes.
        if (supplier[ACREED::ProvRetTOT] == 0)
            supplier.set(ACREED::ProvRetTOT(valueAs<Decimal>(kind.newRegime)));
    };

    using namespace layout;
    std::vector<ScreenLayout> definitionPage{row({number, name}), businessName, row({taxId, electronicSince}),
                                             row({business, businessDescription}), entered};
    if (kind.showsUpdateMark)
        definitionPage.push_back(updateMark);

    // Takes the items by value, so each page gets its own list with the button as the last item.
    const auto withNext = [](std::vector<ScreenLayout> items) {
        items.push_back(button("SIGUE"));
        return items;
    };
    std::vector<ScreenLayout> tabs{
        page("Definición", withNext(definitionPage)), page("Dirección", withNext(addressPage())),
        page("Tratamiento", withNext(treatmentPage(kind, session))), page("Listas de precios", withNext(listsPage())),
        page("Observaciones", {grid(statuses, 10), button("INICIO")})};
    // The levels under the supplier; the status history belongs to both screens.
    std::vector<LevelDefinition> below{statuses};
    if (kind.hasWithholdings) {
        tabs.push_back(page("Retenciones", {grid(withholdings, 10)}));
        // Put in front of the status history, although its page is the last one: the order of the
        // levels is separate from that of the pages.
        below.insert(below.begin(), withholdings);
    }

    ScreenDefinition screen{
        .heading = kind.heading,
        .header = {.table = ACREED::table,
                   // "Tope Crédito" is typed before the income tax that stands to its left.
                   .tabOrder = {ACREED::Acr_tope_c, ACREED::ProvTrRent},
                   .unshown = unshown,
                   .selectPanel = "wselacre",
                   .guards = guards,
                   .deleteQuestion = "Eliminar toda la información en Acreedor ?",
                   // A supplier's withholdings go before its status history.
                   .deletesGridsInFocusOrder = true,
                   .afterLoad = newSupplier,
                   .below = below},
        .layout = pages(tabs),
        .events = {nextPageEvent(Icon::Last),
                   // From "Observaciones" that is "Listas de precios", one page back.
                   {.name = "INICIO",
                    .label = "Inicio",
                    .icon = Icon::First,
                    .toolTip = "Inicio",
                    .run = [](ScreenRecord& supplier) { supplier.showPage(supplier.frontPage() - 1); }}},
        .start =
            [kind, session, passed, &arguments](ScreenRecord& header) {
                Context& ctx = header.context();
                // The menu is tested first, so `ptienepermiso` is not asked for the creditor
                // screen.
                if (kind.createMenu != 0 && !ptienepermiso(ctx, kind.createMenu, kind.createOption)) {
                    // Without the right, a caller that passed a number gets it back through
                    // `tacrepa`; a screen opened without one shows the message. Either way the
                    // result is false and the session stays unfilled.
                    if (passed > 0)
                        arguments[0] = Decimal(tacrepa(passed));
                    else
                        header.refuse("El Usuario No Tiene Permiso para Crear Proveedores");
                    return false;
                }
                session->identity = puspusu(ctx);
                // A separate right from that to open the screen: without it the user can still
                // edit a supplier, except for the imputation of one entered on an earlier day.
                session->mayChangeImputation = ptienepermiso(ctx, 1249, 4);
                return true;
            },
        .afterCommit = [kind, session](ScreenRecord& header) { followUp(header, kind, *session); },
    };
    // A number passed by the caller comes before the next free one: 57 passed proposes 57, while 0
    // asks `pgetnroacr`. The latter is called only when a proposal is needed, not when the screen
    // is built.
    if (kind.proposesNumber)
        screen.header.proposedKey = [passed](ScreenRecord& header) {
            return Value(Decimal(passed != 0 ? passed : pgetnroacr(header.context())));
        };
    // With 0 passed no key is fixed, and the creditor screen works on any number the user chooses.
    if (kind.pinsPassedNumber && passed != 0)
        screen.header.fixedKey = [passed](ScreenRecord&) { return Value(Decimal(passed)); };
    return screen;
}

} // namespace

ScreenDefinition tkwyacreed(Arguments& arguments)
{
    return supplierScreen(supplierKind(), arguments);
}

ScreenDefinition tacreed(Arguments& arguments)
{
    return supplierScreen(creditorKind(), arguments);
}

// Hands the number back unchanged, so a caller whose user lacks the right to the supplier screen
// keeps the number it passed.
int tacrepa(int supplier)
{
    return supplier;
}

void registerSupplierScreens(FormRegistry& forms)
{
    // Both forms take one parameter, the number, which is 0 by default: the supplier screen then
    // proposes the next free number and the creditor screen leaves the choice open.
    forms.add(screenForm("tkwyacreed", {Decimal(0)}, tkwyacreed));
    forms.add(screenForm("tacreed", {Decimal(0)}, tacreed));
}

} // namespace telvoran
