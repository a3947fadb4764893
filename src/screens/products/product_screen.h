#pragma once

#include "forms/screen/screen_definition.h"
#include "screens/products/product_record.h"

// The product screen, of which each firm has its own variant.

namespace telvoran {

/// All that tells the two product screens apart.
struct ProductVariant {
    FormHeading heading;
    /// START hands a caller's product code to the abbreviated screen when the user may not modify
    /// products, and asks whether this is an installation of the first firm, for the new-code rules.
    bool handsOverToAbbreviated = false;
    /// What a new product starts with, where nothing has been typed.
    ColumnValues startingValues;
    std::vector<NewCodeRule> newCodeRules;
    /// Columns that no field shows: read with the product and written back as they are stored.
    Columns unseen;
    /// The page "Parámetros" of the legacy system's columns, "Baja Lógica", and the abbreviation that
    /// gives the short description.
    bool keepsLegacyColumns = false;
    /// The master can be typed, rather than only shown.
    bool masterIsTyped = false;
    /// Group 0 stands for no group, and needs no row of its own.
    bool groupZeroIsNone = false;
    /// What a product of a master takes from it, and so is passed over.
    Columns takenFromMaster;
    /// A maximum stock not above the minimum is refused, rather than only warned of.
    bool refusesLowMaximum = true;
    QString colourPanel;
    /// The help topic of "Propio", where it has one of its own.
    int ownFigureHelpTopic = 0;
    /// Tab that passes over the last fields of a page, or a page that takes no input, stops on its
    /// button, rather than going on to the next page.
    bool stopsOnPageButtons = false;
    /// The command buttons stand in a column at the right, under a bar of the moves.
    bool buttonsAtSide = false;
    /// The caption of the page in front is written in bold.
    bool frontPageInBold = false;
    /// Its own buttons stand in this order, where it is not that of their entries in "Acciones".
    QStringList buttonOrder;
    /// Each commit of a product entered today also gives it its row in price list 1.
    bool givesListOneRow = false;
};

/// The standard product screen.
ScreenDefinition tprdnew(Arguments& arguments);
/// The product screen of the installations of the second firm.
ScreenDefinition tkwyprdnew(Arguments& arguments);

/// What the second firm's product screen is.
ProductVariant secondFirmVariant();

/// The pages of what a product stores, as that variant's screen lays them out: "Definición", "Atributos",
/// "Stock" and "Observaciones", each with its button "Sigue".
std::vector<ScreenLayout> productStoredPages(const ProductVariant& variant);

} // namespace telvoran
