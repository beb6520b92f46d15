/*
 * Checks the cycle list containers and their helpers: the relative float comparison, the
 * AllCyclesList store with its size-ordered indexing and lookups, and the CycleListUtils measures
 * over a list of entries. Entries are built directly from paths, and each participant p gets donor
 * 10 * p. That donor rule is why ToText shows pairs such as 1(10). Chains are ordinary entries
 * flagged altruistic with a donor id attached.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleListUtils.h"
#include "frame/KidneyException.h"
#include "frame/NumbersEqual.h"

namespace {

std::shared_ptr<CycleEntry> Entry(const std::vector<int32_t>& path, double weight = 1.0) {
    auto entry = std::make_shared<CycleEntry>();
    for (int32_t p : path) {
        // The donor is ten times the participant, so donor and participant ids never coincide in
        // these tests.
        entry->AddPair(p, 10 * p);
    }
    entry->SetWeight(weight);
    return entry;
}

std::shared_ptr<CycleEntry> Chain(const std::vector<int32_t>& path, int32_t altruisticDonor) {
    auto entry = Entry(path);
    entry->SetAltruistic(true);
    entry->SetAltruisticDonor(altruisticDonor);
    return entry;
}

}  // namespace

TEST(NumbersEqualTest, ComparesRelativeToTheLargerMagnitude) {
    struct Case {
        double a, b, eps;
        bool equal;
    };
    // The tolerance scales with the larger magnitude: at 100 with eps 1e-7 it is 1e-5, so a gap of
    // 9e-6 is equal and 2e-5 is not. At 0 against 1e-300 the tolerance is about 1e-307, so the two
    // differ.
    const std::vector<Case> cases = {
        {0.0, 0.0, 1e-7, true},          {0.0, 1e-300, 1e-7, false},
        {100.0, 100.000009, 1e-7, true}, {100.0, 100.00002, 1e-7, false},
        {-5.0, -5.0000001, 1e-7, true},  {2.0, 4.0, 0.5, false},  // exactly eps apart is not equal
        {2.0, 4.0, 0.51, true},          {-1.0, 1.0, 10.0, true},
    };
    // Each case is checked in both argument orders, so the comparison must be symmetric.
    for (const auto& c : cases) {
        EXPECT_EQ(NumbersEqual(c.a, c.b, c.eps), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(NumbersEqual(c.b, c.a, c.eps), c.equal) << c.b << " " << c.a;
    }
}

TEST(AllCyclesListTest, AnEmptyListAnswersNothing) {
    AllCyclesList list;
    EXPECT_EQ(list.TotalNumberOfCycles(), 0);
    EXPECT_EQ(list.GetCycle(0), nullptr);
    EXPECT_FALSE(list.ContainsCycleSize(2));
    EXPECT_EQ(list.FindNCycles(2), nullptr);
    EXPECT_EQ(list.NumberOfParticipants(), 0);
    // Asking for a size that was never added throws instead of returning an empty list.
    try {
        list.GetNCyclesAsRef(2);
        FAIL();
    } catch (const KidneyException& e) {
        EXPECT_STREQ(e.what(),
                     "You need to call WhatCycles first to find if the cycles exist before call GetNCycles in Lua "
                     "or GetNCyclesAsRef in C++");
    }
}

TEST(AllCyclesListTest, GetCycleWalksSizesInAscendingOrder) {
    AllCyclesList list;
    auto three = Entry({1, 2, 3});
    auto twoA = Entry({4, 5});
    auto twoB = Entry({6, 7});
    list.AddCycle(three);
    // AddCycles files entries by size, so the two-cycles come before the earlier-added three-cycle
    // when indexed.
    list.AddCycles(CycleList{twoA, twoB, twoA});  // the same entry twice is filed twice
    EXPECT_EQ(list.TotalNumberOfCycles(), 4);
    EXPECT_EQ(list.GetCycle(0), twoA);
    EXPECT_EQ(list.GetCycle(1), twoB);
    EXPECT_EQ(list.GetCycle(2), twoA);
    EXPECT_EQ(list.GetCycle(3), three);
    // Indexes past the total, or negative ones, return null instead of throwing.
    EXPECT_EQ(list.GetCycle(4), nullptr);
    EXPECT_EQ(list.GetCycle(-1), nullptr);
    EXPECT_EQ(list.WhatCycles(), (std::unordered_set<int32_t>{2, 3}));
    EXPECT_EQ(list.GetNCyclesAsRef(2).size(), 3u);
    EXPECT_EQ(list.Participants(), (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(AllCyclesListTest, FindCycleSearchesOnlyTheFirstTotalEntries) {
    AllCyclesList list;
    auto a = Entry({1, 2});
    auto b = Entry({3, 4});
    auto c = Entry({5, 6, 7});
    list.AddCycles(CycleList{a, b, c});
    // Lookup matches a rotation of a stored cycle, while the reversed order 6, 5, 7 is a different
    // cycle.
    EXPECT_EQ(list.FindCycle(*Entry({4, 3})), b);
    EXPECT_TRUE(list.ContainsCycle(*Entry({6, 7, 5})));
    EXPECT_FALSE(list.ContainsCycle(*Entry({6, 5, 7})));
    // Lowering the total hides every entry past the first from the searches, so b at index 1 is no
    // longer found.
    list.SetTotalNumberOfCycles(1);
    EXPECT_FALSE(list.ContainsCycle(*Entry({3, 4})));
    EXPECT_TRUE(list.ContainsCycle(*Entry({1, 2})));
}

TEST(CycleListUtilsTest, MeasuresOfAResult) {
    auto twoCycle = Entry({1, 2}, 10.0);
    auto withBackArc = Entry({3, 4, 5}, 20.0);
    withBackArc->AddBackArc(3, 4, -1);
    auto plain = Entry({6, 7, 8}, 30.5);
    auto four = Entry({9, 10, 11, 12}, 1.0);
    four->CountEmbedded(2);
    auto chain = Chain({13, 14, 15}, 99);  // a chain of two pairs
    const CycleList list{twoCycle, withBackArc, plain, four, chain};

    // The sum is 10 + 20 + 30.5 + 1 + 1, with the chain keeping the default weight of 1 from
    // Entry.
    EXPECT_DOUBLE_EQ(CycleListUtils::CalculateWeight(list), 62.5);
    EXPECT_EQ(CycleListUtils::CalculateWeight(CycleList()), 0.0);
    EXPECT_EQ(CycleListUtils::GetNumberOfPotentialTwoCycles(list), 3);
    // The three entries of three members each count here: withBackArc, plain and the chain.
    EXPECT_EQ(CycleListUtils::GetNumberOfNCycles(3, list), 3);
    EXPECT_EQ(CycleListUtils::CountTotalTransplants(CycleList{chain, plain}), 6);
    EXPECT_EQ(CycleListUtils::CountTotalBackarcs(list), 2);
    EXPECT_EQ(CycleListUtils::CountTotalAltruisticCycles(list), 1);
    // Each entry is written as participant(donor) in path order, and the entries are separated by
    // commas.
    EXPECT_EQ(CycleListUtils::ToText(CycleList{twoCycle, Entry({1, 4, 6})}, nullptr),
              "[[1(10),2(20)],[1(10),4(40),6(60)]]");
    EXPECT_EQ(CycleListUtils::ToText(CycleList(), nullptr), "[]");
}

TEST(CycleListUtilsTest, UnusedAltruisticsLeavesTheDonorsNoChainUses) {
    auto altruists = std::make_shared<AltruisticEntryMap>();
    (*altruists)[13] = std::make_shared<PDPairEntry>(13, 99, 14, 1.0, 40, true);
    (*altruists)[20] = std::make_shared<PDPairEntry>(20, 77, 1, 1.0, 40, true);
    std::set<int32_t> unused;
    // The chain names donor 99, so only donor 77 is left unused, and the plain two-cycle
    // contributes nothing.
    CycleListUtils::UnusedAltruistics(CycleList{Chain({13, 14}, 99), Entry({1, 2})}, altruists, unused);
    EXPECT_EQ(unused, (std::set<int32_t>{77}));
}
