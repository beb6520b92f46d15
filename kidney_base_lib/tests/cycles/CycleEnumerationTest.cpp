/*
 * Tests the cycle and chain listing and counting of JohnsonsCycleCalculator, the component order
 * of CycleGraph and the Cycles algorithm, on hand-built and seeded random pools. Pool builds arc
 * lists in internal ids, marking arcs out of registered altruistic nodes and closing chains back
 * to them, while RandomPool draws a random pool and renumbers it through IdMapperManager. The
 * random tests run the calculator beside ReferenceEnumeration, a plain depth-first search whose
 * entries, ids, back arcs and embedded cycles must match entry for entry. They also run it beside
 * BruteForce, which lists every closed path that has a donor choice. Smaller tests fix length
 * limits, one altruistic node per path, back arcs, donor alternatives, log records, cycle limits,
 * deadlines, self arcs and the order of components.
 */
#include <gtest/gtest.h>
#include <boost/graph/strong_components.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleEntryGenerator.h"
#include "cycles/CycleGraph.h"
#include "cycles/CycleHolder.h"
#include "cycles/EmbeddedCycleCounter.h"
#include "cycles/Cycles.h"
#include "graph/ExchangeList.h"
#include "graph/FilteredExchangeList.h"
#include "input/IdMapperManager.h"
#include "cycles/JohnsonsCycleCalculator.h"
#include "cycles/SCCHolder.h"
#include "TestSupport.h"
#include "input/WeightConfig.h"
#include "test_support/ScopedMemoryLimit.h"

namespace {

// What a step that the deadline stops may allocate beyond the memory the
// process holds: far more than it takes (the process holds under 300 MB of
// address space in all), far less than the machine has, which a step that
// missed the deadline would fill within seconds.
constexpr std::size_t kMemoryAllowance = std::size_t{512} << 20;

// A pool in internal ids: arcs (source, recipient, donor, score, age,
// altruistic) and the altruistic donors' nodes with their donor.
struct Pool {
    PDPairEntryList arcs;
    // Keyed by node id. Arc reads it to set each arc's altruistic flag, so a node must be
    // registered before its arcs are added.
    std::shared_ptr<AltruisticEntryMap> altruists = std::make_shared<AltruisticEntryMap>();

    // A donor of -2 means the source's own id stands for its donor, e.g. Arc(0, 1) is donor 0
    // giving for patient 0 to patient 1. Any other value, -1 included, is used as given. The
    // altruistic flag is fixed here, from whether the source is already registered.
    Pool& Arc(int source, int recipient, int donor = -2, double score = 1.0, int age = 40) {
        arcs.push_back(std::make_shared<PDPairEntry>(source, donor == -2 ? source : donor, recipient, score, age,
                                                     altruists->count(source) != 0));
        return *this;
    }
    // An altruistic donor's node with its donor; every pair (a source that is
    // not a node) gets an arc into it.
    Pool& Altruist(int node, int donor, const std::vector<int>& recipients) {
        (*altruists)[node] = nullptr;
        // The null placeholder stored just above is what makes Arc mark each of these arcs
        // altruistic.
        for (int r : recipients) {
            Arc(node, r, donor);
        }
        (*altruists)[node] = arcs.back();
        return *this;
    }
    // Gives every distinct (source, donor) of a non-altruistic arc one score-0 arc into every
    // registered node, so a chain can end back at its altruistic donor. Call it after all arcs and
    // altruists are added, since later ones get no closing arcs.
    Pool& CloseChains() {
        // A set, so a pair giving to several recipients still gets only one closing arc per node.
        std::set<std::pair<int, int>> givers;
        for (const auto& arc : arcs) {
            if (!arc->altruistic) {
                givers.emplace(arc->source, arc->donor);
            }
        }
        for (const auto& giver : givers) {
            for (const auto& altruist : *altruists) {
                arcs.push_back(
                    std::make_shared<PDPairEntry>(giver.first, giver.second, altruist.first, 0.0, 40, false));
            }
        }
        return *this;
    }
};

// Sets only the longest cycle of pairs and the chain length; the rest of the context keeps its
// defaults.
std::shared_ptr<AlgorithmContext> Context(int maxCycle, int chainLength) {
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(maxCycle);
    context->SetAltruisticChainLength(chainLength);
    return context;
}

// Participants in the entry's stored order, the form every expected sequence in these tests is
// written in.
std::vector<int32_t> Ids(const CycleEntry& entry) {
    std::vector<int32_t> ids;
    entry.Participants().ToList(ids);
    return ids;
}

// One sequence per entry in list order, so the donor alternatives of one path show up as repeated
// sequences.
std::vector<std::vector<int32_t>> AllIds(const AllCyclesList& list) {
    std::vector<std::vector<int32_t>> ids;
    for (int32_t i = 0; i < list.TotalNumberOfCycles(); ++i) {
        ids.push_back(Ids(*list.GetCycle(i)));
    }
    return ids;
}

// The enumeration exactly as written down, without any shortcut: the
// components come from ExchangeList::BuildSccGraph and Boost's
// strong_components one root at a time, the adjacency from FillAdjacency,
// every recipient of every participant on the path is tried, the entries
// come from ExpandPath, and ids, back arcs and embedded cycles are assigned
// by looking every sequence of every entry up.
class ReferenceEnumeration {
public:
    // The generator gets a default WeightConfig and the pool's altruistic map for ExpandPath. A
    // limit of 0 means no limit, and it is the only case in which ids are assigned.
    ReferenceEnumeration(const Pool& pool, int maxCycle, int chainLength, int limit)
        : generator_(std::make_shared<WeightConfig>(), pool.altruists),
          altruists_(pool.altruists),
          maxCycle_(maxCycle),
          chainLength_(chainLength),
          limit_(limit) {}

