#pragma once

#include "forms/form_registry.h"

namespace telvoran {

/// Registers every selection panel.
void registerPanels(FormRegistry& forms);

/// Groups, origins, sizes, variants, colours and maps.
void registerAttributePanels(FormRegistry& forms);
/// Families, subfamilies, and the units, packings and elaborations of a subfamily.
void registerFamilyPanels(FormRegistry& forms);
/// Accounts, and the taxes, currencies and folder types that go with them.
void registerAccountPanels(FormRegistry& forms);
/// Choosing an imputation, and creating one.
void registerImputationPanels(FormRegistry& forms);
/// The product chooser and its four lists.
void registerProductPanels(FormRegistry& forms);
/// Suppliers and creditors.
void registerSupplierPanels(FormRegistry& forms);
/// The products of a master, and the attributes by which they are compared.
void registerMasterPanels(FormRegistry& forms);
/// Models and their years.
void registerModelPanels(FormRegistry& forms);
/// Price lists.
void registerPriceListPanels(FormRegistry& forms);
/// What the price lookup asks when a product has no price.
void registerMissingPricePanels(FormRegistry& forms);

} // namespace telvoran
