/*
 * Turns a line to be posted into one with its final side and unsigned amounts in three currencies.
 * valued converts the line's amount or takes the given ones, while valuedAs keeps a value that is
 * already known. Both settle the side before they drop the signs, since afterwards nothing would
 * tell a negative line apart.
 */
#include "accounting/entry_line.h"

#include "rates/currency.h"

#include <algorithm>

namespace telvoran {

namespace {

constexpr int highestBranch = 99;

LedgerAmount converted(Context& ctx, const EntryLine& line, int accountCurrency)
{
    const auto in = [&](int currency) {
        return pxchange(ctx, line.amount, line.currency, currency, line.exchangeDate);
    };
    return {.national = in(nationalCurrency),
            .account = accountCurrency == nationalCurrency ? Decimal() : in(accountCurrency),
            .dollars = in(dollarCurrency)};
}

Decimal givenInAccountCurrency(Context& ctx, const EntryLine& line, int accountCurrency)
{
    const GivenAmounts& given = line.given;
    if (accountCurrency == nationalCurrency)
        return 0;
    // Given dollars count here only while no other amount is given. If neither amount fits the
    // account's currency, the national one is converted.
    if (accountCurrency == dollarCurrency && given.other.isZero() && given.dollars > 0)
        return given.dollars;
    if (accountCurrency == given.otherCurrency && given.other > 0)
        return given.other;
    return pxchange(ctx, given.national, nationalCurrency, accountCurrency, line.exchangeDate);
}

LedgerAmount valueOf(Context& ctx, const EntryLine& line)
{
    const int accountCurrency = pgetmone(ctx, line.account);
    const GivenAmounts& given = line.given;
    const LedgerAmount exact =
        given.otherCurrency == 0 || given.national.isZero()
            ? converted(ctx, line, accountCurrency)
            : LedgerAmount{given.national, givenInAccountCurrency(ctx, line, accountCurrency), given.dollars};
    // Each currency is rounded by itself, after conversion, so no rounded amount feeds another.
    return {exact.national.rounded(2), exact.account.rounded(2), exact.dollars.rounded(2)};
}

} // namespace

LedgerAmount& LedgerAmount::operator+=(const LedgerAmount& other)
{
    national += other.national;
    account += other.account;
    dollars += other.dollars;
    return *this;
}

ValuedLine valuedAs(EntryLine line, LedgerAmount value)
{
    const std::array amounts{&value.national, &value.account, &value.dollars};
    // One negative amount is enough to turn the line: a debit of -10.00 national and -2.00 dollars
    // becomes a credit of 10.00 and 2.00.
    if (std::ranges::any_of(amounts, [](const Decimal* amount) { return *amount < 0; }))
        line.side = opposite(line.side);
    for (Decimal* amount : amounts)
        *amount = amount->abs();
    line.branch = std::min(line.branch, highestBranch);
    return {line, value};
}

std::optional<ValuedLine> valued(Context& ctx, EntryLine line)
{
    const std::array amounts{&line.amount, &line.given.national, &line.given.dollars, &line.given.other};
    // A line whose own amount is 0 still passes if it has given amounts, as the cost lines of a
    // sale do.
    if (std::ranges::all_of(amounts, &Decimal::isZero))
        return std::nullopt;
    if (std::ranges::any_of(amounts, [](const Decimal* amount) { return *amount < 0; }))
        line.side = opposite(line.side);
    // This must come before valueOf, because givenInAccountCurrency accepts only given amounts
    // above zero.
    for (Decimal* amount : amounts)
        *amount = amount->abs();
    // Higher branches share the last one: 120 is written as 99.
    line.branch = std::min(line.branch, highestBranch);
    return ValuedLine{line, valueOf(ctx, line)};
}

} // namespace telvoran
