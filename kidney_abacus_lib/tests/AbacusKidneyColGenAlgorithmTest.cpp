// How the column-generation algorithm ends a criterion whose search set a
// node aside undecided (one the solver's precision could not settle): the
// best solution stands, with a warning that gives its value and the open
// bound; without a solution the run ends with an error.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AbacusKidneyColGenAlgorithm.h"
#include "AbacusKidneyColGenModel.h"
#include "HandMadeProgramme.h"
#include "TestSupport.h"
#include "algorithm/FinderContext.h"
#include "cycles/CycleListUtils.h"
#include "frame/KidneyException.h"

namespace {

// A root that finds no branching rule: a programme it cannot close (its
// value above the best solution, its columns fractional) is a node the
// search sets aside undecided.
class RuleLessRoot : public AbacusKidneyColGenSub {
public:
    using AbacusKidneyColGenSub::AbacusKidneyColGenSub;

protected:
    int generateBranchRules(std::vector<AbaBranchRule>& rules) override {
        const int answer = AbacusKidneyColGenSub::generateBranchRules(rules);
        rules.clear();
        return answer;
    }
};

class RuleLessMaster : public AbacusKidneyColGenMaster {
public:
    using AbacusKidneyColGenMaster::AbacusKidneyColGenMaster;

protected:
    AbaSub* firstSub() override { return new RuleLessRoot(this); }
};

// The model whose master is the one given.
class GivenMasterModel : public AbacusKidneyColGenModel {
public:
    GivenMasterModel(const HandMadeProgramme& programme, std::shared_ptr<AbacusKidneyColGenMaster> master)
        : AbacusKidneyColGenModel(programme.pool.input, programme.pool.list, programme.context, nullptr),
          master_(std::move(master)) {}
    std::shared_ptr<AbacusKidneyColGenMaster> GetMaster() const override { return master_; }

private:
    std::shared_ptr<AbacusKidneyColGenMaster> master_;
};

// Three two-way exchanges, each two sharing a patient, of weights 1, 1 and
// 1.25: the programme sits at one half each (value 1.625); the best
// solution, which the root's heuristic finds, takes the heaviest alone.
TEST(AbacusKidneyColGenAlgorithmTest, ANodeLeftUndecidedKeepsTheBestSolutionOrEndsTheRunWithoutOne) {
    const struct {
        const char* name;
        int64_t heuristicSecs;  // 0: no heuristic, so no solution
    } cases[] = {{"a solution found", 180}, {"no solution", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandMadeProgramme programme;
        programme.strategy->seeds = {programme.Cycle({1000, 1001}, 1), programme.Cycle({1001, 1002}, 1),
                                     programme.Cycle({1000, 1002}, 1.25)};
        programme.allIntegers = false;
        programme.context->maxHeuristicTimeSecs = c.heuristicSecs;
        const auto master = std::make_shared<RuleLessMaster>(
            programme.pool.input, programme.pool.list, programme.context,
            std::make_shared<WeightObjective>(programme.allIntegers), programme.strategy, programme.rows, nullptr,
            programme.store, programme.bounds);
        AbacusKidneyColGenAlgorithm algorithm;
        algorithm.SetFinderContext(std::make_shared<FinderContext>("weight", 3));
        algorithm.SetModel(std::make_shared<GivenMasterModel>(programme, master));
        LogCapture log;
        if (c.heuristicSecs == 0) {
            try {
                algorithm.Run();
                ADD_FAILURE() << "the run went on without a solution";
            } catch (const KidneyException& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Abacus failed to find an optimal solution (Error) in " + algorithm.Name());
            }
            EXPECT_EQ(log.Text().find("could not decide"), std::string::npos) << log.Text();
            continue;
        }
        ASSERT_NO_THROW(algorithm.Run()) << log.Text();
        EXPECT_TRUE(log.Has("WARNING",
                            "Branch and price could not decide 1 node(s) of its search; keeping the best "
                            "solution found (value 1.25, dual bound 1.625) in " +
                                algorithm.Name()))
            << log.Text();
        const auto result = algorithm.InternalResult();
        ASSERT_EQ(result->size(), 1u);
        EXPECT_DOUBLE_EQ(CycleListUtils::CalculateWeight(*result), 1.25);
        EXPECT_TRUE(result->front()->Contains(programme.Node(1000)));
        EXPECT_TRUE(result->front()->Contains(programme.Node(1002)));
    }
}

}  // namespace
