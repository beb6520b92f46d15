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

namespace {

// A random pool: pairs 1..n (donor 1000 + i), altruistic donors 2000 + k.
std::string GeneratePool(int pairs, int altruists, double density, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::ostringstream out;
    out << "{\"data\": {";
    bool firstDonor = true;
    const auto matches = [&](int self) {
        std::ostringstream m;
        bool first = true;
        for (int r = 1; r <= pairs; ++r) {
            if (r == self || unit(random) >= density) continue;
            m << (first ? "" : ", ") << "{\"recipient\": " << r << ", \"score\": " << 1 + random() % 100 << "}";
            first = false;
        }
        if (first) {  // every donor matches somebody
            int r = 1 + static_cast<int>(random() % static_cast<unsigned>(pairs));
            if (r == self) r = r % pairs + 1;
            m << "{\"recipient\": " << r << ", \"score\": " << 1 + random() % 100 << "}";
        }
        return m.str();
    };
    for (int i = 1; i <= pairs; ++i) {
        out << (firstDonor ? "" : ",\n") << "\"" << 1000 + i << "\": {\"sources\": [" << i
            << "], \"dage\": " << 18 + random() % 58 << ", \"matches\": [" << matches(i) << "]}";
        firstDonor = false;
    }
    for (int k = 1; k <= altruists; ++k) {
        out << ",\n\"" << 2000 + k << "\": {\"altruistic\": true, \"dage\": " << 18 + random() % 58
            << ", \"matches\": [" << matches(0) << "]}";
    }
    out << "}}";
    return out.str();
}

struct Solved {
    RunResult result;
    std::vector<std::pair<std::string, double>> bounds;  // "Bound for iteration NAME is B"
    std::vector<std::string> log;
};

Solved Solve(const std::string& pool, const std::vector<std::pair<std::string, std::string>>& settings,
             const std::vector<std::string>& args) {
    E2eHarness harness;
    harness.CopyRunTimeFiles();
    harness.WriteFile("pool.json", pool);
    FileEdits edits = {{"\"log_level\"\\s*:\\s*\"[a-z]*\"", "\"log_level\": \"debug\""}};
    for (const auto& [key, value] : settings) {
        edits.emplace_back("\"" + key + "\"\\s*:\\s*(\\{[^}]*\\}|\"[^\"]*\"|[-0-9a-z]+)", "\"" + key + "\": " + value);
    }
    harness.EditFile("config/app_config.json", edits);
    std::vector<std::string> all = {"-i", "pool.json"};
    all.insert(all.end(), args.begin(), args.end());
    Solved run{harness.Run(all), {}, {}};
    static const std::regex bound("Bound for iteration (.*) is (.*)$");
    run.log = harness.LogRecords();
    for (const auto& record : run.log) {
        std::smatch m;
        if (std::regex_search(record, m, bound)) run.bounds.emplace_back(m[1].str(), std::stod(m[2].str()));
    }
    return run;
}

// The chosen exchanges of a JSON report share no patient and no donor, keep
// the length limits and appear among the collected cycles.
void CheckReport(const std::string& out, int cycleLimit, int chainLimit) {
    Json::Value report;
    std::istringstream in(out);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &report, nullptr)) << out;
    std::map<int, Json::Value> collected;
    for (const auto& cycle : report["collected_cycles"]) collected[cycle["id"].asInt()] = cycle;
    std::set<std::string> patients, donors;
    for (const auto& id : report["exchange_data"][0]["chosen_cycles"]) {
        ASSERT_TRUE(collected.count(id.asInt())) << "chosen cycle " << id << " is not among the collected cycles";
        const Json::Value& pairs = collected[id.asInt()]["pairs"];
        EXPECT_LE(static_cast<int>(pairs.size()), std::max(cycleLimit, chainLimit + 1));
        for (const auto& pair : pairs) {
            if (pair.isMember("patient")) {  // an altruistic donor's own entry names no patient
                EXPECT_TRUE(patients.insert(pair["patient"].asString()).second) << "patient twice: " << pair;
            }
            EXPECT_TRUE(donors.insert(pair["donor"].asString()).second) << "donor twice: " << pair;
        }
    }
}

void ExpectSameBounds(const Solved& expected, const Solved& actual) {
    ASSERT_EQ(actual.bounds.size(), expected.bounds.size());
    for (std::size_t i = 0; i < expected.bounds.size(); ++i) {
        EXPECT_EQ(actual.bounds[i].first, expected.bounds[i].first);
        const double e = expected.bounds[i].second;
        EXPECT_NEAR(actual.bounds[i].second, e, 1e-9 * std::max(1.0, std::fabs(e))) << expected.bounds[i].first;
    }
}

// How many pools: KIDNEY_CG_POOLS for a longer run, a quick sample otherwise.
int PoolCount() {
    const char* text = std::getenv("KIDNEY_CG_POOLS");
    return text ? std::atoi(text) : 120;
}

TEST(ColumnGeneration, ForcedBranchAndPriceReachesTheEnumeratedOptima) {
    const std::string forced = "{\"coin\": 0, \"cplex\": 0}";
    const std::string never = "{\"coin\": -1, \"cplex\": -1}";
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
                     std::to_string(chainLimit) + ", variant " + std::to_string(i % variants.size()));
        auto reference = variant;
        reference.emplace_back("col_gen_detect", never);
        const Solved expected = Solve(pool, reference, args);
        ASSERT_EQ(expected.result.exitStatus, 0) << expected.result.err;
        variant.emplace_back("col_gen_detect", forced);
        const Solved actual = Solve(pool, variant, args);
        ASSERT_EQ(actual.result.exitStatus, 0) << actual.result.err;
        EXPECT_EQ(actual.result.err, "");
        EXPECT_NE(actual.result.out.find("(ABACUS)"), std::string::npos);
        ExpectSameBounds(expected, actual);
        CheckReport(actual.result.out, cycleLimit, chainLimit);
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
        double mostSeconds;
    } cases[] = {
        // Five criteria, each within about its limit.
        {{"max_col_gen_iteration_time", "\"00:00:01\""}, "0", false, 30.0},
        // The heuristic gets no more than the run has left either.  The limit
        // falls in the later criteria, where a search stopped with a
        // solution in hand was once reported as the answer.
        {{"max_run_time_secs", "2"}, "180", true, 12.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit.first);
        const std::vector<std::pair<std::string, std::string>> settings = {
            c.limit, {"col_gen_detect", "{\"coin\": 0, \"cplex\": 0}"}, {"max_heuristic_time_secs", c.heuristicSecs}};
        const auto start = std::chrono::steady_clock::now();
        // Chains of three: about 15 s to finish in a Release build.
        const Solved run = Solve(pool, settings, {"-t", "json", "-a", "3"});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, c.mostSeconds);
        if (c.runLimit) {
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
