#ifndef KIDNEY_CYCLE_FINDER_H
#define KIDNEY_CYCLE_FINDER_H

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "coin/Deadline.h"
#include "cycles/ColumnKey.h"
#include "cycles/CycleEntryGenerator.h"
#include "cycles/CycleSearchGraph.h"
#include "cycles/EmbeddedCycleCounter.h"
#include "pricing/PricingResult.h"

class AlgorithmContext;
class ExchangeList;
class InputData;
class IPObjective;
class ProblemInfo;
class RootFinder;
class ValueAccessor;

// The base of the pricing searches.  A finder is made for one pricing call;
// what lasts between calls lives in the RootFinder.
//
// Every closed path a search finds is expanded into its entries (one per
// choice of donors); each entry that keeps the chain rule (ChainRule: no
// second altruistic donor's node on a chain) has its embedded cycles
// counted and is offered: it becomes a column when it passes the search's own test
// (reduced cost or Farkas value), the accessor lets it enter at this node,
// and the call has not returned it already.  The limit on the number of
// columns counts only the columns returned; 0 or less means no limit.
// A closed path is offered once, when its last participant is appended, so
// a search meets every column at most once; the check on returned columns
// holds the promise whatever the search.
class CycleFinder {
public:
    // graph: the exchange list's arcs, shared between calls; built for the
    // call when empty.
    CycleFinder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                std::shared_ptr<AlgorithmContext> algorithmContext, std::shared_ptr<CycleSearchGraph> graph = nullptr);
    virtual ~CycleFinder();
    CycleFinder(const CycleFinder&) = delete;
    CycleFinder& operator=(const CycleFinder&) = delete;

    virtual PricingResult Price(std::shared_ptr<ValueAccessor> accessor, std::shared_ptr<IPObjective> objective,
                                RootFinder& rootFinder) = 0;
    // How many cycles and chains the pool has (0: not known).  When the
    // accessor knows values for that many columns, a reduced-cost search
    // reads them instead of walking the graph (ScanKnown).
    void SetPoolColumns(std::size_t count) { poolColumns_ = count; }
    // When the run's time is up: the search stops then, incomplete, also in
    // the middle of one closed path's donor choices.  None by default.
    void SetDeadline(Deadline deadline) {
        deadline_ = deadline;
        generator_.SetDeadline(deadline);
    }

    // Maximum cycle size, chain length and a bound of the size of any
    // column's weight (ProblemInfo::MaxCycleWeight).
    void FillProblemInfo(ProblemInfo& info) const;
    // The same for any run.
    static void DescribeProblem(const ExchangeList& exchangeList, const InputData& inputData,
                                const AlgorithmContext& algorithmContext, ProblemInfo& info);
    // The altruistic donors' nodes, ascending, numbered 0, 1, 2, ...
    void IndexAltruists(std::map<int32_t, int32_t>& index) const;

