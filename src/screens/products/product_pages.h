#pragma once

#include "forms/screen/screen_definition.h"

// The pages that both product screens share, and that the product view shows as they are.

namespace telvoran {

/// A page, whose layout places its fields in tab order.
struct ProductPage {
    ScreenLayout layout;
    /// What the page shows of a product that has just been loaded, beyond the product's own columns.
    ScreenAction afterLoad{};
};

/// "Herencia SubFamilia": what the product takes from its subfamily, none of which it stores. It only
/// shows; the subfamily's rule and every load of a product fill it, a missing row showing blanks.
ProductPage inheritedSubfamilyPage();

/// The rule of "SubFamilia": shows what the subfamily gives, and refuses it at the first row that is
/// missing, keeping what was read before that.
bool takeSubfamily(ScreenRecord& product);

/// The description of the product's master, which the product does not store.
inline constexpr auto masterName = ColumnTypes::text(15).named("MastDes", "");

/// The supplier's name beside "Proveedor ", which the product does not store.
inline constexpr auto supplierName = ColumnTypes::text(30).named("ProvNombre", "");

/// The page with that event's button at its foot.
ScreenLayout withButton(ScreenLayout page, const QString& event);

/// Where the screens that show the page "Parámetros" word it differently.
struct ParametersWording {
    QString supplierLabel = "Proveedor ";
    /// "Con Decimales" offers "S" before "N".
    bool decimalsFirst = false;
};

/// "Parámetros": what the second firm's legacy system keeps of a product. `nameOfSupplier` gives the
/// name shown beside a supplier's number, and the button of the screen's event 'SELPROVEEDOR' stands
/// between them.
ProductPage parametersPage(std::function<QString(Context&, int)> nameOfSupplier, const ParametersWording& wording = {});

} // namespace telvoran
