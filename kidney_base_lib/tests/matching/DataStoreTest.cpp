/*
 * Checks that DataStore computes each reference result on the first request and keeps it: the
 * pairwise matching, the unbounded exchange size, its unused altruists and its weight, and the
 * list of all two-cycles. CountingDataStore counts each call of the protected compute hooks before
 * handing on to the base, so tests see which results are held and which are computed again.
 * FixedWeightDataStore replaces only the weight hook. Pools come from PoolBuilder, and the
 * unbounded results need an AlgorithmContext.
 */
#include <gtest/gtest.h>

#include <functional>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "matching/DataStore.h"
#include "frame/KidneyException.h"
#include "PoolBuilder.h"
#include "cycles/PricingCycleStrategy.h"

namespace {

// Returns a new context on each call, so a test can change one without touching others.
std::shared_ptr<AlgorithmContext> Context(int chainLength) {
    auto context = std::make_shared<AlgorithmContext>();
    context->SetAltruisticChainLength(chainLength);
    return context;
}

// Counts the computations the store runs.
class CountingDataStore : public DataStore {
public:
    using DataStore::DataStore;
    int pairwise = 0, unbounded = 0, weight = 0, twoCycles = 0;

protected:
    std::shared_ptr<CycleList> ComputePairwiseResult() override {
        ++pairwise;
        return DataStore::ComputePairwiseResult();
    }
    // One hook yields both the size and the unused altruists through its reference arguments,
    // which is why the two accessors share one counter.
    void ComputeUnbounded(int32_t& size, int32_t& unused) override {
        ++unbounded;
        DataStore::ComputeUnbounded(size, unused);
    }
    double ComputeUnboundedWeight() override {
        ++weight;
        return DataStore::ComputeUnboundedWeight();
    }
    std::shared_ptr<CycleList> ComputeAllTwoCycles() override {
        ++twoCycles;
        return DataStore::ComputeAllTwoCycles();
    }
};

// A store whose unbounded weight is given.
class FixedWeightDataStore : public DataStore {
public:
    // The tests only call UnboundedWeight on this store, which ends in the overridden hook, so its
    // input, list, strategy and context stay null.
    explicit FixedWeightDataStore(double weight) : DataStore(nullptr, nullptr, nullptr, nullptr), weight_(weight) {}
    int computed = 0;

protected:
    double ComputeUnboundedWeight() override {
        ++computed;
        return weight_;
    }

private:
    double weight_;
};

// 1 <-> 2, 2 <-> 3, and altruist 8 (node 99) giving to 3.
PoolBuilder SmallPool() {
    PoolBuilder pool;
    pool.Donor(8, 99, 30, true).Donor(10, 1, 40).Donor(20, 2, 50).Donor(30, 3, 45);
    pool.Arc(8, 3, 2).Arc(10, 2, 5).Arc(20, 1, 7).Arc(20, 3, 1).Arc(30, 2, 4).Build();
    return pool;
}

}  // namespace

