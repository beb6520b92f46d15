#ifndef KIDNEY_UNBOUNDED_GRAPH_BUILDER_H
#define KIDNEY_UNBOUNDED_GRAPH_BUILDER_H

#include <lemon/list_graph.h>

#include <map>
#include <memory>
#include <string>

#include "input/PDPairEntry.h"

class ExchangeList;
class InputData;
class WeightConfig;

// Builds the bipartite assignment graph of the bounds with unbounded cycle
// length.  Every participant gets a recipient-side (red) node and a
// donor-side (blue) node; an arc H -> I of the exchange list gives the edge
// (red of I, blue of H), and every participant has a self edge (red of P,
// blue of P), which stands for "P takes part in no exchange".  A set of
// disjoint cycles and chains of any length is then a perfect matching, and
// the all-self-edge matching is always one.
//
// Integer weights count transplants: 1 per arc edge, 0 per self edge, 1 per
// self edge of an altruistic donor's node.  Double weights price them with
// EdgeWeight (self edges 0).  Nodes and edges are added in a fixed order
// (entries in the exchange list's walk order), which decides among equally
// good matchings.
class UnboundedGraphBuilder {
public:
    typedef lemon::ListBpGraph Graph;
    // Participant index -> its node; ascending by index.
    typedef std::map<int, Graph::RedNode> RecipientNodeMap;
    typedef std::map<int, Graph::BlueNode> DonorNodeMap;

    UnboundedGraphBuilder() = default;
    virtual ~UnboundedGraphBuilder() = default;
    UnboundedGraphBuilder(const UnboundedGraphBuilder&) = delete;
    UnboundedGraphBuilder& operator=(const UnboundedGraphBuilder&) = delete;

    // Fills the empty graph and maps from the exchange list's entries.  With
    // chain length 0 the altruistic donors' own arcs and the arcs into their
    // nodes are left out, so a donor met only there gets no nodes.  Restarts
    // the exchange list's entry walk.
    void Build(std::shared_ptr<InputData> input, std::shared_ptr<ExchangeList> exchangeList, int chainLength,
               RecipientNodeMap& recipientNodes, DonorNodeMap& donorNodes, Graph& graph,
               Graph::NodeMap<int>& nodeParticipants, Graph::EdgeMap<int>& weights) const;
    // The same with double weights and a text per edge: "(d_H,r_I,weight)"
    // for an arc, "(d_P,r_P)" for a self edge, in external patient ids.  Of
    // several entries of one arc the edge keeps the largest weight.  Raises
    // what EdgeWeight raises.
    void Build(std::shared_ptr<InputData> input, std::shared_ptr<ExchangeList> exchangeList, int chainLength,
               RecipientNodeMap& recipientNodes, DonorNodeMap& donorNodes, Graph& graph,
               Graph::NodeMap<int>& nodeParticipants, Graph::EdgeMap<double>& weights,
               Graph::EdgeMap<std::string>& labels) const;

    // The weight of the arc of the entry, rounded up to a whole number: its
    // score with the smallest age difference between a donor of the source
    // who can give to the recipient and a donor of the recipient's own pair
    // (1000 when the recipient has no donor with an age).
    static double EdgeWeight(const std::shared_ptr<InputData>& input, const std::shared_ptr<ExchangeList>& exchangeList,
                             const std::shared_ptr<PDPairEntry>& entry);
    // overallFactor x (points + score) + (maxAgeDiff - d)^2 x ageFormulaFactor,
    // the points being ageWeight when d is at most
    // pointsForAgeDifferenceUnder.  A weight of 0 raises "Cannot have a weight
    // of zero for a valid edge" (with the default parameters: a chain-closing
    // arc of score 0 across exactly maxAgeDiff years), a negative one "Cannot
    // have a negative weight".
    static double TransplantWeight(double score, int ageDifference, const std::shared_ptr<WeightConfig>& config);
};

#endif
