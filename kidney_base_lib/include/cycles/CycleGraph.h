#ifndef KIDNEY_CYCLE_GRAPH_H
#define KIDNEY_CYCLE_GRAPH_H

#include <cstdint>
#include <memory>
#include <vector>

#include "cycles/CycleSearchGraph.h"
#include "cycles/SCCHolder.h"

class ExchangeList;

// Hands out, one after the other, the strongly connected component that
// holds the smallest participant id among the participants from a moving
// root on.  Started at 0 it serves the components by increasing least
// vertex until none is left.  Started at r > 0 it serves the ids from r on,
// then wraps once to 0 and serves the components below r; the component
// whose least vertex is r comes once more before the sequence ends.  It
// wraps at most once, so the sequence always ends.
//
// Every call must pass the same exchange list, unchanged meanwhile; its arcs
// are copied on the first call.
class CycleGraph {
public:
    explicit CycleGraph(int32_t root) : root_(root), startRoot_(root) {}
    // Works on the given copy of the exchange list's arcs.
    CycleGraph(int32_t root, std::shared_ptr<CycleSearchGraph> graph)
        : graph_(std::move(graph)), root_(root), startRoot_(root) {}
    virtual ~CycleGraph() = default;
    CycleGraph(const CycleGraph&) = delete;
    CycleGraph& operator=(const CycleGraph&) = delete;

    // The next component with its adjacency, or an empty pointer when none
    // is left.
    virtual std::shared_ptr<SCCHolder> NextSCC(const ExchangeList& exchangeList);

    // The same sequence without building the adjacency: the next
    // component's members, ascending; false when none is left.
    bool NextMembers(const ExchangeList& exchangeList, std::vector<int32_t>& members);
    // The arcs copied from the exchange list (after the first call).
    const CycleSearchGraph& Graph() const { return *graph_; }

private:
    std::shared_ptr<CycleSearchGraph> graph_;
    int32_t root_;
    int32_t startRoot_;
    bool wrapped_ = false;
};

#endif
