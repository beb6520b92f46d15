// The temporary pricing mode and steps of one search, restored on every path.
#include <stdexcept>

#include <gtest/gtest.h>

#include "PoolBuilder.h"
#include "cycles/PricingCycleStrategy.h"
#include "cycles/ScopedPricingMode.h"
#include "frame/AlgorithmContext.h"

TEST(ScopedPricingModeTest, SetsModeAndStepsAndRestoresBothOnEveryPath) {
    PoolBuilder pool;
    pool.Donor(11, 1, 40).Donor(12, 2, 50);
    pool.Arc(11, 2, 10).Arc(12, 1, 20);
    pool.Build();
    auto context = std::make_shared<AlgorithmContext>();
    PricingCycleStrategy strategy(pool.list, pool.input, context);
    // Mode 0 with an armed snapshot and 7 steps is the state the scope must give back.
    strategy.pricingMode = 0;
    ASSERT_TRUE(strategy.ResetPricingMode());
    context->pricingSteps = 7;

    {
        // Inside the scope the strategy runs in mode 1 with the given step count of 0.
        ScopedPricingMode complete(strategy, *context, 1, 0);
        EXPECT_EQ(strategy.pricingMode, 1);
        EXPECT_EQ(context->pricingSteps, 0);
    }
    EXPECT_EQ(strategy.pricingMode, 0);
    EXPECT_EQ(context->pricingSteps, 7);
    // The strategy's pricing state is left as it was.
    EXPECT_TRUE(strategy.TakesDualSnapshot());

    // The destructor restores mode and steps during stack unwinding as well, so a failed search
    // leaves the earlier settings.
    try {
        ScopedPricingMode complete(strategy, *context, 1, 0);
        throw std::runtime_error("search failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(strategy.pricingMode, 0);
    EXPECT_EQ(context->pricingSteps, 7);
    EXPECT_TRUE(strategy.TakesDualSnapshot());
}
