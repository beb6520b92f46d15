#include "cycles/JohnsonsCycleCalculator.h"

#include <algorithm>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleGraph.h"
#include "cycles/CycleHolder.h"
#include "cycles/CycleSearchGraph.h"
#include "graph/ExchangeList.h"
#include "frame/Log.h"

// The state of one FindCycles call, shared by all its components.
struct JohnsonsCycleCalculator::Search {
    const CycleSearchGraph* graph = nullptr;
    AllCyclesList* allCycles = nullptr;
    std::vector<int32_t> path;
    std::vector<const CycleSearchGraph::Arc*> arcs;     // arcs[i]: path[i] -> path[i + 1]
    std::vector<char> blocked;                          // set while on the path
    std::vector<char> altruist;                         // an altruistic donor's node
    std::vector<int32_t> memberStamp;                   // == stamp: in the current component
    std::vector<const CycleSearchGraph::Arc*> closing;  // the arc back to the start
    std::vector<int32_t> closingStamp;                  // == stamp: closing is valid
    // For paths longer than three: how many arcs at least lead from a
    // participant back to the start (== stamp: known, at most maxLength - 1).
    bool useDistance = false;
    std::vector<int32_t> distance;
    std::vector<int32_t> distanceStamp;
    std::vector<int32_t> queue;
    int32_t stamp = 0;
    int32_t start = -1;
    int32_t altruistOnPath = -1;
    std::size_t maxLength = 0;
    std::size_t maxCycle = 0;
    std::size_t chainCap = 0;  // the most participants of a chain: chain length + 1
    bool counting = false;     // CountWithinLimit: closed paths are only counted
    std::size_t counted = 0;
    int32_t cycleLimit = 0;                        // 0: none
    std::uint32_t steps = 0;                       // between two looks at the deadline
    bool timeUp = false;                           // the deadline was seen expired
    CycleList found;                               // the entries of the path just closed
    std::vector<const PDPairEntry*> singles;       // scratch of Close
    std::vector<const PDPairEntryList*> arcLists;  // scratch of Close
};

struct JohnsonsCycleCalculator::Embedded {
    std::vector<CycleEntry::BackArc> backArcs;
    CycleList cycles;
};

JohnsonsCycleCalculator::JohnsonsCycleCalculator(std::shared_ptr<WeightConfig> weightConfig,
                                                 std::shared_ptr<AlgorithmContext> context,
                                                 std::shared_ptr<AltruisticEntryMap> altruisticEntries,
                                                 int32_t cycleLimit)
    : generator_(std::move(weightConfig), std::move(altruisticEntries)),
      algorithmContext_(std::move(context)),
      chainLength_(algorithmContext_->GetAltruisticChainLength()),
      cycleLimit_(cycleLimit) {}

JohnsonsCycleCalculator::~JohnsonsCycleCalculator() = default;

bool JohnsonsCycleCalculator::LimitPassed(const Search& search) const {
    if (search.cycleLimit <= 0) {
        return false;
    }
    const std::size_t total = search.counting ? search.counted
                                              : static_cast<std::size_t>(search.allCycles->TotalNumberOfCycles());
    return total > static_cast<std::size_t>(search.cycleLimit);
}

bool JohnsonsCycleCalculator::Stopped(const Search& search) const { return search.timeUp || LimitPassed(search); }

// The starts of one search in turn: every participant, or, with a limit,
// the least vertex of each component.
struct JohnsonsCycleCalculator::Starts {
    Starts(std::shared_ptr<CycleSearchGraph> graph, bool byComponent)
        : byComponent(byComponent), components(0, std::move(graph)) {}

    const bool byComponent;
    CycleGraph components;
    std::vector<int32_t> members;  // the current component's
    int32_t nextRoot = 0;
};

bool JohnsonsCycleCalculator::FindCycles(const ExchangeList& exchangeList, AllCyclesList& allCycles) {
    return Run(exchangeList, &allCycles, cycleLimit_, nullptr);
}

bool JohnsonsCycleCalculator::CountWithinLimit(const ExchangeList& exchangeList) {
    std::size_t counted = 0;
    return Run(exchangeList, nullptr, cycleLimit_, &counted);
}

std::size_t JohnsonsCycleCalculator::CountAll(const ExchangeList& exchangeList) {
    std::size_t counted = 0;
    return Run(exchangeList, nullptr, 0, &counted) ? counted : 0;
}

