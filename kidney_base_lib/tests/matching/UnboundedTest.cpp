// Unbounded and UnboundedWeights: named pools and a comparison with the
// brute-force optimum on generated pools.
#include <gtest/gtest.h>

#include "frame/AlgorithmContext.h"
#include "BruteForceExchanges.h"
#include "frame/KidneyException.h"
#include "PoolBuilder.h"
#include "TestSupport.h"
#include "matching/Unbounded.h"
#include "matching/UnboundedWeights.h"

namespace {

std::shared_ptr<AlgorithmContext> Context(int chainLength) {
    auto context = std::make_shared<AlgorithmContext>();
    context->SetAltruisticChainLength(chainLength);
    return context;
}

struct Bounds {
    int size, unused;
    double weight;
};

Bounds RunBounds(const PoolBuilder& pool, int chainLength) {
    Unbounded size;
    size.SetData(pool.input, pool.list);
    size.SetAlgorithmContext(Context(chainLength));
    size.Run();
    EXPECT_TRUE(size.InternalResult()->empty());
    UnboundedWeights weight;
    weight.SetData(pool.input, pool.list);
    weight.SetAlgorithmContext(Context(chainLength));
    weight.Run();
    EXPECT_TRUE(weight.InternalResult()->empty());
    EXPECT_EQ(weight.NumUnusedAltruistics(), 0);
    return {size.Size(), size.NumUnusedAltruistics(), weight.Weight()};
}

}  // namespace

TEST(UnboundedTest, NamedPools) {
    // Default weights; ages give d = 10 between every two donors below, so
    // an arc of score s weighs 1000 x (3 + s) + 3600.
    struct Case {
        const char* name;
        PoolBuilder pool;
        int chainLength;
        Bounds expected;
    };
    std::vector<Case> cases;
    {
        PoolBuilder p;
        p.Donor(10, 1, 40).Donor(20, 2, 50).Arc(10, 2, 5).Arc(20, 1, 7);
        cases.push_back({"two-way exchange", p, 1, {2, 0, 11600 + 13600}});
    }
    {
        PoolBuilder p;
        p.Donor(10, 1, 40).Donor(20, 2, 50).Donor(30, 3, 40).Donor(40, 4, 50);
        p.Arc(10, 2, 0).Arc(20, 3, 0).Arc(30, 4, 0).Arc(40, 1, 0);
        cases.push_back({"ring of four, longer than any cycle limit", p, 1, {4, 0, 4 * 6600}});
    }
    {
        PoolBuilder p;
        p.Donor(8, 99, 30, true).Donor(10, 1, 40).Arc(8, 1, 2);
        // A -> P (d = 10, 8600) and the closing arc P -> A (score 0, 6600).
        cases.push_back({"one-transplant chain", p, 1, {2, 0, 8600 + 6600}});
        cases.push_back({"chain length 0 leaves the altruist unused", p, 0, {0, 1, 0}});
    }
    {
        PoolBuilder p;
        p.Donor(8, 99, 30, true).Donor(10, 1, 40).Donor(20, 2, 50).Arc(8, 1, 2).Arc(10, 2, 2);
        // The closing arc 2 -> A spans 20 years: 3000 + 2500.
        cases.push_back({"chain of two pairs", p, 1, {3, 0, 8600 + 8600 + 5500}});
    }
    {
        // Two altruists who can only give to the same patient: one chain.
        PoolBuilder p;
        p.Donor(8, 98, 30, true).Donor(9, 99, 30, true).Donor(10, 1, 40).Arc(8, 1, 2).Arc(9, 1, 2);
        cases.push_back({"two altruists, one patient", p, 1, {2, 1, 8600 + 6600}});
        cases.push_back({"two altruists, no chains", p, 0, {0, 2, 0}});
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.pool.Build();
        const Bounds got = RunBounds(c.pool, c.chainLength);
        EXPECT_EQ(got.size, c.expected.size);
        EXPECT_EQ(got.unused, c.expected.unused);
        EXPECT_EQ(got.weight, c.expected.weight);
    }
}

TEST(UnboundedTest, AZeroWeightEdgeStopsTheWeightButNotTheSize) {
    // A score-0 chain-closing arc across exactly max_age_diff years weighs 0.
    PoolBuilder pool;
    pool.Donor(8, 99, 20, true).Donor(10, 1, 90).Arc(8, 1, 4).Build();
    Unbounded size;
    size.SetData(pool.input, pool.list);
    size.SetAlgorithmContext(Context(1));
    size.Run();
    EXPECT_EQ(size.Size(), 2);
    UnboundedWeights weight;
    weight.SetData(pool.input, pool.list);
    weight.SetAlgorithmContext(Context(1));
    try {
        weight.Run();
        ADD_FAILURE() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_STREQ(e.what(), "Cannot have a weight of zero for a valid edge");
    }
}

