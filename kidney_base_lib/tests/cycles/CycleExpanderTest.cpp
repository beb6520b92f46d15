// Expansion of a column-generation answer into the cycles it stands for.
#include <gtest/gtest.h>

#include "PoolBuilder.h"
#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleEntryGenerator.h"
#include "cycles/PricingCycleStrategy.h"
#include "frame/AlgorithmContext.h"

namespace {

// Test harness that collects entries in solution through Add, expands them with Expand and reads
// the result back from out, so each test calls Add before Expand and Listed only after it.
struct Answer {
    PoolBuilder pool;
    std::shared_ptr<CycleList> solution = std::make_shared<CycleList>();
    std::shared_ptr<AllCyclesList> out = std::make_shared<AllCyclesList>();

    // The lightest entry of the closed path of external patients.
    void Add(const std::vector<int>& patients) {
        // The external patient numbers are mapped through the builder to the internal ids the
        // generator works on.
        std::vector<int32_t> path;
        for (int p : patients) {
            path.push_back(pool.Patient(p));
        }
        CycleEntryGenerator generator(pool.input->GetWeightConfig(),
                                      pool.input->GetIdMapperManager()->GetAltruisticEntries());
        // ExpandPath yields every donor choice for the path, and only the front one is kept as the
        // column the answer would contain.
        solution->push_back(generator.ExpandPath(path, *pool.list)->front());
    }
    void Expand(std::shared_ptr<AlgorithmContext> context = std::make_shared<AlgorithmContext>()) {
        // The strategy shares the builder's list and input, so Build must have run before Expand.
        PricingCycleStrategy strategy(pool.list, pool.input, std::move(context));
        strategy.ExpandCycles(solution, out);
    }
    std::shared_ptr<CycleEntry> Listed(int i) const { return out->GetCycle(i); }
};

TEST(CycleExpanderTest, TwoCycleAlone) {
    Answer a;
    // Patients 1 and 2 swap through donors 11 and 12, so nothing smaller can sit inside this cycle
    // and it is listed with no embedded count.
    a.pool.Donor(11, 1, 40).Donor(12, 2, 40).Arc(11, 2, 1).Arc(12, 1, 1).Build();
    a.Add({1, 2});
    a.Expand();
    ASSERT_EQ(a.out->TotalNumberOfCycles(), 1);
    EXPECT_EQ(a.Listed(0)->Id(), 1);
    EXPECT_EQ(a.Listed(0)->EmbeddedCount(), 0);
}

TEST(CycleExpanderTest, ThreeCycleGetsItsBackArcTwoCycleOnce) {
    Answer a;
    a.pool.Donor(11, 1, 40).Donor(12, 2, 40).Donor(13, 3, 40);
    // The extra arc 12 -> 1 reverses 1 -> 2, making a back arc of the three-cycle and a two-cycle
    // 1-2 of its own.
    a.pool.Arc(11, 2, 1).Arc(12, 3, 1).Arc(13, 1, 1).Arc(12, 1, 1).Build();
    a.Add({1, 2, 3});
    a.Expand();
    ASSERT_EQ(a.out->TotalNumberOfCycles(), 2);
    const auto three = a.solution->front();
    EXPECT_EQ(three->Id(), 1);
    // This picks the two-pair entry whatever index it was listed at, rather than relying on the
    // listing order.
    const auto two = a.Listed(0)->Size() == 2 ? a.Listed(0) : a.Listed(1);
    EXPECT_EQ(two->Id(), 2);
    // The back arc 1 -> 2 of the three-cycle carries the id of the expanded two-cycle, which ties
    // the two entries together.
    EXPECT_EQ(three->BackArcId(a.pool.Patient(1), a.pool.Patient(2)), 2);
    ASSERT_EQ(three->GetEmbeddedNWays(2).size(), 1u);
    // The embedded list holds the same entry object that out lists, not a copy with equal pairs.
    EXPECT_EQ(three->GetEmbeddedNWays(2).front(), two);
}

TEST(CycleExpanderTest, NestedCyclesAreExpandedInTurn) {
    // 1 -> 2 -> 3 -> 4 -> 1 with the chord 3 -> 1 (three-cycle 1-2-3) and
    // the back arc 2 -> 1.
    Answer a;
    for (int i = 1; i <= 4; ++i) {
        a.pool.Donor(10 + i, i, 40);
    }
    a.pool.Arc(11, 2, 1).Arc(12, 3, 1).Arc(13, 4, 1).Arc(14, 1, 1).Arc(13, 1, 1).Arc(12, 1, 1);
    a.pool.Build();
    a.Add({1, 2, 3, 4});
    a.Expand();
    // The four-cycle, the three-cycle 1-2-3, the two-cycle 1-2.
    ASSERT_EQ(a.out->TotalNumberOfCycles(), 3);
    const auto four = a.solution->front();
    EXPECT_EQ(four->EmbeddedNCount(3), 1);
    EXPECT_EQ(four->EmbeddedNCount(2), 1);
    const auto three = four->GetEmbeddedNWays(3).front();
    EXPECT_EQ(three->BackArcId(a.pool.Patient(1), a.pool.Patient(2)), four->GetEmbeddedNWays(2).front()->Id());
    EXPECT_EQ(three->EmbeddedNCount(2), 1);
}

TEST(CycleExpanderTest, EveryDonorChoiceIsListed) {
    Answer a;
    a.pool.Donor(11, 1, 40).Donor(21, 1, 60).Donor(12, 2, 40);
    // Patient 1 has two donors, 11 and 21, who both reach patient 2, so the one path expands into
    // two entries that differ only in that donor.
    a.pool.Arc(11, 2, 1).Arc(21, 2, 5).Arc(12, 1, 1).Build();
    a.Add({1, 2});
    a.Expand();
    ASSERT_EQ(a.out->TotalNumberOfCycles(), 2);
    EXPECT_NE(a.Listed(0)->Id(), a.Listed(1)->Id());
    EXPECT_NE(a.Listed(0)->GetDonorFor(a.pool.Patient(1)), a.Listed(1)->GetDonorFor(a.pool.Patient(1)));
}

// Only what could be an exchange of the run is embedded: in a chain of three
// pairs under a cycle limit of 2, the shorter chains through the altruistic
// donor's node, not the three-cycle of its pairs.
TEST(CycleExpanderTest, AChainHoldsNoCycleBeyondTheCycleLimit) {
    Answer a;
    // Donor 90 is flagged altruistic, and its node 9 opens the chain 9 -> 1 -> 2 -> 3.
    a.pool.Donor(90, 9, 50, true).Donor(11, 1, 40).Donor(12, 2, 40).Donor(13, 3, 40);
    a.pool.Arc(90, 1, 1).Arc(11, 2, 1).Arc(12, 3, 1).Arc(13, 1, 1).Build();
    a.Add({9, 1, 2, 3});
    auto context = std::make_shared<AlgorithmContext>();
    // A limit of 2 forbids three-cycles of pairs, while the chain length of 3 still admits
    // three-pair chains through node 9.
    context->SetMaxCycleSize(2);
    context->SetAltruisticChainLength(3);
    a.Expand(context);
    const auto chain = a.solution->front();
    ASSERT_TRUE(chain->AltruisticCycle());
    EXPECT_EQ(chain->EmbeddedNCount(2), 1);  // 9 -> 1 -> 9
    EXPECT_EQ(chain->EmbeddedNCount(3), 1);  // 9 -> 1 -> 2 -> 9
    for (int i = 0; i < a.out->TotalNumberOfCycles(); ++i) {
        // Any three-member entry in the output must be a chain, because the limit bars a
        // three-cycle made only of pairs.
        EXPECT_FALSE(a.Listed(i)->Size() == 3 && !a.Listed(i)->AltruisticCycle()) << "a three-cycle of pairs";
    }
}

}  // namespace
