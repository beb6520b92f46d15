// Branch and price against full enumeration: on generated pools both must
// reach the same optimum criterion by criterion, and every report under
// column generation must be a valid answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "E2eHarness.h"
#include "RouteComparison.h"

namespace {

TEST(ColumnGeneration, ForcedBranchAndPriceReachesTheEnumeratedOptima) {
    // Each pool is solved under one of these, in turn.
    const std::vector<std::vector<std::pair<std::string, std::string>>> variants = {
        {},
        {{"max_heuristic_time_secs", "0"}},
        {{"max_heuristic_time_secs", "0"}, {"strong_branching_candidates", "3"}},
        {{"pricing_steps", "1"}, {"max_heuristic_time_secs", "0"}},
        {{"pricing_steps", "0"}},
        {{"pricing_steps", "-1"}, {"farkas_pricing_steps", "1"}},
        {{"solver", "\"cplex\""}},
        {{"solver", "\"cplex\""}, {"max_heuristic_time_secs", "0"}, {"pricing_steps", "1"}},
        {{"abacus_logging", "true"}, {"abacus_print_lp", "true"}},
    };
    std::mt19937 random(15);
    const int pools = PoolCount();
    for (int i = 0; i < pools; ++i) {
        const int pairs = 10 + static_cast<int>(random() % 51);
        const int altruists = static_cast<int>(random() % 5);
        const int cycleLimit = 2 + static_cast<int>(random() % 3);
        const int chainLimit = static_cast<int>(random() % 4);
        const double density = 0.05 + 0.2 * std::uniform_real_distribution<double>(0.0, 1.0)(random) * 30.0 / pairs;
        const std::string pool = GeneratePool(pairs, altruists, density, random);
        auto variant = variants[static_cast<std::size_t>(i) % variants.size()];
        const std::vector<std::string> args = {
            "-c", std::to_string(cycleLimit), "-a", std::to_string(chainLimit), "-t", "json"};
        SCOPED_TRACE("pool " + std::to_string(i) + ": " + std::to_string(pairs) + " pairs, " +
                     std::to_string(altruists) + " altruists, -c " + std::to_string(cycleLimit) + " -a " +
                     std::to_string(chainLimit) + ", variant " + std::to_string(i % variants.size()) + ", seed " +
                     std::to_string(i));
        // The pool's number seeds branch and price's random draws.
        CompareRoutes(pool, variant, args, i, cycleLimit, chainLimit);
        if (std::getenv("KIDNEY_CG_KEEP") && ::testing::Test::HasFailure()) {
            std::ofstream(std::getenv("KIDNEY_CG_KEEP")) << pool;
            return;
        }
    }
}

TEST(ColumnGeneration, EveryReportLayoutCarriesTheCollectedCycles) {
    std::mt19937 random(7);
    const std::string pool = GeneratePool(30, 2, 0.15, random);
    for (const char* format : {"peltov1", "peltov2"}) {
        for (const char* type : {"xml", "json"}) {
            SCOPED_TRACE(std::string(format) + " " + type);
            const Solved run =
                Solve(pool, {{"col_gen_detect", "{\"coin\": 0, \"cplex\": 0}"}}, {"-f", format, "-t", type, "-a", "2"});
            ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
            EXPECT_NE(run.result.out.find(std::string(type) == "xml" ? "<collected_cycles" : "\"collected_cycles\""),
                      std::string::npos);
        }
    }
}

// No criterion goes through branch and price: the report still lists the
// answer's exchanges.
TEST(ColumnGeneration, QuickEffectiveAloneListsItsExchanges) {
    std::mt19937 random(7);
    const std::string pool = GeneratePool(30, 2, 0.15, random);
    for (const char* optimal : {"\"quick_effective\"", "\"quick_effective:quick_effective\""}) {
        for (const char* type : {"json", "xml"}) {
            SCOPED_TRACE(std::string(optimal) + " " + type);
            const Solved run =
                Solve(pool, {{"col_gen_detect", "{\"coin\": 0, \"cplex\": 0}"}, {"optimal", optimal}}, {"-t", type});
            ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
            if (std::string(type) == "json") {
                CheckReport(run.result.out, 3, 1);
                Json::Value report;
                std::istringstream in(run.result.out);
                ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &report, nullptr));
                const Json::Value& result = report["exchange_data"][0];
                EXPECT_GT(result["two_ways"].asInt(), 0);
                EXPECT_EQ(result["chosen_cycles"].size(), result["two_ways"].asUInt());
            } else {
                EXPECT_NE(run.result.out.find("<collected_cycles"), std::string::npos);
                EXPECT_EQ(run.result.out.find("<cycle id=\"-1\"/>"), std::string::npos);
                EXPECT_NE(run.result.out.find("<cycle id=\"1\"/>"), std::string::npos);
            }
        }
    }
}

// The most a run stopped by its own limit of 2 s may take: a few tenths of a
// second past the limit on an idle machine, far more on a busy one and in
// the sanitizer's build (Debug, every allocation watched), and still less
// than the run takes without the limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kStoppedWithinSecs = 30.0;
#else
constexpr double kStoppedWithinSecs = 12.0;
#endif

