// The cycle strategy's cache of all cycles and its pricing flags.
#include <gtest/gtest.h>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "frame/KidneyException.h"
#include "PoolBuilder.h"
#include "cycles/PricingCycleStrategy.h"
#include "TestSupport.h"

namespace {

// Two pairs in a two-way exchange and a third pair reached by both.
PoolBuilder SmallPool() {
    // Pairs 1 and 2 swap with each other, and 2 -> 3 -> 1 closes a three-cycle through pair 3.
    PoolBuilder pool;
    pool.Donor(11, 1, 40).Donor(12, 2, 50).Donor(13, 3, 60);
    pool.Arc(11, 2, 10).Arc(12, 1, 20).Arc(12, 3, 5).Arc(13, 1, 7);
    pool.Build();
    return pool;
}

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    // The search restarts one character past each match, so overlapping occurrences are counted
    // too.
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) {
        ++count;
    }
    return count;
}

TEST(PricingCycleStrategyTest, EnumeratesOnceAndKeepsTheList) {
    const PoolBuilder pool = SmallPool();
    auto context = std::make_shared<AlgorithmContext>();
    PricingCycleStrategy strategy(pool.list, pool.input, context);
    LogCapture log;

    EXPECT_FALSE(strategy.HasAllCycles());
    // The first call enumerates, and later calls hand back the same cached pointer.
    const auto first = strategy.GetAllCycles();
    EXPECT_TRUE(strategy.HasAllCycles());
    EXPECT_EQ(strategy.GetAllCycles(), first);
    // 1-2 and 1-2-3.
    EXPECT_EQ(first->TotalNumberOfCycles(), 2);
    EXPECT_TRUE(log.Has("INFO", "Finding all cycles of size less than 3 ...."));
    EXPECT_TRUE(log.Has("INFO", "Found 2 cycles in total"));
    // The log line appearing once shows that the second GetAllCycles did not enumerate again.
    EXPECT_EQ(CountOf(log.Text(), "Finding all cycles"), 1);
    EXPECT_EQ(CountOf(log.Text(), "cycles in total"), 1);
}

TEST(PricingCycleStrategyTest, DualSnapshotIsArmedOnlyInDepthFirstMode) {
    const PoolBuilder pool = SmallPool();
    PricingCycleStrategy strategy(pool.list, pool.input, std::make_shared<AlgorithmContext>());
    // A fresh strategy starts in mode 1, in which ResetPricingMode arms nothing and returns false.
    EXPECT_EQ(strategy.pricingMode, 1);
    EXPECT_FALSE(strategy.ResetPricingMode());
    strategy.pricingMode = 0;
    // In mode 0 the reset arms a dual snapshot and returns true.
    EXPECT_TRUE(strategy.ResetPricingMode());
    EXPECT_TRUE(strategy.TakesDualSnapshot());
    // StartPricing moves the strategy to mode 1 and disarms the snapshot, without marking the
    // strategy solved.
    strategy.StartPricing();
    EXPECT_EQ(strategy.pricingMode, 1);
    EXPECT_FALSE(strategy.TakesDualSnapshot());
    EXPECT_FALSE(strategy.IsSolved());
}

}  // namespace
