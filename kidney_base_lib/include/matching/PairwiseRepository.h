#ifndef KIDNEY_PAIRWISE_REPOSITORY_H
#define KIDNEY_PAIRWISE_REPOSITORY_H

#include <lemon/list_graph.h>
#include <lemon/matching.h>

#include <memory>
#include <unordered_map>
#include <utility>

#include "cycles/CycleList.h"

class CycleStrategy;
class ExchangeList;
class InputData;

// Builds the graph of PairwiseAlgorithm from the cycle strategy's two-cycles
// (one edge per two-cycle entry, so a pair with several donor combinations
// has parallel edges) and reads the matched entries back.  Keeps no graph
// between runs.
class PairwiseRepository {
public:
    typedef lemon::ListGraph Graph;
    typedef Graph::EdgeMap<std::shared_ptr<CycleEntry>> EntryMap;
    typedef std::unordered_map<int, Graph::Node> NodeByParticipant;

    PairwiseRepository() = default;
    virtual ~PairwiseRepository() = default;
    PairwiseRepository(const PairwiseRepository&) = delete;
    PairwiseRepository& operator=(const PairwiseRepository&) = delete;

    void SetData(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<CycleStrategy> cycleStrategy,
                 std::shared_ptr<InputData> inputData);

    // Fills the empty graph; returns (nodes added, edges added).
    virtual std::pair<int, int> BuildGraph(Graph& graph, Graph::NodeMap<int>& participants, EntryMap& entries);
    // Appends the entries of the matched edges, in edge order.
    virtual void CollectMatched(const Graph& graph, const lemon::MaxMatching<Graph>& matching, const EntryMap& entries,
                                CycleList& result) const;
    virtual Graph::Node AddNode(Graph& graph, Graph::NodeMap<int>& participants, NodeByParticipant& nodes,
                                int participant);
    // The edge between the entry's two participants, each given a node when
    // it has none yet.
    virtual Graph::Edge AddEdge(const std::shared_ptr<CycleEntry>& entry, NodeByParticipant& nodes, Graph& graph,
                                Graph::NodeMap<int>& participants, EntryMap& entries, int& nodeCount, int& edgeCount);

private:
    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<CycleStrategy> cycleStrategy_;
    std::shared_ptr<InputData> inputData_;
};

#endif
