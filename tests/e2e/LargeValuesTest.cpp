// Large scores, and so weights of up to 1e11 a transplant and 1e13 a
// solution: branch and price reaches what full enumeration reaches,
// criterion by criterion, also where a weight is an earlier criterion's row;
// and scaling every weight changes no other criterion on either route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "E2eHarness.h"
#include "RouteComparison.h"

namespace {

// Pools of up to this many pairs are also solved by trying every set of
// exchanges (TriedByHand).
constexpr int kPairsTriedByHand = 10;

const std::vector<const char*> kCriteria = {"\"weight:size:pairwise:backarc\"", "\"weight:size\"",
                                            "\"weight:backarc:size\"", "\"size:weight:pairwise\""};

// One generated pool on both routes; each pool has draws of its own, so that
// a pool that once showed a fault is solved again by its number.
void ComparePool(int i) {
    const std::vector<Settings> variants = {
        {},
        {{"solver", "\"cplex\""}},
        {{"max_heuristic_time_secs", "0"}},
        {{"max_heuristic_time_secs", "0"}, {"strong_branching_candidates", "3"}},
        {{"solver", "\"cplex\""}, {"max_heuristic_time_secs", "0"}, {"pricing_steps", "1"}},
        {{"pricing_steps", "0"}},
    };
    std::mt19937 random(static_cast<unsigned>(1000 + i));
    const int pairs = 20 + static_cast<int>(random() % 41);
    const int altruists = static_cast<int>(random() % 4);
    const int cycleLimit = 2 + static_cast<int>(random() % 3);
    const int chainLimit = static_cast<int>(random() % 3);
    const double density = 0.05 + 0.2 * std::uniform_real_distribution<double>(0.0, 1.0)(random) * 30.0 / pairs;
    // Scores of 1e2 to 1e6 times the usual: weights of 1e7 to 1e11 a transplant.
    const double scale = std::pow(10.0, 2 + i % 5);
    const std::string pool = GeneratePool(pairs, altruists, density, random, scale);
    Settings variant = variants[static_cast<std::size_t>(i) % variants.size()];
    variant.emplace_back("optimal", kCriteria[static_cast<std::size_t>(i / 5) % kCriteria.size()]);
    const std::vector<std::string> args = {"-c",  std::to_string(cycleLimit), "-a", std::to_string(chainLimit), "-t",
                                           "json"};
    SCOPED_TRACE("pool " + std::to_string(i) + ": " + std::to_string(pairs) + " pairs, " + std::to_string(altruists) +
                 " altruists, -c " + std::to_string(cycleLimit) + " -a " + std::to_string(chainLimit) +
                 ", scores times " + std::to_string(scale) + ", variant " + std::to_string(i % variants.size()) +
                 ", criteria " + variant.back().second + ", seed " + std::to_string(i));
    CompareRoutes(pool, variant, args, i, cycleLimit, chainLimit);
}

// The sanitizer's build, several times slower, looks at a third of the
// quick sample: it looks for memory faults, which a few pools show.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kShare = 3;
#else
constexpr int kShare = 1;
#endif

TEST(LargeValues, BranchAndPriceReachesTheEnumeratedOptimaOnScaledScores) {
    const int pools = PoolCount(30) / kShare;
    for (int i = 0; i < pools; ++i) ComparePool(i);
}

// Every criterion's optimum found by trying every set of disjoint exchanges
// in the report's list of all cycles and chains, criterion after criterion
// in the list's order (each maximised over the sets that reach the earlier
// ones' optima): a reference that no linear programme stands behind, for
// pools of a few pairs.
std::vector<std::pair<std::string, double>> TriedByHand(const std::string& out, std::string criteria) {
    struct Exchange {
        std::vector<double> values;  // one per criterion
        std::vector<int> people;     // patients and donors
    };
    criteria.erase(std::remove(criteria.begin(), criteria.end(), '"'), criteria.end());
    std::vector<std::string> names;
    std::istringstream list(criteria);
    for (std::string name; std::getline(list, name, ':');) names.push_back(name);

    Json::Value report;
    std::istringstream in(out);
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &report, nullptr)) << out;
    std::vector<Exchange> exchanges;
    for (const auto& cycle : report["all_cycles"]) {
        const Json::Value& pairs = cycle["pairs"];
        const bool chain = cycle.get("altruistic", false).asBool();
        Exchange exchange;
        for (const auto& name : names) {
            const double value = name == "weight"    ? cycle["weight"].asDouble()
                                 : name == "backarc" ? cycle["backarcs"].asDouble()
                                 : name == "size"    ? static_cast<double>(pairs.size())
                                                     : (pairs.size() == 2 && !chain ? 1.0 : 0.0);
            exchange.values.push_back(value);
        }
        for (const auto& pair : pairs) {
            // patients and donors share no numbers in the generated pools
            if (pair.isMember("patient")) exchange.people.push_back(pair["patient"].asInt());
            exchange.people.push_back(pair["donor"].asInt());
        }
        exchanges.push_back(exchange);
    }
    // a better than b, the first criterion that tells them apart deciding
    const auto better = [](const std::vector<double>& a, const std::vector<double>& b) {
        for (std::size_t k = 0; k < a.size(); ++k) {
            const double slack = 1e-12 * std::max(1.0, std::fabs(b[k]));
            if (a[k] > b[k] + slack) return true;
            if (a[k] < b[k] - slack) return false;
        }
        return false;
    };
    std::vector<double> best(names.size(), 0.0), sum(names.size(), 0.0);
    std::set<int> used;
    const auto tryFrom = [&](std::size_t first, const auto& self) -> void {
        if (better(sum, best)) best = sum;
        for (std::size_t i = first; i < exchanges.size(); ++i) {
            const Exchange& exchange = exchanges[i];
            if (std::any_of(exchange.people.begin(), exchange.people.end(), [&](int p) { return used.count(p); })) {
                continue;
            }
            used.insert(exchange.people.begin(), exchange.people.end());
            for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += exchange.values[k];
            self(i + 1, self);
            for (std::size_t k = 0; k < sum.size(); ++k) sum[k] -= exchange.values[k];
            for (int p : exchange.people) used.erase(p);
        }
    };
    tryFrom(0, tryFrom);
    std::vector<std::pair<std::string, double>> bounds;
    for (std::size_t k = 0; k < names.size(); ++k) bounds.emplace_back(names[k], best[k]);
    return bounds;
}

