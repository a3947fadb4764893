#include "rates/currency.h"

#include "rates/in_force.h"
#include "tables/accounts.h"

namespace telvoran {

namespace {

constexpr int daysThatARateLasts = 60;

bool isKnown(Context& ctx, int currency)
{
    return static_cast<bool>(ctx.db.findRemembered({MONEDA::Cod_moneda(currency)}, {MONEDA::Cod_moneda}));
}

Column<Decimal> columnOf(DollarRate rate)
{
    switch (rate) {
    case DollarRate::Buying:
        return COTIZA::Arbitraje_;
    case DollarRate::Selling:
        return COTIZA::MoneIndice;
    case DollarRate::Ordinary:
        break;
    }
    return COTIZA::Imp_cotiz;
}

/// Pesos per dollar, or 0. Days that hold no rate in that column are passed over.
Decimal pesosPerDollar(Context& ctx, Date date, RateAge age, DollarRate rate)
{
    const auto column = columnOf(rate);
    const Sql query = QStringLiteral("SELECT c.%1 FROM COTIZA c JOIN MONEDA m ON m.Cod_moneda = c.Cod_moneda"
                                     " WHERE c.Cod_moneda = ? AND c.Fecha_coti BETWEEN ? AND ? AND c.%1 > 0"
                                     " ORDER BY c.Fecha_coti DESC")
                          .arg(QLatin1String(column.name));
    const Date oldest = age == RateAge::SameDay ? date : date - daysThatARateLasts;
    return ctx.db.firstRemembered(query.limit(1), {dollarCurrency, oldest, date})[column];
}

/// So many units of a currency are worth so many dollars. Kept as two numbers, so that a conversion
/// divides once, at its end.
struct Parity {
    Decimal units = 1;
    Decimal dollars = 1;
};

/// Nothing for a third currency without a recent rate. Only its newest row counts, even an empty one.
std::optional<Parity> parityOf(Context& ctx, int currency, Date date, const Decimal& dollarInPesos)
{
    if (currency == nationalCurrency)
        return Parity{.units = dollarInPesos};
    if (currency <= dollarCurrency)
        return Parity{};

    const Row row = rowInForce(ctx, {COTIZA::Cod_moneda(currency)}, COTIZA::Fecha_coti, date,
                               {COTIZA::Imp_cotiz, COTIZA::Arbitraje_});
    if (!row || date - row[COTIZA::Fecha_coti] > daysThatARateLasts)
        return std::nullopt;
    if (const Decimal pesos = row[COTIZA::Imp_cotiz]; !pesos.isZero())
        return Parity{.units = dollarInPesos, .dollars = pesos};
    if (const Decimal perDollar = row[COTIZA::Arbitraje_]; !perDollar.isZero())
        return Parity{.units = perDollar};
    return std::nullopt;
}

} // namespace

Decimal pxchange(Context& ctx, const Decimal& amount, int from, int to, Date date, RateAge age, DollarRate dollarRate)
{
    if (from == to || amount.isZero())
        return amount;

    const Decimal dollarInPesos = pesosPerDollar(ctx, date, age, dollarRate);
    if (dollarInPesos.isZero())
        return 0;

    // Nothing can be converted from a currency that does not exist; into one, it stays in dollars.
    if (from > dollarCurrency && !isKnown(ctx, from))
        return 0;
    if (to > dollarCurrency && !isKnown(ctx, to))
        to = dollarCurrency;

    const auto source = parityOf(ctx, from, date, dollarInPesos);
    const auto target = parityOf(ctx, to, date, dollarInPesos);
    if (!source || !target)
        return 0;
    return amount * source->dollars * target->units / (source->units * target->dollars);
}

Decimal pgetbase(Context& ctx, int currency, Date date)
{
    const Row row = rowInForce(ctx, {COTIZA::Cod_moneda(currency)}, COTIZA::Fecha_coti, date, {COTIZA::MoneIndice});
    return row[COTIZA::MoneIndice];
}

int pgetmone(Context& ctx, const Decimal& imputation)
{
    const int code = ctx.db.find({IMPUTA::Cod_imputa(imputation)}, {IMPUTA::Cod_rubro})[IMPUTA::Cod_rubro];
    const Row account = ctx.db.find({RUBROS::Cod_rubro(code)}, {RUBROS::Cod_moneda});
    return account ? account[RUBROS::Cod_moneda] : nationalCurrency;
}

} // namespace telvoran