TEST(UnboundedTest, NoExchangeAtAllLeavesEveryoneOnTheirSelfEdge) {
    // Unfiltered: 1 -> 2 -> 3 and nothing back.
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(20, 2, 50).Arc(10, 2, 5).Arc(20, 3, 7).Build(false);
    const Bounds got = RunBounds(pool, 1);
    EXPECT_EQ(got.size, 0);
    EXPECT_EQ(got.unused, 0);
    EXPECT_EQ(got.weight, 0.0);
}

TEST(UnboundedTest, NamesAndMissingSettings) {
    EXPECT_EQ(Unbounded().Name(), "Unbounded");
    EXPECT_EQ(UnboundedWeights().Name(), "UnboundedWeight");
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(20, 2, 50).Arc(10, 2, 5).Arc(20, 1, 7).Build();
    const std::string noContext = "You must set the algorithm context before calculating the unbounded exchanges";
    Unbounded size;
    size.SetData(pool.input, pool.list);
    UnboundedWeights weight;
    weight.SetData(pool.input, pool.list);
    for (ExchangeAlgorithm* algorithm : std::vector<ExchangeAlgorithm*>{&size, &weight}) {
        try {
            algorithm->Run();
            ADD_FAILURE() << algorithm->Name();
        } catch (const KidneyException& e) {
            EXPECT_EQ(e.what(), noContext);
        }
    }
    Unbounded noData;
    noData.SetAlgorithmContext(Context(1));
    EXPECT_THROW(noData.Run(), KidneyException);
}

TEST(UnboundedTest, DebugRecords) {
    PoolBuilder pool;
    pool.Donor(8, 99, 30, true).Donor(10, 1, 40).Donor(20, 2, 50).Arc(8, 1, 2).Arc(10, 2, 5).Arc(20, 1, 7);
    pool.Build();
    LogCapture log;
    RunBounds(pool, 1);
    EXPECT_TRUE(log.Has("DEBUG", "Running perfect matching algorithm"));
    EXPECT_TRUE(log.Has("DEBUG", "Extracting result...."));
    // The chain 99 -> 1 -> 2 -> 99 gives as many transplants as 1 <-> 2 and
    // more weight.
    EXPECT_TRUE(log.Has("DEBUG", "Solution size: 3"));
    EXPECT_TRUE(log.Has("DEBUG", "Unused altruistic: 0"));
    EXPECT_TRUE(log.Has("DEBUG", "Running perfect matching unbounded weight algorithm"));
    EXPECT_TRUE(log.Has("DEBUG", "Found unbounded weight of 25700"));
    // Donor-side nodes in ascending order of participant: 99, 1, 2.
    EXPECT_TRUE(log.Has("DEBUG", "(d_99,r_1,8600)(d_1,r_2,11600)(d_2,r_99,5500)"));
}

// The bounds agree with trying every assignment on small generated pools:
// the weight is the best weight, the size counts the most transplants into
// pairs plus the chains of an assignment reaching that many, and every
// altruistic donor is either in such a chain or unused.
TEST(UnboundedTest, GeneratedPoolsAgreeWithBruteForce) {
    std::mt19937 random(5);
    int checked = 0;
    for (int round = 0; round < 400; ++round) {
        const int pairs = 2 + static_cast<int>(random() % 5);
        const int altruists = static_cast<int>(random() % 3);
        const double density = 0.2 + 0.1 * static_cast<double>(random() % 4);
        auto pool = PoolBuilder::Random(random, pairs, altruists, density, 0.3);
        pool.Build();
        const int numAltruists = static_cast<int>(pool.input->GetIdMapperManager()->GetAltruisticEntries()->size());
        for (int chainLength : {0, 1}) {
            SCOPED_TRACE("round " + std::to_string(round) + " chain length " + std::to_string(chainLength));
            const BruteForceExchanges best(pool.input, pool.list, chainLength);
            const Bounds got = RunBounds(pool, chainLength);
            const int chains = numAltruists - got.unused;
            EXPECT_GE(got.unused, 0);
            EXPECT_EQ(got.size, best.maxPairTransplants + chains);
            EXPECT_EQ(best.chainCountsAtMax.count(chains), 1u);
            if (chainLength == 0) {
                EXPECT_EQ(chains, 0);
            }
            EXPECT_EQ(got.weight, best.maxWeight);
            checked += best.maxPairTransplants > 0 ? 1 : 0;
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(checked, 200);
}