// The cplex setting's full enumeration against the coin setting's on pool
// i: 5 to 60 pairs, altruistic donors on odd pools, scores times 1e2 to 1e8
// (weights of up to 1e13 a transplant; the larger scales on pools small
// enough that no value reaches the solvers' limit of 1e14), three score
// values on half the pools (ThreeScores), criteria lists with
// the weight before other criteria: the same bound for every criterion, and
// a valid report.
void CompareEnumerations(int i, bool ties) {
    std::mt19937 random(static_cast<unsigned>(5000 + i));
    const double scale = std::pow(10.0, 2 + i % 7);
    const int mostPairs = std::min(60, static_cast<int>(9e13 / (1.03e5 * scale)));
    const int pairs = 5 + static_cast<int>(random() % static_cast<unsigned>(mostPairs - 4));
    const int altruists = i % 2 == 0 ? 0 : 1 + static_cast<int>(random() % 3);
    const int cycleLimit = 2 + static_cast<int>(random() % 3);
    const int chainLimit = altruists == 0 ? 0 : 1 + static_cast<int>(random() % 3);
    const double density = 0.05 + 0.3 * std::uniform_real_distribution<double>(0.0, 1.0)(random) * 20.0 / pairs;
    const std::string drawn = GeneratePool(pairs, altruists, density, random, scale);
    const std::string pool = ties ? ThreeScores(drawn, scale) : drawn;
    const char* criteria = kCriteria[static_cast<std::size_t>(i / 12) % kCriteria.size()];
    const std::vector<std::string> args = {"-c",  std::to_string(cycleLimit), "-a", std::to_string(chainLimit), "-t",
                                           "json"};
    SCOPED_TRACE("pool " + std::to_string(i) + ": " + std::to_string(pairs) + " pairs, " + std::to_string(altruists) +
                 " altruists, -c " + std::to_string(cycleLimit) + " -a " + std::to_string(chainLimit) +
                 ", scores times " + std::to_string(scale) + (ties ? " (three values)" : "") + ", criteria " +
                 criteria);
    const auto settings = [criteria](const char* solver) {
        return Settings{{"optimal", criteria}, {"col_gen_detect", kNoColumnGeneration}, {"solver", solver}};
    };
    const Solved coin = Solve(pool, settings("\"coin\""), args);
    const Solved cplex = Solve(pool, settings("\"cplex\""), args);
    ASSERT_EQ(coin.result.exitStatus, 0) << coin.result.err;
    ASSERT_EQ(cplex.result.exitStatus, 0) << cplex.result.err;
    EXPECT_NE(cplex.result.out.find("(CPLEX)"), std::string::npos);
    ExpectSameBounds(coin, cplex);
    CheckReport(cplex.result.out, cycleLimit, chainLimit);
    if (pairs <= kPairsTriedByHand) {
        Solved byHand;
        byHand.bounds = TriedByHand(cplex.result.out, criteria);
        ExpectSameBounds(byHand, cplex);
    }
}

