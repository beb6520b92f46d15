/*
 * Tests of EntrySet and CycleEntry. EntrySet stores a path rotated to start at its smallest id
 * while keeping its direction. A CycleEntry's equality looks at that rotation, donors, weight, the
 * altruistic flag and back arcs. Weight parts are stored under a pair in one order and found under
 * either. Missing lookups throw KidneyException and log an error. Stored embedded cycles are
 * counted only when no counts came first, and Clone and the copy constructor keep different
 * fields. The helpers build entries whose donors follow from the patient ids and turn a thrown
 * message into a string.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cycles/CycleEntry.h"
#include "cycles/EntrySet.h"
#include "input/IdMapper.h"
#include "input/IdMapperManager.h"
#include "frame/KidneyException.h"
#include "TestSupport.h"

namespace {

// The ids come back in the set's stored order, already rotated to the smallest id.
std::vector<int32_t> Ids(const EntrySet& set) {
    std::vector<int32_t> ids;
    set.ToList(ids);
    return ids;
}

// An entry over the path, each patient p given donor 10 * p.
std::shared_ptr<CycleEntry> Entry(const std::vector<int32_t>& path, double weight = 100.0) {
    // Each patient p gets donor 10 * p, so patient 7 has donor 70 and a changed donor stands out;
    // the weight defaults to 100.
    auto entry = std::make_shared<CycleEntry>();
    for (int32_t p : path) {
        entry->AddPair(p, 10 * p);
    }
    entry->SetWeight(weight);
    return entry;
}

// Gives the what() text of a KidneyException, or "no error" when the call returns; any other
// exception type is not caught here.
std::string Message(const std::function<void()>& call) {
    try {
        call();
    } catch (const KidneyException& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(EntrySetTest, KeepsThePathRotatedToItsSmallestId) {
    struct Case {
        std::vector<int32_t> added;
        std::vector<int32_t> expected;
    };
    const std::vector<Case> cases = {
        {{5, 3, 8}, {3, 8, 5}},
        {{8, 5, 3}, {3, 8, 5}},
        {{3, 8, 5}, {3, 8, 5}},
        {{8, 3, 5}, {3, 5, 8}},  // the reverse direction
        {{5, 7, 3, 1}, {1, 5, 7, 3}},
        {{2, 7, 4}, {2, 7, 4}},
        {{9, 1, 6, 0}, {0, 9, 1, 6}},
        {{6, 4, 9, 2, 7, 1, 5}, {1, 5, 6, 4, 9, 2, 7}},
        {{4}, {4}},
        {{}, {}},
    };
    // Rotation never reverses: {5, 3, 8} starts at 3 and keeps its order as 3, 8, 5, but {8, 3, 5}
    // starts at 3 and goes on to 5, which makes it another cycle.
    for (const auto& c : cases) {
        EntrySet set(c.added);
        EXPECT_EQ(Ids(set), c.expected);
        // Size is the count of ids added, 0 for the empty path.
        EXPECT_EQ(set.Size(), static_cast<int32_t>(c.added.size()));
        EXPECT_EQ(Ids(EntrySet(set)), c.expected);  // a copy re-adds in list order
    }
}

TEST(EntrySetTest, IteratorsAssignAndClear) {
    EntrySet set(std::vector<int32_t>{5, 3, 8});
    auto it = EntrySetBegin(set);
    // PostIncrement yields the position before its step: 3 is read while the iterator moves on to
    // 8, and two calls to Next then pass 5 and reach the end.
    EXPECT_EQ(*it.PostIncrement(), 3);
    EXPECT_EQ(*it, 8);
    it.Next();
    it.Next();
    EXPECT_TRUE(it == EntrySetEnd(set));
    EntrySet other;
    other.Assign(set);
    // Assigning a set to itself leaves its contents as they were.
    other.Assign(other);
    EXPECT_EQ(Ids(other), (std::vector<int32_t>{3, 8, 5}));
    other.Clear();
    EXPECT_TRUE(other.Empty());
    EXPECT_TRUE(other.Begin() == other.End());
}

TEST(CycleEntryTest, EqualsFollowsRotationDirectionDonorsAndWeight) {
    auto a = Entry({4, 7, 2});
    EXPECT_TRUE(a->Equals(*Entry({7, 2, 4})));
    EXPECT_FALSE(a->Equals(*Entry({4, 2, 7})));               // reverse direction
    // 5e-6 on a weight of 100 is a relative 5e-8, under the bound, while 2e-5 is 2e-7, over it.
    EXPECT_TRUE(a->Equals(*Entry({4, 7, 2}, 100.0 + 5e-6)));  // relative 1e-7
    EXPECT_FALSE(a->Equals(*Entry({4, 7, 2}, 100.0 + 2e-5)));
    // Two weights of 0 count as equal, and a two-cycle reads the same from either start.
    EXPECT_TRUE(Entry({1, 2}, 0.0)->Equals(*Entry({2, 1}, 0.0)));
    EXPECT_FALSE(a->Equals(*Entry({4, 7})));
    auto otherDonor = Entry({4, 7, 2});
    // Same path and weight, but patient 7 now has donor 71 in place of 70.
    otherDonor->SetDonor(7, 71);
    EXPECT_FALSE(a->Equals(*otherDonor));
    auto chain = Entry({4, 7, 2});
    // The altruistic flag alone is enough to separate two entries.
    chain->SetAltruistic(true);
    EXPECT_FALSE(a->Equals(*chain));

    // Back arcs: the count of first patients must agree, and this entry's
    // arcs must exist in the other (not the other way round).
    auto withArc = Entry({4, 7, 2});
    withArc->AddBackArc(2, 4, 5);
    auto withOtherArc = Entry({4, 7, 2});
    withOtherArc->AddBackArc(4, 7, 6);
    EXPECT_FALSE(withArc->Equals(*a));
    EXPECT_FALSE(withArc->Equals(*withOtherArc));
    auto reversedArc = Entry({4, 7, 2});
    reversedArc->AddBackArc(4, 2, 9);
    // The arc ids 5 and 9 differ, yet the entries are equal: the arc (4, 2) matches (2, 4) by its
    // two patients.
    EXPECT_TRUE(withArc->Equals(*reversedArc));
}

TEST(CycleEntryTest, BackArcsAnswerInBothDirections) {
    auto entry = Entry({1, 4, 7});
    EXPECT_EQ(entry->BackArcCount(), 0u);
    entry->AddBackArc(1, 4, 12);
    entry->AddBackArc(1, 4, 13);  // replaces
    // An arc is stored here with id -1, the same value BackArcId gives for (4, 7), which has no
    // arc.
    entry->AddBackArc(7, 1, -1);
    EXPECT_TRUE(entry->BackArcExists(4, 1));
    EXPECT_EQ(entry->BackArcId(4, 1), 13);
    EXPECT_EQ(entry->BackArcId(1, 7), -1);
    EXPECT_EQ(entry->BackArcId(4, 7), -1);
    EXPECT_FALSE(entry->BackArcExists(4, 7));
    // Two arcs, because adding (1, 4) a second time replaced the first one.
    EXPECT_EQ(entry->BackArcCount(), 2u);
    entry->ClearBackArcs();
    EXPECT_FALSE(entry->BackArcExists(1, 4));

    // Without back arcs the count is that of the embedded cycles counted.
    auto four = Entry({1, 2, 3, 4});
    // A four-patient entry with no back arcs and counted embedded cycles reports its back-arc
    // count from those counts.
    four->CountEmbedded(3);
    EXPECT_EQ(four->BackArcCount(), 1u);
}

TEST(CycleEntryTest, WeightPartsAreFoundUnderEitherOrderAndMissingOnesRaise) {
    LogCapture log;
    auto entry = Entry({3, 8});
    // Each setter stores the pair in the order given, and each getter finds it from either order.
    entry->SetAgeDifferencePoints(3, 8, 3.0);
    entry->SetTieBreaker(3, 8, 0.5);
    entry->SetWeightBetween(8, 3, 7.0);
    EXPECT_EQ(entry->GetAgeDifferencePoints(8, 3), 3.0);
    EXPECT_EQ(entry->GetTieBreaker(3, 8), 0.5);
    EXPECT_EQ(entry->GetWeightBetween(3, 8), 7.0);
    // The three maps are separate: S of (3, 8) was never set, the one of (8, 3) is found.
    EXPECT_EQ(Message([&] { entry->GetTieBreaker(8, 5); }), "Cannot find tie breaker between patients 8 and 5");
    EXPECT_EQ(Message([&] { entry->GetAgeDifferencePoints(1, 2); }),
              "Cannot find the donor to donor age difference points between patients 1 and 2");
    EXPECT_EQ(Message([&] { entry->GetWeightBetween(1, 2); }), "Cannot find weight between patients 1 and 2");
    // Asking for the donor of an absent patient throws, and the error is also logged, as the
    // checks below show.
    EXPECT_EQ(Message([&] { entry->GetDonorFor(5); }), "Person 5 does not appear in this cycle so has no donor");
    EXPECT_TRUE(log.Has("ERROR", "Person 5 does not appear in this cycle so has no donor"));
    EXPECT_TRUE(log.Has("ERROR", "Cannot find tie breaker between patients 8 and 5"));
}

TEST(CycleEntryTest, StoredEmbeddedCyclesAreCountedOnlyWhenNoCountsCameFirst) {
    auto two = Entry({1, 2});
    auto three = Entry({1, 2, 3});

    auto storing = Entry({1, 2, 3, 4});
    storing->AddEmbeddedCycle(two);
    storing->AddEmbeddedCycle(three);
    // Adding the same two-cycle twice stores it twice, so the count for size 2 is 2 and the total
    // is 3.
    storing->AddEmbeddedCycle(two);
    EXPECT_EQ(storing->EmbeddedNCount(2), 2);
    EXPECT_EQ(storing->EmbeddedCount(), 3);
    EXPECT_EQ(storing->GetEmbeddedNWays(2).size(), 2u);

    auto counted = Entry({1, 2, 3, 4});
    // Once counts exist, a stored cycle joins the list but not the counts. The total stays at 1,
    // and ContainsEmbeddedNWays, which goes by the counts, answers no for size 2.
    counted->CountEmbedded(3);
    counted->AddEmbeddedCycle(two);
    EXPECT_EQ(counted->EmbeddedCount(), 1);
    EXPECT_FALSE(counted->ContainsEmbeddedNWays(2));
    EXPECT_EQ(counted->GetEmbeddedNWays(2).size(), 1u);
    EXPECT_EQ(counted->EmbeddedNCount(5), 0);
}

TEST(CycleEntryTest, GetEmbeddedNWaysRaisesForASizeWithoutAStoredList) {
    const std::string noList =
        "No embedded cycles this size use CycleEntry::ContainsEmbeddedNWays to check before calling";
    auto entry = Entry({1, 2, 3});
    entry->CountEmbedded(2);  // counted, as a pricing finder does, never stored
    ASSERT_TRUE(entry->ContainsEmbeddedNWays(2));
    // ContainsEmbeddedNWays answers from the counts, so a true answer here still leaves no list to
    // return.
    EXPECT_EQ(Message([&] { entry->GetEmbeddedNWays(2); }), noList);
    EXPECT_FALSE(entry->ContainsEmbeddedNWays(5));
    EXPECT_EQ(Message([&] { entry->GetEmbeddedNWays(5); }), noList);
}

TEST(CycleEntryTest, CloneAndCopyKeepDifferentFields) {
    auto entry = Entry({1, 2, 3}, 55.0);
    entry->SetId(12);
    entry->AddEmbeddedCycle(Entry({1, 2}));
    entry->AddBackArc(1, 2, 4);
    entry->AddAlternative(Entry({1, 2, 3}, 50.0));
    entry->SetTieBreaker(1, 2, 9.0);

    // A clone gets id -1 and keeps the counts but not the stored cycles. It points to the same
    // alternative objects and copies the weight parts.
    auto clone = entry->Clone();
    EXPECT_EQ(clone->Id(), -1);
    EXPECT_EQ(clone->EmbeddedCount(), 1);
    EXPECT_TRUE(clone->EmbeddedCycles().empty());
    EXPECT_EQ(clone->GetAlternatives()[0], entry->GetAlternatives()[0]);
    EXPECT_EQ(clone->GetTieBreaker(2, 1), 9.0);
    EXPECT_TRUE(clone->Equals(*entry));
    // A clone no longer counts on storing: it already holds counts.
    clone->AddEmbeddedCycle(Entry({2, 3}));
    EXPECT_EQ(clone->EmbeddedCount(), 1);

    // A copy keeps the id and the stored list and still counts what it stores, so its total goes
    // from 1 to 2.
    CycleEntry copy(*entry);
    EXPECT_EQ(copy.Id(), 12);
    EXPECT_EQ(copy.GetEmbeddedNWays(2)[0], entry->GetEmbeddedNWays(2)[0]);
    copy.AddEmbeddedCycle(Entry({2, 3}));
    EXPECT_EQ(copy.EmbeddedCount(), 2);
}

TEST(CycleEntryTest, ToTextWritesChainsFromTheirAltruisticDonor) {
    EXPECT_EQ(Entry({3, 8})->ToText(nullptr), "[3(30),8(80)]");
    EXPECT_EQ(CycleEntry().ToText(nullptr), "[]");
    CycleEntry chain;
    chain.AddPair(9, 40);
    chain.AddPair(2, 20);
    chain.SetAltruistic(true);
    chain.SetAltruisticDonor(40);
    // In text form a chain leaves out the altruistic node 9 and ends with its altruistic donor,
    // written as *40*.
    EXPECT_EQ(chain.ToText(nullptr), "[2(20),*40*]");
}

TEST(CycleEntryTest, MapIdsCopiesIntoExternalIds) {
    LogCapture log;
    auto manager = std::make_shared<IdMapperManager>();
    auto patients = std::make_shared<IdMapper>();
    auto donors = std::make_shared<IdMapper>();
    const int32_t externalPatients[] = {500, 300, 800};  // internal 0, 1, 2
    // Internal patient i maps to externalPatients[i], and internal donor i maps to 1000 + i.
    for (int32_t i = 0; i < 3; ++i) {
        patients->Add(i, externalPatients[i]);
        donors->Add(i, 1000 + i);
    }
    manager->SetPatientMapper(patients);
    manager->SetDonorMapper(donors);

    CycleEntry entry;
    entry.AddPair(0, 0);
    entry.AddPair(1, 1);
    entry.AddPair(2, 2);
    entry.SetWeight(12.5);
    entry.SetId(7);
    entry.AddBackArc(0, 1, 3);
    entry.SetWeightBetween(0, 1, 4.5);
    entry.CountEmbedded(2);

    // MapIds builds a new entry rotated to its smallest external id, 300. ToText with the manager
    // maps the ids only for printing, so it keeps the internal order 0, 1, 2.
    auto mapped = entry.MapIds(manager);
    EXPECT_EQ(mapped->ToText(nullptr), "[300(1001),800(1002),500(1000)]");
    EXPECT_EQ(entry.ToText(manager), "[500(1000),300(1001),800(1002)]");
    EXPECT_EQ(mapped->Id(), 7);
    EXPECT_EQ(mapped->CycleWeight(), 12.5);
    EXPECT_EQ(mapped->BackArcId(500, 300), 3);
    EXPECT_EQ(mapped->GetWeightBetween(500, 300), 4.5);
    EXPECT_EQ(mapped->EmbeddedNCount(2), 1);
    EXPECT_TRUE(mapped->Contains(800));
    EXPECT_EQ(Ids(entry.Participants()), (std::vector<int32_t>{0, 1, 2}));  // unchanged

    CycleEntry unknown;
    unknown.AddPair(5, 1);
    // Patient 5 has no mapping and becomes -1 with a warning, while its donor 1 still maps to
    // 1001.
    auto lost = unknown.MapIds(manager);
    EXPECT_EQ(lost->GetDonorFor(-1), 1001);
    EXPECT_TRUE(log.Has("WARNING", "Unable to map patient with id 5"));
}