TEST(DataStoreTest, FreshStoreHoldsNoLastResult) {
    DataStore store(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(store.LastUnusedAltruistics(), 0);
    EXPECT_EQ(store.GetLastResult(), nullptr);
    EXPECT_EQ(store.LastResult(), nullptr);
    auto last = std::make_shared<CycleList>();
    store.SetLastResult(last);
    store.SetLastUnusedAltruistics(2);
    // LastResult gives the raw pointer of the shared one that SetLastResult stored.
    EXPECT_EQ(store.LastResult(), last.get());
    EXPECT_EQ(store.LastUnusedAltruistics(), 2);
}

// Requests repeat three times so the counters below can show that later requests are served from
// what the first one computed.
TEST(DataStoreTest, EveryReferenceResultIsComputedOnce) {
    auto pool = SmallPool();
    CountingDataStore store(pool.input, pool.list, nullptr, Context(1));
    for (int request = 0; request < 3; ++request) {
        // 1 <-> 2 or 2 <-> 3, plus the chain 99 -> 3 -> 99 when 3 is free:
        // two exchanges at most.
        EXPECT_EQ(store.GetPairwiseResult()->size(), 2u);
        EXPECT_EQ(store.PairwiseResult(), store.GetPairwiseResult().get());
        // 1 <-> 2 and the chain 99 -> 3 -> 99 put every pair and the
        // altruist's node in an exchange.
        EXPECT_EQ(store.UnboundedSize(), 4);
        EXPECT_EQ(store.UnboundedUnusedAltruistics(), 0);
        EXPECT_GT(store.UnboundedWeight(), 0);
        // Two-cycles 1-2, 2-3 and the chain 99-3.
        EXPECT_EQ(store.GetAllTwoCycles()->size(), 3u);
        EXPECT_EQ(store.AllTwoCycles(), store.GetAllTwoCycles().get());
    }
    EXPECT_EQ(store.pairwise, 1);
    EXPECT_EQ(store.unbounded, 1);
    EXPECT_EQ(store.weight, 1);
    EXPECT_EQ(store.twoCycles, 1);
}

TEST(DataStoreTest, NoTwoCycleAndAZeroWeightAreComputedAgain) {
    // No altruist and only a one-way arc: no two-cycle and no exchange.
    PoolBuilder pool;
    // Donor 10 gives to 2 and donor 20 gives to 3, but nobody gives back to 1 or 2, and 3 has no
    // donor in the pool.
    pool.Donor(10, 1, 40).Donor(20, 2, 50).Arc(10, 2, 5).Arc(20, 3, 1).Build(false);
    CountingDataStore store(pool.input, pool.list, nullptr, Context(1));
    for (int request = 0; request < 2; ++request) {
        EXPECT_EQ(store.GetAllTwoCycles(), nullptr);
        EXPECT_EQ(store.UnboundedWeight(), 0);
        EXPECT_EQ(store.UnboundedSize(), 0);
        EXPECT_TRUE(store.GetPairwiseResult()->empty());
    }
    // Every request: no list held, a weight not above 0.
    EXPECT_EQ(store.twoCycles, 2);
    EXPECT_EQ(store.weight, 2);
    // Kept: a size of 0 and an empty (but held) list.
    EXPECT_EQ(store.unbounded, 1);
    EXPECT_EQ(store.pairwise, 1);
}

// SetPairwiseResult fills the held result, so no matching runs; setting null empties it, and the
// next request computes the two exchanges of SmallPool.
TEST(DataStoreTest, StoredPairwiseResultIsUsedWithoutMatching) {
    auto pool = SmallPool();
    CountingDataStore store(pool.input, pool.list, nullptr, Context(1));
    auto stored = std::make_shared<CycleList>();
    store.SetPairwiseResult(stored);
    EXPECT_EQ(store.GetPairwiseResult(), stored);
    EXPECT_EQ(store.pairwise, 0);
    store.SetPairwiseResult(nullptr);
    EXPECT_EQ(store.GetPairwiseResult()->size(), 2u);
    EXPECT_EQ(store.pairwise, 1);
}

// UnboundedWeight returns the held double as an int32_t: 12.75 becomes 12 and 1e12 becomes
// 2147483647, the largest int32_t. 0.0 is not above 0, so it is not kept and both calls reach the
// hook.
TEST(DataStoreTest, UnboundedWeightIsTruncated) {
    for (const auto& [weight, expected] :
         std::vector<std::pair<double, int32_t>>{{11601.0, 11601}, {12.75, 12}, {0.0, 0}, {1e12, 2147483647}}) {
        FixedWeightDataStore store(weight);
        EXPECT_EQ(store.UnboundedWeight(), expected) << weight;
        EXPECT_EQ(store.UnboundedWeight(), expected) << weight;
        EXPECT_EQ(store.computed, weight > 0 ? 1 : 2) << weight;
    }
}

// Without a context the hook throws and nothing is kept, so each of two rounds with two accessors
// calls it again: 4 calls.
TEST(DataStoreTest, AFailedComputationIsTriedAgainAtTheNextRequest) {
    auto pool = SmallPool();
    CountingDataStore store(pool.input, pool.list, nullptr, nullptr);
    const std::string message = "You must set the algorithm context before calculating the unbounded exchanges";
    for (int request = 0; request < 2; ++request) {
        for (const auto& ask : std::vector<std::function<int32_t()>>{
                 [&] { return store.UnboundedSize(); }, [&] { return store.UnboundedUnusedAltruistics(); }}) {
            try {
                (void)ask();
                ADD_FAILURE() << "no error";
            } catch (const KidneyException& e) {
                EXPECT_EQ(e.what(), message);
            }
        }
    }
    EXPECT_EQ(store.unbounded, 4);
}

// With column generation off, the store hands out the strategy's own two-cycle list, compared as a
// shared pointer. With it on, the store finds the three two-cycles itself and the strategy never
// enumerates its cycles.
TEST(DataStoreTest, TwoCyclesComeFromTheStrategyUnlessColumnGenerationIsOn) {
    auto pool = SmallPool();
    auto context = Context(1);
    auto strategy = std::make_shared<PricingCycleStrategy>(pool.list, pool.input, context);
    DataStore store(pool.input, pool.list, strategy, context);
    EXPECT_EQ(store.GetAllTwoCycles(), strategy->GetAllCycles()->FindNCycles(2));

    auto columnGeneration = Context(1);
    columnGeneration->SetUseColumnGeneration(true);
    auto unused = std::make_shared<PricingCycleStrategy>(pool.list, pool.input, columnGeneration);
    DataStore own(pool.input, pool.list, unused, columnGeneration);
    ASSERT_NE(own.GetAllTwoCycles(), nullptr);
    EXPECT_EQ(own.GetAllTwoCycles()->size(), 3u);
    EXPECT_FALSE(unused->HasAllCycles());
}
