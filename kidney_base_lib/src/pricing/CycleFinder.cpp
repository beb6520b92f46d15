/*
 * Searches the compatibility graph for closed paths, meaning cycles and chains started by at most
 * one altruistic donor, whose summed node weights stay below a bound. Each such path is expanded
 * into cycle entries, and the accepted ones are collected as columns. Begin sets the accessor and
 * clears the result, PrepareSearch fixes the weights, limits and per-node scratch arrays, and
 * SearchRoot then runs a depth-first Extend from one root. Extend prunes using arcs sorted by
 * weight and, for longer limits, the breadth-first distance back to the root. OfferClosed and
 * OfferKey turn paths into entries, OfferEntry filters them, and AlreadyReturned drops duplicates.
 * DescribeProblem separately bounds the weight any cycle can reach.
 */
#include "pricing/CycleFinder.h"

#include <algorithm>
#include <cmath>

#include "cycles/CycleEntry.h"
#include "frame/AlgorithmContext.h"
#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "input/WeightConfig.h"
#include "model/ProblemInfo.h"
#include "model/ValueAccessor.h"

namespace {

// Returns null when the input has no id mapper manager; the generator and the embedded counter
// then receive null.
std::shared_ptr<AltruisticEntryMap> AltruisticEntriesOf(const std::shared_ptr<InputData>& inputData) {
    const auto manager = inputData->GetIdMapperManager();
    return manager ? manager->GetAltruisticEntries() : nullptr;
}

}  // namespace

// inputData and algorithmContext must be non-null because the initialisers dereference them. graph
// may be null, in which case Graph() builds it on first use.
CycleFinder::CycleFinder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                         std::shared_ptr<AlgorithmContext> algorithmContext, std::shared_ptr<CycleSearchGraph> graph)
    : exchangeList_(std::move(exchangeList)),
      inputData_(std::move(inputData)),
      algorithmContext_(std::move(algorithmContext)),
      graph_(std::move(graph)),
      generator_(inputData_->GetWeightConfig(), AltruisticEntriesOf(inputData_)),
      embeddedCounter_(exchangeList_, algorithmContext_->GetMaxCycleSize(), AltruisticEntriesOf(inputData_)) {}

CycleFinder::~CycleFinder() = default;

void CycleFinder::FillProblemInfo(ProblemInfo& info) const {
    DescribeProblem(*exchangeList_, *inputData_, *algorithmContext_, info);
}

