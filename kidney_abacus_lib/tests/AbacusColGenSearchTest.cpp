// The branch-and-price search of one criterion over hand-made columns: the
// root's primal heuristic (which one, within which time, and when it ends
// the search), the starting solution taken from the previous criterion, and
// pricing searches that end before they have looked everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "HandMadeProgramme.h"
#include "PrimalHeuristicAlgorithm.h"
#include "RootProof.h"
#include "TestSupport.h"
#include "frame/KidneyException.h"

namespace {

// Three two-way exchanges, each two sharing a patient: the programme sits
// at one half each (value 1.5) and the best solution takes one of them.
void Triangle(HandMadeProgramme& programme) {
    programme.strategy->seeds = {programme.Cycle({1000, 1001}, 1), programme.Cycle({1001, 1002}, 1),
                                 programme.Cycle({1000, 1002}, 1)};
}

// The solution the master holds meets every row and has the value of its
// primal bound.
void ExpectSolutionOfPrimal(const AbacusKidneyColGenMaster& master) {
    double value = 0.0;
    int unused = 0;
    EXPECT_TRUE(master.EvaluateSolution(*master.GetSolution(), value, unused));
    EXPECT_NEAR(value, master.primalBound(), 1e-9);
    EXPECT_EQ(unused, master.NumUnusedAltruistics());
}

TEST(AbacusColGenSearchTest, TheRootHeuristicFollowsTheSolverAndEndsTheSearchOnlyAtTheBound) {
    const struct {
        const char* name;
        AlgorithmContext::SolverType solver;
        int64_t heuristicSecs;
        bool allIntegers;       // integer values: the root's bound 1.5 becomes 1
        const char* heuristic;  // the one the root makes
        bool runs;              // a solution is known once the root has decided
        bool closes;            // the root ends the search
    } cases[] = {
        {"coin", AlgorithmContext::COIN, 180, true, "CBCHeuristic", true, true},
        {"cplex", AlgorithmContext::CPLEX, 180, true, "CPlexHeuristic", true, true},
        {"gurobi", AlgorithmContext::GUROBI, 180, true, "CPlexHeuristic", true, true},
        {"coin, heuristic off", AlgorithmContext::COIN, 0, true, "CBCHeuristic", false, false},
        {"cplex, heuristic off", AlgorithmContext::CPLEX, 0, true, "CPlexHeuristic", false, false},
        {"coin, below the bound", AlgorithmContext::COIN, 180, false, "CBCHeuristic", true, false},
        {"cplex, below the bound", AlgorithmContext::CPLEX, 180, false, "CPlexHeuristic", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandMadeProgramme programme;
        Triangle(programme);
        programme.context->SetSolver(c.solver);
        programme.context->maxHeuristicTimeSecs = c.heuristicSecs;
        programme.allIntegers = c.allIntegers;
        const auto master = programme.Master();
        std::string made;
        master->atRootBranching = [&](AbacusKidneyColGenSub& root) {
            EXPECT_FALSE(master->primalBoundAvailable());
            made = root.CreateHeuristic()->Name();
        };
        ASSERT_EQ(master->optimize(), AbaMaster::Status::Optimal);
        EXPECT_EQ(made, c.heuristic);
        EXPECT_EQ(master->primalAfterRoot, c.runs);
        EXPECT_EQ(master->rootClosed, c.closes);
        EXPECT_EQ(master->nSub() == 1, c.closes) << master->nSub() << " nodes";
        EXPECT_NEAR(master->primalBound(), 1.0, 1e-9);
        EXPECT_EQ(master->GetSolution()->size(), 1u);
        ExpectSolutionOfPrimal(*master);
    }
}

TEST(AbacusColGenSearchTest, TheHeuristicRunsWithinItsOwnLimitAndTheTimeTheSearchHasLeft) {
    const struct {
        const char* name;
        AlgorithmContext::SolverType solver;
        int64_t heuristicSecs;
        int deadlineSecs;  // 0: none
        double least, most;
    } cases[] = {
        {"coin, own limit", AlgorithmContext::COIN, 7, 0, 7, 7},
        {"cplex, own limit", AlgorithmContext::CPLEX, 7, 0, 7, 7},
        {"coin, search ends first", AlgorithmContext::COIN, 180, 20, 1, 20},
        {"cplex, search ends first", AlgorithmContext::CPLEX, 180, 20, 1, 20},
        {"coin, own limit first", AlgorithmContext::COIN, 5, 600, 5, 5},
    };
    const std::regex record("Setting heuristic max running time to be ([^s]+)s");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandMadeProgramme programme;
        Triangle(programme);
        programme.context->SetSolver(c.solver);
        programme.context->maxHeuristicTimeSecs = c.heuristicSecs;
        const auto master = programme.Master();
        if (c.deadlineSecs > 0) master->deadline(Deadline::In(c.deadlineSecs));
        LogCapture log;
        ASSERT_EQ(master->optimize(), AbaMaster::Status::Optimal);
        EXPECT_TRUE(master->rootClosed);
        const std::string text = log.Text();
        std::smatch match;
        ASSERT_TRUE(std::regex_search(text, match, record)) << text;
        const double limit = std::stod(match[1].str());
        EXPECT_GE(limit, c.least);
        EXPECT_LE(limit, c.most);
    }
}

TEST(AbacusColGenSearchTest, ThePreviousResultStartsTheSearchOnlyWhenItMeetsEveryRow) {
    const struct {
        const char* name;
        std::vector<std::vector<int>> last;  // two-way exchanges of weight 1
        double primal;                       // what the criterion gives as its value
        bool rowFor1002;                     // an earlier criterion asks for patient 1002
        bool starts;
        double startingPrimal;
        const char* warning;  // "" for none
    } cases[] = {
        {"kept", {{1000, 1001}}, 1, false, true, 1, ""},
        {"no primal bound given", {{1000, 1001}}, -1, false, false, 0, ""},
        {"a patient twice",
         {{1000, 1001}, {1001, 1002}},
         2,
         false,
         false,
         0,
         "The last result does not meet this criterion's rows: no starting solution"},
        {"an earlier row broken",
         {{1000, 1001}},
         1,
         true,
         false,
         0,
         "The last result does not meet this criterion's rows: no starting solution"},
        {"a value that is not its own",
         {{1000, 1001}},
         5,
         false,
         true,
         1,
         "The criterion gives 5 as the value of the last result, its coefficients give 1; starting from 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandMadeProgramme programme;
        Triangle(programme);
        programme.context->maxHeuristicTimeSecs = 0;
        if (c.rowFor1002) programme.AddRow(KidneyConstraint::GEQ, 1, {1002});
        auto last = std::make_shared<CycleList>();
        for (const auto& pair : c.last) last->push_back(programme.Cycle(pair, 1));
        programme.store->SetLastResult(last);
        programme.store->SetLastUnusedAltruistics(7);  // the count is recomputed, not taken
        programme.bounds->primal = c.primal;
        const auto master = programme.Master();
        LogCapture log;
        ASSERT_EQ(master->optimize(), AbaMaster::Status::Optimal);
        EXPECT_EQ(master->startedWithPrimal, c.starts);
        if (c.starts) {
            EXPECT_DOUBLE_EQ(master->startingPrimal, c.startingPrimal);
        }
        if (*c.warning) {
            EXPECT_TRUE(log.Has("WARNING", c.warning)) << log.Text();
        }
        EXPECT_EQ(log.Text().find(" : WARNING : ") != std::string::npos, *c.warning != '\0') << log.Text();
        EXPECT_NEAR(master->primalBound(), 1.0, 1e-9);
        ExpectSolutionOfPrimal(*master);
        if (c.starts) {
            // Nothing beats the start: it is the answer itself, and ends the
            // search at the root.
            ASSERT_EQ(master->GetSolution()->size(), 1u);
            EXPECT_EQ(master->GetSolution()->front(), last->front());
            EXPECT_EQ(master->nSub(), 1);
        }
        if (c.rowFor1002) {
            EXPECT_TRUE(master->GetSolution()->front()->Contains(programme.Node(1002)));
        }
    }
}

// An earlier criterion's row whose coefficients are the columns' weights.
class WeightRow : public KidneyConstraint {
public:
    WeightRow(ConstraintOp op, double bound) : KidneyConstraint(op, bound) {}
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override { return entry->CycleWeight(); }
    double AltCoeff(int) override { return 0.0; }
    double Limit(const ProblemInfo&) override { return 3e12; }
    const double* ColumnValues() override { return nullptr; }
    void Load() override {}
    std::string Name() const override { return "weight row"; }
};

// Weights of 1e12: a solution 40 below the row's bound breaks it, however
// small a share of the bound that is; one that meets it holds whatever the
// order its weights are summed in.
TEST(AbacusColGenSearchTest, ARowOfLargeWeightsHoldsExactly) {
    HandMadeProgramme programme;
    const double bound = 2898000200672.0;
    programme.rows->push_back(std::make_shared<WeightRow>(KidneyConstraint::GEQ, bound));
    const auto master = programme.Master();
    const auto three = programme.Cycle({1000, 1001, 1002}, bound);
    const auto short40 = programme.Cycle({1000, 1001}, bound - 40.0);
    const auto chain = programme.Chain({1000}, 0.1);
    const auto rest = programme.Cycle({1001, 1002}, bound - 0.1);
    double value = 0.0;
    int unused = 0;
    EXPECT_TRUE(master->EvaluateSolution({three}, value, unused));
    EXPECT_FALSE(master->EvaluateSolution({short40}, value, unused));
    EXPECT_TRUE(master->EvaluateSolution({rest, chain}, value, unused));
}

// Altruistic donor 8000 gives to the node of altruistic donor 8001: a chain
// from 8000 through that node is no exchange, however heavy, whether a
// seeder, a pricing search or the previous criterion's result offers it.
// Whatever the solver and heuristic, the answer is the best of the others:
// the two-way exchange of 1000 and 1002 and the chain from 8001 to 1001.
TEST(AbacusColGenSearchTest, AChainThroughASecondAltruistNeverEntersTheProgramme) {
    const struct {
        const char* name;
        AlgorithmContext::SolverType solver;
        int64_t heuristicSecs;
    } cases[] = {
        {"coin", AlgorithmContext::COIN, 180},
        {"coin, heuristic off", AlgorithmContext::COIN, 0},
        {"cplex", AlgorithmContext::CPLEX, 180},
        {"cplex, heuristic off", AlgorithmContext::CPLEX, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandMadeProgramme programme(true);
        programme.context->SetSolver(c.solver);
        programme.context->maxHeuristicTimeSecs = c.heuristicSecs;
        const auto through = programme.Chain({9001, 1001}, 10);
        Triangle(programme);
        programme.strategy->seeds.push_back(through);
        programme.strategy->hidden = {programme.Chain({9001, 1002}, 10), programme.Chain({1001}, 1, 9001)};
        // The previous criterion's result, with its value.
        programme.store->SetLastResult(
            std::make_shared<CycleList>(CycleList{through, programme.Cycle({1000, 1002}, 1)}));
        programme.bounds->primal = 11;
        const auto master = programme.Master();
        LogCapture log;
        ASSERT_EQ(master->optimize(), AbaMaster::Status::Optimal);
        EXPECT_FALSE(master->startedWithPrimal);
        EXPECT_NEAR(master->primalBound(), 2.0, 1e-9);
        ExpectSolutionOfPrimal(*master);
        for (const auto& entry : *master->GetSolution()) {
            EXPECT_FALSE(entry->Contains(programme.Node(9000)));
        }
        // The seed and the priced chain are refused where they would enter.
        const std::string refused = "Left out, no exchange (a chain holds one altruistic donor's node, its own): ";
        for (const char* chain : {"[1001(5001),*8000*,9001(8001)]", "[1002(5002),*8000*,9001(8001)]"}) {
            EXPECT_TRUE(log.Has("ERROR", refused + chain)) << log.Text();
        }
        double value = 0.0;
        int unused = 0;
        EXPECT_FALSE(master->EvaluateSolution({through}, value, unused));
    }
}

// The search in force stops early and finds nothing; only one complete
// search can show that the node's programme has converged.  Seeds alone
// give 2, the three-way exchange priced later gives 3.
TEST(AbacusColGenSearchTest, ASearchCutShortIsFollowedByACompleteOneBeforeTheNodeCounts) {
    using Search = ScriptedStrategy::Search;
    const struct {
        const char* name;
        std::function<bool(const Search&)> complete;
        bool completeSearchFails;
        const char* error;  // "" when the search ends normally
    } cases[] = {
        {"the complete search finds the column", [](const Search& s) { return s.steps == 0; }, false, ""},
        {"no search completes", [](const Search&) { return false; }, false,
         "Pricing could not complete a search for columns"},
        {"the complete search fails", [](const Search& s) { return s.steps == 0; }, true, "the search failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandMadeProgramme programme;
        programme.strategy->seeds = {programme.Cycle({1000, 1001}, 2)};
        programme.strategy->hidden = {programme.Cycle({1000, 1001, 1002}, 3)};
        programme.strategy->complete = c.complete;
        programme.strategy->startMode = 0;  // depth-first pricing from the start
        if (c.completeSearchFails) {
            programme.strategy->onSearch = [&](ValueAccessor&) {
                if (programme.context->pricingSteps == 0) throw KidneyException("the search failed");
            };
        }
        const auto master = programme.Master();
        if (*c.error) {
            try {
                master->optimize();
                ADD_FAILURE() << "no error";
            } catch (const KidneyException& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        } else {
            ASSERT_EQ(master->optimize(), AbaMaster::Status::Optimal);
            EXPECT_NEAR(master->primalBound(), 3.0, 1e-9);
            ExpectSolutionOfPrimal(*master);
        }
        // The complete search runs in Johnson mode without a step limit, right
        // after a search cut short; the settings of the run are back after it,
        // whether it ended normally or not.
        const auto& searches = programme.strategy->searches;
        ASSERT_GE(searches.size(), 2u);
        EXPECT_EQ(searches[0].mode, 0);
        EXPECT_EQ(searches[0].steps, 100);
        int completeSearches = 0;
        for (std::size_t i = 0; i < searches.size(); ++i) {
            if (searches[i].steps != 100) {
                EXPECT_EQ(searches[i].steps, 0) << i;
                EXPECT_EQ(searches[i].mode, 1) << i;
                ASSERT_GT(i, 0u);
                EXPECT_EQ(searches[i - 1].steps, 100) << i;
                EXPECT_FALSE(c.complete(searches[i - 1])) << i;
                ++completeSearches;
            } else {
                EXPECT_EQ(searches[i].mode, 0) << i;
                if (!c.complete(searches[i]) && i + 1 < searches.size()) {
                    EXPECT_EQ(searches[i + 1].steps, 0) << i;
                }
            }
        }
        EXPECT_GT(completeSearches, 0);
        EXPECT_EQ(programme.context->pricingSteps, 100);
        EXPECT_EQ(programme.strategy->pricingMode, 0);
    }
}

// A search stopped by the clock proves nothing and is not followed by a
// complete one: the search ends on the limit that passed, the run's own
// (TimeLimit) or the column-generation limit (MaxCowTime, with the incumbent).
TEST(AbacusColGenSearchTest, ASearchStoppedByTheClockEndsTheSearchOnItsLimit) {
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        const char* cowTime;
        int deadlineMs;  // -1: none
        int sleepMs;     // in the first search
        AbaMaster::Status status;
    } cases[] = {
        // A second for the root's programme before the deadline, on a busy
        // machine too.
        {"the run's limit", "00:00:00", 1000, 1100, AbaMaster::Status::TimeLimit},
        {"the column-generation limit", "00:00:01", -1, 1100, AbaMaster::Status::MaxCowTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandMadeProgramme programme;
        programme.strategy->seeds = {programme.Cycle({1000, 1001}, 2)};
        programme.strategy->hidden = {programme.Cycle({1000, 1001, 1002}, 3)};
        programme.strategy->startMode = 0;  // a search cut short is followed by a complete one
        programme.strategy->complete = [](const ScriptedStrategy::Search&) { return true; };
        programme.strategy->onSearch = [&](ValueAccessor&) {
            if (programme.strategy->searches.size() == 1) std::this_thread::sleep_for(milliseconds(c.sleepMs));
        };
        programme.context->maxHeuristicTimeSecs = 0;
        programme.context->maxColGenIterationTime = c.cowTime;
        const auto master = programme.Master();
        if (c.deadlineMs >= 0)
            master->deadline(Deadline::At(std::chrono::steady_clock::now() + milliseconds(c.deadlineMs)));
        EXPECT_EQ(master->optimize(), c.status);
        EXPECT_EQ(programme.strategy->Deadline(), master->timeEnd().When());
        EXPECT_EQ(programme.strategy->searches.size(), 1u);
        EXPECT_EQ(master->nLp(), 1);
    }
}

}  // namespace

namespace {

// Restores the proof's column limit whatever a case does.
struct ProofLimit {
    explicit ProofLimit(int limit) : saved(RootProof::ColumnLimit()) { RootProof::SetColumnLimit(limit); }
    ~ProofLimit() { RootProof::SetColumnLimit(saved); }
    int saved;
};

}  // namespace

// The triangle of two-way exchanges of weight w (programme value 1.5 w at one
// half each, duals w / 2 per patient) and the three-way exchange, which no
// pricing brings in (reduced cost 0 or below): the heuristic over the
// programme's columns finds w, and only the proof's search for the columns
// within reach of the bound finds the three-way exchange.  With weights of
// 2e13 a few units apart, Cbc's optimum over those columns proves nothing
// (its tolerances are far coarser than a unit there), nor over weights of
// no grain: the root branches from it however right it is; weights of 2e13
// a whole 1e12 apart it tells apart.
TEST(AbacusColGenSearchTest, TheRootIsClosedByReducedCostsWhenFewColumnsAreWithinReach) {
    const struct {
        const char* name;
        double twoWay;    // each one's weight
        double threeWay;  // its weight
        bool allIntegers;
        int64_t heuristicSecs;
        int limit;  // of the proof's columns
        bool closes;
    } cases[] = {
        {"better solution found by the proof", 2, 2.9, false, 180, 200000, true},
        {"integral, better solution at reduced cost 0", 2, 3.0, true, 180, 200000, true},
        {"incumbent proven optimal", 2, 1.9, false, 180, 200000, true},
        {"too many columns within reach: branching", 2, 2.9, false, 180, 4, false},
        {"too many columns within reach, a solution meets the bound", 2, 3.0, true, 180, 3, true},
        {"heuristic off: branching", 2, 2.9, false, 0, 200000, false},
        {"weights of 2e13 a whole 1e12 apart: better solution found by the proof", 2e13, 2.9e13, false, 180, 200000,
         true},
        {"weights of 2e13 a few units apart: better solution found, branching", 20000000000002.0, 20000000000005.0,
         false, 180, 200000, false},
        {"weights of 2e13 a few units apart: incumbent kept, branching", 20000000000005.0, 20000000000002.0, false, 180,
         200000, false},
        // No power of two or ten above their round-off divides them.
        {"weights of 2e13 of no grain a few units apart: better solution found, branching",
         20000000000002.0 + 1.0 / 3.0, 20000000000005.0 + 1.0 / 3.0, false, 180, 200000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProofLimit limit(c.limit);
        HandMadeProgramme programme;
        programme.strategy->seeds = {programme.Cycle({1000, 1001}, c.twoWay), programme.Cycle({1001, 1002}, c.twoWay),
                                     programme.Cycle({1000, 1002}, c.twoWay)};
        programme.strategy->hidden = {programme.Cycle({1000, 1001, 1002}, c.threeWay)};
        programme.strategy->listsAbove = true;
        programme.context->maxHeuristicTimeSecs = c.heuristicSecs;
        programme.allIntegers = c.allIntegers;
        const auto master = programme.Master();
        ASSERT_EQ(master->optimize(), AbaMaster::Status::Optimal);
        EXPECT_EQ(master->rootClosed, c.closes);
        EXPECT_EQ(master->nSub() == 1, c.closes) << master->nSub() << " nodes";
        // To the unit, however large.
        EXPECT_EQ(master->primalBound(), std::max(c.twoWay, c.threeWay));
        ExpectSolutionOfPrimal(*master);
        if (c.heuristicSecs != 0) {
            // One search at the root, from the bound 1.5 w less the
            // incumbent's w (less the next integer, 3, for integral values,
            // with a little room for round-off: the three-way exchange at
            // reduced cost 0 is within reach).
            ASSERT_FALSE(programme.strategy->floors.empty());
            EXPECT_NEAR(programme.strategy->floors.front(), c.allIntegers ? 0.0 : -c.twoWay / 2, 1e-4 * c.twoWay);
            if (c.allIntegers) {
                EXPECT_LT(programme.strategy->floors.front(), 0.0);
            }
        }
    }
}
