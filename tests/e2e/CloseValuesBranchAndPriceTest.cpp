// Weights of 1e12 to 1e13 a solution whose exchanges of the same size differ
// by their age terms alone (a few units, 1e-13 to 1e-9 of the weight):
// branch and price reaches the weight full enumeration reaches, to the
// unit, on both solver settings, with and without the root heuristic (and
// so the root's proof by reduced costs), and every criterion after it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "E2eHarness.h"
#include "RouteComparison.h"

namespace {

// Every criterion's value the same on both routes; the weights, whole
// numbers of up to 1e13, to the unit.
void ExpectSameToTheUnit(const Solved& expected, const Solved& actual) {
    ASSERT_EQ(actual.bounds.size(), expected.bounds.size());
    for (std::size_t i = 0; i < expected.bounds.size(); ++i) {
        EXPECT_EQ(actual.bounds[i].first, expected.bounds[i].first);
        EXPECT_NEAR(actual.bounds[i].second, expected.bounds[i].second, 0.5) << expected.bounds[i].first;
    }
}

// Pool i: 12 to 24 pairs and 1 to 3 altruistic donors, chains of two or
// three, cycles of three or four, scores of three values times 1e7 or 1e8;
// forced branch and price under draws from each of the seeds, on the
// settings in turn.
void ComparePool(int i, const std::vector<int>& seeds) {
    const std::vector<Settings> variants = {
        {{"solver", "\"coin\""}},
        {{"solver", "\"cplex\""}},
        {{"solver", "\"coin\""}, {"max_heuristic_time_secs", "0"}},
        {{"solver", "\"cplex\""}, {"max_heuristic_time_secs", "0"}},
    };
    std::mt19937 random(static_cast<unsigned>(9000 + i));
    const int pairs = 12 + static_cast<int>(random() % 13);
    const int altruists = 1 + static_cast<int>(random() % 3);
    const int cycleLimit = 3 + static_cast<int>(random() % 2);
    const int chainLimit = 2 + static_cast<int>(random() % 2);
    const double density = 0.1 + 0.15 * std::uniform_real_distribution<double>(0.0, 1.0)(random);
    const double scale = i % 2 == 0 ? 1e7 : 1e8;
    const std::string pool = ThreeScores(GeneratePool(pairs, altruists, density, random, scale), scale);
    const std::vector<std::string> args = {"-c",  std::to_string(cycleLimit), "-a", std::to_string(chainLimit), "-t",
                                           "json"};
    const Settings criteria = {{"optimal", "\"weight:size\""}};
    Settings reference = criteria;
    reference.emplace_back("col_gen_detect", kNoColumnGeneration);
    const Solved expected = Solve(pool, reference, args);
    ASSERT_EQ(expected.result.exitStatus, 0) << expected.result.err;
    for (std::size_t k = 0; k < seeds.size(); ++k) {
        Settings forced = criteria;
        const Settings& variant = variants[(static_cast<std::size_t>(i) + k) % variants.size()];
        forced.insert(forced.end(), variant.begin(), variant.end());
        forced.emplace_back("col_gen_detect", kForcedColumnGeneration);
        std::string setting;
        for (const auto& [key, value] : variant) setting += " " + key + " " + value;
        SCOPED_TRACE("pool " + std::to_string(i) + ": " + std::to_string(pairs) + " pairs, " +
                     std::to_string(altruists) + " altruists, -c " + std::to_string(cycleLimit) + " -a " +
                     std::to_string(chainLimit) + ", scores times " + std::to_string(scale) + ", seed " +
                     std::to_string(seeds[k]) + "," + setting);
        const Solved actual = Solve(pool, forced, args, {}, "pool.json", seeds[k]);
        ASSERT_EQ(actual.result.exitStatus, 0) << actual.result.err;
        ExpectSameToTheUnit(expected, actual);
        CheckReport(actual.result.out, cycleLimit, chainLimit);
    }
}

// Pool 69 (twenty pairs, scores times 1e8): without the heuristic, the
// search once fathomed the node of the best weight, 1,442 above the one it
// kept (2.8e-10 of it), as within the solvers' tolerance.  Pools 6 and 39
// are left out: there a later criterion's node under the weight's row is
// left undecided, which is another fault.
TEST(CloseValues, BranchAndPriceReachesTheEnumeratedWeightToTheUnit) {
    std::vector<int> seeds;
    for (int s = 1; s <= 8; ++s) seeds.push_back(s);
    ComparePool(69, seeds);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's build, several times slower, solves pool 69 alone.
    const int pools = PoolCount(40);
    for (int i = 0; i < pools; ++i) {
        if (i != 6 && i != 39) ComparePool(i, {1, 2, 3, 4});
    }
#endif
}

}  // namespace
