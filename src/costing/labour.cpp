/*
 * Divides what a job position was paid in the previous calendar month by the hours behind that
 * pay. One query brings the settlement lines of the position, `counts` drops those that do not
 * qualify, and `payIn` turns each of the others into an amount and hours. The division comes after
 * the sums, so a line weighs by its hours.
 */
#include "costing/labour.h"

#include "platform/values/text.h"
#include "tables/payroll.h"

namespace telvoran {

namespace {

constexpr int daysOfAPayrollMonth = 30;

/// The values of `Form_hade` that count, by what a line's quantity stands for.
enum class PayForm {
    Months = 1,
    Days = 2,
    Hours = 3,
    SecondOfHours = 4,
    FirstOfAmountAlone = 5,
    LastOfAmountAlone = 19,
    ThirdOfHours = 20,
    DeductedHours = 40,
};

struct Pay {
    Decimal amount{};
    Decimal hours{};
};

// With 8 hours a day, a quantity of 1 month is 1 * 30 * 8 = 240 hours, and one of 5 days is 40. A
// form outside the enumeration adds neither money nor hours.
Pay payIn(const Row& line)
{
    const Decimal amount = line[SUEUNI::Liq_total];
    const Decimal quantity = line[SUEUNI::Liq_cantid];
    const Decimal hoursPerDay = line[HORARI::Hxd_horari];

    using enum PayForm;
    const auto form = line.as<PayForm>(HABYDE::Form_hade);
    if (form == Months)
        return {amount, quantity * daysOfAPayrollMonth * hoursPerDay};
    if (form == Days)
        return {amount, quantity * hoursPerDay};
    // This pay adds to the amount without adding hours, so it changes what each hour costs.
    if (form >= FirstOfAmountAlone && form <= LastOfAmountAlone)
        return {amount, 0};
    if (form == Hours || form == SecondOfHours || form == ThirdOfHours)
        return {amount, quantity};
    // Both signs turn, so that deducted hours take their pay and their time out of the sums.
    if (form == DeductedHours)
        return {-amount, -quantity};
    return {};
}

Rows settlementsOf(Context& ctx, int position, Date firstDay)
{
    // The outer join keeps people without a schedule: lines in hours or of an amount alone can be
    // valued without one.
    return ctx.db.all("SELECT p.Fecegr_per, h.Hxd_horari, s.Liq_tipo, s.Liq_total, s.Liq_cantid, c.Form_hade"
                      " FROM PERSON p"
                      " JOIN SUEUNI s ON s.Cod_per = p.Cod_per"
                      " JOIN HABYDE c ON c.Cod_hade = s.Cod_hade"
                      " LEFT JOIN HORARI h ON h.Cod_horari = p.Cod_horari"
                      " WHERE p.Cod_cargo = ? AND s.Fech_liq BETWEEN ? AND ? ORDER BY s.Cod_per, s.Fech_liq",
                      {position, firstDay, firstDay.lastOfMonth()});
}

bool counts(const Row& line, Date firstDay)
{
    // Whoever left on the first day of the month or later still counts.
    const Date left = line[PERSON::Fecegr_per];
    return (left.isEmpty() || left >= firstDay) && !beginsWith(line[SUEUNI::Liq_tipo], "R");
}

} // namespace

Decimal pvalhora(Context& ctx, int position, Cancelling cancelling)
{
    const Date firstDay = ctx.clock.today().plusMonths(-1).firstOfMonth();
    Pay total;
    for (const Row& line : settlementsOf(ctx, position, firstDay)) {
        if (counts(line, firstDay)) {
            const Pay pay = payIn(line);
            total = {total.amount + pay.amount, total.hours + pay.hours};
        }
        // A cancelled run still returns a value, from the lines summed so far.
        if (isCancelled(ctx, cancelling))
            break;
    }
    // Deductions can bring the hours down to 0 or below.
    return total.hours > 0 ? total.amount / total.hours : 0;
}

} // namespace telvoran
