#ifndef KIDNEY_UNBOUNDED_WEIGHTS_H
#define KIDNEY_UNBOUNDED_WEIGHTS_H

#include <string>

#include "algorithm/ExchangeAlgorithm.h"
#include "matching/MaxWeightPerfectMatching.h"
#include "matching/UnboundedGraphBuilder.h"

// The largest total weight any set of disjoint cycles and chains could reach
// without a length limit: the weight of a maximum-weight perfect matching of
// the unbounded graph with priced edges (UnboundedGraphBuilder::EdgeWeight),
// a whole number.  The result list stays empty and the unused altruistic
// donor count 0.
//
// Needs the input data (with its weight configuration), the exchange list
// and the algorithm context.
class UnboundedWeights : public ExchangeAlgorithm {
public:
    UnboundedWeights() = default;
    ~UnboundedWeights() override = default;

    std::string Name() const override { return "UnboundedWeight"; }
    void Run() override;
    // Valid after Run.
    double Weight() const { return weight_; }

    // The labels of the matched edges of the donor-side nodes, ascending by
    // participant, one after the other.
    std::string MatchingText(const MaxWeightPerfectMatching<double>& matching,
                             const UnboundedGraphBuilder::DonorNodeMap& donorNodes,
                             const UnboundedGraphBuilder::Graph::EdgeMap<std::string>& labels) const;

private:
    double weight_ = 0.0;
};

#endif