    // Returns false as soon as more than limit_ entries are listed, leaving the list unnumbered as
    // it stands. Otherwise it walks every component and returns true.
    bool Find(const ExchangeList& list, AllCyclesList& all) {
        // The longest path of either kind, e.g. maxCycle 3 and chainLength 1 give max(2, 3) = 3. A
        // chain counts its altruistic node, hence the + 1.
        maxLength_ = static_cast<std::size_t>(std::max(chainLength_ + 1, maxCycle_));
        // One on-path flag per participant, indexed by internal id, so ids must run from 0 to
        // below the participant count, as a renumbered list's do.
        blocked_.assign(static_cast<std::size_t>(list.GetParticipantCount()), 0);
        int root = 0;
        std::map<int, std::vector<int>> adjacency;
        int least;
        // Each round searches only paths that start at the component's least vertex, then moves
        // root past it for the next round.
        while ((least = NextComponent(list, root, adjacency)) >= 0) {
            path_.clear();
            altruist_ = -1;
            Circuit(least, least, adjacency, list, all);
            if (LimitPassed(all)) {
                return false;
            }
        }
        // With any limit, even one not reached, entries keep their unassigned ids. The tests
        // expect the same of the calculator, e.g. -1 with a limit of 1000.
        if (limit_ == 0) {
            AssignIds(all);
        }
        return true;
    }

private:
    // Rebuilds the graph from root on each call and returns the least id of the first component
    // with two or more members, or -1 when none is left. On success, root is set just past that
    // id.
    int NextComponent(const ExchangeList& list, int& root, std::map<int, std::vector<int>>& adjacency) const {
        SccGraph graph;
        SccVertexMap vertices;
        list.BuildSccGraph(graph, vertices, root);
        if (boost::num_vertices(graph) == 0) {
            return -1;
        }
        std::vector<int> component(boost::num_vertices(graph));
        // component[i] is Boost's component index for vertex i; only equality between these
        // indexes is used.
        boost::strong_components(graph, component.data());
        std::map<int, std::set<int>> members;
        // Groups the original ids by component, so each id's component size and members can be
        // read off.
        for (const auto& vertex : vertices.left) {
            members[component[static_cast<std::size_t>(vertex.second)]].insert(vertex.first);
        }
        for (const auto& vertex : vertices.left) {  // ascending ids
            const auto& ids = members[component[static_cast<std::size_t>(vertex.second)]];
            // Singleton components hold no cycle and are passed over. In ascending order, the
            // first id met in a larger component is that component's least member.
            if (ids.size() > 1) {
                SCCHolder holder;
                holder.Fill(ids, list);
                adjacency = holder.adjacency;
                root = holder.leastVertex + 1;
                return holder.leastVertex;
            }
        }
        return -1;
    }

    // Strictly more than the limit: a list of exactly limit_ entries is still within it, like the
    // total <= limit that CountWithinLimit is checked against.
    bool LimitPassed(const AllCyclesList& all) const { return limit_ > 0 && all.TotalNumberOfCycles() > limit_; }
    bool IsAltruist(int v) const { return altruists_->count(v) != 0; }

    // Undoes one push of Circuit. If v was the path's altruistic node, the path is freed to take
    // another.
    void Unwind(int v) {
        path_.pop_back();
        blocked_[static_cast<std::size_t>(v)] = 0;
        if (IsAltruist(v)) {
            altruist_ = -1;
        }
    }

    // Depth-first search over simple paths from start. On-path flags alone stop revisits, with no
    // further blocking, so every simple path within maxLength_ is visited and each that closes at
    // start is listed.
    void Circuit(int v, int start, const std::map<int, std::vector<int>>& adjacency, const ExchangeList& list,
                 AllCyclesList& all) {
        path_.push_back(v);
        blocked_[static_cast<std::size_t>(v)] = 1;
        if (IsAltruist(v)) {
            // A second altruistic node on one path is refused before any of its arcs is tried;
            // altruist_ keeps the first node.
            if (altruist_ != -1) {
                path_.pop_back();
                blocked_[static_cast<std::size_t>(v)] = 0;
                return;
            }
            altruist_ = v;
        }
        // A path holding the altruistic node may have at most chainLength + 1 members. E.g.
        // chainLength 1 allows the node plus one pair, so 0 -> 1 -> 3 is cut when 3 is the node.
        if (altruist_ != -1 && path_.size() > static_cast<std::size_t>(chainLength_ + 1)) {
            Unwind(v);
            return;
        }
        for (int w : adjacency.at(v)) {
            const std::size_t length = path_.size();
            // Closing at start needs a plain cycle of up to maxCycle members, or a chain of up to
            // chainLength + 1. A w equal to start that fails both falls to the else branch, where
            // start's on-path flag keeps it from being entered.
            if (w == start && (length <= static_cast<std::size_t>(maxCycle_) ||
                               (altruist_ != -1 && length <= static_cast<std::size_t>(chainLength_ + 1)))) {
                // ExpandPath turns the one participant sequence into its entries, one per donor
                // choice, and all of them are added together.
                all.AddCycles(*generator_.ExpandPath(std::vector<int32_t>(path_.begin(), path_.end()), list));
                // At maxLength_ the else branch can extend nothing, since it needs length <
                // maxLength_, so the remaining neighbours are skipped.
                if (length >= maxLength_) {
                    break;
                }
            } else if (length < maxLength_ && !blocked_[static_cast<std::size_t>(w)]) {
                Circuit(w, start, adjacency, list, all);
                // On passing the limit the search returns without unwinding. Find stops right
                // after, so the stale path is never used.
                if (LimitPassed(all)) {
                    return;
                }
            }
        }
        if (LimitPassed(all)) {
            return;
        }
        Unwind(v);
    }

