/*
 * Rounds list prices to a step that is read digit by digit rather than used as a plain multiple.
 */
#include "prices/rounding.h"

#include "tables/currencies.h"

namespace telvoran {

namespace {

Decimal nearestMultiple(const Decimal& amount, const Decimal& unit)
{
    return (amount / unit).rounded() * unit;
}

} // namespace

Decimal roundedToStep(const Decimal& amount, const Decimal& step)
{
    // The sign of the step is dropped. The last digit is taken as thousandths, so `place` starts
    // at the worth of the first: "0250" starts at 1. The 0 and the 2 are passed over, and the 5 at
    // 0.01 makes 7.43 round to 7.45.
    const QString digits = step.abs().toString(MONEDA::ListaPreRe.decimals).remove(u'.');
    Decimal place = 0.001_dec;
    for (qsizetype further = 1; further < digits.size(); ++further)
        place *= 10;

    for (const QChar digit : digits) {
        if (digit == u'1')
            return nearestMultiple(amount, place);
        // Twice, as the ERP's other programs do: with a step of 5, 17.49 goes to 17.5 and then to 20.
        if (digit == u'5')
            return nearestMultiple(nearestMultiple(amount, place / 10), place * 5);
        place /= 10;
    }
    return amount.rounded(4);
}

Decimal proundlp(Context& ctx, const Decimal& amount, int currency)
{
    if (currency == 0)
        return 0;
    const Decimal step = ctx.db.find({MONEDA::Cod_moneda(currency)}, {MONEDA::ListaPreRe})[MONEDA::ListaPreRe];
    return roundedToStep(amount, step.isZero() ? 0.01_dec : step);
}

} // namespace telvoran
