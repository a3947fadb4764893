#pragma once

#include "platform/context.h"

#include <map>

namespace telvoran {

/// The total rate of a tax code, in percent, in force at `otherDate` or, without one, at `date`;
/// 0 when none is.
Decimal pgetiva(Context& ctx, int code, Date date, Date otherDate = {});

/// The net price within a price that includes the VAT of that code, not rounded. Operators type such
/// a price as a negative number; its sign is dropped.
Decimal pcalciva(Context& ctx, const Decimal& price, int code, Date date);

/// The tax code that stands for a class of VAT, and its total rate in percent.
struct VatClass {
    int code = 0;
    Decimal rate{};
};

/// The classes that the tax authority knows. The first five letters of its description give a tax code
/// its class.
struct VatClasses {
    VatClass basic{};   ///< "BASIC"
    VatClass minimum{}; ///< "MINIM"
    VatClass exempt{};  ///< "EXENT"
};

/// The classes of VAT at a date, each from its highest code that has a rate by then. A class without
/// one keeps what `previous` holds.
VatClasses pcargar(Context& ctx, Date date, VatClasses previous = {});

/// What posting needs to know of a tax code at a date. Whatever is missing is 0.
struct VatCode {
    Decimal salesAccount{};     ///< of its item "IV"
    Decimal purchasesAccount{}; ///< of its item "IC"
    Decimal totalRate{};        ///< `IvaPor`
    Decimal furtherRate{};      ///< `IvaPct1`
    Decimal rate{};             ///< `IvaPct2`, the rate of its VAT line
};

/// The tax codes at a date.
struct VatTable {
    std::map<int, VatCode> codes{}; ///< those from 1 to 20 that exist
    Decimal basicRate{};            ///< `rate` of the highest "BASIC" code
    Decimal minimumRate{};          ///< `rate` of the highest "MINIM" code
};

/// Every tax code with its accounts and the rates in force at a date.
VatTable pcargar2(Context& ctx, Date date);

} // namespace telvoran