    // Numbers entries from 1 in size order, 2-cycles first. Every smaller entry a longer one could
    // contain is therefore already in holder when that longer entry is reached.
    void AssignIds(AllCyclesList& all) const {
        CycleHolder holder;
        int32_t next = 1;
        for (std::size_t size = 2; size <= maxLength_; ++size) {
            auto cycles = all.FindNCycles(static_cast<int32_t>(size));
            if (!cycles) {
                continue;
            }
            for (const auto& entry : *cycles) {
                entry->SetId(next++);
                holder.Add(entry);
                // For a 3-cycle p0 -> p1 -> p2, each member pair that is also a 2-cycle gives a
                // back arc, keyed by the cycle's own arc between the two. {p0, p2} is keyed (p2,
                // p0), the closing arc.
                if (size == 3) {
                    const auto p = Ids(*entry);
                    const std::pair<int, int> pairs[] = {{p[0], p[1]}, {p[1], p[2]}, {p[0], p[2]}};
                    const std::pair<int, int> arcs[] = {{p[0], p[1]}, {p[1], p[2]}, {p[2], p[0]}};
                    for (int k = 0; k < 3; ++k) {
                        if (auto f = holder.Find(EntrySet({pairs[k].first, pairs[k].second}))) {
                            entry->AddBackArc(arcs[k].first, arcs[k].second, f->Id());
                        }
                    }
                }
                // Longer entries look up every shorter member set. 2-cycles have nothing smaller
                // to embed.
                if (size > 2) {
                    auto members = Ids(*entry);
                    // Sorted so that Embed can build each sequence from its smallest member
                    // upward.
                    std::sort(members.begin(), members.end());
                    std::vector<int32_t> sequence;
                    Embed(*entry, holder, members, sequence);
                }
            }
        }
    }

    // Every sequence of 2 to size - 1 members that starts at its smallest.
    void Embed(CycleEntry& entry, const CycleHolder& holder, const std::vector<int32_t>& members,
               std::vector<int32_t>& sequence) const {
        // A member may come next only if it is unused and not below the sequence's first member,
        // so every sequence starts at its minimum. E.g. {0, 1, 2, 3} gives [0, 1], [0, 1, 2], [0,
        // 2, 1], [1, 2], ... but never [1, 0].
        for (int32_t m : members) {
            if (std::find(sequence.begin(), sequence.end(), m) != sequence.end() ||
                (!sequence.empty() && m < sequence.front())) {
                continue;
            }
            sequence.push_back(m);
            if (sequence.size() >= 2) {
                // Any sequence of two or more members whose set is already an entry in holder
                // records that entry as embedded.
                if (auto f = holder.Find(EntrySet(sequence))) {
                    entry.AddEmbeddedCycle(f);
                }
            }
            // Growth stops one short of the entry's own size, so an entry never finds itself, and
            // a 3-cycle tries only pairs.
            if (sequence.size() + 1 < members.size()) {
                Embed(entry, holder, members, sequence);
            }
            sequence.pop_back();
        }
    }

    CycleEntryGenerator generator_;
    std::shared_ptr<AltruisticEntryMap> altruists_;
    int maxCycle_;
    int chainLength_;
    int limit_;
    // Set in Find before any search.
    std::size_t maxLength_ = 0;
    // The current path from the component's least vertex in visiting order; ExpandPath receives
    // this order.
    std::vector<int> path_;
    // One flag per participant, 1 while that participant is on path_.
    std::vector<char> blocked_;
    // Id of the altruistic node on path_, or -1 when there is none.
    int altruist_ = -1;
};

// A seeded random pool, filtered and renumbered as a run does: pairs with
// one or two donors (a few donors give for two patients), altruistic donors
// and the arcs that close their chains.
struct RandomPool {
    std::shared_ptr<FilteredExchangeList> list;
    Pool pool;  // the altruistic entries, renumbered

