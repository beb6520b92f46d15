#ifndef KIDNEY_PAIRWISE_ALGORITHM_H
#define KIDNEY_PAIRWISE_ALGORITHM_H

#include <string>

#include "algorithm/ExchangeAlgorithm.h"
#include "matching/PairwiseRepository.h"

// The largest set of disjoint two-way exchanges (two-cycles, and chains of
// one transplant through an altruistic donor's node) as a maximum-cardinality
// matching over the two-cycles the cycle strategy has enumerated; returns
// those entries themselves.  The weights play no part in the choice.
//
// Needs the input data with its weight configuration and the cycle strategy.
// Run replaces the result and sets the number of altruistic donors the
// result leaves unused.
class PairwiseAlgorithm : public ExchangeAlgorithm {
public:
    PairwiseAlgorithm() = default;
    ~PairwiseAlgorithm() override = default;

    std::string Name() const override { return "(LEMON) Pairwise Exchanges"; }
    void Run() override;
    // Nodes and edges of the graph of the last run.
    virtual int NumberOfNodes() const { return numberOfNodes_; }
    virtual int NumberOfEdges() const { return numberOfEdges_; }
    // Raises when a setting Run needs is missing; the result stays as it was.
    virtual void CheckData() const;

private:
    int numberOfNodes_ = 0;
    int numberOfEdges_ = 0;
    PairwiseRepository repository_;
};

#endif
