#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "graph/ExchangeList.h"
#include "cycles/JohnsonsCycleCalculator.h"
#include "frame/KidneyException.h"
#include "LuaExecutor.h"
#include "model/ProblemInfo.h"
#include "ResultHolder.h"
#include "ScriptTestSupport.h"
#include "input/InputData.h"
#include "input/WeightConfig.h"
#include "pricing/CycleFinder.h"

using ::testing::HasSubstr;

namespace {

const char* kDefaultWeights = R"({
    // the shipped defaults
    "age_weight": 3,
    "overall_factor": 1000,
    "points_for_age_difference_under": 20,
    "max_age_diff": 70,
    "age_formula_factor": 1
})";

struct Criterion {
    std::string name;
    std::string description;
    bool allIntegers;
    std::vector<double> coefficients;  // of the entries of Pool(), in GetCycle order
};

// The shipped criteria, run from a working directory that holds their
// run-time files (config/weight.json), as the program runs them.
class DefaultCriteriaTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        savedDirectory_ = std::filesystem::current_path();
        WriteFile("config/weight.json", kDefaultWeights);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(savedDirectory_);
        ScriptTest::TearDown();
    }

    static std::string ScriptPath(const std::string& name) {
        return std::string(KIDNEY_SOURCE_DIR) + "/constraints/" + name + ".lua";
    }

    // A small pool: a two-cycle, a chain of one pair, a three-cycle with two
    // back arcs, a chain of two pairs with one back arc and a four-cycle with
    // three counted embedded cycles.  Added out of GetCycle order.
    void FillPool() {
        four_ = MakeEntry(5, {{10, 100}, {11, 110}, {12, 120}, {13, 130}}, 40000.5);
        four_->CountEmbedded(2);
        four_->CountEmbedded(2);
        four_->CountEmbedded(3);
        three_ = MakeEntry(3, {{4, 40}, {5, 50}, {6, 60}}, 31000.0);
        three_->AddBackArc(4, 5, 1);
        three_->AddBackArc(6, 4, -1);
        chainOfTwo_ = MakeChain(4, {{21, 210}, {7, 70}, {8, 80}}, 20000.0);
        chainOfTwo_->AddBackArc(7, 8, -1);
        two_ = MakeEntry(1, {{1, 10}, {2, 20}}, 23600.0);
        chainOfOne_ = MakeChain(2, {{20, 200}, {3, 30}}, 9600.25);
        pool_.AddCycle(four_);
        pool_.AddCycle(three_);
        pool_.AddCycle(two_);
        pool_.AddCycle(chainOfOne_);
        pool_.AddCycle(chainOfTwo_);
    }

    static std::vector<Criterion> Criteria() {
        // GetCycle order: two_, chainOfOne_, three_, chainOfTwo_, four_.
        return {
            {"size", "Maximise the number of transplants", true, {2, 2, 3, 3, 4}},
            {"pairwise", "Maximise the number of two-way exchanges", true, {1, 0, 0, 0, 0}},
            {"backarc", "Maximise the number of back-arcs", true, {0, 0, 2, 1, 3}},
            {"weight", "Maximise the overall weight", false, {23600.0, 9600.25, 31000.0, 20000.0, 40000.5}},
        };
    }

    std::filesystem::path savedDirectory_;
    AllCyclesList pool_;
    std::shared_ptr<CycleEntry> two_, chainOfOne_, three_, chainOfTwo_, four_;
};

TEST_F(DefaultCriteriaTest, EveryCriterionMaximisesAndKeepsItsValue) {
    for (const auto& c : Criteria()) {
        SCOPED_TRACE(c.name);
        LuaExecutor lua;
        lua.Load(ScriptPath(c.name));
        EXPECT_EQ(c.description, lua.Description());
        EXPECT_EQ(IPObjective::MAX, lua.Sense());
        EXPECT_EQ(KidneyConstraint::GEQ, lua.Op());
        EXPECT_EQ(c.allIntegers, lua.AllIntegers());
        EXPECT_EQ(0.0, lua.AltCoeff(0));
        EXPECT_EQ(0.0, lua.AltCoeff(20));
    }
}