    // Draws come in a fixed order from one mt19937, so a seed gives the same pool on each run with
    // one standard library. Reordering the draws changes every case.
    RandomPool(int pairs, int altruists, double density, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<int> age(18, 75);
        auto entries = std::make_shared<PDPairEntryList>();
        std::vector<std::tuple<int, int, int>> givers;  // patient, donor, age
        for (int p = 0; p < pairs; ++p) {
            // Patient p's own donor is 1000 + p; a second donor, 2000 + p, is added with
            // probability 0.2.
            givers.emplace_back(p, 1000 + p, age(random));
            if (unit(random) < 0.2) {
                givers.emplace_back(p, 2000 + p, age(random));
            }
            // Patient 0 is skipped, having no earlier donor to share; the shared donor then gives
            // for both p - 1 and p.
            if (p > 0 && unit(random) < 0.1) {
                givers.emplace_back(p, 1000 + p - 1, std::get<2>(givers.front()));  // a donor of two patients
            }
        }
        // Each giver offers to each other patient with probability density and a score in [0, 10).
        // It always offers to every altruistic node with score 0, which closes chains as
        // CloseChains does.
        for (const auto& [patient, donor, donorAge] : givers) {
            for (int r = 0; r < pairs; ++r) {
                if (r != patient && unit(random) < density) {
                    entries->push_back(
                        std::make_shared<PDPairEntry>(patient, donor, r, unit(random) * 10, donorAge, false));
                }
            }
            for (int a = 0; a < altruists; ++a) {
                entries->push_back(std::make_shared<PDPairEntry>(patient, donor, 500 + a, 0.0, donorAge, false));
            }
        }
        // Node 500 + a, with donor 3000 + a, gives to each patient with probability density; these
        // are the only arcs flagged altruistic.
        for (int a = 0; a < altruists; ++a) {
            for (int r = 0; r < pairs; ++r) {
                if (unit(random) < density) {
                    entries->push_back(
                        std::make_shared<PDPairEntry>(500 + a, 3000 + a, r, unit(random) * 10, age(random), true));
                }
            }
        }
        // The manager sees every entry before the list is built. The list and the altruistic map
        // both come from it, so they share one numbering.
        auto manager = std::make_shared<IdMapperManager>();
        for (const auto& entry : *entries) {
            manager->AddEntry(entry);
        }
        list = std::make_shared<FilteredExchangeList>(entries, manager);
        // Only the altruistic map is filled; pool.arcs stays empty, since the tests read arcs from
        // list.
        pool.altruists = manager->GetAltruisticEntries();
    }
};

// Compares entries one by one in order, including ids, back-arc ids keyed by the expected entry's
// arcs, and embedded entries per size by id. A failed ASSERT ends only this helper, and the caller
// goes on with its own checks.
void ExpectSameEntries(const AllCyclesList& actual, const AllCyclesList& expected) {
    ASSERT_EQ(actual.TotalNumberOfCycles(), expected.TotalNumberOfCycles());
    for (int32_t i = 0; i < expected.TotalNumberOfCycles(); ++i) {
        const CycleEntry& a = *actual.GetCycle(i);
        const CycleEntry& e = *expected.GetCycle(i);
        ASSERT_EQ(Ids(a), Ids(e)) << "entry " << i;
        // Equals is checked both ways, so a one-sided match does not pass.
        ASSERT_TRUE(a.Equals(e) && e.Equals(a)) << "entry " << i;
        ASSERT_EQ(a.CycleWeight(), e.CycleWeight());
        ASSERT_EQ(a.Id(), e.Id());
        ASSERT_EQ(a.EmbeddedCount(), e.EmbeddedCount());
        for (const auto& arc : e.BackArcs()) {
            ASSERT_EQ(a.BackArcId(arc.first, arc.second), arc.id);
        }
        const auto myLists = a.EmbeddedCycles();
        const auto theirLists = e.EmbeddedCycles();
        ASSERT_EQ(myLists.size(), theirLists.size());
        for (std::size_t s = 0; s < theirLists.size(); ++s) {
            ASSERT_EQ(myLists[s].first, theirLists[s].first);
            const auto& mine = myLists[s].second;
            const auto& theirs = theirLists[s].second;
            ASSERT_EQ(mine.size(), theirs.size());
            for (std::size_t k = 0; k < mine.size(); ++k) {
                ASSERT_EQ(mine[k]->Id(), theirs[k]->Id());
            }
        }
        ASSERT_EQ(a.GetAlternatives().size(), e.GetAlternatives().size());
    }
}

// Whether some choice of donors along the closed path uses no donor twice.
bool HasDonorChoice(const ExchangeList& list, const std::vector<int32_t>& path, std::size_t step,
                    std::vector<int>& donors) {
    // Every step found a donor not yet used, so the whole closed path has a donor choice.
    if (step == path.size()) {
        return true;
    }
    // On the last step (step + 1) wraps to 0, taking the closing arc back to the first
    // participant. E.g. path [0, 1] tries the arcs 0 -> 1, then 1 -> 0, one parallel arc per
    // donor.
    for (const auto& arc : list.GetMatches(path[step], path[(step + 1) % path.size()])) {
        // A donor who gives for two patients can serve only one of them. E.g. the shared donor of
        // p - 1 and p cannot fill both arcs of their 2-cycle.
        if (std::find(donors.begin(), donors.end(), arc->donor) == donors.end()) {
            donors.push_back(arc->donor);
            const bool found = HasDonorChoice(list, path, step + 1, donors);
            donors.pop_back();
            if (found) {
                return true;
            }
        }
    }
    return false;
}

// Every closed path of distinct participants from its smallest one that
// has a choice of donors, as sequences in stored order, by brute force.
std::set<std::vector<int32_t>> BruteForce(const ExchangeList& list, const AltruisticEntryMap& altruists, int maxCycle,
                                          int chainLength) {
    std::set<std::vector<int32_t>> found;
    const std::vector<int> ids(list.GetParticipants().begin(), list.GetParticipants().end());
    // Paths never grow past the longer of the two limits; a chain counts its altruistic node,
    // hence chainLength + 1.
    const std::size_t maxLength = static_cast<std::size_t>(std::max(maxCycle, chainLength + 1));
    std::vector<int32_t> path;
    std::function<void()> extend = [&]() {
        const std::size_t length = path.size();
        // The number of altruistic nodes on the path. A path with two or more is never recorded,
        // though it is still extended up to maxLength.
        const int nodes =
            static_cast<int>(std::count_if(path.begin(), path.end(), [&](int v) { return altruists.count(v) != 0; }));
        // Records a path that closes to its first member within its kind's limit and has a donor
        // choice. E.g. maxCycle 3 and chainLength 1 keep [0, 1, 2] as a cycle, but not [0, 1, 3]
        // when 3 is altruistic.
        if (length >= 2 && list.IsCompatible(path.back(), path.front()) &&
            ((nodes == 0 && length <= static_cast<std::size_t>(maxCycle)) ||
             (nodes == 1 && length <= static_cast<std::size_t>(chainLength + 1)))) {
            std::vector<int> donors;
            if (HasDonorChoice(list, path, 0, donors)) {
                found.insert(path);
            }
        }
        if (length == maxLength) {
            return;
        }
        for (int v : ids) {
            // Only ids above the first may join, so each closed path is built once, from its
            // smallest member, as the listed sequences start.
            if (v > path.front() && std::find(path.begin(), path.end(), v) == path.end() &&
                list.IsCompatible(path.back(), v)) {
                path.push_back(v);
                extend();
                path.pop_back();
            }
        }
    };
    for (int start : ids) {
        path.assign(1, start);
        extend();
    }
    return found;
}

// A random pool and the limits it is enumerated under.
struct RandomCase {
    // Participant and altruistic-node counts handed to RandomPool.
    int pairs, altruists;
    double density;
    // Limits applied to every search of the case.
    int maxCycle, chainLength;
    unsigned seed;
};

}  // namespace

