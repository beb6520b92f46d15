/*
 * Tests ExchangeList. It files a list of entries by their (source, recipient) arc, keeping several
 * entries per arc in filing order. It answers per-arc questions and throws KidneyException with
 * fixed messages, some of which are also logged at ERROR. It walks entries and per-arc match lists
 * in ascending id order, and it keeps its answers consistent after entries or participants are
 * removed. The same filed arcs feed renumbering through an IdMapperManager, a boost SCC graph, a
 * lemon pairwise graph and CanExchange. CanExchange asks whether a cycle can pick one entry per
 * step with no donor giving twice.
 */
#include <gtest/gtest.h>
#include <boost/graph/graph_traits.hpp>

#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "frame/KidneyException.h"
#include "TestSupport.h"

namespace {

// (source, recipient, donor, score)
using Arc = std::tuple<int, int, int, double>;

// The Arc tuple lists the recipient before the donor, but the PDPairEntry constructor takes the
// donor first. Every entry gets age 40 and is not altruistic.
PDPairEntryList Entries(const std::vector<Arc>& arcs) {
    PDPairEntryList list;
    for (const auto& [source, recipient, donor, score] : arcs) {
        list.push_back(std::make_shared<PDPairEntry>(source, donor, recipient, score, 40, false));
    }
    return list;
}

std::string Message(const std::function<void()>& call) {
    try {
        call();
    } catch (const KidneyException& e) {
        return e.what();
    }
    return "no error";
}

// The entry iterator's position lives in the list, so it is reset first. NextEntry returns null
// once the walk is done.
std::vector<std::pair<int, int>> Walk(ExchangeList& list) {
    std::vector<std::pair<int, int>> seen;
    list.ResetEntryIterator();
    while (auto entry = list.NextEntry()) {
        seen.emplace_back(entry->source, entry->recipient);
    }
    return seen;
}

}  // namespace

// Unknown and negative ids give false from IsCompatible and true from HasNoMatches instead of
// throwing. GetMaxScore is the highest score among the entries, here 7.
TEST(ExchangeListTest, AnswersQuestionsAboutArcs) {
    ExchangeList list(Entries({{0, 1, 0, 5.0}, {1, 0, 1, 7.0}}));
    EXPECT_EQ(list.GetParticipantCount(), 2);
    EXPECT_EQ(list.GetEntryCount(), 2);
    EXPECT_DOUBLE_EQ(list.GetMaxScore(), 7.0);
    EXPECT_TRUE(list.IsCompatible(0, 1));
    EXPECT_FALSE(list.IsCompatible(0, 2));
    EXPECT_FALSE(list.IsCompatible(-3, 0));
    EXPECT_TRUE(list.HasNoMatches(2));
    EXPECT_DOUBLE_EQ(list.GetScore(1, 0), 7.0);
    EXPECT_EQ(list.GetDonorAge(0, 1), 40);
    EXPECT_EQ(list.GetAdjacency(0).size(), 1u);
}

TEST(ExchangeListTest, ReportsMissingAndAmbiguousArcs) {
    LogCapture log;
    ExchangeList list(Entries({{0, 1, 0, 5.0}, {0, 1, 1, 6.0}, {1, 0, 2, 1.0}}));
    // Both entries on arc (0,1) come back together, in the order they were filed.
    const auto& matches = list.GetMatches(0, 1);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0]->donor, 0);  // filing order
    EXPECT_EQ(matches[1]->donor, 1);

    const std::string ambiguous = "(Patient,Donor) pair (0,1) has more than one donor and it should only have one.";
    const std::string noPatient = "Patient 5 has no compatible patients and should have been removed";
    const struct {
        std::function<void()> call;
        std::string message;
        bool logged;
    } cases[] = {
        {[&] { (void)list.GetScore(0, 1); }, ambiguous, true},
        {[&] { (void)list.GetDonorAge(0, 1); }, ambiguous, true},
        {[&] { (void)list.GetScore(3, 4); }, "No details found when finding the donor/pair (3,4)", false},
        {[&] { (void)list.GetMatches(3, 4); }, "No details found for the donor/pair (3,4)", false},
        {[&] { (void)list.GetAdjacency(5); }, noPatient, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Message(c.call), c.message);
        EXPECT_EQ(log.Has("ERROR", c.message), c.logged) << c.message;
    }
}