// The objective lists cycle_coeff of every GetCycle(i) and 0 per altruistic
// donor, and "bound" is a result's value under the same coefficients.
TEST_F(DefaultCriteriaTest, ObjectiveCoefficientsAndBoundAgree) {
    FillPool();
    const int numAltruistic = 2;
    for (const auto& c : Criteria()) {
        SCOPED_TRACE(c.name);
        LuaExecutor lua;
        lua.Load(ScriptPath(c.name));
        int nonZeros = -1;
        auto values = lua.Objective(&pool_, numAltruistic, &nonZeros);
        std::vector<double> expected = c.coefficients;
        expected.push_back(0.0);
        expected.push_back(0.0);
        EXPECT_EQ(expected, std::vector<double>(values.get(), values.get() + expected.size()));
        EXPECT_EQ(std::count_if(expected.begin(), expected.end(), [](double v) { return v != 0.0; }), nonZeros);
        for (int i = 0; i < pool_.TotalNumberOfCycles(); ++i) {
            EXPECT_EQ(values[i], lua.CycleCoeff(pool_.GetCycle(i))) << i;
        }

        ResultHolder result;
        result.SetResult(MakeList({two_, three_, chainOfTwo_, four_}));
        result.SetNumUnusedAltruistics(1);
        const double value = c.coefficients[0] + c.coefficients[2] + c.coefficients[3] + c.coefficients[4];
        EXPECT_EQ(value, lua.Bound(result));
        EXPECT_EQ(0.0, lua.Bound(ResultHolder()));

        auto store = std::make_shared<FakeDataStore>();
        store->SetLastResult(result.Result());
        store->SetLastUnusedAltruistics(1);
        EXPECT_EQ(value, lua.Primal(store));
    }
}

