// The maximum pairwise matchings.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "BruteForceExchanges.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleListUtils.h"
#include "matching/DirectPairwiseAlgorithm.h"
#include "cycles/EntrySet.h"
#include "frame/KidneyException.h"
#include "matching/PairwiseAlgorithm.h"
#include "model/DonorRows.h"
#include "cycles/PricingCycleStrategy.h"
#include "PoolBuilder.h"

namespace {

std::shared_ptr<AlgorithmContext> Context(int chainLength) {
    auto context = std::make_shared<AlgorithmContext>();
    context->SetAltruisticChainLength(chainLength);
    return context;
}

// The exchanges of a result as sets of external patient ids.
std::set<std::set<int>> Exchanges(const CycleList& result, const PoolBuilder& pool) {
    // Maps each participant to its external patient id, so an altruist's chain shows its node
    // (e.g. {3, 99}) and the sets compare results whatever donor or order was used.
    const auto mapper = pool.input->GetIdMapperManager()->GetPatientMapper();
    std::set<std::set<int>> exchanges;
    for (const auto& entry : result) {
        std::set<int> members;
        for (auto it = entry->Participants().Begin(); it != entry->Participants().End(); it.Next()) {
            members.insert(mapper->GetExternal(*it));
        }
        exchanges.insert(members);
    }
    return exchanges;
}

// The direct matching needs only data and a context, no cycle strategy.
std::shared_ptr<DirectPairwiseAlgorithm> Direct(const PoolBuilder& pool, int chainLength) {
    auto algorithm = std::make_shared<DirectPairwiseAlgorithm>();
    algorithm->SetData(pool.input, pool.list);
    algorithm->SetAlgorithmContext(Context(chainLength));
    return algorithm;
}

std::shared_ptr<PairwiseAlgorithm> FromStrategy(const PoolBuilder& pool, int chainLength) {
    auto algorithm = std::make_shared<PairwiseAlgorithm>();
    // The strategy and the algorithm share this one context.
    auto context = Context(chainLength);
    algorithm->SetData(pool.input, pool.list);
    algorithm->SetCycleStrategy(std::make_shared<PricingCycleStrategy>(pool.list, pool.input, context));
    algorithm->SetAlgorithmContext(context);
    return algorithm;
}

// Both algorithms, each run, for the same pool and chain length.
std::vector<std::shared_ptr<ExchangeAlgorithm>> Both(const PoolBuilder& pool, int chainLength) {
    // Direct first, then the strategy-based one; each is run once before being returned.
    std::vector<std::shared_ptr<ExchangeAlgorithm>> algorithms = {Direct(pool, chainLength),
                                                                  FromStrategy(pool, chainLength)};
    for (const auto& algorithm : algorithms) algorithm->Run();
    return algorithms;
}

// Every entry a two-way exchange of the list, no participant twice, and the
// unused altruistic donors those that start no chain of the result.
void CheckResult(const ExchangeAlgorithm& algorithm, const PoolBuilder& pool, int expectedSize) {
    // InternalResult is reached through a const_cast because the helper takes the algorithm by
    // const reference.
    auto result = const_cast<ExchangeAlgorithm&>(algorithm).InternalResult();
    EXPECT_EQ(static_cast<int>(result->size()), expectedSize);
    std::set<int> seen;
    for (const auto& entry : *result) {
        ASSERT_EQ(entry->Size(), 2);
        std::vector<int> ids;
        entry->Participants().ToList(ids);
        // Each entry must be compatible both ways, so it is a real two-way exchange.
        EXPECT_TRUE(pool.list->IsCompatible(ids[0], ids[1]) && pool.list->IsCompatible(ids[1], ids[0]));
        // seen spans all entries, so a participant in two exchanges fails.
        for (int id : ids) EXPECT_TRUE(seen.insert(id).second) << "participant " << id << " twice";
    }
    // The altruistic entries come from the id mapper manager that the pool's input holds.
    const auto altruistic = pool.input->GetIdMapperManager()->GetAltruisticEntries();
    // Unused altruists are the altruists less the chains in the result: one altruist with one
    // chain leaves 0.
    EXPECT_EQ(algorithm.NumUnusedAltruistics(),
              static_cast<int>(altruistic->size()) - CycleListUtils::CountTotalAltruisticCycles(*result));
}

// Donor 10 is named for patients 1 and 2.  In the first pool 1 <-> 3 and
// 2 <-> 4 both need 10: one of them at most.  In the second, 1 also has
// donor 11 (the heavier combination, so the direct matching's own choice
// uses 10 twice): both exchanges fit once 1 <-> 3 takes 11.
TEST(PairwiseAlgorithmTest, UnderTheDonorRuleEveryDonorGivesOnce) {
    const auto build = [](bool secondDonor) {
        PoolBuilder pool;
        pool.Donor(10, 1, 40).Donor(10, 2, 40).Donor(30, 3, 40).Donor(40, 4, 40);
        // Donor 10 gives to both 3 and 4, and 3 and 4 give back to 1 and 2.
        pool.Arc(10, 3, 50).Arc(10, 4, 50).Arc(30, 1, 50).Arc(40, 2, 50);
        // Donor 11's arc to 3 is heavier, 90 against 50.
        if (secondDonor) pool.Donor(11, 1, 40).Arc(11, 3, 90);
        pool.Build();
        return pool;
    };
    for (const bool secondDonor : {false, true}) {
        SCOPED_TRACE(secondDonor ? "second donor" : "one donor");
        const PoolBuilder pool = build(secondDonor);
        const DonorRows rows(pool.input->GetIdMapperManager());
        ASSERT_EQ(rows.Count(), 1);
        // Both algorithms are created but run inside the loop, so the direct one can run before
        // and after the rule is set.
        std::vector<std::shared_ptr<ExchangeAlgorithm>> algorithms = {Direct(pool, 1), FromStrategy(pool, 1)};
        for (const auto& algorithm : algorithms) {
            SCOPED_TRACE(algorithm->Name());
            // The direct algorithm first runs without the rule, to show its plain matching uses
            // donor 10 twice, then runs again with the rule on.
            if (auto direct = std::dynamic_pointer_cast<DirectPairwiseAlgorithm>(algorithm)) {
                // The plain matching, a reference result, stays as it is.
                direct->Run();
                EXPECT_EQ(direct->InternalResult()->size(), 2u);
                EXPECT_TRUE(rows.UsesDonorTwice(*direct->InternalResult()));
                direct->SetDonorRule(true);
            } else {
                std::dynamic_pointer_cast<PairwiseAlgorithm>(algorithm)->SetDonorRule(true);
            }
            algorithm->Run();
            CheckResult(*algorithm, pool, secondDonor ? 2 : 1);
            EXPECT_FALSE(rows.UsesDonorTwice(*algorithm->InternalResult()));
        }
    }
}

}  // namespace

