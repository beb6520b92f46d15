#ifndef KIDNEY_JOHNSONS_CYCLE_CALCULATOR_H
#define KIDNEY_JOHNSONS_CYCLE_CALCULATOR_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cycles/CycleEntryGenerator.h"
#include "cycles/CycleList.h"
#include "coin/Deadline.h"
#include "cycles/CycleSearchGraph.h"
#include "input/PDPairEntry.h"

class AlgorithmContext;
class AllCyclesList;
class CycleHolder;
class ExchangeList;
class WeightConfig;

// Enumerates every cycle (at most the context's maximum cycle size of
// participants) and every chain (at most the chain length of pairs, so one
// participant more counting the altruistic donor's node) of an exchange
// list into an AllCyclesList, one entry per choice of donors.
//
// The search takes one strongly connected component at a time (CycleGraph,
// by increasing least vertex) and walks every simple path from the
// component's least vertex within the longest length, closing a path
// whenever its last participant gives back to the least vertex; only being
// on the current path blocks a participant.  So every directed cycle is
// found once, from its smallest id, in an order fixed by the exchange
// list's order of recipients.  A path holds at most one altruistic donor's
// node.  Extensions that cannot close within the length limits are not
// walked.  Without a limit the components are not computed at all: every
// participant is a start in turn, over the participants from it on, which
// finds the same entries in the same order.
//
// Without a cycle limit the entries are then numbered 1, 2, ... (smaller
// sizes first, each size in order of discovery) and every entry gets its
// embedded smaller cycles and, for three-cycles, its back arcs with the ids
// of the two-cycles.  With a limit the search stops soon after more than
// that many entries were found and numbers nothing.
//
// Every search looks at the deadline as it goes and stops soon after it
// has expired: FindCycles and CountWithinLimit then answer false (the list
// keeps what was found, unnumbered) and CountAll 0 (not known).
class JohnsonsCycleCalculator {
public:
    // cycleLimit 0: no limit.
    JohnsonsCycleCalculator(std::shared_ptr<WeightConfig> weightConfig, std::shared_ptr<AlgorithmContext> context,
                            std::shared_ptr<AltruisticEntryMap> altruisticEntries, int32_t cycleLimit);
    virtual ~JohnsonsCycleCalculator();
    JohnsonsCycleCalculator(const JohnsonsCycleCalculator&) = delete;
    JohnsonsCycleCalculator& operator=(const JohnsonsCycleCalculator&) = delete;

    // Adds to allCycles (never cleared).  False when the limit stopped the
    // search, true when it ran to its end.
    [[nodiscard]] virtual bool FindCycles(const ExchangeList& exchangeList, AllCyclesList& allCycles);

    // Whether the exchange list has at most the limit's number of cycles and
    // chains (as FindCycles would list them), counted without building any;
    // the search stops soon after the count passes the limit.
    [[nodiscard]] bool CountWithinLimit(const ExchangeList& exchangeList);
    // Every cycle and chain counted (the limit does not apply).
    std::size_t CountAll(const ExchangeList& exchangeList);
    // None by default.  The expansion and counting of each closed path's
    // donor choices look at it too.
    void SetDeadline(Deadline deadline) {
        deadline_ = deadline;
        generator_.SetDeadline(deadline);
    }

    // Ids, back arcs and embedded cycles of the listed entries up to the
    // given size.
    void AssignIds(std::size_t maxLength, const ExchangeList& exchangeList, AllCyclesList& allCycles) const;

private:
    struct Search;
    struct Starts;
    void PrepareSearch(Search& search, const CycleSearchGraph& graph, AllCyclesList& allCycles, std::size_t maxLength,
                       int32_t maxCycle, int32_t chainCap) const;
    // Takes the next start: marks the participants its search may use with
    // a new stamp.  False when none is left.
    bool NextStart(Search& search, Starts& starts, const ExchangeList& exchangeList) const;
    bool NextRoot(Search& search, Starts& starts) const;
    bool NextComponent(Search& search, Starts& starts, const ExchangeList& exchangeList) const;
    // Every closed path from the current start.
    void SearchFromStart(Search& search) const;
    void MarkClosingArcs(Search& search) const;
    void LogCountsBySize(const AllCyclesList& allCycles, std::size_t maxLength) const;
    void Circuit(Search& search, int32_t v) const;
    void Unwind(Search& search, int32_t v) const;
    bool WorthEntering(const Search& search, int32_t w, std::size_t length) const;
    void MeasureDistances(Search& search) const;
    void Close(Search& search, const CycleSearchGraph::Arc* closingArc) const;
    bool LimitPassed(const Search& search) const;
    // Whether the search ends here: the limit passed or the deadline seen
    // expired.
    bool Stopped(const Search& search) const;
    // The search of FindCycles (allCycles null: a count into *counted)
    // under the given cycle limit (0: none).
    bool Run(const ExchangeList& exchangeList, AllCyclesList* allCycles, int32_t cycleLimit, std::size_t* counted);
    // The back arcs and embedded cycles found for one participant sequence.
    struct Embedded;
    // False when the deadline stopped it.
    bool AssignIds(std::size_t maxLength, const CycleSearchGraph& graph, AllCyclesList& allCycles) const;
    void FindEmbeddedCycles(const CycleEntry& entry, const CycleHolder& holder, const CycleSearchGraph& graph,
                            Embedded& found) const;

    CycleEntryGenerator generator_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    int32_t chainLength_;
    int32_t cycleLimit_;
    Deadline deadline_;
};

#endif
