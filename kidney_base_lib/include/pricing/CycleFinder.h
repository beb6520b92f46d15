#ifndef KIDNEY_CYCLE_FINDER_H
#define KIDNEY_CYCLE_FINDER_H

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "cycles/ColumnKey.h"
#include "cycles/CycleEntryGenerator.h"
#include "cycles/EmbeddedCycleCounter.h"
#include "pricing/PricingResult.h"

class AlgorithmContext;
class CycleSearchGraph;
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
// choice of donors); each entry has its embedded cycles counted and is
// offered (Offer): it becomes a column when it passes the search's own test
// (reduced cost or Farkas value), the accessor lets it enter at this node,
// and the call has not returned it already.  The limit on the number of
// columns counts only the columns returned; 0 or less means no limit.
class CycleFinder {
public:
    // graph: the exchange list's arcs, shared between calls; built for the
    // call when empty.
    CycleFinder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                std::shared_ptr<AlgorithmContext> algorithmContext,
                std::shared_ptr<CycleSearchGraph> graph = nullptr);
    virtual ~CycleFinder();
    CycleFinder(const CycleFinder&) = delete;
    CycleFinder& operator=(const CycleFinder&) = delete;

    virtual PricingResult Price(std::shared_ptr<ValueAccessor> accessor, std::shared_ptr<IPObjective> objective,
                                RootFinder& rootFinder) = 0;

    // Maximum cycle size, chain length and the largest weight of a cycle of
    // the maximum size.
    void FillProblemInfo(ProblemInfo& info) const;
    // The altruistic donors' nodes, ascending, numbered 0, 1, 2, ...
    void IndexAltruists(std::map<int32_t, int32_t>& index) const;

protected:
    // The shared graph, built on first use.
    const CycleSearchGraph& Graph();
    bool IsAltruist(int32_t id) const { return generator_.IsAltruisticNode(id); }
    // Starts a call: empty columns, nothing returned yet, the given limit.
    void Begin(int32_t steps);
    // Offers the entries of the closed path (arcs[i]: path[i] -> the next);
    // returns true once the limit is reached.
    bool OfferPath(const int32_t* path, std::size_t length, const PDPairEntryList* const* arcs);
    // Whether a counted entry passes the search's own test.
    virtual bool Accepts(const std::shared_ptr<CycleEntry>& entry) = 0;
    bool LimitReached() const { return steps_ > 0 && static_cast<int32_t>(result_.columns->size()) >= steps_; }

    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    std::shared_ptr<CycleSearchGraph> graph_;
    CycleEntryGenerator generator_;
    EmbeddedCycleCounter embeddedCounter_;
    std::shared_ptr<ValueAccessor> accessor_;
    PricingResult result_;

private:
    int32_t steps_ = 0;
    std::unordered_set<ColumnKey, ColumnKey::Hasher> returned_;
    CycleList expanded_;   // scratch of OfferPath
};

#endif
