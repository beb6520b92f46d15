#ifndef KIDNEY_DIRECT_PAIRWISE_ALGORITHM_H
#define KIDNEY_DIRECT_PAIRWISE_ALGORITHM_H

#include <lemon/list_graph.h>
#include <lemon/matching.h>

#include <string>
#include <utility>

#include "algorithm/ExchangeAlgorithm.h"
#include "coin/Deadline.h"
#include "cycles/CycleList.h"

class CycleEntryGenerator;

// The largest set of disjoint two-way exchanges (two-cycles, and chains of
// one transplant through an altruistic donor's node) as a maximum-cardinality
// matching of the graph of two-way exchanges that the exchange list builds
// itself, without enumerating cycles.  Each matched exchange becomes the
// lightest entry of its donor combinations, carrying the others as
// alternatives.  The weights play no part in the choice.
//
// Needs the input data with its weight configuration, the exchange list and
// the algorithm context (for the chain length).  Run replaces the result and
// sets the number of altruistic donors the result leaves unused.
//
// Under the donor rule (SetDonorRule) a matching in which a donor named for
// several patients gives twice is replaced by the largest set of two-way
// exchanges, over every donor combination of every edge, in which every
// donor gives once (DonorRuleTwoWays); a matching without such a donor stays
// as it is.
//
// The donor combinations of an edge are as many as the product of its two
// arcs' entries: their expansion stops at the deadline (the sooner of the
// timer's and the one set with SetDeadline) with the time-limit error.
class DirectPairwiseAlgorithm : public ExchangeAlgorithm {
public:
    typedef lemon::ListGraph Graph;
    typedef Graph::EdgeMap<std::pair<int, int>> PairMap;

    DirectPairwiseAlgorithm() = default;
    ~DirectPairwiseAlgorithm() override = default;

    std::string Name() const override { return "(LEMON) Direct Pairwise Exchanges"; }
    void Run() override;
    // Raises when a setting Run needs is missing; the result stays as it was.
    virtual void CheckData() const;
    void SetDonorRule(bool on) { donorRule_ = on; }
    // A deadline besides the timer's (none by default).
    void SetDeadline(Deadline deadline) { deadline_ = deadline; }
    bool DonorRule() const { return donorRule_; }

    // Appends an entry for every matched edge, in edge order.
    void ExtractResult(const Graph& graph, const lemon::MaxMatching<Graph>& matching, const PairMap& pairs);

private:
    // Under the donor rule: the result checked, and replaced when a donor
    // gives twice in it.
    void KeepDonorRule(const Graph& graph, const PairMap& pairs);

    // The entries of every donor combination of the two-way exchange, or the
    // time-limit error.
    std::shared_ptr<CycleList> ExpandPair(const CycleEntryGenerator& generator, const std::pair<int, int>& pair);

    bool donorRule_ = false;
    Deadline deadline_;
};

#endif
