/*
 * Builds and reads the graph behind PairwiseAlgorithm: one node per participant and one edge per
 * two-cycle taken from the cycle strategy, with an edge map back to the cycle entry. BuildGraph
 * walks the two-cycles, and AddEdge creates each end node the first time its participant is seen,
 * through a participant lookup. CollectMatched appends the entries of matched edges in edge
 * iteration order. SetData must run before BuildGraph.
 */
#include "matching/PairwiseRepository.h"

#include <vector>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleStrategy.h"
#include "cycles/EntrySet.h"

void PairwiseRepository::SetData(std::shared_ptr<ExchangeList> exchangeList,
                                 std::shared_ptr<CycleStrategy> cycleStrategy, std::shared_ptr<InputData> inputData) {
    exchangeList_ = std::move(exchangeList);
    cycleStrategy_ = std::move(cycleStrategy);
    inputData_ = std::move(inputData);
}

std::pair<int, int> PairwiseRepository::BuildGraph(Graph& graph, Graph::NodeMap<int>& participants, EntryMap& entries) {
    const auto twoCycles = cycleStrategy_->GetAllCycles()->FindNCycles(2);
    int nodeCount = 0;
    int edgeCount = 0;
    // With no two-cycles the graph stays empty and the counts are (0,0).
    if (!twoCycles) {
        return {nodeCount, edgeCount};
    }
    // The participant-to-node lookup lives for one call only.
    NodeByParticipant nodes;
    for (const auto& entry : *twoCycles) {
        AddEdge(entry, nodes, graph, participants, entries, nodeCount, edgeCount);
    }
    return {nodeCount, edgeCount};
}

PairwiseRepository::Graph::Node PairwiseRepository::AddNode(Graph& graph, Graph::NodeMap<int>& participants,
                                                            NodeByParticipant& nodes, int participant) {
    const Graph::Node node = graph.addNode();
    participants[node] = participant;
    nodes.emplace(participant, node);
    return node;
}

PairwiseRepository::Graph::Edge PairwiseRepository::AddEdge(const std::shared_ptr<CycleEntry>& entry,
                                                            NodeByParticipant& nodes, Graph& graph,
                                                            Graph::NodeMap<int>& participants, EntryMap& entries,
                                                            int& nodeCount, int& edgeCount) {
    std::vector<int32_t> ends;
    // The first two listed participants of the entry become the edge's ends.
    entry->Participants().ToList(ends);
    Graph::Node endNodes[2];
    for (int i = 0; i < 2; ++i) {
        const auto found = nodes.find(ends[i]);
        if (found != nodes.end()) {
            endNodes[i] = found->second;
        } else {
            endNodes[i] = AddNode(graph, participants, nodes, ends[i]);
            // nodeCount counts only the nodes created here, not those found in the lookup.
            ++nodeCount;
        }
    }
    // Two entries over the same two participants give parallel edges; a matching uses at most one
    // of them, since they share both ends.
    const Graph::Edge edge = graph.addEdge(endNodes[0], endNodes[1]);
    entries[edge] = entry;
    ++edgeCount;
    return edge;
}

void PairwiseRepository::CollectMatched(const Graph& graph, const lemon::MaxMatching<Graph>& matching,
                                        const EntryMap& entries, CycleList& result) const {
    for (Graph::EdgeIt edge(graph); edge != lemon::INVALID; ++edge) {
        if (matching.matching(edge)) {
            result.push_back(entries[edge]);
        }
    }
}