// "limit" bounds every coefficient the problem allows, chains longer than
// the cycle length included.
TEST_F(DefaultCriteriaTest, LimitBoundsEveryCoefficient) {
    FillPool();
    ProblemInfo info;
    info.SetMaxCycleSize(4);
    info.SetAltruisticChainLength(2);
    info.SetMaxCycleWeight(4 * (50 + 3 + 4900));  // largest score 50
    ProblemInfo longChains = info;
    longChains.SetMaxCycleSize(3);
    longChains.SetAltruisticChainLength(5);
    longChains.SetMaxCycleWeight(3 * (50 + 3 + 4900));
    struct Case {
        std::string name;
        double limit;            // for info
        double longChainsLimit;  // for longChains
    };
    // weight: MaxCycleWeight as it is (it bounds every column's weight).
    const std::vector<Case> cases = {
        {"size", 4, 6},
        {"pairwise", 1, 1},
        {"backarc", 14, 15 + 40 + 90 + 144},  // directed cycles of 2..n-1 among n = 4, and n = 6
        {"weight", info.MaxCycleWeight(), longChains.MaxCycleWeight()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LuaExecutor lua;
        lua.Load(ScriptPath(c.name));
        EXPECT_EQ(c.limit, lua.Limit(info));
        EXPECT_EQ(c.longChainsLimit, lua.Limit(longChains));
        if (c.name == "weight") continue;  // the pool's weights are not built from these scores
        for (int i = 0; i < pool_.TotalNumberOfCycles(); ++i) {
            EXPECT_LE(lua.CycleCoeff(pool_.GetCycle(i)), c.limit) << i;
        }
    }
}

// backarc's limit for a cycle length no pool can hold: no finite number
// bounds it, and it answers at once.
TEST_F(DefaultCriteriaTest, BackarcLimitOfAHugeCycleLengthAnswersAtOnce) {
    ProblemInfo info;
    info.SetMaxCycleSize(2147483647);
    LuaExecutor lua;
    lua.Load(ScriptPath("backarc"));
    EXPECT_EQ(std::numeric_limits<double>::infinity(), lua.Limit(info));
}

// On an enumerated pool, with weights from the weight formula and chains
// longer than the cycle length, every objective is the script's per-entry
// coefficients and every limit bounds them all.
TEST_F(DefaultCriteriaTest, LimitsHoldOnAnEnumeratedPool) {
    // Pairs 0 to 3 (pair 1 with two donors, 1 and 5), altruistic donor 40 at
    // node 4; donor ages 20, 95, 41, 60, 33 and 70.
    auto arc = [](int source, int donor, int recipient, double score, int age, bool altruistic = false) {
        return std::make_shared<PDPairEntry>(source, donor, recipient, score, age, altruistic);
    };
    PDPairEntryList arcs = {
        arc(0, 0, 1, 50, 20),        arc(1, 1, 0, 10, 95),        arc(1, 1, 2, 30, 95), arc(1, 5, 2, 45, 41),
        arc(2, 2, 3, 5, 60),         arc(2, 2, 0, 15, 60),        arc(3, 3, 0, 25, 33), arc(3, 3, 1, 0, 33),
        arc(4, 40, 0, 20, 70, true), arc(4, 40, 2, 35, 70, true),
    };
    auto altruists = std::make_shared<AltruisticEntryMap>();
    (*altruists)[4] = arcs.back();
    const std::vector<std::pair<int, int>> givers = {{0, 20}, {1, 95}, {5, 41}, {2, 60}, {3, 33}};
    for (const auto& [donor, age] : givers) {
        const int source = donor == 5 ? 1 : donor;
        arcs.push_back(arc(source, donor, 4, 0, age));  // every chain closes back into node 4
    }
    ExchangeList exchangeList(arcs);
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(3);
    context->SetAltruisticChainLength(4);

    // Weight files: the defaults; a small overall factor with donors far
    // more than max_age_diff apart (the tie-breaker grows again); negative
    // factors, whose weights lie below 0.
    const char* const weightFiles[] = {
        kDefaultWeights,
        R"({"overall_factor": 1, "max_age_diff": 10, "age_weight": 3})",
        R"({"overall_factor": -2, "max_age_diff": 30, "age_formula_factor": -1, "age_weight": -3})",
    };
    for (const char* weights : weightFiles) {
        SCOPED_TRACE(weights);
        WriteFile("config/weight.json", weights);
        InputData input;
        input.LoadWeightConfig("config/weight.json");
        AllCyclesList all;
        JohnsonsCycleCalculator calculator(input.GetWeightConfig(), context, altruists, 0);
        ASSERT_TRUE(calculator.FindCycles(exchangeList, all));
        ASSERT_TRUE(all.ContainsCycleSize(5));  // a chain of four pairs
        // As the pricing search fills it.
        ProblemInfo info;
        CycleFinder::DescribeProblem(exchangeList, input, *context, info);

        for (const auto& c : Criteria()) {
            SCOPED_TRACE(c.name);
            LuaExecutor lua;
            lua.Load(ScriptPath(c.name));
            const double limit = lua.Limit(info);
            auto values = lua.Objective(&all, 1, nullptr);
            for (int i = 0; i < all.TotalNumberOfCycles(); ++i) {
                const double coefficient = lua.CycleCoeff(all.GetCycle(i));
                EXPECT_EQ(coefficient, values[i]) << i;
                EXPECT_LE(std::fabs(coefficient), limit) << i;
            }
            EXPECT_EQ(0.0, values[all.TotalNumberOfCycles()]);
        }
    }
}

// "dual" is never below the value of a solution.
TEST_F(DefaultCriteriaTest, DualIsAtLeastTheValueOfAResult) {
    FillPool();
    auto store = std::make_shared<FakeDataStore>();
    store->unboundedSize = 14;   // every transplant of the pool with unbounded lengths
    store->unboundedUnused = 1;  // the one altruistic donor it leaves unused
    store->pairwise = MakeList({two_, chainOfOne_});
    ResultHolder result;
    result.SetResult(MakeList({two_, chainOfOne_, three_, chainOfTwo_, four_}));
    struct Case {
        std::string name;
        double dual;
    };
    const std::vector<Case> cases = {
        {"size", 15},
        {"pairwise", 2},
        {"backarc", 1e300},
        {"weight", 1e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LuaExecutor lua;
        lua.Load(ScriptPath(c.name));
        EXPECT_EQ(c.dual, lua.Dual(store));
        EXPECT_GE(lua.Dual(store), lua.Bound(result));
    }
}

}  // namespace