// Pool 97 with its scores as drawn (times 1e8, 5 pairs, 3 altruistic
// donors) is solved in every sample: there the coin setting's enumeration,
// with the weight's row held to Clp's absolute tolerance, once stopped
// without a proof; and pool 6 with three score values (times 1e8), where
// the weight's row, scaled to a largest coefficient of 1 to 2, was held to
// Clp's tolerance of 1e-7 of that coefficient, and a solution short of the
// weight by some age terms passed it.  Pools 33, 797, 804, 1014 and 1581
// with three score values (times 1e7 to 1e8), where the strict tolerance
// did not help: on 33 the cplex setting's enumeration called the backarc
// criterion infeasible from the start, on 797 its solution was short of the
// weight by 2409 in 1.7e12 and the strict solve then found none, on 804 the
// coin setting's likewise for the pairwise criterion after the weight; on
// 1014 (cplex) and 1581 (coin) the widened relaxation's best solutions of
// the top value are all short of the weight but one of the next value is
// not (ExactRowSearch).
TEST(LargeValues, CplexEnumerationReachesTheCoinEnumerationOnScaledScores) {
    const int pools = PoolCount(60) / kShare;
    for (int i = 0; i < pools; ++i) CompareEnumerations(i, i / 6 % 2 == 0);
    CompareEnumerations(97, false);
    for (int i : {6, 33, 797, 804, 1014, 1581}) CompareEnumerations(i, true);
}

// A two-way exchange of pairs 1 and 2 (scores 1.5e9) and a three-way of
// pairs 1, 3 and 4 (scores 1e9) weigh 3e12 alike but for their donors' age
// terms, which make the two-way 2 heavier.  The weight takes the two-way;
// the size after it cannot take the three-way, 2 short of the weight (a
// share of 7e-13 of it), on any route or setting.
TEST(LargeValues, ALaterCriterionKeepsTheWeightToTheUnitOnEveryRoute) {
    const std::string pool = R"({"data": {
        "1001": {"sources": [1], "dage": 18, "matches": [{"recipient": 2, "score": 1.5e9},
                                                         {"recipient": 3, "score": 1e9}]},
        "1002": {"sources": [2], "dage": 40, "matches": [{"recipient": 1, "score": 1.5e9}]},
        "1003": {"sources": [3], "dage": 39, "matches": [{"recipient": 4, "score": 1e9}]},
        "1004": {"sources": [4], "dage": 67, "matches": [{"recipient": 1, "score": 1e9}]}}})";
    const std::vector<std::string> args = {"-c", "3", "-a", "0", "-t", "json"};
    for (const char* solver : {"\"coin\"", "\"cplex\""}) {
        for (const char* route : {kNoColumnGeneration, kForcedColumnGeneration}) {
            SCOPED_TRACE(std::string("solver ") + solver + ", col_gen_detect " + route);
            const Solved run =
                Solve(pool, {{"optimal", "\"weight:size\""}, {"col_gen_detect", route}, {"solver", solver}}, args);
            ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
            const std::vector<std::pair<std::string, double>> expected = {{"weight", 3000000004608.0}, {"size", 2.0}};
            EXPECT_EQ(run.bounds, expected);
            ExpectReportKeepsTheWeight(run);
        }
    }
}

// Pool i of the kind where exchanges of the same size differ in weight by
// their donors' age terms alone: 8 to 25 pairs and 1 to 3 altruistic
// donors, scores of three values times 1e7, 1e8 or 5e8 (1e7 to 1.5e9),
// chains of two and three, the weight first.  Every route and setting (full
// enumeration and branch and price, coin and cplex) reaches the bounds of
// the coin setting's enumeration, which on pools of up to
// kPairsTriedByHand pairs are those of trying every set by hand, and every
// report's weight is the weight's logged value.
void CompareFewScoreValues(int i) {
    std::mt19937 random(static_cast<unsigned>(9000 + i));
    const double scale = std::vector<double>{1e7, 1e8, 5e8}[static_cast<std::size_t>(i % 3)];
    const int pairs = 8 + static_cast<int>(random() % 18);
    const int altruists = 1 + static_cast<int>(random() % 3);
    const int cycleLimit = 3 + static_cast<int>(random() % 2);
    const int chainLimit = 2 + static_cast<int>(random() % 2);
    const double density = 0.08 + 0.25 * std::uniform_real_distribution<double>(0.0, 1.0)(random) * 10.0 / pairs;
    const std::string pool = ThreeScores(GeneratePool(pairs, altruists, density, random, scale), scale);
    const char* criteria = i / 2 % 2 == 0 ? "\"weight:size\"" : "\"weight:size:pairwise\"";
    const std::vector<std::string> args = {"-c",  std::to_string(cycleLimit), "-a", std::to_string(chainLimit), "-t",
                                           "json"};
    SCOPED_TRACE("pool " + std::to_string(i) + ": " + std::to_string(pairs) + " pairs, " + std::to_string(altruists) +
                 " altruists, -c " + std::to_string(cycleLimit) + " -a " + std::to_string(chainLimit) +
                 ", three scores times " + std::to_string(scale) + ", criteria " + criteria);
    const auto settings = [criteria](const char* solver, const char* route) {
        return Settings{{"optimal", criteria}, {"col_gen_detect", route}, {"solver", solver}};
    };
    const Solved reference = Solve(pool, settings("\"coin\"", kNoColumnGeneration), args);
    ASSERT_EQ(reference.result.exitStatus, 0) << reference.result.err;
    ExpectReportKeepsTheWeight(reference);
    if (pairs <= kPairsTriedByHand) {
        Solved byHand;
        byHand.bounds = TriedByHand(reference.result.out, criteria);
        ExpectSameBounds(byHand, reference);
    }
    const std::vector<std::pair<const char*, const char*>> others = {{"\"cplex\"", kNoColumnGeneration},
                                                                     {"\"coin\"", kForcedColumnGeneration},
                                                                     {"\"cplex\"", kForcedColumnGeneration}};
    for (const auto& [solver, route] : others) {
        SCOPED_TRACE(std::string("solver ") + solver + ", col_gen_detect " + route);
        const Solved run = Solve(pool, settings(solver, route), args, {}, "pool.json", i);
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
        ExpectSameBounds(reference, run);
        ExpectReportKeepsTheWeight(run);
    }
}