TEST(ExchangeListTest, EmptyListHasNothing) {
    // With no entries the maximum score is -1, and both iterators return null without being reset.
    ExchangeList list{PDPairEntryList()};
    EXPECT_EQ(list.GetParticipantCount(), 0);
    EXPECT_DOUBLE_EQ(list.GetMaxScore(), -1.0);
    EXPECT_EQ(list.NextEntry(), nullptr);
    EXPECT_EQ(list.NextMatchList(), nullptr);
}

TEST(ExchangeListTest, RejectsNegativeIds) {
    // The negative id is rejected while the list is being built, so the constructor itself throws.
    EXPECT_EQ(Message([] {
                  ExchangeList list(Entries({{-1, 2, 0, 1.0}}));
              }),
              "Cannot file the arc (-1,2): participant ids must not be negative");
}

TEST(ExchangeListTest, WalksVisitEverythingOnceInAscendingOrder) {
    // Although the entries are filed out of order, the walk goes by source and then recipient.
    // Both entries on (0,1) are visited, while NextMatchList gives one list per arc: sizes 2, 1,
    // 1, 1 for (0,1), (0,2), (1,0), (2,0).
    ExchangeList list(Entries({{2, 0, 0, 1.0}, {0, 2, 1, 1.0}, {0, 1, 2, 1.0}, {0, 1, 3, 1.0}, {1, 0, 4, 1.0}}));
    EXPECT_EQ(Walk(list), (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}, {0, 2}, {1, 0}, {2, 0}}));
    list.ResetMatchListIterator();
    std::vector<size_t> sizes;
    while (const auto* arc = list.NextMatchList()) {
        sizes.push_back(arc->size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 1, 1, 1}));
}

TEST(ExchangeListTest, RemoveEntriesDropsEqualEntriesAndEmptiedArcs) {
    auto entries = Entries({{0, 1, 0, 5.0}, {0, 1, 1, 6.0}, {1, 0, 2, 1.0}});
    ExchangeList list(entries);
    // RemoveEntries matches by equal value, not by pointer: the copy removes entries[0]. The
    // stranger's arc (0,1) holds no equal entry, so it removes nothing.
    auto copy = std::make_shared<PDPairEntry>(*entries[0]);
    auto stranger = std::make_shared<PDPairEntry>(0, 9, 1, 5.0, 40, false);
    list.RemoveEntries({copy, stranger});
    EXPECT_EQ(list.GetMatches(0, 1).size(), 1u);
    EXPECT_EQ(list.GetEntryCount(), 2);
    list.RemoveEntries({entries[1], entries[2]});
    EXPECT_FALSE(list.IsCompatible(0, 1));
    EXPECT_TRUE(list.HasNoMatches(1));
    // After RemoveEntries, participant 1 keeps an empty table: GetAdjacency returns nothing
    // instead of throwing, and the participant count stays 2. The maximum score is not recomputed
    // and stays 6.
    EXPECT_EQ(list.GetAdjacency(1).size(), 0u);  // the emptied table stays
    EXPECT_EQ(list.GetParticipantCount(), 2);
    EXPECT_DOUBLE_EQ(list.GetMaxScore(), 6.0);
}

TEST(ExchangeListTest, RemoveParticipantsDropsArcsIntoThemAndTheirTables) {
    LogCapture log;
    ExchangeList list(Entries({{0, 1, 0, 1.0}, {1, 0, 1, 1.0}}));
    // Removing an id that is not there, 7, is logged the same way and is not an error.
    list.RemoveParticipants({1, 7});
    EXPECT_TRUE(log.Has("DEBUG", "Removing participant 1"));
    EXPECT_TRUE(log.Has("DEBUG", "Removing participant 7"));
    EXPECT_EQ(Walk(list).size(), 0u);
    // Only ids that are arc sources are counted as participants. Participant 0 lost its only arc,
    // so it stays listed but has no table, and GetAdjacency on it throws.
    EXPECT_EQ(list.GetParticipants(), (std::set<int>{0}));  // 0 stays, without a table
    EXPECT_TRUE(list.HasNoMatches(0));
    EXPECT_EQ(Message([&] { (void)list.GetAdjacency(0); }),
              "Patient 0 has no compatible patients and should have been removed");
}

