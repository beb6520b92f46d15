// Criteria whose values are negative: all-negative scores, mixed signs and
// weight files with negative factors.  No optimum may depend on the sign of
// the objective: full enumeration and branch and price, on both solver
// settings, reach the same values, and on tiny pools those of a brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "E2eHarness.h"
#include "RouteComparison.h"

namespace {

// One compatibility of a pool: the donor of pair `from` gives to the patient
// of pair `to`.
struct Arc {
    int from;
    int to;
    int score;
};

struct Pool {
    std::string json;
    std::vector<Arc> arcs;  // between pairs only
    int pairs = 0;
};

// A random JSON pool with scores drawn from [low, high]: pairs 1..n (donor
// 1000 + i), altruistic donors 2000 + k.
Pool MakePool(int pairs, int altruists, double density, int low, int high, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> score(low, high);
    Pool pool;
    pool.pairs = pairs;
    std::ostringstream out;
    out << "{\"data\": {";
    const auto matches = [&](int self) {
        std::ostringstream m;
        bool first = true;
        for (int r = 1; r <= pairs; ++r) {
            // Every donor matches somebody.
            const bool last = first && r == (self == pairs ? pairs - 1 : pairs);
            if (r == self || (!last && unit(random) >= density)) continue;
            const int s = score(random);
            if (self > 0) pool.arcs.push_back({self, r, s});
            m << (first ? "" : ", ") << "{\"recipient\": " << r << ", \"score\": " << s << "}";
            first = false;
        }
        return m.str();
    };
    for (int i = 1; i <= pairs; ++i) {
        out << (i == 1 ? "" : ",\n") << "\"" << 1000 + i << "\": {\"sources\": [" << i
            << "], \"dage\": " << 18 + random() % 58 << ", \"matches\": [" << matches(i) << "]}";
    }
    for (int k = 1; k <= altruists; ++k) {
        out << ",\n\"" << 2000 + k << "\": {\"altruistic\": true, \"dage\": " << 18 + random() % 58
            << ", \"matches\": [" << matches(0) << "]}";
    }
    out << "}}";
    pool.json = out.str();
    return pool;
}

// A transplant weighs its score alone: no age points, no tie-breaker.
const char* const kScoreIsWeight =
    R"({"age_weight": 0, "overall_factor": 1, "points_for_age_difference_under": 20, "max_age_diff": 0,
        "age_formula_factor": 0})";

// The lexicographic optimum of "size" and "weight" (in the given order) over
// every set of disjoint cycles of at most `cycleLimit` pairs, under
// kScoreIsWeight and without altruistic donors: (criterion, value).
std::vector<std::pair<std::string, double>> BruteForce(const Pool& pool, const std::vector<std::string>& criteria,
                                                       int cycleLimit) {
    std::map<std::pair<int, int>, int> score;
    for (const Arc& arc : pool.arcs) score[{arc.from, arc.to}] = arc.score;
    struct Cycle {
        std::vector<int> members;
        int weight;
    };
    // Each cycle once, from its smallest pair.
    std::vector<std::vector<Cycle>> byFirst(static_cast<std::size_t>(pool.pairs) + 2);
    std::vector<int> path;
    const auto extend = [&](const auto& self, int weight) -> void {
        const int first = path.front();
        const int last = path.back();
        const auto back = score.find({last, first});
        if (path.size() >= 2 && back != score.end()) {
            byFirst[static_cast<std::size_t>(first)].push_back({path, weight + back->second});
        }
        if (static_cast<int>(path.size()) == cycleLimit) return;
        for (int next = first + 1; next <= pool.pairs; ++next) {
            const auto arc = score.find({last, next});
            if (arc == score.end() || std::find(path.begin(), path.end(), next) != path.end()) continue;
            path.push_back(next);
            self(self, weight + arc->second);
            path.pop_back();
        }
    };
    for (int first = 1; first <= pool.pairs; ++first) {
        path = {first};
        extend(extend, 0);
    }
    const auto values = [&](int size, int weight) {
        std::vector<double> v;
        for (const auto& name : criteria) v.push_back(name == "size" ? size : weight);
        return v;
    };
    std::vector<double> best = values(0, 0);
    std::vector<char> used(static_cast<std::size_t>(pool.pairs) + 2, 0);
    const auto pack = [&](const auto& self, int pair, int size, int weight) -> void {
        if (pair > pool.pairs) {
            best = std::max(best, values(size, weight));
            return;
        }
        self(self, pair + 1, size, weight);
        if (used[static_cast<std::size_t>(pair)]) return;
        for (const Cycle& cycle : byFirst[static_cast<std::size_t>(pair)]) {
            if (std::any_of(cycle.members.begin(), cycle.members.end(),
                            [&](int m) { return used[static_cast<std::size_t>(m)]; }))
                continue;
            for (int m : cycle.members) used[static_cast<std::size_t>(m)] = 1;
            self(self, pair + 1, size + static_cast<int>(cycle.members.size()), weight + cycle.weight);
            for (int m : cycle.members) used[static_cast<std::size_t>(m)] = 0;
        }
    };
    pack(pack, 1, 0, 0);
    std::vector<std::pair<std::string, double>> optimum;
    for (std::size_t i = 0; i < criteria.size(); ++i) optimum.emplace_back(criteria[i], best[i]);
    return optimum;
}

std::string Joined(const std::vector<std::string>& criteria) {
    std::string text;
    for (const auto& name : criteria) text += (text.empty() ? "" : ":") + name;
    return text;
}

