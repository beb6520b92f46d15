#ifndef KIDNEY_MAX_WEIGHT_PERFECT_MATCHING_H
#define KIDNEY_MAX_WEIGHT_PERFECT_MATCHING_H

#include <lemon/list_graph.h>

#include <cstddef>
#include <memory>
#include <vector>

// Maximum-weight perfect matching on a bipartite LEMON graph by the
// primal-dual (Hungarian) method.  Red nodes are the recipient side, blue
// nodes the donor side of the unbounded graph.
//
// Every node has a potential; the potentials stay feasible (an edge's weight
// never exceeds the sum of its ends' potentials) and every matched edge is
// tight (its weight equals that sum, compared exactly: the weights used here
// are whole numbers, also in the double variant).
//
// Use: construct on a graph and its weights, Init(), then Step() until it
// answers something other than STEP_CONTINUE (or call Solve(), which does
// exactly that).  The graph and the weights must not change meanwhile.
//
// Each Step() makes one augmentation or one change of the potentials.  Which
// augmenting path a step takes follows a breadth-first search over the tight
// edges from the unmatched red nodes in red-node order, each node's edges in
// incidence order, restarted after every augmentation; that order decides
// among equally heavy matchings.  After a change of the potentials the search
// forest is kept and extended over the newly tight edges, and the smallest
// slack is kept per blue node, so a change costs one pass over the nodes
// instead of a new search of the whole graph.  When the extended forest
// reaches an unmatched blue node the search is restarted in full, so the path
// taken is the one the restarted search finds.
template <typename W>
class MaxWeightPerfectMatching {
public:
    typedef lemon::ListBpGraph Graph;
    typedef Graph::EdgeMap<W> WeightMap;

    // Results of Step(); the numbers are fixed.
    enum StepResult {
        STEP_CONTINUE = 0,    // augmented or changed the potentials: call again
        STEP_NO_PERFECT = 1,  // no perfect matching exists
        STEP_PERFECT = 2      // every red and every blue node is matched
    };

    // Both are referenced, not copied.  Potentials start at 0.
    MaxWeightPerfectMatching(const Graph& graph, const WeightMap& weights);
    virtual ~MaxWeightPerfectMatching();
    MaxWeightPerfectMatching(const MaxWeightPerfectMatching&) = delete;
    MaxWeightPerfectMatching& operator=(const MaxWeightPerfectMatching&) = delete;

    // Initial potentials and a greedy matching over the tight edges.  Drops
    // any matching of an earlier Init().
    void Init();
    // One augmentation or one change of the potentials.  \pre Init().
    [[nodiscard]] int Step();
    // Init(), then Step() until it answers STEP_NO_PERFECT or STEP_PERFECT.
    [[nodiscard]] int Solve();

    // The matched edge of a node, INVALID when none.  \pre Init().
    Graph::Edge RedMatching(const Graph::RedNode& node) const;
    Graph::Edge BlueMatching(const Graph::BlueNode& node) const;
    // Sum of the weights of the matched edges of the blue nodes.  \pre Init().
    double MatchingWeight() const;
    W Potential(const Graph::Node& node) const { return potential_[node]; }

private:
    struct IncidentEdge {
        Graph::Edge edge;
        int blue;  // blue partition index
        W weight;
    };
    enum class SearchEnd { SEARCH_AUGMENTED, SEARCH_PATH_EXISTS, SEARCH_EXHAUSTED };

    void CacheGraph();
    void MatchEdge(const Graph::Edge& edge);
    bool RedMatched(int red) const { return (*redMatching_)[redNodes_[red]] != lemon::INVALID; }
    bool BlueMatched(int blue) const { return (*blueMatching_)[blueNodes_[blue]] != lemon::INVALID; }
    W& RedPotential(int red) { return potential_[redNodes_[red]]; }
    W& BluePotential(int blue) { return potential_[blueNodes_[blue]]; }

    void StartSearch();
    void EnqueueRed(int red, const Graph::Edge& predecessor);
    // augment: true augments at the first unmatched blue node reached; false
    // only reports that an augmenting path exists.
    SearchEnd Scan(bool augment);
    bool ReachBlue(int blue, const Graph::Edge& edge, bool augment, SearchEnd& end);
    void Augment(int blue);
    int ChangePotentials();

    const Graph& graph_;
    Graph::NodeMap<W> potential_;
    const WeightMap& weights_;
    std::unique_ptr<Graph::RedNodeMap<Graph::Edge>> redMatching_;
    std::unique_ptr<Graph::BlueNodeMap<Graph::Edge>> blueMatching_;

    // The graph by partition index, in red-node and blue-node order.
    std::vector<Graph::RedNode> redNodes_;
    std::vector<Graph::BlueNode> blueNodes_;
    std::vector<int> redOrder_;
    std::vector<int> blueOrder_;
    std::vector<std::vector<IncidentEdge>> incident_;  // per red node, incidence order
    std::size_t matchedRed_ = 0;
    std::size_t matchedBlue_ = 0;

    // The search forest; valid between steps only after a change of the
    // potentials (the matching has not changed since it was grown).
    bool forestValid_ = false;
    std::vector<char> redVisited_;
    std::vector<char> blueReached_;
    std::vector<Graph::Edge> redPredecessor_;
    std::vector<Graph::Edge> bluePredecessor_;
    std::vector<int> visitedReds_;
    std::vector<int> reachedBlues_;
    std::vector<int> queue_;
    std::size_t queueHead_ = 0;
    // Smallest slack of an edge from a visited red node, per unreached blue.
    std::vector<W> slack_;
    std::vector<char> hasSlack_;
    std::vector<int> newlyTight_;
};

extern template class MaxWeightPerfectMatching<int>;
extern template class MaxWeightPerfectMatching<double>;

#endif