void CycleFinder::DescribeProblem(const ExchangeList& exchangeList, const InputData& inputData,
                                  const AlgorithmContext& algorithmContext, ProblemInfo& info) {
    const int32_t k = algorithmContext.GetMaxCycleSize();
    const int32_t c = algorithmContext.GetAltruisticChainLength();
    info.SetMaxCycleSize(k);
    info.SetAltruisticChainLength(c);
    // The weights as the entries are built (the defaults without a file).
    const auto weights = inputData.GetWeightConfig();
    const WeightConfig w = weights ? *weights : WeightConfig();
    // A transplant weighs overall_factor x (DIF + score) + TB, DIF either 0
    // or age_weight, TB = (max_age_diff - d)^2 x age_formula_factor for an
    // age difference d between 0 and the pool's widest; the chain-closing
    // transplant weighs 0.  Each part's range, whatever the factors' signs:
    const auto range = [](double a, double b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
    // The DIF part is either 0 or overallFactor*ageWeight; range orders the two ends, so the
    // factor's sign does not matter.
    const auto points = range(0.0, w.overallFactor * w.ageWeight);
    const auto scores =
        range(w.overallFactor * exchangeList.GetMinScore(), w.overallFactor * exchangeList.GetMaxScore());
    // widest is the pool's span of donor ages.
    const double widest = static_cast<double>(exchangeList.GetMaxDonorAge()) - exchangeList.GetMinDonorAge();
    // Over d in [0, widest], |maxAgeDiff - d| is largest at one of the ends. Its smallest value is
    // 0 when maxAgeDiff lies inside the span, and otherwise the value at the nearer end. For
    // example, maxAgeDiff 10 with widest 30 gives farthest 20 and nearest 0, while maxAgeDiff 40
    // gives farthest 40 and nearest 10.
    const double farthest = std::max(std::fabs(w.maxAgeDiff), std::fabs(w.maxAgeDiff - widest));
    const double nearest = w.maxAgeDiff >= 0.0 && w.maxAgeDiff <= widest
                               ? 0.0
                               : std::min(std::fabs(w.maxAgeDiff), std::fabs(w.maxAgeDiff - widest));
    // Squaring and then scaling by a factor of either sign can swap the ends, so range reorders
    // them.
    const auto tieBreakers = range(w.ageFormulaFactor * nearest * nearest, w.ageFormulaFactor * farthest * farthest);
    const double most = points.second + scores.second + tieBreakers.second;
    const double least = points.first + scores.first + tieBreakers.first;
    // A cycle has at most k weighted transplants, a chain of c pairs c.
    const double transplants = static_cast<double>(std::max<int32_t>({k, c, 0}));
    // The bound is the largest magnitude of a single transplant times the transplant count; for
    // example, most 12, least -5 and 4 transplants give 48.
    info.SetMaxCycleWeight(transplants * std::max({std::fabs(most), std::fabs(least)}));
}

// Numbers the altruistic entries 0, 1, 2 and so on in the map's iteration order, keyed by the map
// key. index is added to and never cleared.
void CycleFinder::IndexAltruists(std::map<int32_t, int32_t>& index) const {
    const auto entries = AltruisticEntriesOf(inputData_);
    if (!entries) {
        return;
    }
    int32_t next = 0;
    for (const auto& item : *entries) {
        index[item.first] = next++;
    }
}

// The graph is built from the exchange list on the first call, and later calls return the same
// graph.
const CycleSearchGraph& CycleFinder::Graph() {
    if (!graph_) {
        graph_ = std::make_shared<CycleSearchGraph>(*exchangeList_);
    }
    return *graph_;
}

// Must precede a search, because OfferEntry and AlreadyReturned work on result_.columns, which is
// reset here.
void CycleFinder::Begin(std::shared_ptr<ValueAccessor> accessor, int32_t steps) {
    accessor_ = std::move(accessor);
    steps_ = steps;
    result_ = PricingResult();
    // The table starts with 64 empty slots, marked by index -1. Its size stays a power of two, so
    // masking a hash with size-1 gives a slot.
    returned_.assign(64, {0, -1});
}

// An open-addressing hash set of the columns returned so far, storing each column's hash and its
// index in result_.columns. index is the position a new entry would take.
bool CycleFinder::AlreadyReturned(const CycleEntry& entry, int32_t index) {
    // Doubles the table before it would become more than half full, then reinserts the old slots
    // by linear probing. For example, 64 slots accept indexes up to 31, and index 32 grows the
    // table to 128.
    if (2 * (static_cast<std::size_t>(index) + 1) > returned_.size()) {
        std::vector<std::pair<std::size_t, int32_t>> old(returned_.size() * 2, {0, -1});
        old.swap(returned_);
        for (const auto& slot : old) {
            if (slot.second != -1) {
                std::size_t at = slot.first & (returned_.size() - 1);
                while (returned_[at].second != -1) {
                    at = (at + 1) & (returned_.size() - 1);
                }
                returned_[at] = slot;
            }
        }
    }
    const std::size_t hash = ColumnKey::HashOf(entry);
    std::size_t at = hash & (returned_.size() - 1);
    // Probing stops at the first empty slot. A matching hash counts as a duplicate only when
    // ColumnKey::Same confirms it against the stored column.
    for (; returned_[at].second != -1; at = (at + 1) & (returned_.size() - 1)) {
        if (returned_[at].first == hash &&
            ColumnKey::Same(*(*result_.columns)[static_cast<std::size_t>(returned_[at].second)], entry)) {
            return true;
        }
    }
    // A new column takes the empty slot the probe reached, under the index the caller is about to
    // append it at.
    returned_[at] = {hash, index};
    return false;
}

void CycleFinder::PrepareSearch(std::vector<double> weights, double bound) {
    const CycleSearchGraph& graph = Graph();
    const auto count = static_cast<std::size_t>(graph.IdCount());
    weights_ = std::move(weights);
    // Weights are indexed by graph id, and ids beyond the given vector weigh 0.
    weights_.resize(count, 0.0);
    // The pruning counts on weights of at least 0 off the altruistic rows;
    // a participant's small negative value (round-off) widens the bound.
    double lowest = 0.0;
    for (std::size_t id = 0; id < count; ++id) {
        if (!IsAltruist(static_cast<int32_t>(id))) {
            lowest = std::min(lowest, weights_[id]);
        }
    }
    maxCycle_ = std::max<int32_t>(algorithmContext_->GetMaxCycleSize(), 0);
    // A chain path may hold one node more than the configured chain length; for example, length 3
    // allows 4 nodes. Negative settings clamp to 0.
    chainCap_ = std::max<int32_t>(algorithmContext_->GetAltruisticChainLength() + 1, 0);
    maxLength_ = std::max(maxCycle_, chainCap_);
    // Example: bound 1.0, lowest -0.001 and maxLength_ 4 give bound_ 1.003.
    bound_ = bound - static_cast<double>(std::max(maxLength_ - 1, 0)) * lowest;
    epsilon_ = accessor_->Epsilon();
    excluded_.assign(count, 0);
    onPath_.assign(count, 0);
    closing_.assign(count, nullptr);
    closingStamp_.assign(count, 0);
    // Distances are kept only when paths may exceed 3 nodes. Otherwise Extend skips the distance
    // test and distance_ is never sized.
    useDistance_ = maxLength_ > 3;
    if (useDistance_) {
        distance_.assign(count, 0);
        distanceStamp_.assign(count, 0);
    }
    // The sorted arc lists depend on weights_, so they are reset here and rebuilt lazily per node.
    sorted_.assign(count, {});
    sortedReady_.assign(count, 0);
    // With all stamp arrays zeroed and stamp_ back at 0, no stale mark can equal the stamp of a
    // later root.
    stamp_ = 0;
}

// Sorting arcs by ascending target weight lets Extend stop at the first arc that breaks the bound.
// stable_sort keeps graph order among equal weights.
const std::vector<const CycleSearchGraph::Arc*>& CycleFinder::Sorted(int32_t v) {
    const auto vi = static_cast<std::size_t>(v);
    auto& arcs = sorted_[vi];
    if (!sortedReady_[vi]) {
        const CycleSearchGraph& graph = *graph_;
        for (const auto* arc = graph.OutBegin(v); arc != graph.OutEnd(v); ++arc) {
            arcs.push_back(arc);
        }
        std::stable_sort(
            arcs.begin(), arcs.end(), [this](const CycleSearchGraph::Arc* a, const CycleSearchGraph::Arc* b) {
                return weights_[static_cast<std::size_t>(a->to)] < weights_[static_cast<std::size_t>(b->to)];
            });
        sortedReady_[vi] = 1;
    }
    return arcs;
}

bool CycleFinder::SearchRoot(int32_t root, int32_t minId) {
    const CycleSearchGraph& graph = *graph_;
    root_ = root;
    minId_ = minId;
    // A fresh stamp invalidates every closing_ and distance_ mark from earlier roots without
    // clearing the arrays.
    ++stamp_;
    // Marks each allowed node, other than root, that has an arc into root as a possible last node.
    // closing_ keeps the matching out-arc so that a path ending there can be closed.
    for (const auto* arc = graph.InBegin(root); arc != graph.InEnd(root); ++arc) {
        if (Allowed(arc->to) && arc->to != root) {
            const auto giver = static_cast<std::size_t>(arc->to);
            closing_[giver] = &graph.OutArc(*arc);
            closingStamp_[giver] = stamp_;
        }
    }
    if (useDistance_) {
        // Breadth first along the arcs into the root, as far as a path of
        // the longest length could still close.
        queue_.assign(1, root);
        distance_[static_cast<std::size_t>(root)] = 0;
        distanceStamp_[static_cast<std::size_t>(root)] = stamp_;
        for (std::size_t head = 0; head < queue_.size(); ++head) {
            const int32_t u = queue_[head];
            const int32_t next = distance_[static_cast<std::size_t>(u)] + 1;
            // Nodes at distance maxLength_-1 are not expanded; for example, maxLength_ 5 stops the
            // search at distance 4.
            if (next > maxLength_ - 1) {
                continue;
            }
            for (const auto* arc = graph.InBegin(u); arc != graph.InEnd(u); ++arc) {
                const auto giver = static_cast<std::size_t>(arc->to);
                if (Allowed(arc->to) && distanceStamp_[giver] != stamp_) {
                    distanceStamp_[giver] = stamp_;
                    distance_[giver] = next;
                    queue_.push_back(arc->to);
                }
            }
        }
    }
    path_.assign(1, root);
    arcLists_.clear();
    onPath_[static_cast<std::size_t>(root)] = 1;
    // A root that is an altruist starts a chain, and the path then admits no other altruist.
    altruistOnPath_ = IsAltruist(root) ? root : -1;
    pathSum_ = Weight(root);
    const bool reached = Extend(root);
    // A true return from Extend leaves its steps on path_, so this loop clears onPath_ for
    // whatever path_ holds.
    for (int32_t id : path_) {
        onPath_[static_cast<std::size_t>(id)] = 0;
    }
    path_.clear();
    return reached;
}

// v is the last participant of the path.  Past the deadline the search
// stops as at the limit (the result is then incomplete).
bool CycleFinder::Extend(int32_t v) {
    if (deadline_.Check(deadlineSteps_)) {
        return true;
    }
    const auto vi = static_cast<std::size_t>(v);
    const auto length = static_cast<int32_t>(path_.size());
    const bool chain = altruistOnPath_ != -1;
    // A path of at least 2 nodes whose last node can give to root closes as a cycle within
    // maxCycle_, or as a chain within chainCap_ when it holds an altruist. For example, with
    // maxCycle_ 3 and chainCap_ 4, a 4-node path closes only if it holds an altruist.
    if (length >= 2 && closingStamp_[vi] == stamp_ && (length <= maxCycle_ || (chain && length <= chainCap_))) {
        if (OfferClosed(closing_[vi])) {
            return true;
        }
    }
    // A path holding an altruist stops growing at the smaller of the two caps.
    const int32_t cap = chain ? std::min(maxLength_, chainCap_) : maxLength_;
    if (length >= cap) {
        return false;
    }
    const int32_t newLength = length + 1;
    for (const auto* arc : Sorted(v)) {
        const int32_t w = arc->to;
        const auto wi = static_cast<std::size_t>(w);
        if (bound_ - pathSum_ - weights_[wi] <= epsilon_) {
            break;  // every later neighbour weighs at least as much
        }
        if (onPath_[wi] || !Allowed(w)) {
            continue;
        }
        const bool altruist = IsAltruist(w);
        if (altruist && (chain || chainCap_ < 2)) {
            continue;  // at most one altruistic donor, and only with chains
        }
        const bool newChain = chain || altruist;
        const int32_t newCap = newChain ? std::min(maxLength_, chainCap_) : maxLength_;
        if (newLength > newCap) {
            continue;
        }
        if (newLength == newCap && closingStamp_[wi] != stamp_) {
            continue;  // the path cannot grow and w does not close it
        }
        // distance_ counts the arcs from w back to root, so closing would give
        // newLength+distance-1 nodes. For example, newLength 3 and newCap 4 pass with distance 2
        // and fail with distance 3.
        if (useDistance_ && (distanceStamp_[wi] != stamp_ || newLength + distance_[wi] - 1 > newCap)) {
            continue;  // no way back to the root within the limit
        }
        // Every push here is undone below in reverse order, which keeps path_, arcLists_, onPath_,
        // pathSum_ and altruistOnPath_ in step. A true return skips that undo.
        path_.push_back(w);
        arcLists_.push_back(arc->entries);
        onPath_[wi] = 1;
        pathSum_ += weights_[wi];
        if (altruist) {
            altruistOnPath_ = w;
        }
        if (Extend(w)) {
            return true;
        }
        if (altruist) {
            altruistOnPath_ = -1;
        }
        pathSum_ -= weights_[wi];
        onPath_[wi] = 0;
        arcLists_.pop_back();
        path_.pop_back();
    }
    return false;
}

bool CycleFinder::OfferClosed(const CycleSearchGraph::Arc* closingArc) {
    // Adding the closing arc gives arcLists_ one entry list per path node, and it is popped on
    // each way out.
    arcLists_.push_back(closingArc->entries);
    if (SkipsUnbuilt()) {
        arcLists_.pop_back();
        return false;
    }
    expanded_.clear();
    generator_.ExpandArcs(path_.data(), path_.size(), arcLists_.data(), expanded_);
    arcLists_.pop_back();
    // A generator timeout ends the whole search in the same way a limit does.
    if (generator_.TimeUp()) {
        return true;
    }
    for (const auto& entry : expanded_) {
        // A true result stops the search as soon as the deadline passes or the column limit is
        // reached.
        if (deadline_.Check(deadlineSteps_) || OfferEntry(entry)) {
            expanded_.clear();
            return true;
        }
    }
    expanded_.clear();
    return false;
}

bool CycleFinder::OfferEntry(const std::shared_ptr<CycleEntry>& entry) {
    // The search keeps the chain rule as it extends a path; the columns
    // offered by their key (OfferKey) are checked here.
    if (!generator_.Chains().Keeps(*entry)) {
        return false;
    }
    // Each entry that keeps the chain rule is counted, even when a later check rejects it.
    embeddedCounter_.Count(entry);
    // The duplicate check runs last, so the table records only entries that passed Accepts and
    // MayEnter, under the index they take next.
    if (!Accepts(entry) || !accessor_->MayEnter(entry) ||
        AlreadyReturned(*entry, static_cast<int32_t>(result_.columns->size()))) {
        return false;
    }
    result_.columns->push_back(entry);
    // Returns true once the result holds enough columns, which stops the search.
    return LimitReached();
}

// A closed path with one donor per step is one column.  Its key (stored
// order starts at the smallest participant) is enough to tell a column met
// before: when the search's test is known to fail, the entry is not built.
bool CycleFinder::SkipsUnbuilt() {
    const std::size_t length = path_.size();
    std::size_t smallest = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // Handles only paths with exactly one arc entry per step; any other path is expanded in
        // full.
        if (arcLists_[i]->size() != 1) {
            return false;
        }
        if (path_[i] < path_[smallest]) {
            smallest = i;
        }
    }
    // pairs_ holds participant-donor pairs rotated to begin at the smallest participant; for
    // example, path 7,2,5 becomes 2,5,7 with their donors.
    pairs_.resize(2 * length);
    for (std::size_t k = 0; k < length; ++k) {
        const std::size_t i = (smallest + k) % length;
        const PDPairEntry& arc = *arcLists_[i]->front();
        // An arc entry whose source differs from its path node does not fit this key form, so the
        // entry is built normally.
        if (arc.source != path_[i]) {
            return false;
        }
        if (arc.donor >= 0) {
            for (std::size_t j = 0; j < k; ++j) {
                if (pairs_[2 * j + 1] == arc.donor) {
                    return false;  // no column: the entry's own build says so
                }
            }
        }
        pairs_[2 * k] = path_[i];
        pairs_[2 * k + 1] = arc.donor;
    }
    // A true result skips building the entries for this path.
    return KnownToFail(pairs_.data(), length);
}

// pairs holds size participant-donor pairs laid out as in SkipsUnbuilt, and the participants alone
// form the path to expand.
bool CycleFinder::OfferKey(const int32_t* pairs, std::size_t size) {
    std::vector<int32_t> path(size);
    for (std::size_t i = 0; i < size; ++i) {
        path[i] = pairs[2 * i];
    }
    // Every choice of arcs of the path, as the search builds them; only the
    // key's own is offered.
    const auto entries = generator_.ExpandPath(path, *exchangeList_);
    if (generator_.TimeUp()) {
        return true;
    }
    for (const auto& entry : *entries) {
        if (deadline_.Check(deadlineSteps_)) {
            return true;
        }
        // An entry matches when its size is equal and each participant, in order, has the key's
        // donor according to KeyDonor.
        bool same = static_cast<std::size_t>(entry->Size()) == size;
        std::size_t i = 0;
        for (auto it = entry->Participants().begin(); same && it != entry->Participants().end(); ++it, ++i) {
            same = *it == pairs[2 * i] && entry->KeyDonor(*it) == pairs[2 * i + 1];
        }
        if (same) {
            // Only the first matching entry is offered; when none matches, the key offers nothing
            // and the search goes on.
            return OfferEntry(entry);
        }
    }
    return false;
}
