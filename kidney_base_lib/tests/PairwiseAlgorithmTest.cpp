// The maximum pairwise matchings.
#include <gtest/gtest.h>

#include <set>

#include "AlgorithmContext.h"
#include "BruteForceExchanges.h"
#include "CycleEntry.h"
#include "CycleListUtils.h"
#include "DirectPairwiseAlgorithm.h"
#include "EntrySet.h"
#include "KidneyException.h"
#include "PoolBuilder.h"

namespace {

// A fresh context whose altruistic chain length decides whether altruistic donors may take part; 0
// keeps them out, as the chain-length test shows.
std::shared_ptr<AlgorithmContext> Context(int chainLength) {
    auto context = std::make_shared<AlgorithmContext>();
    context->SetAltruisticChainLength(chainLength);
    return context;
}

// The exchanges of a result as sets of external patient ids.
std::set<std::set<int>> Exchanges(const CycleList& result, const PoolBuilder& pool) {
    // An altruistic donor's node is mapped too, so a chain appears as its pair patient together
    // with the node id (e.g. {3, 99}).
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

// The algorithm is set up as the run does it: data first, then the context.
std::shared_ptr<DirectPairwiseAlgorithm> Direct(const PoolBuilder& pool, int chainLength) {
    auto algorithm = std::make_shared<DirectPairwiseAlgorithm>();
    algorithm->SetData(pool.input, pool.list);
    algorithm->SetAlgorithmContext(Context(chainLength));
    return algorithm;
}

// Every entry a two-way exchange of the list, no participant twice, and the
// unused altruistic donors those that start no chain of the result.
void CheckResult(const ExchangeAlgorithm& algorithm, const PoolBuilder& pool, int expectedSize) {
    // InternalResult is not const, hence the cast on a const reference.
    auto result = const_cast<ExchangeAlgorithm&>(algorithm).InternalResult();
    EXPECT_EQ(static_cast<int>(result->size()), expectedSize);
    std::set<int> seen;
    for (const auto& entry : *result) {
        // ASSERT stops this check at the first entry that is not a pair, since the indexing below
        // needs two ids.
        ASSERT_EQ(entry->Size(), 2);
        std::vector<int> ids;
        entry->Participants().ToList(ids);
        // A two-way exchange needs compatibility both ways.
        EXPECT_TRUE(pool.list->IsCompatible(ids[0], ids[1]) && pool.list->IsCompatible(ids[1], ids[0]));
        for (int id : ids) EXPECT_TRUE(seen.insert(id).second) << "participant " << id << " twice";
    }
    const auto altruistic = pool.input->GetIdMapperManager()->GetAltruisticEntries();
    // Each chain in the result uses one altruistic donor, so the unused ones are all altruists
    // minus the chains.
    EXPECT_EQ(algorithm.NumUnusedAltruistics(),
              static_cast<int>(altruistic->size()) - CycleListUtils::CountTotalAltruisticCycles(*result));
}

}  // namespace

// A greedy pick can fall short: on the path taking 2-3 first leaves only one exchange, the maximum
// is two.
TEST(DirectPairwiseAlgorithmTest, MaximumCardinalityNotGreedy) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> twoWays;   // patients 1..n with donor 10 x id
        std::set<std::set<int>> expected;
        int size;
    };
    const std::vector<Case> cases = {
        {"triangle of two-way exchanges", {{1, 2}, {2, 3}, {1, 3}}, {}, 1},
        {"path a-b, b-c, c-d", {{1, 2}, {2, 3}, {3, 4}}, {{1, 2}, {3, 4}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PoolBuilder pool;
        std::set<int> patients;
        for (auto [a, b] : c.twoWays) patients.insert({a, b});
        // Patient p's donor is 10 * p, all aged 40.
        for (int p : patients) pool.Donor(10 * p, p, 40);
        // Each listed pair gets arcs both ways with score 1.
        for (auto [a, b] : c.twoWays) pool.Arc(10 * a, b, 1).Arc(10 * b, a, 1);
        pool.Build();
        auto algorithm = Direct(pool, 1);
        algorithm->Run();
        CheckResult(*algorithm, pool, c.size);
        if (!c.expected.empty()) {
            EXPECT_EQ(Exchanges(*algorithm->InternalResult(), pool), c.expected);
        }
    }
}

TEST(DirectPairwiseAlgorithmTest, ChainLengthDecidesWhetherAltruistsTakePart) {
    // Altruist 8 (node 99) can give to 1, who gives back through the
    // chain-closing arc; 1 <-> 2 competes for patient 1.  Pair 3 can only
    // receive from the altruist.
    PoolBuilder pool;
    pool.Donor(8, 99, 30, true).Donor(10, 1, 40).Donor(20, 2, 50).Donor(30, 3, 45);
    pool.Arc(8, 1, 2).Arc(8, 3, 2).Arc(10, 2, 5).Arc(20, 1, 7).Arc(30, 1, 1).Build();

    auto noChains = Direct(pool, 0);
    // With chain length 0 the altruist is left out, so only {1, 2} is formed and the altruist
    // stays unused.
    noChains->Run();
    CheckResult(*noChains, pool, 1);
    EXPECT_EQ(Exchanges(*noChains->InternalResult(), pool), (std::set<std::set<int>>{{1, 2}}));
    EXPECT_EQ(noChains->NumUnusedAltruistics(), 1);

    auto chains = Direct(pool, 1);
    // With chain length 1 the altruist gives to 3, which returns to node 99 through the
    // chain-closing arc; 3's arc to 1 cannot be used because 1 is taken.
    chains->Run();
    CheckResult(*chains, pool, 2);
    EXPECT_EQ(Exchanges(*chains->InternalResult(), pool), (std::set<std::set<int>>{{1, 2}, {3, 99}}));
    EXPECT_EQ(chains->NumUnusedAltruistics(), 0);
}

TEST(DirectPairwiseAlgorithmTest, TwoDonorCombinationsGiveOneEntryWithItsAlternative) {
    PoolBuilder pool;
    // Patient 1 has two donors, 10 and 11, each giving to 2, so the same exchange arises twice.
    pool.Donor(10, 1, 40).Donor(11, 1, 60).Donor(20, 2, 50).Arc(10, 2, 5).Arc(11, 2, 5).Arc(20, 1, 7).Build();
    auto algorithm = Direct(pool, 1);
    algorithm->Run();
    ASSERT_EQ(algorithm->InternalResult()->size(), 1u);
    const auto entry = algorithm->InternalResult()->front();
    ASSERT_EQ(entry->GetAlternatives().size(), 1u);
    // The chosen combination has a weight no greater than its alternative's.
    EXPECT_LE(entry->CycleWeight(), entry->GetAlternatives().front()->CycleWeight());
}

// The checks fail one at a time in the order data, weight configuration, algorithm context, and a
// failing run keeps the previous result.
TEST(DirectPairwiseAlgorithmTest, MissingSettingsAreReportedInOrderAndKeepTheResult) {
    PoolBuilder pool;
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
    EXPECT_EQ(algorithm.Name(), "(LEMON) Direct Pairwise Exchanges");
    EXPECT_EQ(message(), "Make sure data is set before calling DirectPairwiseAlgorithm::Run");
    algorithm.SetData(pool.input, pool.list);
    // The weight configuration is read through the input at Run time, so removing it after SetData
    // still counts.
    pool.input->SetWeightConfig(nullptr);
    EXPECT_EQ(message(),
              "Ensure that a weight configuration file has been set before calling DirectPairwiseAlgorithm::Run");
    pool.input->SetWeightConfig(std::make_shared<WeightConfig>());
    EXPECT_EQ(message(), "Make sure algorithm context is supplied to DirectPairwiseAlgorithm");
    algorithm.SetAlgorithmContext(Context(1));
    EXPECT_EQ(message(), "<no error>");
    ASSERT_EQ(algorithm.InternalResult()->size(), 1u);
    // Breaking the setup after a good run must raise an error and leave the earlier one-entry
    // result in place.
    pool.input->SetWeightConfig(nullptr);
    EXPECT_NE(message(), "<no error>");
    EXPECT_EQ(algorithm.InternalResult()->size(), 1u);
}

TEST(DirectPairwiseAlgorithmTest, GeneratedPoolsAgreeWithBruteForce) {
    // A fixed seed, 11, makes the 300 rounds repeatable.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        // 2 to 7 pairs and 0 to 2 altruists, arc chance 0.4 and second-donor chance 0.3.
        const int pairs = 2 + static_cast<int>(random() % 6);
        auto pool = PoolBuilder::Random(random, pairs, static_cast<int>(random() % 3), 0.4, 0.3);
        pool.Build();
        for (int chainLength : {0, 1}) {
            SCOPED_TRACE("round " + std::to_string(round) + " chain length " + std::to_string(chainLength));
            const BruteForceExchanges best(pool.input, pool.list, chainLength);
            auto algorithm = Direct(pool, chainLength);
            algorithm->Run();
            // The algorithm's count must equal the brute-force maximum number of disjoint two-way
            // exchanges.
            CheckResult(*algorithm, pool, best.maxTwoWayExchanges);
        }
        // HasFailure covers the whole test, so the loop stops after the first round that fails and
        // the output stays short.
        if (HasFailure()) return;
    }
}
