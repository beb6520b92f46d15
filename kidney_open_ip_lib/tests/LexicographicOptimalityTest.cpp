// Every criterion of the default list, solved by the COIN-OR back-end under
// the rows of the earlier ones, against an exhaustive search over every set
// of disjoint cycles and chains of small random pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ctime>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/AlgorithmContext.h"
#include "algorithm/AlgorithmResultSet.h"
#include "cycles/AllCyclesList.h"
#include "CoinKidneyAlgorithm.h"
#include "CoinKidneyModel.h"
#include "frame/CustomTimer.h"
#include "cycles/CycleEntry.h"
#include "DynamicIterationHolder.h"
#include "cycles/EntrySet.h"
#include "IPAlgorithm.h"
#include "IPAlgorithmModeller.h"
#include "IPModellerFactory.h"
#include "IPStrategy.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "input/JsonParser.h"
#include "model/KidneyConstraint.h"
#include "LuaExecutor.h"
#include "cycles/PricingCycleStrategy.h"
#include "input/WeightConfig.h"

namespace {

// Solves every criterion through the reduced-cost reduction, however few
// its columns, starting from the five columns nearest the relaxation.
class ReducingCoinAlgorithm : public CoinKidneyAlgorithm {
public:
    ReducingCoinAlgorithm() { SetReductionThreshold(0, 5); }
};

// The same, without the first solve: the proofs start from the previous
// criterion's solution, and cut the relaxation for every criterion that has
// one.
class CuttingCoinAlgorithm : public CoinKidneyAlgorithm {
public:
    CuttingCoinAlgorithm() { SetReductionThreshold(0, 5, false); }
};

template <class Algorithm>
class CoinFactory : public IPModellerFactory {
public:
    std::shared_ptr<AlgorithmModeller> Create(std::shared_ptr<AlgorithmContext>) override {
        return std::make_shared<IPAlgorithmModeller<CoinKidneyModel, Algorithm>>();
    }
    std::string AvailableSolvers() const override { return "coin"; }
};

std::shared_ptr<InputData> Parse(const std::string& pool) {
    std::istringstream in(pool);
    auto input = JsonParser().ParseStream(in);
    input->SetWeightConfig(std::make_shared<WeightConfig>());
    return input;
}

// How the criteria are solved: over every column, through the reduction,
// through the reduction with cuts for every criterion.
enum class Route { kWhole, kReduced, kCut };

std::string RouteName(Route route) {
    return route == Route::kWhole ? "whole" : route == Route::kReduced ? "reduced" : "cut";
}

// Runs the default criteria on a pool and answers the run.
std::unique_ptr<IPAlgorithm> RunCriteria(const std::shared_ptr<InputData>& input, int cycleLength, int chainLength,
                                         Route route) {
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(cycleLength);
    context->SetAltruisticChainLength(chainLength);
    context->SetColGenDetectorData(nullptr);
    auto holder = std::make_shared<DynamicIterationHolder>();
    holder->Load(std::make_shared<LuaExecutor>(), std::string(KIDNEY_SOURCE_DIR) + "/constraints");
    std::shared_ptr<IPModellerFactory> factory;
    if (route == Route::kReduced) {
        factory = std::make_shared<CoinFactory<ReducingCoinAlgorithm>>();
    } else if (route == Route::kCut) {
        factory = std::make_shared<CoinFactory<CuttingCoinAlgorithm>>();
    } else {
        factory = std::make_shared<CoinFactory<CoinKidneyAlgorithm>>();
    }
    auto algorithm = std::make_unique<IPAlgorithm>(context, factory, holder);
    algorithm->SetTimer(std::make_shared<CustomTimer>(0, static_cast<int64_t>(std::time(nullptr))));
    algorithm->SetInputData(input);
    algorithm->Run();
    return algorithm;
}

// A random pool in the JSON input form: `pairs` pairs (patient 100 + i,
// donor i + 1) and `altruists` altruistic donors (50 + k), each donor
// compatible with each other patient with the given chance.  The first
// `shared` even-numbered pairs' donors are named for the next pair's patient
// too, who then has no donor of its own.
std::string RandomPool(unsigned seed, int pairs, int altruists, double density, int shared = 0) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> score(1, 99), age(18, 75);
    std::ostringstream json;
    json << "{\"data\": {";
    const auto matches = [&](int own, int other) {
        std::string text;
        for (int r = 0; r < pairs; ++r) {
            if (100 + r != own && 100 + r != other && chance(random) < density) {
                if (!text.empty()) text += ", ";
                text += "{\"recipient\": " + std::to_string(100 + r) + ", \"score\": " + std::to_string(score(random)) +
                        "}";
            }
        }
        if (text.empty()) {  // every donor gives to someone
            int r = 100;
            while (r == own || r == other) ++r;
            text = "{\"recipient\": " + std::to_string(r) + ", \"score\": 1}";
        }
        return "[" + text + "]";
    };
    const char* separator = "";
    for (int i = 0; i < pairs; ++i) {
        const bool sharing = i % 2 == 0 && i / 2 < shared && i + 1 < pairs;
        if (i % 2 == 1 && i / 2 < shared) continue;  // its patient is named by the previous donor
        const int other = sharing ? 100 + i + 1 : -1;
        json << separator << "\"" << i + 1 << "\": {\"dage\": " << age(random) << ", \"sources\": [" << 100 + i
             << (sharing ? ", " + std::to_string(other) : std::string())
             << "], \"matches\": " << matches(100 + i, other) << "}";
        separator = ", ";
    }
    for (int k = 0; k < altruists; ++k) {
        json << ", \"" << 50 + k << "\": {\"dage\": " << age(random)
             << ", \"altruistic\": true, \"matches\": " << matches(-1, -1) << "}";
    }
    json << "}}";
    return json.str();
}