bool JohnsonsCycleCalculator::Run(const ExchangeList& exchangeList, AllCyclesList* list, int32_t cycleLimit,
                                  std::size_t* counted) {
    AllCyclesList none;
    AllCyclesList& allCycles = list ? *list : none;
    const int32_t maxCycle = std::max<int32_t>(algorithmContext_->GetMaxCycleSize(), 0);
    const int32_t chainCap = std::max<int32_t>(chainLength_ + 1, 0);
    // No cycle or chain is longer than the pool has participants, however
    // high the limits.
    const auto maxLength = std::min(static_cast<std::size_t>(std::max(chainCap, maxCycle)),
                                    static_cast<std::size_t>(std::max(exchangeList.GetParticipantCount(), 0)));

    KLOG(DEBUG) << "Building cycle graph.....";
    // With a limit the components are taken one at a time, as the limit is
    // tested after each.  Without one, every participant is a root in turn
    // and its search may use every participant from it on: a closed path
    // from the root lies in the root's component anyway, and a root that is
    // the least vertex of no component closes nothing, so the same entries
    // come in the same order without computing any component.
    auto searchGraph = std::make_shared<CycleSearchGraph>(exchangeList, true);
    const CycleSearchGraph& graph = *searchGraph;
    Starts starts(searchGraph, cycleLimit != 0);
    for (int32_t id : graph.SelfArcs()) {
        KLOG(WARNING)
            << "A donor of patient " << id
            << " is compatible with that patient; a pair does not exchange with itself, so the arc is left out";
    }
    KLOG(DEBUG) << "Starting to find cycles.....";

    Search search;
    PrepareSearch(search, graph, allCycles, maxLength, maxCycle, chainCap);
    search.counting = list == nullptr;
    search.cycleLimit = cycleLimit;
    while (!deadline_.Expired() && NextStart(search, starts, exchangeList)) {
        SearchFromStart(search);
        if (search.timeUp) {
            break;
        }
        if (LimitPassed(search)) {
            KLOG(INFO) << "Cycle limit of " << cycleLimit << " reached.";
            return false;
        }
    }
    if (deadline_.Expired()) {
        KLOG(INFO) << "The search for cycles stopped with the run's time";
        return false;
    }
    if (search.counting) {
        *counted = search.counted;
        KLOG(INFO) << "Found " << search.counted << " cycles and chains";
        return true;
    }

    allCycles.ShrinkToFit();
    LogCountsBySize(allCycles, search.maxLength);
    if (cycleLimit == 0) {
        KLOG(DEBUG) << "Finding embedded cycles and assigning ids to cycles.....";
        return AssignIds(search.maxLength, graph, allCycles);
    }
    return true;
}

void JohnsonsCycleCalculator::PrepareSearch(Search& search, const CycleSearchGraph& graph, AllCyclesList& allCycles,
                                            std::size_t maxLength, int32_t maxCycle, int32_t chainCap) const {
    search.graph = &graph;
    search.allCycles = &allCycles;
    search.maxLength = maxLength;
    search.maxCycle = static_cast<std::size_t>(maxCycle);
    search.chainCap = static_cast<std::size_t>(chainCap);
    const auto idCount = static_cast<std::size_t>(graph.IdCount());
    search.blocked.assign(idCount, 0);
    search.altruist.assign(idCount, 0);
    for (std::size_t id = 0; id < idCount; ++id) {
        search.altruist[id] = generator_.IsAltruisticNode(static_cast<int32_t>(id)) ? 1 : 0;
    }
    search.memberStamp.assign(idCount, 0);
    search.closing.assign(idCount, nullptr);
    search.closingStamp.assign(idCount, 0);
    search.path.reserve(maxLength + 1);
    search.arcs.reserve(maxLength + 1);
    search.useDistance = maxLength > 3;
    if (search.useDistance) {
        search.distance.assign(idCount, 0);
        search.distanceStamp.assign(idCount, 0);
    }
}

bool JohnsonsCycleCalculator::NextStart(Search& search, Starts& starts, const ExchangeList& exchangeList) const {
    ++search.stamp;
    return starts.byComponent ? NextComponent(search, starts, exchangeList) : NextRoot(search, starts);
}

// The next participant, with every participant from it on.
bool JohnsonsCycleCalculator::NextRoot(Search& search, Starts& starts) const {
    const CycleSearchGraph& graph = *search.graph;
    while (starts.nextRoot < graph.IdCount() && !graph.IsParticipant(starts.nextRoot)) {
        ++starts.nextRoot;
    }
    if (starts.nextRoot >= graph.IdCount()) {
        return false;
    }
    search.start = starts.nextRoot++;
    for (auto id = static_cast<std::size_t>(search.start); id < search.memberStamp.size(); ++id) {
        search.memberStamp[id] = search.stamp;
    }
    return true;
}

