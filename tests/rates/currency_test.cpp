/*
 * Checks currency conversion, index values and the currency of an imputation against small rate
 * tables. The conversion and index tests store dated rows through the fixture and then ask for a
 * result as of a given day. Code 1 is the peso, in which rates are quoted, and code 2 the dollar;
 * a source currency without a usable rate gives 0.
 */
#include "rates/currency.h"

#include "support/fixture.h"
#include "tables/accounts.h"

namespace telvoran {
namespace {

class Currencies : public ErpTest {
protected:
    void rate(int currency, Date date, const Decimal& pesos, const Decimal& perDollar = 0, const Decimal& index = 0)
    {
        if (!db.exists({MONEDA::Cod_moneda(currency)}))
            add({MONEDA::Cod_moneda(currency)});
        add({COTIZA::Cod_moneda(currency), COTIZA::Fecha_coti(date), COTIZA::Imp_cotiz(pesos),
             COTIZA::Arbitraje_(perDollar), COTIZA::MoneIndice(index)});
    }

    const Date day{2026, 3, 10};
};

TEST_F(Currencies, ConvertThroughTheDollar)
{
    rate(2, day, 40);
    rate(2, day + 1, 99);
    rate(3, day - 60, 44);
    rate(4, day, 10);
    rate(5, day, 0, 0.9_dec);
    rate(6, day - 61, 7);
    rate(7, day - 1, 7);
    rate(7, day, 0);

    // 100 of currency 3 are 100 * 44 = 4400 pesos, and 4400 / 10 = 440 of currency 4. Currency 5
    // has no peso rate, so its 0.9 per dollar serves: -90 / 0.9 = -100 dollars, and 4000 / 40 *
    // 0.9 = 90. The dollar's 99 is dated a day later and is not used.
    const struct {
        Decimal amount;
        int from;
        int to;
        Decimal expected;
    } cases[] = {
        {100, 1, 2, 2.5_dec}, {2.5_dec, 2, 1, 100}, {100, 3, 1, 4400}, {100, 3, 4, 440},
        {-90, 5, 2, -100},    {4000, 1, 5, 90},     {100, 0, 1, 4000}, // a code of 0 takes the dollar's path
        {100, 3, 6, 0},                                                // too old
        {100, 7, 1, 0},                                                // its newest row is empty
        {100, 9, 1, 0},                                                // from a currency that does not exist
        {100, 1, 9, 2.5_dec},                                          // and into one
    };
    for (const auto& c : cases)
        EXPECT_EQ(pxchange(ctx, c.amount, c.from, c.to, day), c.expected) << c.from << " to " << c.to;
}

TEST_F(Currencies, TakeTheNewestUsableDollarRateOfSixtyDays)
{
    EXPECT_EQ(pxchange(ctx, 7, 2, 2, day), 7);
    rate(2, day - 60, 39.5_dec, 38, 41);
    rate(2, day, 0);

    // The dollar's empty row of the day is passed over for the one of 60 days before, unlike
    // currency 7 above. A day later that row is 61 days old and no longer counts.
    EXPECT_EQ(pxchange(ctx, 1, 2, 1, day), 39.5_dec);
    EXPECT_EQ(pxchange(ctx, 1, 2, 1, day + 1), 0);
    // For the dollar, the perDollar and index columns hold the buying and selling rates.
    EXPECT_EQ(pxchange(ctx, 1, 2, 1, day, RateAge::Recent, DollarRate::Buying), 38);
    EXPECT_EQ(pxchange(ctx, 1, 2, 1, day, RateAge::Recent, DollarRate::Selling), 41);
    EXPECT_EQ(pxchange(ctx, 1, 2, 1, day - 59, RateAge::SameDay), 0);
    EXPECT_EQ(pxchange(ctx, 1, 2, 1, day - 60, RateAge::SameDay), 39.5_dec);

    // The rates stay in the table, but without the currency's own row they are not used.
    db.remove({MONEDA::Cod_moneda(2)});
    EXPECT_EQ(pxchange(ctx, 1, 2, 1, day), 0);
}

TEST_F(Currencies, IndexValueIsTheOneInForce)
{
    rate(indexedUnitCurrency, day, 0, 0, 6.43215_dec);
    rate(indexedUnitCurrency, day - 400, 0, 0, 6.1_dec);
    rate(dailyReportCurrency, day - 1, 0, 0, 3);

    EXPECT_EQ(pgetbase(ctx, indexedUnitCurrency, day), 6.43215_dec);
    // The value found here is 399 days old, so the sixty-day limit of the exchange rates does not
    // hold for an index.
    EXPECT_EQ(pgetbase(ctx, indexedUnitCurrency, day - 1), 6.1_dec);
    EXPECT_EQ(pgetbase(ctx, indexedUnitCurrency, day - 401), 0);
}

TEST_F(Currencies, AnImputationIsInTheCurrencyOfItsAccount)
{
    add({RUBROS::Cod_rubro(110101001), RUBROS::Cod_moneda(2)});
    add({IMPUTA::Cod_imputa(111.001_dec), IMPUTA::Cod_rubro(110101001)});
    // Account 110101002 is not stored, so this imputation falls back to currency 1, as does one
    // that does not exist.
    add({IMPUTA::Cod_imputa(111.002_dec), IMPUTA::Cod_rubro(110101002)});

    EXPECT_EQ(pgetmone(ctx, 111.001_dec), 2);
    EXPECT_EQ(pgetmone(ctx, 111.002_dec), 1);
    EXPECT_EQ(pgetmone(ctx, 0), 1);
}

} // namespace
} // namespace telvoran