const char* const kScripts[] = {"size", "pairwise", "backarc", "weight"};

bool Close(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

// Answers whether the donor rule changed the optimum of "quick_effective"
// or of the first script criterion.
bool CheckPool(unsigned seed, int chainLength, int shared = 0, Route route = Route::kWhole) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", chain length " + std::to_string(chainLength) + ", shared " +
                 std::to_string(shared) + ", " + RouteName(route));
    const auto input = Parse(RandomPool(seed, 10, 2, 0.4, shared));
    const auto run = RunCriteria(input, 3, chainLength, route);
    IPAlgorithm& algorithm = *run;
    const std::string dir = std::string(KIDNEY_SOURCE_DIR) + "/constraints";
    const auto& rows = algorithm.GetStrategy()->Manager().Constraints();
    EXPECT_EQ(rows.size(), 5u);
    if (rows.size() != 5u) return false;

    // The columns of every model, with each criterion's coefficients.
    const auto all = algorithm.GetCycleStrategy()->GetAllCycles();
    const auto altruists = input->GetIdMapperManager()->GetAltruisticEntries();
    const int cycles = all->TotalNumberOfCycles();
    const int columns = cycles + static_cast<int>(altruists->size());
    std::vector<std::vector<double>> coefficients;
    for (const char* script : kScripts) {
        LuaExecutor executor;
        executor.Load(dir + "/" + script + ".lua");
        int nonZeros = 0;
        const auto values = executor.Objective(all.get(), static_cast<int>(altruists->size()), &nonZeros);
        coefficients.emplace_back(values.get(), values.get() + columns);
    }
    // Participants and the donors who give in each entry (a chain's last
    // donor gives to the waiting list).
    std::vector<unsigned long long> members(cycles, 0), donors(cycles, 0);
    for (int i = 0; i < cycles; ++i) {
        const auto& participants = all->GetCycle(i)->Participants();
        for (auto it = participants.Begin(); it != participants.End(); it.Next()) {
            const int donor = all->GetCycle(i)->FindDonor(*it);
            EXPECT_LT(*it, 64);
            EXPECT_TRUE(donor >= 0 && donor < 64);
            if (*it >= 64 || donor < 0 || donor >= 64) return false;
            members[i] |= 1ull << *it;
            donors[i] |= 1ull << donor;
        }
    }

    // Every set of disjoint entries in which no donor gives twice (a chain
    // holds its altruistic donor's node, so no donor starts two chains);
    // `free` also those in which a donor gives twice.
    std::vector<std::vector<int>> packings, free;
    std::vector<int> chosen;
    std::function<void(int, unsigned long long, unsigned long long)> extend = [&](int next, unsigned long long used,
                                                                                  unsigned long long gave) {
        free.push_back(chosen);
        if (gave != ~0ull) packings.push_back(chosen);
        for (int i = next; i < cycles; ++i) {
            if ((members[i] & used) == 0) {
                chosen.push_back(i);
                extend(i + 1, used | members[i], (gave & donors[i]) != 0 ? ~0ull : gave | donors[i]);
                chosen.pop_back();
            }
        }
    };
    extend(0, 0, 0);

    const auto value = [&](const std::vector<double>& c, const std::vector<int>& packing) {
        double total = 0.0;
        unsigned long long used = 0;
        for (int i : packing) {
            total += c[i];
            used |= members[i];
        }
        int k = 0;
        for (const auto& altruist : *altruists) {
            if (!(used & (1ull << altruist.first))) total += c[cycles + k];
            ++k;
        }
        return total;
    };

    // "quick_effective": the most disjoint two-way exchanges; every later
    // solution keeps at least as many effective ones.
    const auto mostTwoWays = [&](const std::vector<std::vector<int>>& among) {
        int most = 0;
        for (const auto& packing : among) {
            bool twoWays = true;
            for (int i : packing) twoWays = twoWays && all->GetCycle(i)->Size() == 2;
            if (twoWays) most = std::max(most, static_cast<int>(packing.size()));
        }
        return most;
    };
    const int matching = mostTwoWays(packings);
    EXPECT_EQ(rows[0]->Bound(), matching);
    bool ruleMatters = matching != mostTwoWays(free);
    double freeSize = -1e300;
    for (const auto& packing : free) freeSize = std::max(freeSize, value(coefficients[0], packing));
    std::vector<std::vector<int>> kept;
    for (const auto& packing : packings) {
        int effective = 0;
        for (int i : packing) {
            effective += all->GetCycle(i)->Size() == 2 || all->GetCycle(i)->ContainsEmbeddedNWays(2);
        }
        if (effective >= matching) kept.push_back(packing);
    }

    // Each script criterion: the best value among the solutions the earlier
    // criteria left.
    std::vector<int> answer;
    const auto result = algorithm.GetResultSet()->InternalResult(0);
    for (const auto& entry : *result) {
        for (int i = 0; i < cycles; ++i) {
            if (all->GetCycle(i) == entry) answer.push_back(i);
        }
    }
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
        SCOPED_TRACE(kScripts[k]);
        double best = -1e300;
        for (const auto& packing : kept) best = std::max(best, value(coefficients[k], packing));
        if (k == 0) ruleMatters = ruleMatters || !Close(best, freeSize);
        EXPECT_TRUE(Close(rows[k + 1]->Bound(), best)) << rows[k + 1]->Bound() << " against " << best;
        EXPECT_TRUE(Close(value(coefficients[k], answer), best));
        std::vector<std::vector<int>> better;
        for (const auto& packing : kept) {
            if (Close(value(coefficients[k], packing), best)) better.push_back(packing);
        }
        kept.swap(better);
    }
    unsigned long long used = 0, gave = 0;
    for (int i : answer) {
        EXPECT_EQ(members[i] & used, 0u);
        EXPECT_EQ(donors[i] & gave, 0u);
        used |= members[i];
        gave |= donors[i];
    }
    return ruleMatters;
}

