#include "matching/Unbounded.h"

#include <vector>

#include "frame/AlgorithmContext.h"
#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"

void Unbounded::Run() {
    if (!GetAlgorithmContext()) {
        throw KidneyException("You must set the algorithm context before calculating the unbounded exchanges");
    }
    if (!GetInputData() || !GetExchangeList()) {
        throw KidneyException("Make sure data is set before calling Unbounded::Run");
    }
    typedef UnboundedGraphBuilder::Graph Graph;
    Graph graph;
    UnboundedGraphBuilder::RecipientNodeMap recipientNodes;
    UnboundedGraphBuilder::DonorNodeMap donorNodes;
    Graph::NodeMap<int> nodeParticipants(graph);
    Graph::EdgeMap<int> weights(graph);
    UnboundedGraphBuilder().Build(GetInputData(), GetExchangeList(), GetAlgorithmContext()->GetAltruisticChainLength(),
                                  recipientNodes, donorNodes, graph, nodeParticipants, weights);

    KLOG(DEBUG) << "Running perfect matching algorithm";
    MaxWeightPerfectMatching<int> matching(graph, weights);
    if (matching.Solve() == MaxWeightPerfectMatching<int>::STEP_NO_PERFECT) {
        throw KidneyException("Couldn't find a perfect matching when finding unbounded size solution");
    }
    KLOG(DEBUG) << "Extracting result....";
    ExtractResult(matching, recipientNodes, donorNodes, graph, nodeParticipants);
}

void Unbounded::ExtractResult(const MaxWeightPerfectMatching<int>& matching,
                              const UnboundedGraphBuilder::RecipientNodeMap& recipientNodes,
                              const UnboundedGraphBuilder::DonorNodeMap& /*donorNodes*/,
                              const UnboundedGraphBuilder::Graph& graph,
                              const UnboundedGraphBuilder::Graph::NodeMap<int>& nodeParticipants) {
    const auto manager = GetInputData()->GetIdMapperManager();
    const auto altruistic = manager ? manager->GetAltruisticEntries() : nullptr;
    auto isAltruistic = [&](int id) { return altruistic && altruistic->count(id) != 0; };

    // The matching is a permutation of the participants in the graph: the
    // donor-side end of a participant's recipient-side edge is the one whose
    // donor gives to it.  Every cycle of two or more is an exchange; a
    // participant on its own self edge takes part in none.  Participants are
    // visited once each, in ascending order.
    int32_t size = 0;
    int32_t unused = 0;
    std::vector<char> visited;
    auto visit = [&](int id) {
        if (static_cast<std::size_t>(id) >= visited.size()) {
            visited.resize(id + 1, 0);
        }
        const bool seen = visited[id] != 0;
        visited[id] = 1;
        return seen;
    };
    for (const auto& start : recipientNodes) {
        if (visit(start.first)) {
            continue;
        }
        int32_t length = 1;
        int current = start.first;
        for (;;) {
            const auto edge = matching.RedMatching(recipientNodes.at(current));
            const int next = nodeParticipants[graph.blueNode(edge)];
            if (next == start.first) {
                break;
            }
            visit(next);
            ++length;
            current = next;
        }
        if (length >= 2) {
            size += length;
        } else if (isAltruistic(start.first)) {
            ++unused;
        }
    }
    // With chain length 0 the altruistic donors' nodes are not in the graph:
    // no chain can use them.
    if (altruistic) {
        for (const auto& entry : *altruistic) {
            if (recipientNodes.count(entry.first) == 0) {
                ++unused;
            }
        }
    }
    size_ = size;
    SetNumUnusedAltruistics(unused);
    KLOG(DEBUG) << "Solution size: " << size_;
    KLOG(DEBUG) << "Unused altruistic: " << unused;
}