TEST(LargeValues, EveryRouteKeepsTheWeightWhereScoresTakeFewValues) {
    const int pools = PoolCount(40) / kShare;
    for (int i = 0; i < pools; ++i) CompareFewScoreValues(i);
}

// Scores, the age bonus and the age term all times 1e6 scale every weight by
// exactly 1e6: the weight criterion's optimum scales, and the criteria after
// it, held by its row, keep their values.
TEST(LargeValues, ScalingEveryWeightScalesTheWeightAndLeavesTheOtherCriteria) {
    const double scale = 1e6;
    const std::string weights =
        "{\"age_weight\": 3, \"overall_factor\": 1000, \"points_for_age_difference_under\": 20, "
        "\"max_age_diff\": 70, \"age_formula_factor\": 1}";
    const std::string scaledWeights =
        "{\"age_weight\": 3e6, \"overall_factor\": 1000, \"points_for_age_difference_under\": 20, "
        "\"max_age_diff\": 70, \"age_formula_factor\": 1e6}";
    std::mt19937 random(7);
    // Eleven pools in the quick sample (the sanitizer's build: three): on the
    // last, branch and price once failed at a node it could not decide.
    const int pools = PoolCount(110) / 10 / kShare;
    for (int i = 0; i < pools; ++i) {
        const int pairs = 20 + static_cast<int>(random() % 31);
        const int altruists = static_cast<int>(random() % 3);
        const int cycleLimit = 3 + static_cast<int>(random() % 2);
        const int chainLimit = static_cast<int>(random() % 3);
        const double density = 0.05 + 0.2 * std::uniform_real_distribution<double>(0.0, 1.0)(random) * 30.0 / pairs;
        std::mt19937 draws = random;
        const std::string pool = GeneratePool(pairs, altruists, density, draws);
        const std::string scaled = GeneratePool(pairs, altruists, density, random, scale);
        const std::vector<std::string> args = {
            "-c", std::to_string(cycleLimit), "-a", std::to_string(chainLimit), "-t", "json"};
        const char* solver = i % 2 == 0 ? "\"coin\"" : "\"cplex\"";
        for (const char* route : {kNoColumnGeneration, kForcedColumnGeneration}) {
            SCOPED_TRACE("pool " + std::to_string(i) + ", col_gen_detect " + route + ", solver " + solver);
            const Settings settings = {
                {"optimal", "\"weight:size:pairwise:backarc\""}, {"col_gen_detect", route}, {"solver", solver}};
            const Solved plain = Solve(pool, settings, args, {{"config/weight.json", weights}}, "pool.json", i);
            const Solved large = Solve(scaled, settings, args, {{"config/weight.json", scaledWeights}}, "pool.json", i);
            ASSERT_EQ(plain.result.exitStatus, 0) << plain.result.err;
            ASSERT_EQ(large.result.exitStatus, 0) << large.result.err;
            ASSERT_EQ(large.bounds.size(), plain.bounds.size());
            for (std::size_t k = 0; k < plain.bounds.size(); ++k) {
                const auto& [name, value] = plain.bounds[k];
                EXPECT_EQ(large.bounds[k].first, name);
                const double expected = name == "weight" ? value * scale : value;
                EXPECT_NEAR(large.bounds[k].second, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << name;
            }
        }
    }
}

}  // namespace