// IsCompatible answers whether an arc holds an entry, for every ordered pair
// of ids (unknown and negative ones included), after each kind of removal.
TEST(ExchangeListTest, CompatibilityFollowsEveryRemoval) {
    // The fixed seed makes the random arcs the same on every run. About a third of the 132 ordered
    // pairs get an arc, and some of those get a second entry with another donor.
    std::mt19937 random(3);
    std::vector<Arc> arcs;
    for (int source = 0; source < 12; ++source) {
        for (int recipient = 0; recipient < 12; ++recipient) {
            if (source != recipient && random() % 3 == 0) {
                arcs.emplace_back(source, recipient, 100 + source, 1.0);
                if (random() % 4 == 0) arcs.emplace_back(source, recipient, 200 + source, 1.0);
            }
        }
    }
    const PDPairEntryList entries = Entries(arcs);
    ExchangeList list(entries);
    std::multiset<std::pair<int, int>> held;
    for (const auto& entry : entries) held.emplace(entry->source, entry->recipient);
    const auto expectAgreement = [&](const char* when) {
        for (int source = -1; source <= 13; ++source) {
            for (int recipient = -1; recipient <= 13; ++recipient) {
                // The ids run from -1 to 13, so negative ids and ids outside 0 to 11 are checked
                // too.
                EXPECT_EQ(list.IsCompatible(source, recipient), held.count({source, recipient}) > 0)
                    << when << ": " << source << " -> " << recipient;
            }
        }
    };
    expectAgreement("built");
    PDPairEntryList some;
    for (std::size_t i = 0; i < entries.size(); i += 2) {
        some.push_back(entries[i]);
        // find and then erase removes a single copy; erase by key would drop both entries of a
        // doubled arc. An arc that loses one of its two entries must still count as compatible.
        held.erase(held.find({entries[i]->source, entries[i]->recipient}));
    }
    list.RemoveEntries(some);
    expectAgreement("entries removed");
    list.RemoveParticipants({3, 5});
    for (auto it = held.begin(); it != held.end();) {
        const bool gone = it->first == 3 || it->first == 5 || it->second == 3 || it->second == 5;
        it = gone ? held.erase(it) : std::next(it);
    }
    expectAgreement("participants removed");
}

TEST(ExchangeListTest, RenumberNumbersTheWalkFromZero) {
    IdMapperManager manager;
    PDPairEntryList entries;
    for (auto [source, recipient, donor] : std::vector<std::tuple<int, int, int>>{{50, 60, 5}, {60, 50, 6}}) {
        entries.push_back(std::make_shared<PDPairEntry>(source, donor, recipient, 1.0, 40, false));
        manager.AddEntry(entries.back());
    }
    // Patients 50 -> 0, 60 -> 1; renumber only the arc 1 -> 0.
    ExchangeList list(PDPairEntryList{entries[1]});
    // The deleter does nothing because the manager lives on the stack and must not be deleted.
    list.Renumber(std::shared_ptr<IdMapperManager>(&manager, [](IdMapperManager*) {}));
    // AddEntry had numbered 50 as 0 and 60 as 1. Renumber numbers the walked participants from 0,
    // so 60 becomes 0 and the mapper's internal 0 now names 60. The arc becomes 0 -> 1.
    EXPECT_EQ(entries[1]->source, 0);
    EXPECT_EQ(entries[1]->recipient, 1);
    EXPECT_EQ(manager.GetPatientMapper()->GetExternal(0), 60);
    EXPECT_EQ(list.GetParticipants(), (std::set<int>{0}));
    EXPECT_THROW(list.Renumber(nullptr), KidneyException);
}

// FillAdjacency replaces the existing value for 0 ({9} is gone) and leaves out recipients outside
// the set, such as the arc 0 -> 2. It throws and logs for a requested id that has no table.
TEST(ExchangeListTest, FillAdjacencyKeepsRecipientsInsideTheSet) {
    LogCapture log;
    ExchangeList list(Entries({{0, 2, 0, 1.0}, {0, 1, 0, 1.0}, {1, 0, 1, 1.0}}));
    std::map<int, std::vector<int>> adjacency{{0, {9}}};
    list.FillAdjacency({0, 1}, adjacency);
    EXPECT_EQ(adjacency, (std::map<int, std::vector<int>>{{0, {1}}, {1, {0}}}));
    EXPECT_EQ(Message([&] { list.FillAdjacency({0, 2}, adjacency); }), "Cannot find adjacent entries for patient 2");
    EXPECT_TRUE(log.Has("ERROR", "Cannot find adjacent entries for patient 2"));
}

