#ifndef KIDNEY_UNBOUNDED_H
#define KIDNEY_UNBOUNDED_H

#include <cstdint>
#include <string>

#include "algorithm/ExchangeAlgorithm.h"
#include "matching/MaxWeightPerfectMatching.h"
#include "matching/UnboundedGraphBuilder.h"

// The most transplants any set of disjoint cycles and chains could reach
// without a length limit: a maximum-weight perfect matching of the unbounded
// graph with transplant-counting weights, read as a permutation.
//
// Size() counts every participant of the matching's cycles, so a chain
// counts its altruistic donor's node as well as its pairs;
// NumUnusedAltruistics() counts the altruistic donors that start no chain
// (with chain length 0, all of them).  Among matchings with the most
// transplants, the one the matching reaches decides how many chains there
// are, and so how the total splits between the two counts.  The result list
// stays empty.
//
// Needs the input data, the exchange list and the algorithm context.
class Unbounded : public ExchangeAlgorithm {
public:
    Unbounded() = default;
    ~Unbounded() override = default;

    std::string Name() const override { return "Unbounded"; }
    void Run() override;
    // Valid after Run.
    int32_t Size() const { return size_; }

    // Walks the matching's permutation and sets the size and the unused
    // altruistic donor count.
    void ExtractResult(const MaxWeightPerfectMatching<int>& matching,
                       const UnboundedGraphBuilder::RecipientNodeMap& recipientNodes,
                       const UnboundedGraphBuilder::DonorNodeMap& donorNodes, const UnboundedGraphBuilder::Graph& graph,
                       const UnboundedGraphBuilder::Graph::NodeMap<int>& nodeParticipants);

private:
    int32_t size_ = 0;
};

#endif
