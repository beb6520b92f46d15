// Whether a pool needs column generation, by the solver's threshold.
#include <gtest/gtest.h>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "frame/ColGenDetectorData.h"
#include "ColumnGenerationDetector.h"
#include "PoolBuilder.h"
#include "cycles/PricingCycleStrategy.h"
#include "TestSupport.h"

namespace {

// A two-way exchange, a three-cycle through it and a chain.
PoolBuilder Pool() {
    PoolBuilder pool;
    pool.Donor(11, 1, 40).Donor(12, 2, 50).Donor(13, 3, 60).Donor(20, 20, 30, true);
    pool.Arc(11, 2, 10).Arc(12, 1, 20).Arc(12, 3, 5).Arc(13, 1, 7).Arc(20, 3, 9);
    pool.Build();
    return pool;
}

TEST(ColumnGenerationDetectorTest, ThresholdOfTheSolverDecides) {
    const PoolBuilder pool = Pool();
    // The cases below are set relative to the number of cycles the pricing strategy actually
    // enumerates for this pool, rather than to a fixed count.
    const int entries = PricingCycleStrategy(pool.list, pool.input, std::make_shared<AlgorithmContext>())
                            .GetAllCycles()
                            ->TotalNumberOfCycles();
    // At least two cycles make entries - 1 a positive threshold, distinct from the 0 and negative
    // cases.
    ASSERT_GE(entries, 2);
    // Per these cases, -1 skips the check and logs at DEBUG. Column generation is on only when the
    // threshold is at least 0 and below the cycle count. Other negatives, or a threshold equal to
    // the count, mean it is not required.
    const struct {
        int threshold;
        bool columnGeneration;
        const char* level;
        const char* record;
    } cases[] = {
        {-1, false, "DEBUG", "Skipping column generation check"},
        {0, true, "INFO", "Using column generation to solve this problem"},
        {-5, false, "INFO", "No column generation required"},
        {entries - 1, true, "INFO", "Using column generation to solve this problem"},
        {entries, false, "INFO", "No column generation required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        // Each case gets a fresh context, so a flag switched on by one case cannot carry into the
        // next.
        auto context = std::make_shared<AlgorithmContext>();
        auto data = std::make_shared<ColGenDetectorData>();
        // Only one solver key gets a threshold. These cases are checked, so the context's default
        // solver must be that key.
        data->thresholds[AlgorithmContext::COIN] = c.threshold;
        context->SetColGenDetectorData(data);
        LogCapture log;
        // Detect's decision is read back from the context, where it is stored.
        ColumnGenerationDetector().Detect(pool.input, pool.list, context);
        EXPECT_EQ(context->GetUseColumnGeneration(), c.columnGeneration);
        EXPECT_TRUE(log.Has(c.level, c.record));
    }
}

TEST(ColumnGenerationDetectorTest, ASolverWithoutThresholdIsNotChecked) {
    const PoolBuilder pool = Pool();
    auto context = std::make_shared<AlgorithmContext>();
    auto data = std::make_shared<ColGenDetectorData>();
    data->thresholds[AlgorithmContext::COIN] = 0;
    context->SetColGenDetectorData(data);
    // A solver with no threshold entry makes Detect log that column generation is impossible, then
    // log the skip record after it.
    context->SetSolver(AlgorithmContext::GUROBI);
    {
        LogCapture log;
        ColumnGenerationDetector().Detect(pool.input, pool.list, context);
        EXPECT_FALSE(context->GetUseColumnGeneration());
        const std::string text = log.Text();
        const auto notPossible = text.find("Column generation not possible with this solver");
        EXPECT_NE(notPossible, std::string::npos);
        EXPECT_GT(text.find("Skipping column generation check"), notPossible);
    }
    // A flag already on stays on, and nothing is logged.
    context->SetUseColumnGeneration(true);
    LogCapture log;
    ColumnGenerationDetector().Detect(pool.input, pool.list, context);
    EXPECT_TRUE(context->GetUseColumnGeneration());
    EXPECT_EQ(log.Text(), "");
}

}  // namespace
