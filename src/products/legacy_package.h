#pragma once

#include "platform/context.h"

#include <array>

// What the second firm's legacy system is handed of a product after each change: the package of its
// base article, the article without its colour.

namespace telvoran {

/// The stock of one depot, as the legacy system takes it: a sign, and the quantity without it.
struct LegacyStock {
    QString sign = "+";
    Decimal quantity{};

    bool operator==(const LegacyStock&) const = default;
};

/// The legacy product package.
struct LegacyProduct {
    QString action;
    qint64 article = 0;
    /// The first 30 characters of the description.
    QString description;
    int supplier = 0;
    int subfamily = 0;
    QString subfamilyName;
    int family = 0;
    Decimal counter{};
    int vatCode = 0;
    QString open;
    QString cashPrice;
    QString decimals;
    int quantity = 0;
    /// Depots 1, 2 and 3.
    std::array<LegacyStock, 3> depots{};
    Decimal averageCost{};
    QString collection;
    Decimal lastPurchaseCost{};
    /// The scale's item of the product as it was passed, not of its base article; 0 for none.
    int scaleItem = 0;

    /// The 27 values in the order in which the legacy system takes them: the withdrawn flag is always
    /// "N", and each depot's quantity is followed by a zero.
    [[nodiscard]] QStringList values() const;

    bool operator==(const LegacyProduct&) const = default;
};

/// Where the packages go. The program plugs one in where the installation has its own way.
class LegacyProductReceiver {
public:
    virtual ~LegacyProductReceiver() = default;
    virtual void receive(const LegacyProduct& product) = 0;
};

/// `ppasainfoacobol3`: hands a package to the receiver that the program plugged in or, without one,
/// appends its values as one line, separated by tabs, to the file that the setting
/// `LegacyProductFile` names. With that setting empty, the package goes nowhere.
void ppasainfoacobol3(Context& ctx, const LegacyProduct& product);

/// The article of a product: its code with the colour, the last three digits, at 0.
qint64 baseArticle(qint64 product);

/// A depot's stock as its sign and quantity.
LegacyStock legacyStock(const Decimal& stock);

/// The supplier that a product without one of its own is handed with: that of its first purchase
/// list whose code is one of the suppliers' own, from 100000 to 299999 (0 for 100000 and 200000).
int supplierOfLists(const std::vector<int>& purchaseLists);

/// `pintpro9acobol`: hands the package of the product's base article to the legacy system, unless
/// the firm's cut-over date has passed or the action is "P". A base article without a row hands nothing.
void pintpro9acobol(Context& ctx, qint64 product, const QString& action, const Decimal& counter);

} // namespace telvoran