protected:
    // The shared graph, built on first use.
    const CycleSearchGraph& Graph();
    bool IsAltruist(int32_t id) const { return generator_.IsAltruisticNode(id); }
    // Starts a call: empty columns, nothing returned yet, the given limit
    // (0 or less: none).
    void Begin(std::shared_ptr<ValueAccessor> accessor, int32_t steps);
    // Whether a counted entry passes the search's own test.
    virtual bool Accepts(const std::shared_ptr<CycleEntry>& entry) = 0;
    // Whether the column with that key (participant, donor, ... in stored
    // order) is known to fail the search's own test without building its
    // entry; false when that is not known.  None is by default.
    virtual bool KnownToFail(const int32_t* pairs, std::size_t size) {
        (void)pairs;
        (void)size;
        return false;
    }
    bool LimitReached() const { return steps_ > 0 && static_cast<int32_t>(result_.columns->size()) >= steps_; }
    bool PastDeadline() const { return deadline_.Expired(); }

    // The path search shared by the finders.  Every participant p has a
    // weight w(p) (its row's value, plus for an altruistic donor's node its
    // altruistic row's value and the smallest altruistic value m); a path
    // is extended by w only while bound - (sum of the path's weights) -
    // w(w) > epsilon, so a bound no column's sum can exceed prunes nothing
    // that could pass.  Neighbours are tried in ascending weight, equal
    // weights in the exchange list's order.
    void PrepareSearch(std::vector<double> weights, double bound);
    // After PrepareSearch: prune only paths whose bound is at most floor in
    // place of epsilon (a search for every column above a floor below 0).
    void PruneBelow(double floor) { epsilon_ = floor; }
    // Searches every simple path from root over the allowed participants
    // (id at least minId and not excluded) within the length limits,
    // offering every path that closes back to root.  Returns true when the
    // limit was reached or the deadline passed (the search stops there).
    bool SearchRoot(int32_t root, int32_t minId);
    // Participants no later root's search may use.
    void Exclude(int32_t id) { excluded_[static_cast<std::size_t>(id)] = 1; }
    // Offers the column with that key (participant, donor, ... in stored
    // order) as a closed path of the search would; true when the limit was
    // reached or the deadline passed.
    bool OfferKey(const int32_t* pairs, std::size_t size);
    std::size_t poolColumns_ = 0;
    double Weight(int32_t id) const { return weights_[static_cast<std::size_t>(id)]; }

    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    std::shared_ptr<CycleSearchGraph> graph_;
    CycleEntryGenerator generator_;
    EmbeddedCycleCounter embeddedCounter_;
    std::shared_ptr<ValueAccessor> accessor_;
    PricingResult result_;

private:
    bool Extend(int32_t v);
    bool Allowed(int32_t id) const { return id >= minId_ && !excluded_[static_cast<std::size_t>(id)]; }
    const std::vector<const CycleSearchGraph::Arc*>& Sorted(int32_t v);
    bool OfferClosed(const CycleSearchGraph::Arc* closingArc);
    // Counts, tests and keeps one built column; true when the limit was
    // reached.
    bool OfferEntry(const std::shared_ptr<CycleEntry>& entry);
    bool SkipsUnbuilt();

    int32_t steps_ = 0;
    std::vector<int32_t> pairs_;  // scratch of SkipsUnbuilt
    Deadline deadline_;
    std::uint32_t deadlineSteps_ = 0;  // between two looks at the deadline
    // Whether the entry is among the columns returned so far; if not, it is
    // filed as the column at the given index.
    bool AlreadyReturned(const CycleEntry& entry, int32_t index);
    // Open addressing over the returned columns: (hash, column index), index
    // -1 for a free slot.
    std::vector<std::pair<std::size_t, int32_t>> returned_;
    CycleList expanded_;

    // Search state.
    std::vector<double> weights_;
    double bound_ = 0.0;
    double epsilon_ = 0.0;
    int32_t maxCycle_ = 0;
    int32_t chainCap_ = 0;   // chain length + 1
    int32_t maxLength_ = 0;  // the larger of the two
    int32_t root_ = -1;
    int32_t minId_ = 0;
    int32_t altruistOnPath_ = -1;
    int32_t stamp_ = 0;
    double pathSum_ = 0.0;
    bool useDistance_ = false;
    std::vector<char> excluded_;
    std::vector<char> onPath_;
    std::vector<int32_t> path_;
    std::vector<const PDPairEntryList*> arcLists_;       // arcLists_[i]: path_[i] -> path_[i + 1]
    std::vector<const CycleSearchGraph::Arc*> closing_;  // the arc back to the root
    std::vector<int32_t> closingStamp_;
    std::vector<int32_t> distance_;
    std::vector<int32_t> distanceStamp_;
    std::vector<int32_t> queue_;
    std::vector<std::vector<const CycleSearchGraph::Arc*>> sorted_;  // out-arcs by ascending weight
    std::vector<char> sortedReady_;
};

#endif