TEST(PairwiseAlgorithmTest, MaximumCardinalityNotGreedy) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> twoWays;  // patients 1..n with donor 10 x id
        std::set<std::set<int>> expected;
        int size;
    };
    // In the triangle, any two exchanges share a patient, so one is the most and no particular one
    // is expected. In the path, taking 2-3 first would leave 1 and 4 alone, while the maximum
    // takes 1-2 and 3-4.
    const std::vector<Case> cases = {
        {"triangle of two-way exchanges", {{1, 2}, {2, 3}, {1, 3}}, {}, 1},
        {"path a-b, b-c, c-d", {{1, 2}, {2, 3}, {3, 4}}, {{1, 2}, {3, 4}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PoolBuilder pool;
        std::set<int> patients;
        for (auto [a, b] : c.twoWays) patients.insert({a, b});
        // Each patient p gets donor 10 * p, and each listed pair gets arcs both ways.
        for (int p : patients) pool.Donor(10 * p, p, 40);
        for (auto [a, b] : c.twoWays) pool.Arc(10 * a, b, 1).Arc(10 * b, a, 1);
        pool.Build();
        for (const auto& algorithm : Both(pool, 1)) {
            SCOPED_TRACE(algorithm->Name());
            CheckResult(*algorithm, pool, c.size);
            // An empty expected set means any exchanges of the right count will do.
            if (!c.expected.empty()) {
                EXPECT_EQ(Exchanges(*algorithm->InternalResult(), pool), c.expected);
            }
        }
    }
}

TEST(PairwiseAlgorithmTest, ChainLengthDecidesWhetherAltruistsTakePart) {
    // Altruist 8 (node 99) can give to 1 and 3, who give back through the
    // chain-closing arcs; 1 <-> 2 competes for patient 1.
    PoolBuilder pool;
    pool.Donor(8, 99, 30, true).Donor(10, 1, 40).Donor(20, 2, 50).Donor(30, 3, 45);
    pool.Arc(8, 1, 2).Arc(8, 3, 2).Arc(10, 2, 5).Arc(20, 1, 7).Arc(30, 1, 1).Build();

    // Chain length 0 leaves the altruist out: only 1 <-> 2, with the altruist unused. With length
    // 1 the chain 99 -> 3 is added; 99 -> 1 would cost 1 <-> 2, and 3 has no two-way exchange
    // since donor 30 gives only to 1.
    for (const auto& noChains : Both(pool, 0)) {
        SCOPED_TRACE(noChains->Name());
        CheckResult(*noChains, pool, 1);
        EXPECT_EQ(Exchanges(*noChains->InternalResult(), pool), (std::set<std::set<int>>{{1, 2}}));
        EXPECT_EQ(noChains->NumUnusedAltruistics(), 1);
    }
    for (const auto& chains : Both(pool, 1)) {
        SCOPED_TRACE(chains->Name());
        CheckResult(*chains, pool, 2);
        EXPECT_EQ(Exchanges(*chains->InternalResult(), pool), (std::set<std::set<int>>{{1, 2}, {3, 99}}));
        EXPECT_EQ(chains->NumUnusedAltruistics(), 0);
    }
}

TEST(PairwiseAlgorithmTest, NoTwoCycleGivesAnEmptyGraph) {
    PoolBuilder pool;
    // 1 -> 2 -> 3 -> 1 is one three-way cycle, so there are no two-cycles and the graph is left
    // empty.
    pool.Donor(10, 1, 40).Donor(20, 2, 50).Donor(30, 3, 45).Arc(10, 2, 1).Arc(20, 3, 1).Arc(30, 1, 1).Build();
    auto algorithm = FromStrategy(pool, 1);
    algorithm->Run();
    EXPECT_TRUE(algorithm->InternalResult()->empty());
    // NumberOfNodes and NumberOfEdges count the graph built from the two-cycles, so both are 0
    // here.
    EXPECT_EQ(algorithm->NumberOfNodes(), 0);
    EXPECT_EQ(algorithm->NumberOfEdges(), 0);
}

TEST(PairwiseAlgorithmTest, ReturnsTheStrategysOwnEntries) {
    // Two donor combinations of 1 <-> 2: two entries, two parallel edges.
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(11, 1, 60).Donor(20, 2, 50).Arc(10, 2, 5).Arc(11, 2, 5).Arc(20, 1, 7).Build();
    auto algorithm = FromStrategy(pool, 1);
    algorithm->Run();
    EXPECT_EQ(algorithm->NumberOfNodes(), 2);
    EXPECT_EQ(algorithm->NumberOfEdges(), 2);
    ASSERT_EQ(algorithm->InternalResult()->size(), 1u);
    const auto twoCycles = algorithm->GetCycleStrategy()->GetAllCycles()->FindNCycles(2);
    // The result entry is one of the strategy's own two-cycle objects, found by shared pointer
    // equality.
    EXPECT_NE(std::find(twoCycles->begin(), twoCycles->end(), algorithm->InternalResult()->front()), twoCycles->end());
}

TEST(DirectPairwiseAlgorithmTest, TwoDonorCombinationsGiveOneEntryWithItsAlternative) {
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(11, 1, 60).Donor(20, 2, 50).Arc(10, 2, 5).Arc(11, 2, 5).Arc(20, 1, 7).Build();
    auto algorithm = Direct(pool, 1);
    algorithm->Run();
    // The direct matching folds both combinations into one entry and keeps the other as its
    // alternative, whose weight is not below the kept one's.
    ASSERT_EQ(algorithm->InternalResult()->size(), 1u);
    const auto entry = algorithm->InternalResult()->front();
    ASSERT_EQ(entry->GetAlternatives().size(), 1u);
    EXPECT_LE(entry->CycleWeight(), entry->GetAlternatives().front()->CycleWeight());
}

TEST(DirectPairwiseAlgorithmTest, MissingSettingsAreReportedInOrderAndKeepTheResult) {
    PoolBuilder pool;
    // A two-way exchange between 1 and 2, so a complete run holds one entry.
    pool.Donor(10, 1, 40).Donor(20, 2, 50).Arc(10, 2, 5).Arc(20, 1, 7).Build();
    DirectPairwiseAlgorithm algorithm;
    auto message = [&] {
        try {
            algorithm.Run();
        } catch (const KidneyException& e) {
            return std::string(e.what());
        }
        return std::string("<no error>");
    };
    // Run checks data, weight configuration and context in that order, so each message shows only
    // once the earlier setting is supplied.
    EXPECT_EQ(algorithm.Name(), "(LEMON) Direct Pairwise Exchanges");
    EXPECT_EQ(message(), "Make sure data is set before calling DirectPairwiseAlgorithm::Run");
    algorithm.SetData(pool.input, pool.list);
    pool.input->SetWeightConfig(nullptr);
    EXPECT_EQ(message(),
              "Ensure that a weight configuration file has been set before calling DirectPairwiseAlgorithm::Run");
    pool.input->SetWeightConfig(std::make_shared<WeightConfig>());
    EXPECT_EQ(message(), "Make sure algorithm context is supplied to DirectPairwiseAlgorithm");
    algorithm.SetAlgorithmContext(Context(1));
    EXPECT_EQ(message(), "<no error>");
    ASSERT_EQ(algorithm.InternalResult()->size(), 1u);
    // A failing Run leaves the earlier result as it was.
    pool.input->SetWeightConfig(nullptr);
    EXPECT_NE(message(), "<no error>");
    EXPECT_EQ(algorithm.InternalResult()->size(), 1u);
}

TEST(PairwiseAlgorithmTest, MissingSettingsOfTheEnumeratingMatching) {
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(20, 2, 50).Arc(10, 2, 5).Arc(20, 1, 7).Build();
    PairwiseAlgorithm algorithm;
    EXPECT_EQ(algorithm.Name(), "(LEMON) Pairwise Exchanges");
    auto message = [&] {
        try {
            algorithm.Run();
        } catch (const KidneyException& e) {
            return std::string(e.what());
        }
        return std::string("<no error>");
    };
    algorithm.SetData(pool.input, pool.list);
    // The data is set, yet this message appears while the cycle strategy is not yet set.
    EXPECT_EQ(message(), "Make sure data is set before calling PairwiseAlgorithm::Run");
    algorithm.SetCycleStrategy(std::make_shared<PricingCycleStrategy>(pool.list, pool.input, Context(1)));
    pool.input->SetWeightConfig(nullptr);
    EXPECT_EQ(message(), "Ensure that a weight configuration file has been set before calling PairwiseAlgorithm::Run");
    pool.input->SetWeightConfig(std::make_shared<WeightConfig>());
    // It runs with no context set on the algorithm itself.
    EXPECT_EQ(message(), "<no error>");
    EXPECT_EQ(algorithm.InternalResult()->size(), 1u);
}

TEST(PairwiseAlgorithmTest, GeneratedPoolsAgreeWithBruteForce) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        // Pools of 2 to 7 pairs, small enough for brute force.
        const int pairs = 2 + static_cast<int>(random() % 6);
        auto pool = PoolBuilder::Random(random, pairs, static_cast<int>(random() % 3), 0.4, 0.3);
        pool.Build();
        for (int chainLength : {0, 1}) {
            SCOPED_TRACE("round " + std::to_string(round) + " chain length " + std::to_string(chainLength));
            // BruteForceExchanges gives the largest number of two-way exchanges for this chain
            // length, which both algorithms must reach.
            const BruteForceExchanges best(pool.input, pool.list, chainLength);
            for (const auto& algorithm : Both(pool, chainLength)) {
                SCOPED_TRACE(algorithm->Name());
                CheckResult(*algorithm, pool, best.maxTwoWayExchanges);
            }
        }
        // Stops at the first failing round.
        if (HasFailure()) return;
    }
}
