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
//
// Under the donor rule (SetDonorRule) a matching in which a donor named for
// several patients gives twice is replaced by the largest set of two-cycles
// in which every donor gives once (DonorRuleTwoWays); a matching without
// such a donor stays as it is.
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
    void SetDonorRule(bool on) { donorRule_ = on; }
    bool DonorRule() const { return donorRule_; }

private:
    bool donorRule_ = false;
    int numberOfNodes_ = 0;
    int numberOfEdges_ = 0;
    PairwiseRepository repository_;
};

#endif
