// A criterion's limit, which pricing prunes by, held against the values the
// master meets: a limit found to be no bound stops pruning, and a search
// that pruned by it is done again, so the answer stays the optimum.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "AbacusKidneyColGenAlgorithm.h"
#include "AbacusKidneyColGenModel.h"
#include "CachedObjective.h"
#include "ColumnValueTable.h"
#include "HandMadeProgramme.h"
#include "LimitBreach.h"
#include "PoolBuilder.h"
#include "PricingFakes.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleListUtils.h"
#include "cycles/PricingCycleStrategy.h"
#include "model/ProblemInfo.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Each column's weight, with a limit of our choosing.
class LimitedWeight : public WeightObjective {
public:
    explicit LimitedWeight(double limit) : WeightObjective(false), limit_(limit) {}
    double Limit(const ProblemInfo&) override { return limit_; }

private:
    double limit_;
};

// Each column's weight, its limit the largest weight met so far: a limit
// that holds for the columns seeded and not for some that pricing meets.
class WeightSoFar : public WeightObjective {
public:
    WeightSoFar() : WeightObjective(false) {}
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override {
        largest_ = std::max(largest_, entry->CycleWeight());
        return entry->CycleWeight();
    }
    double Limit(const ProblemInfo&) override { return largest_; }

private:
    double largest_ = 0.0;
};

std::shared_ptr<CycleEntry> Weighing(double weight) {
    auto entry = std::make_shared<CycleEntry>();
    entry->AddPair(static_cast<int>(weight), static_cast<int>(weight));
    entry->AddPair(static_cast<int>(weight) + 1, static_cast<int>(weight) + 1);
    entry->SetWeight(weight);
    return entry;
}

TEST(ScriptLimitTest, AValueAboveTheLimitEndsItsPruning) {
    struct Case {
        const char* name;
        double limit;
        double before;    // a value met before the limit is asked (0: none)
        double after;     // a value met after
        bool shared;      // the run keeps the record
        bool breach;      // LimitBreach raised
        double answered;  // the limit once both are met
    };
    const Case cases[] = {
        {"values within the limit", 10, 10, 10, true, false, 10},
        {"a value above it met first", 10, 11, 5, true, false, kInfinity},
        {"a value above it met after pruning", 10, 5, 11, true, true, kInfinity},
        {"the same, the record not kept", 10, 5, 11, false, true, kInfinity},
    };
    ProblemInfo info;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = std::make_shared<ColumnValueTable>(1);
        const auto broken = c.shared ? std::make_shared<std::set<uint64_t>>() : nullptr;
        CachedObjective objective(std::make_shared<LimitedWeight>(c.limit), table, 0);
        objective.WatchLimit(std::make_unique<ScriptLimit>("weight", "weight.lua", 7, broken));
        objective.CycleCoeff(Weighing(c.before));
        const double first = objective.Limit(info);
        EXPECT_EQ(first, c.before > c.limit ? kInfinity : c.limit);
        try {
            objective.CycleCoeff(Weighing(c.after));
            EXPECT_FALSE(c.breach);
        } catch (const LimitBreach& breach) {
            EXPECT_TRUE(c.breach);
            EXPECT_EQ(breach.Recorded(), c.shared);
            EXPECT_NE(std::string(breach.what()).find("weight.lua"), std::string::npos) << breach.what();
        }
        EXPECT_EQ(objective.Limit(info), c.answered);
        if (broken) {
            EXPECT_EQ(broken->count(7), c.answered == kInfinity ? 1u : 0u);
        }
    }
}

// Branch and price over the real pricing searches: with a limit far too
// low (the seeds show it), or one that only a pricing search that pruned by
// it shows, the same optimum as without a limit.
TEST(ScriptLimitTest, ALimitTooLowStillGivesTheOptimum) {
    const std::function<std::shared_ptr<IPObjective>()> objectives[] = {
        [] { return std::make_shared<LimitedWeight>(kInfinity); },
        [] { return std::make_shared<LimitedWeight>(1.0); },
        [] { return std::make_shared<WeightSoFar>(); },
    };
    for (unsigned seed : {3u, 4u, 5u}) {
        SCOPED_TRACE("pool and seeders' seed " + std::to_string(seed));
        double values[3] = {0.0, 0.0, 0.0};
        for (int run = 0; run < 3; ++run) {
            // Every run draws its start columns alike: only the limit differs.
            const ScopedSeed fixed(seed);
            std::mt19937 random(seed);
            PoolBuilder pool = PoolBuilder::Random(random, 30, 2, 0.15);
            pool.Build();
            auto context = std::make_shared<AlgorithmContext>();
            context->SetMaxCycleSize(3);
            context->SetAltruisticChainLength(2);
            context->pricingSteps = 5;
            auto strategy = std::make_shared<PricingCycleStrategy>(pool.list, pool.input, context);
            auto store = std::make_shared<DataStore>(pool.input, pool.list, strategy, context);
            strategy->SetDataStore(store);
            auto model = std::make_shared<AbacusKidneyColGenModel>(pool.input, pool.list, context, nullptr);
            model->SetCycleStrategy(strategy);
            model->SetObjective(objectives[run]());
            model->SetDataStore(store);
            model->SetBoundsCalculator(std::make_shared<GivenBounds>());
            model->Build();
            AbacusKidneyColGenAlgorithm algorithm;
            algorithm.SetModel(model);
            algorithm.Run();
            values[run] = CycleListUtils::CalculateWeight(*algorithm.InternalResult());
        }
        EXPECT_GT(values[0], 0.0);
        EXPECT_DOUBLE_EQ(values[1], values[0]);
        EXPECT_DOUBLE_EQ(values[2], values[0]);
    }
}

}  // namespace