// The pool on both routes and both solver settings, branch and price under
// the seeds 1 to `bpRuns` of its random draws on each: every run succeeds,
// every report of branch and price is valid; answers every run.
std::vector<Solved> SolveEverywhere(const std::string& pool, const std::vector<std::string>& criteria, int cycleLimit,
                                    int chainLimit, const std::string& weightFile, int bpRuns) {
    const std::vector<std::string> args = {"-c",  std::to_string(cycleLimit), "-a", std::to_string(chainLimit), "-t",
                                           "json"};
    std::vector<std::pair<std::string, std::string>> files;
    if (!weightFile.empty()) files.emplace_back("config/weight.json", weightFile);
    std::vector<Solved> runs;
    for (const char* solver : {"\"coin\"", "\"cplex\""}) {
        for (const char* route : {kNoColumnGeneration, kForcedColumnGeneration}) {
            const bool forced = route == kForcedColumnGeneration;
            for (int run = 0; run < (forced ? bpRuns : 1); ++run) {
                const int seed = forced ? run + 1 : kNoSeed;
                SCOPED_TRACE(std::string(solver) +
                             (forced ? " branch and price, seed " + std::to_string(seed) : " enumeration"));
                const Settings settings = {
                    {"solver", solver}, {"col_gen_detect", route}, {"optimal", "\"" + Joined(criteria) + "\""}};
                runs.push_back(Solve(pool, settings, args, files, "pool.json", seed));
                const RunResult& result = runs.back().result;
                EXPECT_EQ(result.exitStatus, 0) << result.err;
                EXPECT_EQ(result.err, "");
                EXPECT_EQ(result.out.find("(ABACUS)") != std::string::npos, forced);
                if (forced) CheckReport(result.out, cycleLimit, chainLimit);
            }
        }
    }
    return runs;
}

TEST(NegativeValues, EveryRouteReachesTheBruteForceOptimumOnTinyPools) {
    struct Case {
        const char* name;
        std::vector<std::string> criteria;
        int low, high;
    };
    const std::vector<Case> cases = {
        {"all scores negative, size first", {"size", "weight"}, -100, -1},
        {"mixed signs, weight first", {"weight", "size"}, -60, 40},
        {"mixed signs, weight alone", {"weight"}, -60, 40},
    };
    std::mt19937 random(33);
    for (const Case& c : cases) {
        for (int p = 0; p < 2; ++p) {
            const Pool pool = MakePool(9, 0, 0.4, c.low, c.high, random);
            SCOPED_TRACE(std::string(c.name) + ", pool " + std::to_string(p));
            const auto optimum = BruteForce(pool, c.criteria, 3);
            for (const Solved& run : SolveEverywhere(pool.json, c.criteria, 3, 0, kScoreIsWeight, 2)) {
                ASSERT_EQ(run.bounds.size(), optimum.size());
                for (std::size_t i = 0; i < optimum.size(); ++i) {
                    EXPECT_EQ(run.bounds[i].first, optimum[i].first);
                    EXPECT_NEAR(run.bounds[i].second, optimum[i].second, 1e-6) << optimum[i].first;
                }
            }
        }
    }
}

TEST(NegativeValues, BranchAndPriceMeetsFullEnumerationOnBothSolvers) {
    struct Case {
        const char* name;
        std::vector<std::string> criteria;
        int low, high;
        std::string weightFile;  // the shipped one when empty
        int cycleLimit, chainLimit, altruists;
    };
    const std::vector<Case> cases = {
        {"all scores negative", {"quick_effective", "size", "pairwise", "backarc", "weight"}, -100, -1, "", 3, 1, 1},
        {"all scores negative, size then weight", {"size", "weight"}, -100, -1, "", 4, 2, 2},
        {"mixed signs, weight alone", {"weight"}, -50, 50, "", 3, 2, 2},
        {"no score weight, tie-breaker negated",
         {"quick_effective", "size", "pairwise", "backarc", "weight"},
         1,
         100,
         R"({"age_weight": 3, "overall_factor": 0, "points_for_age_difference_under": 20, "max_age_diff": 70,
             "age_formula_factor": -1})",
         3,
         1,
         1},
        // The lowest score weighs most: no limit of the shipped script holds.
        {"negative overall factor on negative scores",
         {"weight"},
         -100,
         -1,
         R"({"age_weight": -3, "overall_factor": -1000, "points_for_age_difference_under": 20, "max_age_diff": 70,
             "age_formula_factor": 1})",
         3,
         2,
         1},
        {"negative overall factor, size then weight",
         {"size", "weight"},
         1,
         100,
         R"({"age_weight": 3, "overall_factor": -1000, "points_for_age_difference_under": 20, "max_age_diff": 70,
             "age_formula_factor": 1})",
         3,
         1,
         1},
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        const Pool pool = MakePool(40, c.altruists, 0.1, c.low, c.high, random);
        SCOPED_TRACE(c.name);
        const std::vector<Solved> runs =
            SolveEverywhere(pool.json, c.criteria, c.cycleLimit, c.chainLimit, c.weightFile, 2);
        // Every script criterion logs its bound (the built-in matching none).
        ASSERT_EQ(runs.front().bounds.size(),
                  c.criteria.size() - static_cast<std::size_t>(c.criteria.front() == "quick_effective"));
        for (const Solved& run : runs) ExpectSameBounds(runs.front(), run);
    }
}

}  // namespace
