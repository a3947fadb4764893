/*
 * Gives the costing tests a small ERP database with one product, its accounts, depots and exchange
 * rates, and helpers that write movements, counts and closings. SetUp fills the fixed rows, and a
 * test then calls the helpers in the order in which things are meant to have happened. That order
 * matters, because move() numbers its rows as it goes. The printers let GoogleTest show costs and
 * stocks as figures when a comparison fails.
 */
#pragma once

#include "costing/movement.h"
#include "support/fixture.h"
#include "tables/accounts.h"
#include "tables/currencies.h"
#include "tables/products.h"
#include "tables/stock.h"

namespace telvoran {

// GoogleTest finds a PrintTo by the namespace of its argument, so these have to stay beside the
// types they print.
inline void PrintTo(const Cost& cost, std::ostream* out)
{
    *out << cost.national << " / " << cost.account << " / " << cost.dollars;
}

inline void PrintTo(const StockCost& cost, std::ostream* out)
{
    *out << cost.national << " / " << cost.dollars;
}

inline void PrintTo(const Stock& stock, std::ostream* out)
{
    *out << stock.quantity << " in " << stock.packages;
}

/// One product in depots 1, 2 and 5, with the dollar at 40 and currency 3 at 50.
class Warehouse : public ErpTest {
protected:
    // Static because the nested Move uses it as a default, which a nested struct cannot do with an
    // ordinary member. The value needs more than 32 bits.
    static constexpr qint64 shirt = 123456789045012;
    const Date day{2026, 3, 10};

    using ErpTest::ErpTest;

    void SetUp() override
    {
        ErpTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the rows
        // below would still be written.
        if (IsSkipped())
            return;
        // The account currency is reached by a chain: product, family and subfamily, Com_imputa,
        // Cod_rubro, currency. A break in any link would leave the product without one.
        add({PRODUC::Cod_prod(shirt), PRODUC::Des_prod("CAMISA"), PRODUC::Cod_famili(1), PRODUC::SFamCod(7)});
        add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(7), SUBFAM::Com_imputa(115.001_dec)});
        add({IMPUTA::Cod_imputa(115.001_dec), IMPUTA::Cod_rubro(110501001)});
        add({RUBROS::Cod_rubro(110501001), RUBROS::Cod_moneda(nationalCurrency)});
        // Depots 3 and 4 are left out on purpose of range: tests use depot 3 as one that has
        // movements but is not listed.
        for (const int code : {1, 2, 5})
            add({DEPOSI::Cod_deposi(code)});
        for (const int code : {1, 2, 3})
            add({MONEDA::Cod_moneda(code)});
        // The rates exist for this day only; a test that converts at an earlier date has to add
        // its own.
        rate(dollarCurrency, day, 40);
        rate(3, day, 50);
    }

    void rate(int currency, Date date, const Decimal& pesos)
    {
        add({COTIZA::Cod_moneda(currency), COTIZA::Fecha_coti(date), COTIZA::Imp_cotiz(pesos)});
    }

    // The new value comes first and the filter second. A later call simply replaces the currency.
    void keepAccountIn(int currency) { db.update({RUBROS::Cod_moneda(currency)}, {RUBROS::Cod_rubro(110501001)}); }

    /// A cost as movements carry it here: the three currencies differ, so that none passes for another.
    static Cost pesos(const Decimal& national) { return {national, national / 2, national / 40}; }

    // The defaults describe a movement of system VEN in depot 1, so a sale needs only a date and a
    // negative quantity. Designated initializers must follow the order of these fields.
    struct Move {
        Date date;
        Decimal quantity;
        Decimal cost{};
        QString system = "VEN";
        QString type{};
        int depot = 1;
        Decimal average{};
        int packages = 0;
        int order = 0;
        qint64 product = shirt;
    };

    /// Its number and its key follow the order of the calls.
    void move(const Move& m)
    {
        using M = STKMOV;
        const Cost own = pesos(m.cost);
        const Cost average = pesos(m.average);
        // Counted before use, so the first move has number 1 and a key ending in 1001. Starting
        // from 1000 keeps four digits, and so the order as text, up to 8999 moves.
        ++moves;
        db.insert(M::table, {M::Cod_prod(m.product), M::Cod_deposi(m.depot), M::StkMFech(m.date),
                             M::StkmOrden(m.date.toCompact() + QString::number(1000 + moves)), M::SisCod(m.system),
                             M::StkMTipo(m.type), M::StkMNro(moves), M::StkMLogCan(m.quantity), M::StkMOriCan(m.order),
                             M::StkMBltCan(m.packages), M::StkMCMNUCo(own.national), M::StkMCMOUCo(own.account),
                             M::StkMCUSUCo(own.dollars), M::StkMCMNPon(average.national),
                             M::StkMCMOPon(average.account), M::StkMCUSPon(average.dollars)});
    }

    void buy(Date date, const Decimal& quantity, const Decimal& cost, int depot = 1)
    {
        move({.date = date, .quantity = quantity, .cost = cost, .system = "COM", .depot = depot});
    }

    // Leaves the costs unset. The default state is one that the stock functions accept; tests pass
    // others to see a count refused.
    void counted(int depot, Date date, const Decimal& quantity, int state = 2)
    {
        add({INVFIS::Cod_prod(shirt), INVFIS::Cod_deposi(depot), INVFIS::InvFFch(date), INVFIS::InvFCant(quantity),
             INVFIS::InvFStat(state)});
    }

    /// A closing of the whole stock, with the product's consolidated count.
    void close(Date date, const Decimal& quantity = 0, const Decimal& average = 0, const Decimal& lastPurchase = 0)
    {
        // This row marks the closing itself. The next one holds the product's figures under
        // allDepots, so counts of single depots have to be added with counted().
        add({INVEFI::Cod_deposi(allDepots), INVEFI::InvFFch(date)});
        add({INVFIS::Cod_prod(shirt), INVFIS::Cod_deposi(allDepots), INVFIS::InvFFch(date), INVFIS::InvFCant(quantity),
             INVFIS::InvFPondMN(average), INVFIS::InvFPondMC(average / 40), INVFIS::InvFUComMN(lastPurchase),
             INVFIS::InvFUComMC(lastPurchase / 40), INVFIS::InvFUComFc(date - 5)});
    }

    int moves = 0;
};

} // namespace telvoran