TEST(ExchangeListTest, BuildSccGraphKeepsIdsFromTheRoot) {
    // Only participants with ids from the root upward are kept, numbered from 0 in order: 1 -> 0
    // and 2 -> 1. The arcs 1 -> 0 and 2 -> 0 go to an id below the root and are dropped, leaving 2
    // edges.
    ExchangeList list(Entries({{0, 1, 0, 1.0}, {1, 0, 1, 1.0}, {1, 2, 1, 1.0}, {2, 1, 2, 1.0}, {2, 0, 2, 1.0}}));
    SccGraph graph;
    SccVertexMap vertices;
    list.BuildSccGraph(graph, vertices, 1);
    ASSERT_EQ(boost::num_vertices(graph), 2u);
    EXPECT_EQ(vertices.left.at(1), 0);
    EXPECT_EQ(vertices.left.at(2), 1);
    EXPECT_EQ(boost::num_edges(graph), 2u);
    EXPECT_TRUE(boost::edge(0, 1, graph).second);
    EXPECT_TRUE(boost::edge(1, 0, graph).second);

    ExchangeList open(Entries({{0, 1, 0, 1.0}}));  // 1 receives but is no source
    SccGraph other;
    SccVertexMap otherVertices;
    // An arc to an id that is not a source makes the build throw std::out_of_range.
    EXPECT_THROW(open.BuildSccGraph(other, otherVertices, 0), std::out_of_range);
}

TEST(ExchangeListTest, BuildPairwiseGraphHasOneEdgePerTwoWayExchange) {
    const struct {
        int chainLength;
        bool altruistOne;
        size_t nodes;
        std::vector<std::pair<int, int>> edges;
    } cases[] = {
        {1, false, 2, {{0, 1}}},
        {1, true, 2, {{0, 1}}},
        {0, true, 1, {}},
    };
    // Entries: arcs both ways between 0 and 1, a one-way arc 1 -> 2 and a self-loop on 0. Only the
    // two-way pair gives an edge. Participant 2 receives but has no table, so it gets no node.
    ExchangeList list(Entries({{1, 0, 1, 1.0}, {0, 1, 0, 1.0}, {1, 2, 1, 1.0}, {0, 0, 0, 1.0}}));
    for (const auto& c : cases) {
        auto altruists = std::make_shared<AltruisticEntryMap>();
        // Only the key matters here; a default-constructed entry marks participant 1 as
        // altruistic.
        if (c.altruistOne) (*altruists)[1] = std::make_shared<PDPairEntry>();
        lemon::ListGraph graph;
        lemon::ListGraph::NodeMap<int> ids(graph);
        lemon::ListGraph::EdgeMap<std::pair<int, int>> labels(graph);
        // With chain length 0, the altruistic participant 1 is left out, leaving one node and no
        // edge. With chain length 1 it stays, so the altruist map changes nothing.
        list.BuildPairwiseGraph(graph, ids, labels, c.chainLength, altruists);
        EXPECT_EQ(static_cast<size_t>(lemon::countNodes(graph)), c.nodes);
        std::vector<std::pair<int, int>> edges;
        for (lemon::ListGraph::EdgeIt e(graph); e != lemon::INVALID; ++e) {
            edges.push_back(labels[e]);
            // An edge's label names its u node's id first.
            EXPECT_EQ(ids[graph.u(e)], labels[e].first);
        }
        EXPECT_EQ(edges, c.edges);
    }
}