// The least vertex of the next component, with the component's members.
bool JohnsonsCycleCalculator::NextComponent(Search& search, Starts& starts, const ExchangeList& exchangeList) const {
    if (!starts.components.NextMembers(exchangeList, starts.members)) {
        return false;
    }
    for (int32_t id : starts.members) {
        search.memberStamp[static_cast<std::size_t>(id)] = search.stamp;
    }
    search.start = starts.members.front();
    return true;
}

void JohnsonsCycleCalculator::SearchFromStart(Search& search) const {
    MarkClosingArcs(search);
    if (search.useDistance) {
        MeasureDistances(search);
    }
    search.path.clear();
    search.arcs.clear();
    search.altruistOnPath = -1;
    Circuit(search, search.start);
}

// The arc back to the start of every member that gives to it.
void JohnsonsCycleCalculator::MarkClosingArcs(Search& search) const {
    const CycleSearchGraph& graph = *search.graph;
    for (const auto* arc = graph.InBegin(search.start); arc != graph.InEnd(search.start); ++arc) {
        const auto giver = static_cast<std::size_t>(arc->to);
        if (search.memberStamp[giver] == search.stamp) {
            search.closing[giver] = &graph.OutArc(*arc);
            search.closingStamp[giver] = search.stamp;
        }
    }
}

void JohnsonsCycleCalculator::LogCountsBySize(const AllCyclesList& allCycles, std::size_t maxLength) const {
    for (std::size_t size = 2; size <= maxLength; ++size) {
        auto list = allCycles.FindNCycles(static_cast<int32_t>(size));
        if (list) {
            KLOG(INFO) << "Found " << list->size() << " " << size << "-cycles";
        } else {
            KLOG(INFO) << "Found 0 " << size << "-cycles";
        }
    }
}

// Walks the paths that extend the current path by v.  A limit passed on the
// way returns at once, leaving the path as it is.
void JohnsonsCycleCalculator::Circuit(Search& search, int32_t v) const {
    if (deadline_.Check(search.steps)) {
        search.timeUp = true;
        return;
    }
    const auto vi = static_cast<std::size_t>(v);
    search.path.push_back(v);
    search.blocked[vi] = 1;
    if (search.altruist[vi]) {
        if (search.altruistOnPath != -1) {
            // A path holds at most one altruistic donor.
            search.path.pop_back();
            search.blocked[vi] = 0;
            return;
        }
        search.altruistOnPath = v;
    }
    const std::size_t length = search.path.size();
    const bool chain = search.altruistOnPath != -1;
    if (chain && length > search.chainCap) {
        Unwind(search, v);
        return;
    }
    const bool closes = length <= search.maxCycle || (chain && length <= search.chainCap);
    const std::size_t cap = chain ? std::min(search.maxLength, search.chainCap) : search.maxLength;
    if (length >= cap) {
        // Nothing longer can close: only the arc back to the start counts.
        if (closes && search.closingStamp[vi] == search.stamp) {
            Close(search, search.closing[vi]);
        }
    } else {
        const CycleSearchGraph& graph = *search.graph;
        for (const auto* arc = graph.OutBegin(v); arc != graph.OutEnd(v); ++arc) {
            const int32_t w = arc->to;
            const auto wi = static_cast<std::size_t>(w);
            if (search.memberStamp[wi] != search.stamp) {
                continue;
            }
            if (w == search.start) {
                if (closes) {
                    Close(search, arc);
                }
                continue;
            }
            if (search.blocked[wi]) {
                continue;
            }
            if (WorthEntering(search, w, length + 1)) {
                search.arcs.push_back(arc);
                Circuit(search, w);
                search.arcs.pop_back();
            }
            if (Stopped(search)) {
                return;
            }
        }
    }
    if (Stopped(search)) {
        return;
    }
    Unwind(search, v);
}

