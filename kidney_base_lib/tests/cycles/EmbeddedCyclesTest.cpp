/*
 * Checks how smaller cycles are found inside a larger entry and how entries are stored by cycle.
 * EmbeddedCycleCounter looks up arcs among an entry's participants in an ExchangeList and records
 * two-cycles, three-cycles and back arcs on the entry. It honours the cycle limit, altruistic
 * nodes and the rule that a donor gives only once. CycleHolder keys entries by their
 * rotation-independent sequence. Helpers build graphs whose every donor equals the arc's source,
 * so donor conflicts arise only in the test that names donors explicitly.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cycles/CycleEntry.h"
#include "cycles/CycleHolder.h"
#include "cycles/EmbeddedCycleCounter.h"
#include "cycles/EntrySet.h"
#include "graph/ExchangeList.h"

namespace {

std::shared_ptr<ExchangeList> Graph(const std::vector<std::pair<int, int>>& arcs) {
    PDPairEntryList entries;
    for (const auto& arc : arcs) {
        // The donor is the source itself, so no two arcs from different sources share a donor.
        entries.push_back(std::make_shared<PDPairEntry>(arc.first, arc.first, arc.second, 1.0, 40, false));
    }
    return std::make_shared<ExchangeList>(entries);
}

std::shared_ptr<CycleEntry> Entry(const std::vector<int32_t>& path, double weight = 1.0) {
    auto entry = std::make_shared<CycleEntry>();
    for (int32_t p : path) {
        entry->AddPair(p, p);
    }
    entry->SetWeight(weight);
    return entry;
}

}  // namespace

TEST(EmbeddedCycleCounterTest, AThreeCycleGetsItsBackArcsWithoutIds) {
    // Arcs 4 -> 1 and 1 -> 7 reverse the cycle's transplants 1 -> 4 and 7 -> 1, giving two
    // embedded two-cycles.
    auto graph = Graph({{1, 4}, {4, 7}, {7, 1}, {4, 1}, {1, 7}});
    EmbeddedCycleCounter counter(graph);
    auto three = Entry({1, 4, 7});
    counter.Count(three);
    EXPECT_EQ(three->EmbeddedNCount(2), 2);
    EXPECT_EQ(three->EmbeddedCount(), 2);
    EXPECT_EQ(three->BackArcCount(), 2u);
    EXPECT_TRUE(three->BackArcExists(4, 1));
    // Back arcs found by the counter alone get id -1, because no expanded entry stands behind them
    // yet.
    EXPECT_EQ(three->BackArcId(1, 4), -1);
    EXPECT_TRUE(three->BackArcExists(7, 1));
    EXPECT_FALSE(three->BackArcExists(4, 7));
    ASSERT_EQ(three->BackArcs().size(), 2u);
    EXPECT_EQ(three->BackArcs()[1].first, 7);  // filed under the transplant 7 -> 1

    auto two = Entry({1, 4});
    counter.Count(two);
    EXPECT_EQ(two->EmbeddedCount(), 0);
    EXPECT_EQ(two->BackArcCount(), 0u);
}

TEST(EmbeddedCycleCounterTest, ALargerEntryCountsEverySmallerCycleAndNoBackArc) {
    // The chords 2 -> 1 and 3 -> 1 close the two-cycle 1-2 and the three-cycle 1-2-3 inside the
    // four-cycle.
    auto graph = Graph({{1, 2}, {2, 3}, {3, 4}, {4, 1}, {2, 1}, {3, 1}});
    EmbeddedCycleCounter counter(graph);
    auto four = Entry({1, 2, 3, 4});
    counter.Count(four);
    EXPECT_EQ(four->EmbeddedNCount(2), 1);
    EXPECT_EQ(four->EmbeddedNCount(3), 1);
    EXPECT_EQ(four->EmbeddedCount(), 2);
    EXPECT_EQ(four->BackArcCount(), 2u);
    // For an entry of four the back arcs are counted but not listed, whereas a three-cycle keeps
    // the list.
    EXPECT_TRUE(four->BackArcs().empty());
    // Counting is not idempotent: a second call adds the same counts again, and the total goes
    // from 2 to 4.
    counter.Count(four);  // counting again counts again
    EXPECT_EQ(four->EmbeddedCount(), 4);
}

TEST(EmbeddedCycleCounterTest, ACycleAndItsReverseCountSeparately) {
    // Every arc among 0..3 exists: a four-cycle holds 6 two-cycles and
    // 8 directed three-cycles.
    std::vector<std::pair<int, int>> arcs;
    // A complete directed graph on 4 nodes gives 4 choose 2, which is 6 two-cycles, and 4 triples
    // in 2 directions, which is 8 three-cycles.
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            if (a != b) {
                arcs.emplace_back(a, b);
            }
        }
    }
    EmbeddedCycleCounter counter(Graph(arcs));
    auto four = Entry({0, 1, 2, 3});
    counter.Count(four);
    EXPECT_EQ(four->EmbeddedNCount(2), 6);
    EXPECT_EQ(four->EmbeddedNCount(3), 8);
}

TEST(EmbeddedCycleCounterTest, ACycleBeyondTheCycleLimitCountsOnlyThroughAnAltruisticNode) {
    // A chain 9 -> 1 -> 2 -> 3 -> 9 (9 an altruistic donor's node) whose
    // members also close the three-cycle 1 -> 2 -> 3 -> 1, the shorter chains
    // 9 -> 1 -> 3 -> 9 and 9 -> 1 -> 2 -> 9, and the two-cycles 1 <-> 3 and
    // 1 <-> 9.  The enumeration lists the three-cycle only when the cycle
    // limit allows it; the shorter chains always.
    auto graph = Graph({{9, 1}, {1, 2}, {2, 3}, {3, 9}, {3, 1}, {1, 3}, {1, 9}, {2, 9}});
    auto altruists = std::make_shared<AltruisticEntryMap>();
    (*altruists)[9] = std::make_shared<PDPairEntry>(9, 9, 1, 1.0, 40, true);
    struct Case {
        int32_t maxCycleSize;
        int threeCycles;
    };
    // Limit 0 counts all 3 three-cycles, just as limit 3 does, while limit 2 drops the pairs-only
    // cycle 1-2-3 and leaves the two chains through node 9.
    for (const Case& c : std::vector<Case>{{0, 3}, {2, 2}, {3, 3}}) {
        EmbeddedCycleCounter counter(graph, c.maxCycleSize, altruists);
        auto chain = Entry({1, 2, 3, 9});
        counter.Count(chain);
        EXPECT_EQ(chain->EmbeddedNCount(3), c.threeCycles) << "cycle limit " << c.maxCycleSize;
        // Both two-cycles fit under every limit, so the count stays 2.
        EXPECT_EQ(chain->EmbeddedNCount(2), 2) << "cycle limit " << c.maxCycleSize;
    }
}

// A donor named for several patients gives one kidney: a smaller cycle
// among an entry's participants counts only when some choice of donors lets
// it be an exchange of its own.  Arcs are (source, recipient, donor).
TEST(EmbeddedCycleCounterTest, ASmallerCycleCountsOnlyWhenNoDonorGivesTwiceInIt) {
    struct Arc {
        int source, recipient, donor;
    };
    struct Case {
        const char* name;
        std::vector<Arc> arcs;
        std::vector<std::pair<int32_t, int32_t>> entry;  // (participant, donor) in path order
        int twoCycles, threeCycles;
        unsigned backArcs;
    };
    // Donor 10 is named for 2 and 3 in the first three cases, for 1 and 4 in
    // the last two.
    const std::vector<Case> cases = {
        {"2 <-> 3 only through donor 10 both ways",
         {{2, 3, 10}, {3, 2, 10}, {3, 4, 30}, {4, 2, 40}},
         {{2, 10}, {3, 30}, {4, 40}},
         0,
         0,
         0},
        {"2 <-> 3 through donors 20 and 10",
         {{2, 3, 10}, {2, 3, 20}, {3, 2, 10}, {3, 4, 30}, {4, 2, 40}},
         {{2, 20}, {3, 30}, {4, 40}},
         1,
         0,
         1},
        {"the reverse arc of donor 10's own transplant",
         {{2, 3, 10}, {3, 2, 10}, {3, 4, 11}, {4, 2, 40}, {2, 4, 10}},
         {{2, 10}, {3, 11}, {4, 40}},
         1,
         0,
         1},
        {"1 -> 3 -> 4 -> 1 only through donor 10 twice",
         {{1, 2, 11}, {2, 3, 20}, {3, 4, 30}, {4, 1, 10}, {1, 3, 10}},
         {{1, 11}, {2, 20}, {3, 30}, {4, 10}},
         0,
         0,
         0},
        {"1 -> 3 -> 4 -> 1 through donors 11, 30 and 10",
         {{1, 2, 11}, {2, 3, 20}, {3, 4, 30}, {4, 1, 10}, {1, 3, 10}, {1, 3, 11}},
         {{1, 11}, {2, 20}, {3, 30}, {4, 10}},
         0,
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PDPairEntryList entries;
        for (const auto& arc : c.arcs) {
            // Each arc keeps its own donor, so two arcs with donor 10 mean one kidney named twice.
            entries.push_back(std::make_shared<PDPairEntry>(arc.source, arc.donor, arc.recipient, 1.0, 40, false));
        }
        // The cycle limit here is 3, so only donor conflicts can keep a smaller cycle out.
        EmbeddedCycleCounter counter(std::make_shared<ExchangeList>(entries), 3);
        auto entry = std::make_shared<CycleEntry>();
        for (const auto& [participant, donor] : c.entry) {
            // The entry's own donors decide which donor gives each transplant of the entry.
            entry->AddPair(participant, donor);
        }
        counter.Count(entry);
        EXPECT_EQ(entry->EmbeddedNCount(2), c.twoCycles);
        EXPECT_EQ(entry->EmbeddedNCount(3), c.threeCycles);
        // The two-cycle flag follows the count, so it is set only when at least one embedded
        // two-cycle survives.
        EXPECT_EQ(entry->ContainsEmbeddedNWays(2), c.twoCycles > 0);
        EXPECT_EQ(entry->BackArcCount(), c.backArcs);
    }
}

TEST(CycleHolderTest, KeepsTheHeavierEntryOfASequence) {
    struct Case {
        double first;
        double second;
        bool secondKept;
    };
    // The pairs cover a heavier first entry, a heavier second one, and a tie, where the later
    // entry replaces the earlier.
    for (const auto& c : std::vector<Case>{{100, 90, false}, {90, 100, true}, {90, 90, true}}) {
        CycleHolder holder;
        auto a = Entry({2, 5, 9}, c.first);
        // b is a rotation of a, so both fall under one key and only one survives.
        auto b = Entry({9, 2, 5}, c.second);
        a->SetId(1);
        b->SetId(2);
        holder.Add(a);
        holder.Add(b);
        // EntrySet rotates the plain sorted sequence to match the stored cycle, so the lookup
        // finds whichever entry was kept.
        EXPECT_EQ(holder.FindId(EntrySet(std::vector<int32_t>{2, 5, 9})), c.secondKept ? 2 : 1);
    }
}

TEST(CycleHolderTest, LookupsAreExact) {
    CycleHolder holder;
    auto entry = Entry({2, 5, 9});
    entry->SetId(4);
    holder.Add(entry);
    EXPECT_EQ(holder.Find(EntrySet(std::vector<int32_t>{5, 9, 2})), entry);  // rotated into stored order
    EXPECT_EQ(holder.Find(EntrySet(std::vector<int32_t>{2, 5})), nullptr);   // a prefix
    EXPECT_EQ(holder.FindId(EntrySet(std::vector<int32_t>{2, 5})), -1);
    EXPECT_EQ(holder.Find(EntrySet(std::vector<int32_t>{2, 9, 5})), nullptr);  // the reverse
    // An empty set matches nothing rather than some default entry.
    EXPECT_EQ(holder.Find(EntrySet()), nullptr);
    const int32_t rotated[] = {5, 9, 2};
    // The pointer-and-length overload skips rotation, so only the exact stored order matches.
    EXPECT_EQ(holder.Find(rotated, 3), nullptr);  // raw sequences must be in stored order
}