// Each case compares the full listing with the reference entry by entry, its sequence set with
// BruteForce, and limited listing and counting with the same total.
TEST(CycleEnumerationTest, MatchesTheStraightforwardSearchOnRandomPools) {
    const std::vector<RandomCase> cases = {
        {14, 2, 0.30, 3, 1, 1}, {14, 2, 0.30, 2, 2, 2}, {12, 2, 0.30, 4, 0, 3}, {10, 3, 0.35, 3, 3, 4},
        {11, 1, 0.30, 5, 2, 5}, {16, 0, 0.20, 3, 1, 6}, {25, 2, 0.12, 4, 3, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        RandomPool random(c.pairs, c.altruists, c.density, c.seed);
        AllCyclesList expected;
        // Limit 0 gives the full search with ids assigned, which the calculator below must
        // reproduce.
        ASSERT_TRUE(ReferenceEnumeration(random.pool, c.maxCycle, c.chainLength, 0).Find(*random.list, expected));
        AllCyclesList actual;
        JohnsonsCycleCalculator calculator(std::make_shared<WeightConfig>(), Context(c.maxCycle, c.chainLength),
                                           random.pool.altruists, 0);
        ASSERT_TRUE(calculator.FindCycles(*random.list, actual));
        // A case with no entries would leave every later comparison empty.
        ASSERT_GT(actual.TotalNumberOfCycles(), 0);
        ExpectSameEntries(actual, expected);
        for (int32_t i = 0; i < actual.TotalNumberOfCycles(); ++i) {
            // With no limit, ids run 1, 2, ... in list order.
            ASSERT_EQ(actual.GetCycle(i)->Id(), i + 1);
        }

        // Every cycle and chain is there, each once per choice of donors.
        const auto all = AllIds(actual);
        // The set merges the donor alternatives of one path, since BruteForce records each path
        // once.
        const std::set<std::vector<int32_t>> sequences(all.begin(), all.end());
        const auto brute = BruteForce(*random.list, *random.pool.altruists, c.maxCycle, c.chainLength);
        for (const auto& missing : brute) {
            EXPECT_TRUE(sequences.count(missing)) << ::testing::PrintToString(missing);
        }
        for (const auto& extra : sequences) {
            EXPECT_TRUE(brute.count(extra)) << ::testing::PrintToString(extra);
        }

        // A limit stops both searches at the same point.
        for (int limit : {1, 7, actual.TotalNumberOfCycles() / 2, actual.TotalNumberOfCycles() + 1}) {
            AllCyclesList limitedExpected;
            AllCyclesList limitedActual;
            const bool expectedEnded =
                ReferenceEnumeration(random.pool, c.maxCycle, c.chainLength, limit).Find(*random.list, limitedExpected);
            JohnsonsCycleCalculator limited(std::make_shared<WeightConfig>(), Context(c.maxCycle, c.chainLength),
                                            random.pool.altruists, limit);
            EXPECT_EQ(limited.FindCycles(*random.list, limitedActual), expectedEnded);
            ExpectSameEntries(limitedActual, limitedExpected);
        }

        // Counting alone (donor alternatives and shared donors included) is
        // within a limit exactly when the list is.
        const int total = actual.TotalNumberOfCycles();
        // max(total - 1, 1) keeps the limit positive when total is 1. Limits total and total + 1
        // are within; 1 and total - 1 are not, unless total is 1.
        for (int limit : {1, std::max(total - 1, 1), total, total + 1}) {
            JohnsonsCycleCalculator counter(std::make_shared<WeightConfig>(), Context(c.maxCycle, c.chainLength),
                                            random.pool.altruists, limit);
            EXPECT_EQ(counter.CountWithinLimit(*random.list), total <= limit) << "limit " << limit;
            // Counting them all leaves the limit as it was.
            EXPECT_EQ(counter.CountAll(*random.list), static_cast<std::size_t>(total));
            EXPECT_EQ(counter.CountWithinLimit(*random.list), total <= limit) << "limit " << limit;
        }
    }
}

// Entries made one at a time (pricing, seeding) count the back arcs and
// embedded cycles the enumeration finds for the same participants and
// donors, shared donors included (a donor of two patients gives once).
TEST(CycleEnumerationTest, CountedEmbeddedCyclesAreTheListedOnes) {
    const std::vector<RandomCase> cases = {
        {16, 0, 0.30, 3, 0, 11}, {14, 2, 0.30, 3, 2, 12}, {12, 2, 0.35, 4, 3, 13},
        {12, 2, 0.30, 2, 3, 14}, {20, 1, 0.20, 4, 1, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        RandomPool random(c.pairs, c.altruists, c.density, c.seed);
        AllCyclesList listed;
        JohnsonsCycleCalculator calculator(std::make_shared<WeightConfig>(), Context(c.maxCycle, c.chainLength),
                                           random.pool.altruists, 0);
        ASSERT_TRUE(calculator.FindCycles(*random.list, listed));
        // The counter takes the same list, maxCycle and altruistic map, but no chain length.
        const EmbeddedCycleCounter counter(random.list, c.maxCycle, random.pool.altruists);
        for (int32_t i = 0; i < listed.TotalNumberOfCycles(); ++i) {
            const CycleEntry& entry = *listed.GetCycle(i);
            // A fresh entry holding only (participant, donor) pairs in stored order, so back arcs
            // and embedded counts come from Count alone.
            auto counted = std::make_shared<CycleEntry>();
            for (int32_t participant : Ids(entry)) {
                counted->AddPair(participant, entry.GetDonorFor(participant));
            }
            counter.Count(counted);
            SCOPED_TRACE(::testing::PrintToString(Ids(entry)));
            EXPECT_EQ(counted->BackArcCount(), entry.BackArcCount());
            // Sizes from 2 up to one below the entry's own size, the sizes an entry can embed.
            for (int32_t n = 2; n < entry.Size(); ++n) {
                EXPECT_EQ(counted->EmbeddedNCount(n), entry.EmbeddedNCount(n)) << "size " << n;
            }
            // Back arcs must match by their arcs, not only by count.
            for (const auto& arc : entry.BackArcs()) {
                EXPECT_TRUE(counted->BackArcExists(arc.first, arc.second));
            }
        }
    }
}

TEST(CycleEnumerationTest, LengthLimitsOfCyclesAndChains) {
    // Pairs 0, 1, 2 form the cycles 0-1 and 0-1-2; node 3 is an altruistic
    // donor giving to 0, so 3-0 and 3-0-1 ... are chains.
    Pool pool;
    // CloseChains gives 0, 1 and 2 an arc into node 3, so any path from 3 back to 3 is a chain.
    // E.g. chainLength 2 gives {0, 1, 3} for 3 -> 0 -> 1 -> 3.
    pool.Arc(0, 1).Arc(1, 0).Arc(1, 2).Arc(2, 0).Altruist(3, 30, {0}).CloseChains();
    struct Case {
        int maxCycle, chainLength;
        std::vector<std::vector<int32_t>> expected;
    };
    // Expected sequences come grouped by size, smallest first.
    const std::vector<Case> cases = {
        {3, 1, {{0, 1}, {0, 3}, {0, 1, 2}}},
        {2, 2, {{0, 1}, {0, 3}, {0, 1, 3}}},  // no three-cycle of pairs, chains of two pairs
        {3, 0, {{0, 1}, {0, 1, 2}}},          // no chain at all
        {3, 3, {{0, 1}, {0, 3}, {0, 1, 2}, {0, 1, 3}, {0, 1, 2, 3}}},
    };
    ExchangeList list(pool.arcs);
    for (const auto& c : cases) {
        AllCyclesList all;
        JohnsonsCycleCalculator calculator(std::make_shared<WeightConfig>(), Context(c.maxCycle, c.chainLength),
                                           pool.altruists, 0);
        EXPECT_TRUE(calculator.FindCycles(list, all));
        EXPECT_EQ(AllIds(all), c.expected) << c.maxCycle << " " << c.chainLength;
    }
}

TEST(CycleEnumerationTest, APathHoldsOneAltruisticDonorAndChainsAreMarked) {
    Pool pool;
    // Node 2 gives only to 0 and node 3 only to 1. CloseChains gives 0 and 1 arcs into both nodes,
    // but no arc joins the two nodes.
    pool.Arc(0, 1).Arc(1, 0).Altruist(2, 20, {0}).Altruist(3, 30, {1}).CloseChains();
    ExchangeList list(pool.arcs);
    AllCyclesList all;
    JohnsonsCycleCalculator calculator(std::make_shared<WeightConfig>(), Context(3, 3), pool.altruists, 0);
    EXPECT_TRUE(calculator.FindCycles(list, all));
    // Never 2 -> 0 -> 1 -> 3 -> ...: a second node cuts the path.
    EXPECT_EQ(AllIds(all), (std::vector<std::vector<int32_t>>{{0, 1}, {0, 2}, {1, 3}, {0, 1, 2}, {0, 3, 1}}));
    // Entry 4 is {0, 3, 1}, the chain 3 -> 1 -> 0 -> 3, so its donor is node 3's donor 30.
    const auto chain = all.GetCycle(4);
    EXPECT_TRUE(chain->AltruisticCycle());
    EXPECT_EQ(chain->AltruisticDonor(), 30);
    EXPECT_FALSE(all.GetCycle(0)->AltruisticCycle());
}

TEST(CycleEnumerationTest, ABackArcPointsAtItsTwoCycle) {
    Pool pool;
    // {0, 1} and {2, 3} are the only 2-cycles. Of the 3-cycle's member pairs only {0, 1} is one,
    // hence one back arc and one embedded 2-cycle.
    pool.Arc(0, 1).Arc(1, 0).Arc(1, 2).Arc(2, 0).Arc(2, 3).Arc(3, 2);
    ExchangeList list(pool.arcs);
    AllCyclesList all;
    JohnsonsCycleCalculator calculator(std::make_shared<WeightConfig>(), Context(3, 1), pool.altruists, 0);
    EXPECT_TRUE(calculator.FindCycles(list, all));
    ASSERT_EQ(AllIds(all), (std::vector<std::vector<int32_t>>{{0, 1}, {2, 3}, {0, 1, 2}}));
    const auto three = all.GetCycle(2);
    EXPECT_EQ(three->Id(), 3);
    // Keyed by the 3-cycle's own arc 0 -> 1 and pointing at the 2-cycle with id 1.
    EXPECT_EQ(three->BackArcId(0, 1), 1);
    EXPECT_EQ(three->BackArcCount(), 1u);
    ASSERT_EQ(three->GetEmbeddedNWays(2).size(), 1u);
    EXPECT_EQ(three->GetEmbeddedNWays(2)[0], all.GetCycle(0));
    EXPECT_EQ(three->EmbeddedCount(), 1);
}

TEST(CycleEnumerationTest, DonorAlternativesAreAllListed) {
    Pool pool;
    // Two parallel arcs 0 -> 1, with donors 10 and 11 and scores 1 and 2, plus one arc back: one
    // path, two entries.
    pool.Arc(0, 1, 10, 1.0).Arc(0, 1, 11, 2.0).Arc(1, 0, 12);
    ExchangeList list(pool.arcs);
    AllCyclesList all;
    JohnsonsCycleCalculator calculator(std::make_shared<WeightConfig>(), Context(3, 1), pool.altruists, 0);
    EXPECT_TRUE(calculator.FindCycles(list, all));
    ASSERT_EQ(all.TotalNumberOfCycles(), 2);
    EXPECT_EQ(all.GetCycle(0)->GetDonorFor(0), 10);  // the lighter first
    // The first entry names the second as its alternative.
    EXPECT_EQ(all.GetCycle(0)->GetAlternatives()[0], all.GetCycle(1));
    EXPECT_EQ(all.GetCycle(1)->Id(), 2);
}

TEST(CycleEnumerationTest, APoolWithoutArcsAndTheLogRecords) {
    LogCapture log;
    ExchangeList empty(PDPairEntryList{});
    AllCyclesList all;
    // No altruistic map at all: a null map is passed and the search still ends normally.
    JohnsonsCycleCalculator calculator(std::make_shared<WeightConfig>(), Context(3, 2), nullptr, 0);
    EXPECT_TRUE(calculator.FindCycles(empty, all));
    EXPECT_EQ(all.TotalNumberOfCycles(), 0);
    // No participant, no size a cycle could have.
    EXPECT_FALSE(log.Has("INFO", "Found 0 2-cycles"));
    EXPECT_TRUE(log.Has("DEBUG", "Finding embedded cycles and assigning ids to cycles....."));
}

// One record per size a cycle of the pool can have, however high the limit.
TEST(CycleEnumerationTest, SizeRecordsStopAtThePoolsParticipantCount) {
    LogCapture log;
    Pool pool;
    // Three participants form the 2-cycle {0, 1} and the 3-cycle {0, 1, 2}. With chain length 0
    // and maxCycle 2147483647, the pool's size is the only bound on the size records.
    pool.Arc(0, 1).Arc(1, 2).Arc(2, 0).Arc(1, 0);
    ExchangeList list(pool.arcs);
    AllCyclesList all;
    JohnsonsCycleCalculator calculator(std::make_shared<WeightConfig>(), Context(2147483647, 0), pool.altruists, 0);
    EXPECT_TRUE(calculator.FindCycles(list, all));
    EXPECT_EQ(all.TotalNumberOfCycles(), 2);
    EXPECT_TRUE(log.Has("INFO", "Found 1 2-cycles"));
    EXPECT_TRUE(log.Has("INFO", "Found 1 3-cycles"));
    EXPECT_FALSE(log.Has("INFO", "Found 0 4-cycles"));
    EXPECT_EQ(all.GetCycle(1)->Id(), 2);
}

TEST(CycleEnumerationTest, ALimitStopsTheSearchAndNumbersNothing) {
    LogCapture log;
    Pool pool;
    // A complete pool of 8 pairs: C(8, 2) = 28 two-cycles and 2 * C(8, 3) = 112 three-cycles, 140
    // in all.
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8; ++b) {
            if (a != b) {
                pool.Arc(a, b);
            }
        }
    }
    ExchangeList list(pool.arcs);
    AllCyclesList limited;
    JohnsonsCycleCalculator calculator(std::make_shared<WeightConfig>(), Context(3, 1), pool.altruists, 5);
    EXPECT_FALSE(calculator.FindCycles(list, limited));
    // The search stops only once the count passes 5, so more than 5 entries stay, but fewer than
    // all 140.
    EXPECT_GT(limited.TotalNumberOfCycles(), 5);
    EXPECT_LT(limited.TotalNumberOfCycles(), 28 + 112);
    EXPECT_EQ(limited.GetCycle(0)->Id(), -1);
    EXPECT_TRUE(log.Has("INFO", "Cycle limit of 5 reached."));

    AllCyclesList all;
    JohnsonsCycleCalculator generous(std::make_shared<WeightConfig>(), Context(3, 1), pool.altruists, 1000);
    EXPECT_TRUE(generous.FindCycles(list, all));
    EXPECT_EQ(all.TotalNumberOfCycles(), 28 + 112);
    // With a limit, ids stay unassigned even when the search finishes.
    EXPECT_EQ(all.GetCycle(0)->Id(), -1);
}