// Whether entering w, making a path of the given length, can close a cycle
// or chain.  Skipping the others changes nothing but the time taken.
bool JohnsonsCycleCalculator::WorthEntering(const Search& search, int32_t w, std::size_t length) const {
    const auto wi = static_cast<std::size_t>(w);
    const bool altruist = search.altruist[wi] != 0;
    if (altruist && search.altruistOnPath != -1) {
        return false;
    }
    const bool chain = altruist || search.altruistOnPath != -1;
    if (chain && length > search.chainCap) {
        return false;
    }
    if (search.useDistance && (search.distanceStamp[wi] != search.stamp ||
                               length + static_cast<std::size_t>(search.distance[wi]) - 1 > search.maxLength)) {
        return false;  // no way back to the start within the longest length
    }
    const std::size_t cap = chain ? std::min(search.maxLength, search.chainCap) : search.maxLength;
    if (length < cap) {
        return true;
    }
    return search.closingStamp[wi] == search.stamp &&
           (length <= search.maxCycle || (chain && length <= search.chainCap));
}

// Breadth first along the arcs into the start, over the participants from
// the start on, as far as a path of the longest length could still close.
void JohnsonsCycleCalculator::MeasureDistances(Search& search) const {
    const CycleSearchGraph& graph = *search.graph;
    const auto farthest = static_cast<int32_t>(search.maxLength) - 1;
    search.queue.assign(1, search.start);
    search.distance[static_cast<std::size_t>(search.start)] = 0;
    search.distanceStamp[static_cast<std::size_t>(search.start)] = search.stamp;
    for (std::size_t head = 0; head < search.queue.size(); ++head) {
        const int32_t u = search.queue[head];
        const int32_t next = search.distance[static_cast<std::size_t>(u)] + 1;
        if (next > farthest) {
            continue;
        }
        for (const auto* arc = graph.InBegin(u); arc != graph.InEnd(u); ++arc) {
            const auto giver = static_cast<std::size_t>(arc->to);
            if (arc->to > search.start && search.distanceStamp[giver] != search.stamp) {
                search.distanceStamp[giver] = search.stamp;
                search.distance[giver] = next;
                search.queue.push_back(arc->to);
            }
        }
    }
}

void JohnsonsCycleCalculator::Unwind(Search& search, int32_t v) const {
    search.path.pop_back();
    search.blocked[static_cast<std::size_t>(v)] = 0;
    if (search.altruist[static_cast<std::size_t>(v)]) {
        search.altruistOnPath = -1;
    }
}

void JohnsonsCycleCalculator::Close(Search& search, const CycleSearchGraph::Arc* closingArc) const {
    search.arcs.push_back(closingArc);
    if (search.counting) {
        search.arcLists.clear();
        for (const auto* arc : search.arcs) {
            search.arcLists.push_back(arc->entries);
        }
        // Counted up to one past the limit, or up to the most a count holds.
        const std::size_t cap = search.cycleLimit > 0
                                    ? static_cast<std::size_t>(search.cycleLimit) + 1 -
                                          std::min(search.counted, static_cast<std::size_t>(search.cycleLimit))
                                    : SIZE_MAX - search.counted;
        search.counted += generator_.CountChoices(search.arcLists.data(), search.arcLists.size(), cap);
        search.timeUp = search.timeUp || generator_.TimeUp();
        search.arcs.pop_back();
        return;
    }
    search.singles.clear();
    for (const auto* arc : search.arcs) {
        if (arc->single == nullptr) {
            break;
        }
        search.singles.push_back(arc->single);
    }
    if (search.singles.size() == search.arcs.size()) {
        generator_.ExpandChoice(search.path.data(), search.path.size(), search.singles.data(), search.found);
    } else {
        search.arcLists.clear();
        for (const auto* arc : search.arcs) {
            search.arcLists.push_back(arc->entries);
        }
        generator_.ExpandArcs(search.path.data(), search.path.size(), search.arcLists.data(), search.found);
        search.timeUp = search.timeUp || generator_.TimeUp();
    }
    search.arcs.pop_back();
    search.allCycles->AddCycles(search.found);
    search.found.clear();
}

void JohnsonsCycleCalculator::AssignIds(std::size_t maxLength, const ExchangeList& exchangeList,
                                        AllCyclesList& allCycles) const {
    const CycleSearchGraph graph(exchangeList, true);
    (void)AssignIds(maxLength, graph, allCycles);
}

