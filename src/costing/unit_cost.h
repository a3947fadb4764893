#pragma once

#include "platform/context.h"

// What every costing procedure speaks in. Costs are never rounded, and 0 means that none was found.

namespace telvoran {

/// A cost as the inventory keeps it, in two currencies.
struct StockCost {
    Decimal national{};
    Decimal dollars{};

    friend StockCost operator+(const StockCost& a, const StockCost& b)
    {
        return {a.national + b.national, a.dollars + b.dollars};
    }
    friend StockCost operator*(const StockCost& cost, const Decimal& factor)
    {
        return {cost.national * factor, cost.dollars * factor};
    }
    friend bool operator==(const StockCost&, const StockCost&) = default;
};

/// A cost in the three currencies that the ledger keeps.
struct Cost {
    Decimal national{};
    Decimal account{}; ///< in the currency of the product's purchases account
    Decimal dollars{};

    [[nodiscard]] StockCost forStock() const { return {national, dollars}; }

    friend Cost operator+(const Cost& a, const Cost& b)
    {
        return {a.national + b.national, a.account + b.account, a.dollars + b.dollars};
    }
    friend Cost operator*(const Cost& cost, const Decimal& factor)
    {
        return {cost.national * factor, cost.account * factor, cost.dollars * factor};
    }
    friend Cost operator/(const Cost& cost, const Decimal& divisor)
    {
        return {cost.national / divisor, cost.account / divisor, cost.dollars / divisor};
    }
    friend bool operator==(const Cost&, const Cost&) = default;
};

/// How a product is valued.
enum class Criterion {
    None,         ///< blank
    Fifo,         ///< "FIFO": its stock, at the cost of the newest entries
    Average,      ///< "POND" or "HIST": the weighted average
    LastPurchase, ///< "UCOM"
    LastImport,   ///< "URUT": the same, but of the transfers only those of an import count
    ListPrice,    ///< "PREC": its price in a list
    Production,   ///< "PROD": the cost of its recipe
    Replacement,  ///< "VREP": its replacement value
    Unknown,
};

/// The criterion that the ERP writes with those four letters.
Criterion criterionOf(const QString& code);

/// Whether the operator may cut a calculation short. What it then gives is partial, and nothing says
/// so: a cost that is to be posted is never asked with `Offer`.
enum class Cancelling { Never, Offer };

/// The check of a costing loop: true when it is offered and the operator cancels.
bool isCancelled(Context& ctx, Cancelling cancelling);

/// The currency of the purchases account of a product's subfamily.
int accountCurrencyOf(Context& ctx, qint64 product);

/// Completes a cost with its value in an account's currency; a third currency is converted at `date`.
Cost withAccountCurrency(Context& ctx, const StockCost& cost, int accountCurrency, Date date);

} // namespace telvoran
