/*
 * Runs the seeds of five fuzz targets as plain unit tests, so a seed that makes a target throw
 * fails here without a fuzzer.
 */
#include "fuzz/target.h"

#include <gtest/gtest.h>

namespace telvoran {
namespace {

TEST(FuzzTargets, HoldOnTheirSeedsWholeAndCutShort)
{
    for (const auto make :
         {fuzz::mailTarget, fuzz::envelopeTarget, fuzz::replyTarget, fuzz::pop3Target, fuzz::httpTarget}) {
        const auto target = make();
        const auto seeds = target->seeds();
        // With no seeds the loop would pass without checking anything.
        EXPECT_FALSE(seeds.empty());
        for (const QByteArray& seed : seeds) {
            EXPECT_NO_THROW(target->run(seed)) << seed.toStdString();
            // Rounds down, so 10 bytes become 6, and an empty seed stays empty.
            EXPECT_NO_THROW(target->run(seed.first(seed.size() * 2 / 3))) << seed.toStdString();
        }
    }
}

} // namespace
} // namespace telvoran