// The pool takes some 20 s under forced branch and price (Release build):
// each limit ends it early.  "max_col_gen_iteration_time" stops each
// criterion's search and keeps its solution; the run's own limit ends the
// run with its error and no report, as full enumeration does.
TEST(ColumnGeneration, TimeLimitsBoundTheSearch) {
    std::mt19937 random(11);
    const std::string pool = GeneratePool(400, 4, 0.2, random);
    const struct {
        std::pair<std::string, std::string> limit;
        std::string heuristicSecs;
        bool runLimit;
    } cases[] = {
        // Five criteria, each stopped by its limit, as the log or the error
        // shows: a few seconds in all (some ten in the sanitizer's build),
        // too near the time without the limit for the clock to tell them
        // apart on a busy machine.
        {{"max_col_gen_iteration_time", "\"00:00:01\""}, "0", false},
        // The heuristic gets no more than the run has left either.  The limit
        // falls in the later criteria, where a search stopped with a
        // solution in hand was once reported as the answer.
        {{"max_run_time_secs", "2"}, "180", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit.first);
        const std::vector<std::pair<std::string, std::string>> settings = {
            c.limit, {"col_gen_detect", "{\"coin\": 0, \"cplex\": 0}"}, {"max_heuristic_time_secs", c.heuristicSecs}};
        const auto start = std::chrono::steady_clock::now();
        // Chains of three: about 15 s to finish in a Release build.
        const Solved run = Solve(pool, settings, {"-t", "json", "-a", "3"});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (c.runLimit) {
            EXPECT_LT(seconds, kStoppedWithinSecs);
            EXPECT_EQ(run.result.exitStatus, 1);
            EXPECT_NE(run.result.err.find("Time limit of 2s reached in"), std::string::npos) << run.result.err;
            EXPECT_EQ(run.result.out, "");
        } else if (run.result.exitStatus == 0) {
            // Stopped with a solution in hand: the guarantee is logged, a
            // percentage or none, under the same opening words.
            bool logged = false;
            for (const auto& line : run.log) {
                logged = logged || line.find("Abacus finishing iteration with solution within ") != std::string::npos;
            }
            EXPECT_TRUE(logged);
            CheckReport(run.result.out, 3, 3);
        } else {
            EXPECT_NE(run.result.err.find("Column generation reached its time limit without an integer solution"),
                      std::string::npos)
                << run.result.err;
        }
    }
}

TEST(ColumnGeneration, BelowTheThresholdsTheReportIsTheEnumeratedOne) {
    std::mt19937 random(5);
    const std::string pool = GeneratePool(40, 2, 0.15, random);
    for (const char* type : {"xml", "json"}) {
        const Solved shipped = Solve(pool, {}, {"-t", type});
        const Solved enumerated = Solve(pool, {{"col_gen_detect", "{\"coin\": -1, \"cplex\": -1}"}}, {"-t", type});
        ASSERT_EQ(shipped.result.exitStatus, 0) << shipped.result.err;
        EXPECT_EQ(shipped.result.out, enumerated.result.out);
    }
}

TEST(ColumnGeneration, ValuesNoSolverCanTakeAreReported) {
    const char* const script =
        "function description() return \"bad\" end\n"
        "function sense() return IPObjective.MAX end\n"
        "function op() return KidneyConstraint.GEQ end\n"
        "function all_integers() return true end\n"
        "function alt_coeff(index) return 0 end\n"
        "function limit(info) return 1 end\n"
        "function dual(store) return 1e300 end\n"
        "function objective(cycles, altruistics) local v = {} "
        "for i = 1, cycles:TotalNumberOfCycles() + altruistics do v[i] = 1 end return v end\n";
    const struct {
        const char* functions;
        const char* error;
    } cases[] = {
        {"function cycle_coeff(cycle) return 0/0 end\nfunction bound(holder) return 0 end\n",
         "gives the solver the coefficient of"},
        {"function cycle_coeff(cycle) return 1 end\nfunction bound(holder) return 1/0 end\n",
         "The row of criterion bad gives the solver the bound = inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        E2eHarness harness;
        harness.CopyRunTimeFiles();
        harness.CopyFromSource("examples/example_pool.json");
        harness.WriteFile("constraints/bad.lua", std::string(script) + c.functions);
        harness.EditFile(
            "config/app_config.json",
            {{"\"optimal\"\\s*:\\s*\"[^\"]*\"", "\"optimal\": \"quick_effective:size:bad:weight\""},
             {"\"col_gen_detect\"\\s*:\\s*\\{[^}]*\\}", "\"col_gen_detect\": {\"coin\": 0, \"cplex\": 0}"}});
        const RunResult result = harness.Run({"-i", "examples/example_pool.json"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST(ColumnGeneration, AMalformedTimeLimitIsReported) {
    std::mt19937 random(3);
    const Solved run =
        Solve(GeneratePool(12, 0, 0.3, random),
              {{"col_gen_detect", "{\"coin\": 0, \"cplex\": 0}"}, {"max_col_gen_iteration_time", "\"1:2\""}}, {});
    EXPECT_EQ(run.result.exitStatus, 1);
    EXPECT_NE(run.result.err.find("hh:mm:ss"), std::string::npos) << run.result.err;
}

}  // namespace
