// The "cplex" back-end against the "coin" back-end: the default criteria run
// in full on both, and every criterion reaches the same optimal value.

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/AlgorithmContext.h"
#include "algorithm/AlgorithmResultSet.h"
#include "CPlexKidneyAlgorithm.h"
#include "CPlexKidneyModel.h"
#include "CoinKidneyAlgorithm.h"
#include "CoinKidneyModel.h"
#include "frame/ColGenDetectorData.h"
#include "frame/CustomTimer.h"
#include "DynamicIterationHolder.h"
#include "IPAlgorithm.h"
#include "IPAlgorithmModeller.h"
#include "IPModellerFactory.h"
#include "IPStrategy.h"
#include "input/InputData.h"
#include "input/JsonParser.h"
#include "model/KidneyConstraint.h"
#include "LuaExecutor.h"
#include "frame/NumbersEqual.h"
#include "input/WeightConfig.h"

namespace {

const char* const kCriteria = "quick_effective:size:pairwise:backarc:weight";

// The back-end of the context's solver, "coin" or "cplex".
class BackEndFactory : public IPModellerFactory {
public:
    std::shared_ptr<AlgorithmModeller> Create(std::shared_ptr<AlgorithmContext> context) override {
        if (context->GetSolver() == AlgorithmContext::CPLEX) {
            return std::make_shared<IPAlgorithmModeller<CPlexKidneyModel, CPlexKidneyAlgorithm>>();
        }
        return std::make_shared<IPAlgorithmModeller<CoinKidneyModel, CoinKidneyAlgorithm>>();
    }
    std::string AvailableSolvers() const override { return "coin, cplex"; }
};

struct Outcome {
    std::vector<double> values;  // each criterion's optimal value, in list order
    std::string solverName;      // the last criterion's solver
};

// Runs the default criteria on a pool given as JSON input text.
Outcome RunCriteria(const std::string& pool, AlgorithmContext::SolverType solver, int chainLength) {
    std::istringstream in(pool);
    auto input = JsonParser().ParseStream(in);
    input->SetWeightConfig(std::make_shared<WeightConfig>());

    auto context = std::make_shared<AlgorithmContext>();
    context->SetSolver(solver);
    context->SetOptimal(kCriteria);
    context->SetMaxCycleSize(3);
    context->SetAltruisticChainLength(chainLength);
    context->SetColGenDetectorData(std::make_shared<ColGenDetectorData>());  // no column generation

    auto holder = std::make_shared<DynamicIterationHolder>();
    holder->Load(std::make_shared<LuaExecutor>(), KIDNEY_SOURCE_DIR "/constraints");
    auto algorithm = std::make_shared<IPAlgorithm>(context, std::make_shared<BackEndFactory>(), holder);
    algorithm->SetTimer(std::make_shared<CustomTimer>(0, static_cast<int64_t>(std::time(nullptr))));
    algorithm->SetInputData(input);
    algorithm->Run();

    // Each finished criterion left one row whose bound is its optimal value.
    Outcome outcome;
    for (const auto& row : algorithm->GetStrategy()->Manager().Constraints()) {
        outcome.values.push_back(row->Bound());
    }
    outcome.solverName = algorithm->GetResultSet()->Name(0);
    return outcome;
}

void ExpectSameValues(const std::string& pool, int chainLength, const std::string& what) {
    const Outcome coin = RunCriteria(pool, AlgorithmContext::COIN, chainLength);
    const Outcome cplex = RunCriteria(pool, AlgorithmContext::CPLEX, chainLength);
    ASSERT_EQ(coin.values.size(), 5u) << what;
    ASSERT_EQ(cplex.values.size(), coin.values.size()) << what;
    for (std::size_t k = 0; k < coin.values.size(); ++k) {
        EXPECT_TRUE(coin.values[k] == cplex.values[k] || NumbersEqual(coin.values[k], cplex.values[k], 1e-9))
            << what << ", criterion " << k << ": coin " << coin.values[k] << ", cplex " << cplex.values[k];
    }
    EXPECT_EQ(cplex.solverName.rfind("(CPLEX) ", 0), 0u) << cplex.solverName;
}

// A random pool in the JSON input form: pairs (donor i gives for patient
// i, some with a second donor 500 + i), altruistic donors 900 + k, each
// donor compatible with each other patient with the given chance.
std::string RandomPool(std::mt19937& random, int pairs, int altruists, double density) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> age(18, 75);
    std::uniform_int_distribution<int> score(0, 9999);
    std::ostringstream json;
    json << "{\"data\": {";
    bool first = true;
    auto donor = [&](int id, int patient, bool altruistic) {
        json << (first ? "" : ",") << "\"" << id << "\": {\"dage\": " << age(random);
        first = false;
        if (altruistic) {
            json << ", \"altruistic\": true";
        } else {
            json << ", \"sources\": [" << patient << "]";
        }
        std::ostringstream matches;
        for (int recipient = 1; recipient <= pairs; ++recipient) {
            if (recipient != patient && chance(random) < density) {
                matches << (matches.tellp() > 0 ? "," : "") << "{\"recipient\": " << recipient
                        << ", \"score\": " << score(random) / 100.0 << "}";
            }
        }
        if (matches.tellp() > 0) {  // a donor without matches has no "matches" key
            json << ", \"matches\": [" << matches.str() << "]";
        }
        json << "}";
    };
    for (int i = 1; i <= pairs; ++i) {
        donor(i, i, false);
        if (chance(random) < 0.2) {
            donor(500 + i, i, false);
        }
    }
    for (int k = 0; k < altruists; ++k) {
        donor(900 + k, 0, true);
    }
    json << "}}";
    return json.str();
}

TEST(BackEndComparison, TheExamplePoolGivesTheSameValueForEveryCriterion) {
    std::ifstream file(KIDNEY_SOURCE_DIR "/examples/example_pool.json");
    std::stringstream pool;
    pool << file.rdbuf();
    ASSERT_FALSE(pool.str().empty());
    ExpectSameValues(pool.str(), 1, "example pool");
}

TEST(BackEndComparison, SmallRandomPoolsGiveTheSameValueForEveryCriterion) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 12; ++round) {
        const int pairs = 8 + round % 7;
        const int altruists = round % 3;
        const int chainLength = 1 + round % 2;
        const std::string pool = RandomPool(random, pairs, altruists, 0.3);
        ExpectSameValues(pool, chainLength,
                         "round " + std::to_string(round) + " (" + std::to_string(pairs) + " pairs, " +
                             std::to_string(altruists) + " altruists, chains " + std::to_string(chainLength) + ")");
    }
}

}  // namespace