// Donor 10 is named for patients 0, 1 and 2 and gives to 1 and 2, so 1 and 2
// have arcs both ways, but only through donor 10 unless donor 11 of 1 helps.
TEST(ExchangeListTest, ParticipantsExchangeOnlyWhenNoDonorGivesTwice) {
    const std::vector<Arc> shared = {{0, 1, 10, 1.0}, {0, 2, 10, 1.0}, {1, 2, 10, 1.0},
                                     {2, 1, 10, 1.0}, {2, 3, 12, 1.0}, {3, 0, 13, 1.0},
                                     {3, 1, 13, 1.0}, {3, 2, 13, 1.0}, {1, 3, 10, 1.0}};
    std::vector<Arc> helped = shared;
    helped.emplace_back(1, 2, 11, 1.0);
    const struct {
        const char* name;
        const std::vector<Arc>& arcs;
        std::vector<int32_t> path;
        bool exchange;
    } cases[] = {
        {"1 <-> 2 through donor 10 alone", shared, {1, 2}, false},
        {"1 <-> 2 with donor 11", helped, {1, 2}, true},
        {"0 -> 2 -> 3 -> 0, donor 10 once", shared, {0, 2, 3}, true},
        {"0 -> 1 -> 2 -> 3 -> 0 needs donor 10 twice", shared, {0, 1, 2, 3}, false},
        {"0 -> 1 -> 2 -> 3 -> 0 with donor 11", helped, {0, 1, 2, 3}, true},
        {"1 -> 2 -> 3 -> 1, donor 10 once", shared, {1, 2, 3}, true},
        {"2 -> 1 -> 3 -> 2 needs donor 10 twice", helped, {2, 1, 3}, false},
        {"a missing arc", shared, {0, 3}, false},
        {"one participant", shared, {1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExchangeList list(Entries(c.arcs));
        // CanExchange takes the path as a pointer and a length, and the step from the last id back
        // to the first is part of the cycle.
        EXPECT_EQ(list.CanExchange(c.path.data(), c.path.size()), c.exchange);
        // For two-way exchanges, the pairwise graph must agree with CanExchange: no edge when the
        // only way back reuses donor 10.
        if (c.path.size() == 2) {
            lemon::ListGraph graph;
            lemon::ListGraph::NodeMap<int> ids(graph);
            lemon::ListGraph::EdgeMap<std::pair<int, int>> labels(graph);
            list.BuildPairwiseGraph(graph, ids, labels, 1, nullptr);
            bool edge = false;
            for (lemon::ListGraph::EdgeIt e(graph); e != lemon::INVALID; ++e) {
                edge = edge || labels[e] == std::make_pair(c.path[0], c.path[1]);
            }
            EXPECT_EQ(edge, c.exchange);
        }
    }
}

// Whether some choice of one entry per step has no donor give twice (donor
// -1: no id, never a repeat), against every choice tried: random paths
// whose steps share donors, repeat them and lack them.  Then a path of
// 8 x 10^12 choices that none completes is decided at once: the search tries
// each donor of a step once, and a handful of donors at most.
TEST(ExchangeListTest, AnExchangeIsFoundOrRuledOutWithoutTryingEveryChoice) {
    // The brute force below tries every choice of one entry per step. Donor -1 never counts as a
    // repeat, and the nonnegative donors 0 to 3 repeat often across 2 to 4 steps.
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        const int length = 2 + static_cast<int>(random() % 3);
        std::vector<Arc> arcs;
        std::vector<std::vector<int>> donors(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i) {
            const int n = 1 + static_cast<int>(random() % 4);
            for (int k = 0; k < n; ++k) {
                const int donor = static_cast<int>(random() % 5) - 1;
                arcs.emplace_back(i, (i + 1) % length, donor, 1.0);
                donors[static_cast<std::size_t>(i)].push_back(donor);
            }
        }
        std::vector<int> chosen;
        const std::function<bool(std::size_t)> any = [&](std::size_t step) {
            if (step == donors.size()) return true;
            for (int donor : donors[step]) {
                if (donor >= 0 && std::find(chosen.begin(), chosen.end(), donor) != chosen.end()) continue;
                chosen.push_back(donor);
                const bool found = any(step + 1);
                chosen.pop_back();
                if (found) return true;
            }
            return false;
        };
        std::vector<int32_t> path(static_cast<std::size_t>(length));
        std::iota(path.begin(), path.end(), 0);
        const ExchangeList list(Entries(arcs));
        // ASSERT stops at the first round that disagrees, and the round number reproduces it under
        // the fixed seed.
        ASSERT_EQ(list.CanExchange(path.data(), path.size()), any(0)) << "round " << round;
    }

    // Donor 10 is named for patients 0 and 2, donor 11 for 1 and 2: the
    // closing step has only those two, each already giving earlier.
    std::vector<Arc> blocked;
    // Each step holds 20000 entries, so there are 20000^3 = 8 x 10^12 choices. The closing step
    // alternates between donors 10 and 11, which already give on the first two steps.
    for (int k = 0; k < 20000; ++k) {
        blocked.emplace_back(0, 1, 10, 1.0);
        blocked.emplace_back(1, 2, 11, 1.0);
        blocked.emplace_back(2, 0, 10 + k % 2, 1.0);
    }
    const ExchangeList list(Entries(blocked));
    const int32_t path[] = {0, 1, 2};
    EXPECT_FALSE(list.CanExchange(path, 3));
    // A single entry with a new donor on the closing step is enough for the same path to succeed.
    blocked.emplace_back(2, 0, 12, 1.0);
    EXPECT_TRUE(ExchangeList(Entries(blocked)).CanExchange(path, 3));
}
