#pragma once

#include "costing/unit_cost.h"

#include <functional>
#include <vector>

namespace telvoran {

/// So much of a product, and the packages that it comes in.
struct Stock {
    Decimal quantity{};
    qint64 packages = 0;

    Stock& operator+=(const Stock& other)
    {
        quantity += other.quantity;
        packages += other.packages;
        return *this;
    }
    friend bool operator==(const Stock&, const Stock&) = default;
};

/// A row of `STKMOV`.
struct Movement {
    int depot = 0;
    Date date{};
    QString system{}; ///< `SisCod`
    QString type{};   ///< of the document behind it
    int number = 0;   ///< of that document
    Stock moved{};    ///< negative for an exit
    Cost cost{};      ///< of one of its own units
    Cost average{};   ///< the product's, after it

    [[nodiscard]] bool isOfPurchases() const;
    [[nodiscard]] bool isTransferIn() const;
    /// Goods bought or transferred in: what FIFO and the last purchase are taken from.
    [[nodiscard]] bool isEntry() const;
};

using Movements = std::vector<Movement>;

/// The movements that one system made on one day, which a calculation is to leave out.
struct Exclusion {
    QString system = QStringLiteral("XXX"); ///< no movement carries this one
    Date date{};

    [[nodiscard]] bool covers(const Movement& movement) const;
};

/// The movements of a product that meet `clauses`, the rest of the query after the product's condition.
Movements movementsOf(Context& ctx, qint64 product, const QString& clauses, Parameters parameters);

/// The movements of a product between two days, both included, newest first. A history can be long, so
/// the reading stops once `isEnough` is content with those read.
Movements newestMovements(Context& ctx, qint64 product, Date from, Date to,
                          const std::function<bool(const Movements&)>& isEnough);

} // namespace telvoran
