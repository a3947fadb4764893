/*
 * Finds the deepest level at which an account code is not zero and checks, there alone, that the
 * code one level up is stored.
 */
#include "screens/accounts/account_code.h"

#include "tables/accounts.h"

#include <array>

namespace telvoran {

namespace {

struct ParentLevel {
    MissingParent name;
    int unit;
    int values; ///< 10 for one digit, 100 for two
};

constexpr std::array<ParentLevel, 4> parentLevels{{
    {MissingParent::SubRubro, 1000, 100},
    {MissingParent::Rubro, 100'000, 100},
    {MissingParent::SubChapter, 10'000'000, 10},
    {MissingParent::Chapter, lowestAccountCode, 10},
}};

} // namespace

MissingParent pctrlrub(Context& ctx, int code)
{
    for (const ParentLevel& level : parentLevels) {
        if (code % level.unit == 0)
            continue;
        // 123456789 looks for 123456000; 123400789 has 00 as its sub-rubro, so SubRubro is
        // reported without a query.
        const bool skipsTheLevel = code / level.unit % level.values == 0;
        const bool hasParent = !skipsTheLevel && ctx.db.exists({RUBROS::Cod_rubro(code - code % level.unit)});
        return hasParent ? MissingParent::None : level.name;
    }
    return MissingParent::None;
}

} // namespace telvoran
