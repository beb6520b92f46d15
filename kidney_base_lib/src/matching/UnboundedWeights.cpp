/*
 * Computes the value stored in weight_ by building a graph from the input data and exchange list,
 * solving a maximum weight perfect matching on it and keeping the matching's weight. Run first
 * checks that the context, input data and exchange list are set. It then has UnboundedGraphBuilder
 * fill the node and edge maps and throws when no perfect matching exists. MatchingText joins the
 * labels of the edges matched at donor nodes, and only the debug log uses it.
 */
#include "matching/UnboundedWeights.h"

#include "frame/AlgorithmContext.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"

void UnboundedWeights::Run() {
    if (!GetAlgorithmContext()) {
        throw KidneyException("You must set the algorithm context before calculating the unbounded exchanges");
    }
    if (!GetInputData() || !GetExchangeList()) {
        throw KidneyException("Make sure data is set before calling UnboundedWeights::Run");
    }
    typedef UnboundedGraphBuilder::Graph Graph;
    Graph graph;
    UnboundedGraphBuilder::RecipientNodeMap recipientNodes;
    UnboundedGraphBuilder::DonorNodeMap donorNodes;
    Graph::NodeMap<int> nodeParticipants(graph);
    Graph::EdgeMap<double> weights(graph);
    Graph::EdgeMap<std::string> labels(graph);
    // Build fills every map passed to it by reference, and it reads the chain length from the
    // context, so the context check above has to come first.
    UnboundedGraphBuilder().Build(GetInputData(), GetExchangeList(), GetAlgorithmContext()->GetAltruisticChainLength(),
                                  recipientNodes, donorNodes, graph, nodeParticipants, weights, labels);

    KLOG(DEBUG) << "Running perfect matching unbounded weight algorithm";
    MaxWeightPerfectMatching<double> matching(graph, weights);
    // A graph with no perfect matching is treated as an error, not as a weight of zero.
    if (matching.Solve() == MaxWeightPerfectMatching<double>::STEP_NO_PERFECT) {
        throw KidneyException("No perfect matching found when finding unbounded weight");
    }
    weight_ = matching.MatchingWeight();
    KLOG(DEBUG) << "Found unbounded weight of " << weight_;
    KLOG(DEBUG) << MatchingText(matching, donorNodes, labels);
}

std::string UnboundedWeights::MatchingText(const MaxWeightPerfectMatching<double>& matching,
                                           const UnboundedGraphBuilder::DonorNodeMap& donorNodes,
                                           const UnboundedGraphBuilder::Graph::EdgeMap<std::string>& labels) const {
    std::string text;
    // A donor node with no matched edge (INVALID) adds nothing, and the labels are joined in the
    // iteration order of donorNodes.
    for (const auto& donor : donorNodes) {
        const auto edge = matching.BlueMatching(donor.second);
        if (edge != lemon::INVALID) {
            text += labels[edge];
        }
    }
    return text;
}