bool JohnsonsCycleCalculator::AssignIds(std::size_t maxLength, const CycleSearchGraph& graph,
                                        AllCyclesList& allCycles) const {
    std::uint32_t steps = 0;
    CycleHolder holder;
    int32_t nextId = 1;
    Embedded embedded;
    const CycleEntry* previous = nullptr;
    for (std::size_t size = 2; size <= maxLength; ++size) {
        auto list = allCycles.FindNCycles(static_cast<int32_t>(size));
        if (!list) {
            continue;
        }
        for (const auto& entry : *list) {
            if (deadline_.Check(steps)) {
                KLOG(INFO) << "The search for cycles stopped with the run's time";
                return false;
            }
            entry->SetId(nextId++);
            // Only smaller sequences are ever looked up.
            if (size < maxLength) {
                holder.Add(entry);
            }
            if (size <= 2) {
                continue;
            }
            // The donor alternatives of one path follow each other and share
            // its participants: look them up once.
            if (previous == nullptr || !previous->Participants().SameSequence(entry->Participants())) {
                FindEmbeddedCycles(*entry, holder, graph, embedded);
            }
            previous = entry.get();
            if (!embedded.backArcs.empty()) {
                entry->AddBackArcs(embedded.backArcs);
            }
            if (!embedded.cycles.empty()) {
                entry->AddEmbeddedCycles(embedded.cycles);
            }
        }
    }
    return true;
}

// Every ordering of every subset of 2 to size - 1 participants that starts
// with its smallest member is looked up; that is the stored form of every
// smaller cycle among them.  Only a closed path of the graph can be an
// entry, so sequences whose arcs are missing are not looked up.
void JohnsonsCycleCalculator::FindEmbeddedCycles(const CycleEntry& entry, const CycleHolder& holder,
                                                 const CycleSearchGraph& graph, Embedded& found) const {
    found.backArcs.clear();
    found.cycles.clear();
    std::vector<int32_t> order;
    entry.Participants().ToList(order);
    const std::size_t size = order.size();
    if (size == 3) {
        // The back arcs and the embedded cycles are the same three pairs:
        // look each up once.  Back arcs go in path order (a, b), (b, c),
        // (c, a); embedded cycles in ascending pairs.
        const int32_t a = order[0];
        const int32_t b = order[1];
        const int32_t c = order[2];
        const int32_t ab[2] = {a, b};
        const int32_t ac[2] = {a, c};
        const int32_t bc[2] = {std::min(b, c), std::max(b, c)};
        // a -> b, b -> c and c -> a exist: a pair needs its reverse arc.
        const auto* fab = graph.HasArc(b, a) ? holder.FindHeld(ab, 2) : nullptr;
        const auto* fac = graph.HasArc(a, c) ? holder.FindHeld(ac, 2) : nullptr;
        const auto* fbc = graph.HasArc(c, b) ? holder.FindHeld(bc, 2) : nullptr;
        if (fab) {
            found.backArcs.push_back(CycleEntry::BackArc{a, b, (*fab)->Id()});
        }
        if (fbc) {
            found.backArcs.push_back(CycleEntry::BackArc{b, c, (*fbc)->Id()});
        }
        if (fac) {
            found.backArcs.push_back(CycleEntry::BackArc{c, a, (*fac)->Id()});
        }
        // Ascending pairs: (a, min(b, c)), (a, max(b, c)), (min, max).
        for (const auto* f : {b < c ? fab : fac, b < c ? fac : fab, fbc}) {
            if (f) {
                found.cycles.push_back(*f);
            }
        }
        return;
    }
    std::vector<int32_t> members(order);
    std::sort(members.begin(), members.end());
    std::vector<int32_t> sequence;
    sequence.reserve(size);
    auto check = [&]() {
        if (!graph.HasArc(sequence.back(), sequence.front())) {
            return;
        }
        if (const auto* f = holder.FindHeld(sequence.data(), sequence.size())) {
            found.cycles.push_back(*f);
        }
    };
    // Depth first: extend by every larger member not yet in the sequence; a
    // sequence with a missing arc cannot be part of a longer closed one.
    auto extend = [&](auto& self) -> void {
        if (sequence.size() + 1 >= size) {
            return;
        }
        for (int32_t next : members) {
            if (next > sequence.front() && std::find(sequence.begin(), sequence.end(), next) == sequence.end() &&
                graph.HasArc(sequence.back(), next)) {
                sequence.push_back(next);
                check();
                self(self);
                sequence.pop_back();
            }
        }
    };
    for (std::size_t i = 0; i < size; ++i) {
        sequence.assign(1, members[i]);
        for (std::size_t j = i + 1; j < size; ++j) {
            if (!graph.HasArc(members[i], members[j])) {
                continue;
            }
            sequence.push_back(members[j]);
            check();
            extend(extend);
            sequence.pop_back();
        }
    }
}
