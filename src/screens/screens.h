#pragma once

#include "forms/form_registry.h"

namespace telvoran {

/// Registers every maintenance screen.
void registerScreens(FormRegistry& forms);

/// Groups, origins, sizes and variants.
void registerAttributeScreens(FormRegistry& forms);
/// Colours.
void registerColourScreens(FormRegistry& forms);
/// Maps of sizes, variants and colours.
void registerMapScreens(FormRegistry& forms);
/// Taxes and their imputations.
void registerTaxScreens(FormRegistry& forms);
/// The chart of accounts.
void registerAccountScreens(FormRegistry& forms);
/// The price list of a product.
void registerPriceScreens(FormRegistry& forms);
/// The product screens of both firms.
void registerProductScreens(FormRegistry& forms);
/// Families and subfamilies.
void registerFamilyScreens(FormRegistry& forms);
/// Suppliers and creditors.
void registerSupplierScreens(FormRegistry& forms);
/// A product's prices, list by list.
void registerProductPriceScreens(FormRegistry& forms);
/// A product's models and factory codes.
void registerModelScreens(FormRegistry& forms);
/// The abbreviated product screen.
void registerAbbreviatedProductScreens(FormRegistry& forms);
/// The read-only view of a product.
void registerProductViewScreens(FormRegistry& forms);

} // namespace telvoran