// Every search stops soon after the deadline, also in the middle of one
// start's search: here the first start alone has billions of paths.  A
// deadline to come changes nothing.
TEST(CycleEnumerationTest, EverySearchStopsWithTheDeadline) {
    // Held for the whole test, so a search that ignores the deadline fails within the allowance.
    const ScopedMemoryLimit memory(kMemoryAllowance);
    LogCapture log;
    Pool complete;
    // Every pair gives to every other, so with maxCycle 13 every ordering of any subset of two or
    // more is a cycle.
    for (int a = 0; a < 13; ++a) {
        for (int b = 0; b < 13; ++b) {
            if (a != b) complete.Arc(a, b);
        }
    }
    const ExchangeList huge(complete.arcs);
    Pool small;
    // The small pool holds just {0, 1} and {0, 1, 2}, hence 2 wherever a search ends.
    small.Arc(0, 1).Arc(1, 0).Arc(1, 2).Arc(2, 0);
    const ExchangeList few(small.arcs);
    const struct {
        const char* name;
        const ExchangeList* list;
        const Pool* pool;
        Deadline deadline;
        bool ends;
    } cases[] = {
        {"passes while searching", &huge, &complete, Deadline::In(0.05), false},
        {"passed before", &huge, &complete, Deadline::In(0.0), false},
        {"to come", &few, &small, Deadline::In(3600.0), true},
        {"none", &few, &small, Deadline(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        JohnsonsCycleCalculator listing(std::make_shared<WeightConfig>(), Context(13, 0), c.pool->altruists, 0);
        // A limit of 2147483647 leaves the deadline as counting's only bound.
        JohnsonsCycleCalculator counting(std::make_shared<WeightConfig>(), Context(13, 0), c.pool->altruists,
                                         2147483647);
        listing.SetDeadline(c.deadline);
        counting.SetDeadline(c.deadline);
        AllCyclesList all;
        EXPECT_EQ(listing.FindCycles(*c.list, all), c.ends);
        EXPECT_EQ(counting.CountWithinLimit(*c.list), c.ends);
        // A stopped count reports 0, not a partial total.
        EXPECT_EQ(counting.CountAll(*c.list), c.ends ? 2u : 0u);
        if (c.ends) {
            EXPECT_EQ(all.TotalNumberOfCycles(), 2);
            EXPECT_EQ(all.GetCycle(0)->Id(), 1);
        }
        // A fraction of a second (the sanitizer's build too), against hours
        // for a search that misses the deadline.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    }
    EXPECT_TRUE(log.Has("INFO", "The search for cycles stopped with the run's time"));
}

// Parallel matches make one closed path stand for the product of its
// steps' entries: here a three-way exchange of 10^12 donor choices (plain
// text, no donor ids, each match given 10,000 times).  The counts multiply
// at once, and the listing, which would make every choice, stops at a
// deadline that passes in the middle of the path.
TEST(CycleEnumerationTest, OnePathOfParallelMatchesIsCountedAtOnceAndListedUntilTheDeadline) {
    const ScopedMemoryLimit memory(kMemoryAllowance);
    LogCapture log;
    Pool pool;
    // Donor -1 on every arc gives 10,000 parallel matches per step, so the one path 0 -> 1 -> 2 ->
    // 0 stands for 10,000^3 = 10^12 entries.
    for (int k = 0; k < 10000; ++k) {
        pool.Arc(0, 1, -1).Arc(1, 2, -1).Arc(2, 0, -1);
    }
    const ExchangeList list(pool.arcs);
    // A limit of 3,000,000 is far below 10^12, so CountWithinLimit must report false.
    JohnsonsCycleCalculator counting(std::make_shared<WeightConfig>(), Context(3, 0), pool.altruists, 3000000);
    EXPECT_FALSE(counting.CountWithinLimit(list));
    // The step counts multiply exactly; the total of 10^12 needs more than 32 bits.
    EXPECT_EQ(counting.CountAll(list), 1000000000000u);
    EXPECT_TRUE(log.Has("INFO", "Cycle limit of 3000000 reached."));

    JohnsonsCycleCalculator listing(std::make_shared<WeightConfig>(), Context(3, 0), pool.altruists, 0);
    listing.SetDeadline(Deadline::In(0.05));
    AllCyclesList all;
    EXPECT_FALSE(listing.FindCycles(list, all));
    // Stopped while expanding the path, the listing keeps none of its entries.
    EXPECT_EQ(all.TotalNumberOfCycles(), 0);
    EXPECT_TRUE(log.Has("INFO", "The search for cycles stopped with the run's time"));
}

TEST(CycleEnumerationTest, ASelfArcIsLeftOutWithAWarning) {
    LogCapture log;
    Pool pool;
    // The self arcs 0 -> 0 and 2 -> 2 are dropped, leaving {0, 1} and {0, 1, 2} through 1 -> 2 ->
    // 0.
    pool.Arc(0, 0).Arc(0, 1).Arc(1, 0).Arc(2, 2).Arc(2, 0).Arc(1, 2);
    ExchangeList list(pool.arcs);
    AllCyclesList all;
    JohnsonsCycleCalculator calculator(std::make_shared<WeightConfig>(), Context(3, 1), pool.altruists, 0);
    EXPECT_TRUE(calculator.FindCycles(list, all));
    EXPECT_EQ(AllIds(all), (std::vector<std::vector<int32_t>>{{0, 1}, {0, 1, 2}}));
    EXPECT_TRUE(log.Text().find("A donor of patient 2 is compatible with that patient") != std::string::npos);
    // The component's adjacency shows 0's self arc gone, leaving only 1.
    auto component = CycleGraph(0).NextSCC(list);
    ASSERT_TRUE(component);
    EXPECT_EQ(component->adjacency.at(0), (std::vector<int32_t>{1}));
}

TEST(CycleGraphTest, ServesComponentsFromItsRootAndWrapsOnce) {
    Pool pool;
    // The components are {1, 2} and {4, 5}; the arcs 0 -> 1 and 3 -> 4 lie on no cycle.
    pool.Arc(1, 2).Arc(2, 1).Arc(4, 5).Arc(5, 4).Arc(0, 1).Arc(3, 4);
    ExchangeList list(pool.arcs);
    // Collects least vertices until NextSCC returns null. The cap of 10 turns an endless wrap into
    // a failed comparison instead of a hung test.
    auto sequence = [&](int root) {
        CycleGraph graph(root);
        std::vector<int32_t> leasts;
        while (auto component = graph.NextSCC(list)) {
            leasts.push_back(component->leastVertex);
            if (leasts.size() > 10) {
                break;
            }
        }
        return leasts;
    };
    EXPECT_EQ(sequence(0), (std::vector<int32_t>{1, 4}));
    // From root 4, {4, 5} comes first. The walk then wraps to 0 and runs to the last id, serving
    // {1, 2} and then {4, 5} a second time.
    EXPECT_EQ(sequence(4), (std::vector<int32_t>{4, 1, 4}));
    EXPECT_EQ(sequence(3), (std::vector<int32_t>{4, 1, 4}));
    // No component is found from 5 on, so the walk wraps at once and serves each component once.
    EXPECT_EQ(sequence(5), (std::vector<int32_t>{1, 4}));

    CycleGraph graph(0);
    auto first = graph.NextSCC(list);
    // Only arcs between members are kept; 0 -> 1 is left out.
    EXPECT_EQ(first->adjacency, (std::map<int32_t, std::vector<int32_t>>{{1, {2}}, {2, {1}}}));

    // With no component from the root on after wrapping, the sequence ends
    // instead of wrapping again.
    Pool lone;
    // One component {1, 2}; 0, 3 and 4 lie on no cycle.
    lone.Arc(1, 2).Arc(2, 1).Arc(0, 1).Arc(3, 1).Arc(4, 3);
    ExchangeList loneList(lone.arcs);
    CycleGraph wrapping(3);
    EXPECT_EQ(wrapping.NextSCC(loneList)->leastVertex, 1);
    EXPECT_EQ(wrapping.NextSCC(loneList), nullptr);
}

TEST(CyclesTest, ListsEverythingAndKeepsItsResultEmpty) {
    Pool pool;
    pool.Arc(0, 1).Arc(1, 0).Arc(1, 2).Arc(2, 0).Altruist(3, 30, {0}).CloseChains();
    // Context(2, 1) keeps only {0, 1} and the chain {0, 3}; the 3-cycle {0, 1, 2} is over
    // maxCycle.
    Cycles cycles(std::make_shared<ExchangeList>(pool.arcs), Context(2, 1), std::make_shared<WeightConfig>(),
                  pool.altruists);
    EXPECT_EQ(cycles.Name(), "Cycles");
    cycles.Run();
    EXPECT_EQ(AllIds(*cycles.GetAllCycles()), (std::vector<std::vector<int32_t>>{{0, 1}, {0, 3}}));
    // Run fills the cycle list but leaves InternalResult empty.
    EXPECT_TRUE(cycles.InternalResult()->empty());

    // An empty pool with a null altruistic map still runs and lists nothing.
    Cycles none(std::make_shared<ExchangeList>(PDPairEntryList{}), Context(3, 1), std::make_shared<WeightConfig>(),
                nullptr);
    none.Run();
    EXPECT_TRUE(none.GetAllCycles()->WhatCycles().empty());
}