TEST(LexicographicOptimalityTest, EveryCriterionMatchesAnExhaustiveSearch) {
    for (Route route : {Route::kWhole, Route::kReduced, Route::kCut}) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            CheckPool(seed, 1, 0, route);
        }
        for (unsigned seed = 11; seed <= 14; ++seed) {
            CheckPool(seed, 2, 0, route);
        }
    }
}

// Pools too large for the exhaustive search: every criterion's value is the
// same with and without the reduced-cost reduction, over cycle and chain
// limits.
TEST(LexicographicOptimalityTest, TheReductionKeepsEveryCriterionsValue) {
    const struct { int cycle, chain; } limits[] = {{2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {4, 1}};
    unsigned seed = 40;
    for (const auto& limit : limits) {
        for (int k = 0; k < 2; ++k, ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", cycle " + std::to_string(limit.cycle) + ", chain " +
                         std::to_string(limit.chain));
            const std::string pool = RandomPool(seed, 90, 6, 0.15, seed % 3 == 0 ? 2 : 0);
            const auto whole = RunCriteria(Parse(pool), limit.cycle, limit.chain, Route::kWhole);
            const auto& expected = whole->GetStrategy()->Manager().Constraints();
            for (Route route : {Route::kReduced, Route::kCut}) {
                SCOPED_TRACE(RouteName(route));
                const auto reduced = RunCriteria(Parse(pool), limit.cycle, limit.chain, route);
                const auto& actual = reduced->GetStrategy()->Manager().Constraints();
                ASSERT_EQ(actual.size(), expected.size());
                for (std::size_t r = 0; r < expected.size(); ++r) {
                    EXPECT_TRUE(Close(actual[r]->Bound(), expected[r]->Bound()))
                        << expected[r]->Name() << ": " << actual[r]->Bound() << " against " << expected[r]->Bound();
                }
            }
        }
    }
}

TEST(LexicographicOptimalityTest, WithDonorsNamedForTwoPatientsEveryDonorGivesOnce) {
    int changed = 0;
    for (unsigned seed = 21; seed <= 30; ++seed) {
        changed += CheckPool(seed, seed % 2 ? 1 : 2, 2);
    }
    // The pools are ones where the rule decides something.
    EXPECT_GE(changed, 3);
}

}  // namespace
