/*
 * Solves maximum-weight perfect matching on a red/blue bipartite graph with a primal-dual
 * (Hungarian-style) method, for int and double weights. Every node holds a potential, and weight ≤
 * red potential + blue potential holds on every edge; only tight edges, where the two are equal,
 * are ever matched. Solve calls Init once to cache the graph, set the potentials and greedily
 * match along tight edges, then repeats Step. Each Step runs a breadth-first search from the free
 * red nodes over tight edges, which either augments the matching or hands over to
 * ChangePotentials; that shifts the potentials by the smallest slack so that new edges become
 * tight. Step returns STEP_PERFECT when every node is matched and STEP_NO_PERFECT when no
 * unreached blue node has any slack left.
 */
#include "matching/MaxWeightPerfectMatching.h"

#include <algorithm>

template <typename W>
MaxWeightPerfectMatching<W>::MaxWeightPerfectMatching(const Graph& graph, const WeightMap& weights)
    : graph_(graph), potential_(graph, W(0)), weights_(weights) {}

template <typename W>
MaxWeightPerfectMatching<W>::~MaxWeightPerfectMatching() = default;

template <typename W>
void MaxWeightPerfectMatching<W>::CacheGraph() {
    // The tables are indexed by node id and sized max id + 1, so gaps in the ids are allowed and
    // unused ids stay INVALID.
    redNodes_.assign(graph_.maxRedId() + 1, lemon::INVALID);
    blueNodes_.assign(graph_.maxBlueId() + 1, lemon::INVALID);
    redOrder_.clear();
    blueOrder_.clear();
    incident_.assign(redNodes_.size(), {});
    for (Graph::RedNodeIt red(graph_); red != lemon::INVALID; ++red) {
        const int index = graph_.id(red);
        redNodes_[index] = red;
        redOrder_.push_back(index);
        for (Graph::IncEdgeIt edge(graph_, red); edge != lemon::INVALID; ++edge) {
            // Each red node's edges are cached with their blue id and weight, so the search loops
            // read vectors instead of graph maps.
            incident_[index].push_back({edge, graph_.id(graph_.blueNode(edge)), weights_[edge]});
        }
    }
    for (Graph::BlueNodeIt blue(graph_); blue != lemon::INVALID; ++blue) {
        blueNodes_[graph_.id(blue)] = blue;
        blueOrder_.push_back(graph_.id(blue));
    }
    // The search state is sized once here; StartSearch and ChangePotentials only reset or update
    // it.
    redVisited_.assign(redNodes_.size(), 0);
    redPredecessor_.assign(redNodes_.size(), lemon::INVALID);
    blueReached_.assign(blueNodes_.size(), 0);
    bluePredecessor_.assign(blueNodes_.size(), lemon::INVALID);
    slack_.assign(blueNodes_.size(), W(0));
    hasSlack_.assign(blueNodes_.size(), 0);
}

template <typename W>
void MaxWeightPerfectMatching<W>::MatchEdge(const Graph::Edge& edge) {
    (*redMatching_)[graph_.redNode(edge)] = edge;
    (*blueMatching_)[graph_.blueNode(edge)] = edge;
}

template <typename W>
void MaxWeightPerfectMatching<W>::Init() {
    // Fresh match maps are made on each Init, so Solve starts from an empty matching every time it
    // is called.
    redMatching_ = std::make_unique<Graph::RedNodeMap<Graph::Edge>>(graph_, lemon::INVALID);
    blueMatching_ = std::make_unique<Graph::BlueNodeMap<Graph::Edge>>(graph_, lemon::INVALID);
    CacheGraph();
    matchedRed_ = 0;
    matchedBlue_ = 0;
    forestValid_ = false;

    // Red side: the heaviest incident edge, matched when its blue end is free.
    for (int red : redOrder_) {
        // The red potential is the heaviest incident weight, so every edge satisfies weight ≤ red
        // potential while blue potentials are still 0; a red node without edges gets 0.
        W best = W(0);
        bool any = false;
        for (const IncidentEdge& inc : incident_[red]) {
            if (!any || inc.weight > best) {
                best = inc.weight;
                any = true;
            }
        }
        RedPotential(red) = best;
        for (const IncidentEdge& inc : incident_[red]) {
            // With blue potential 0, only an edge at the red potential is tight; the first such
            // edge to a free blue node is matched.
            if (inc.weight == best && !BlueMatched(inc.blue)) {
                MatchEdge(inc.edge);
                ++matchedRed_;
                ++matchedBlue_;
                break;
            }
        }
    }
    // Blue side: the smallest potential that keeps every edge feasible.  A
    // blue node matched above gets 0; an unmatched one with a non-zero
    // potential takes the first edge it makes tight towards a free red node.
    for (int blue : blueOrder_) {
        const Graph::BlueNode node = blueNodes_[blue];
        W best = W(0);
        bool any = false;
        for (Graph::IncEdgeIt edge(graph_, node); edge != lemon::INVALID; ++edge) {
            // The red potential is at least every weight on its edges, so value ≤ 0; an edge of
            // weight 4 to a red node with potential 5 gives -1, and blue potential -1 makes that
            // edge tight.
            const W value = weights_[edge] - potential_[graph_.redNode(edge)];
            if (!any || value > best) {
                best = value;
                any = true;
            }
        }
        potential_[node] = best;
        // With potential 0, the tight edges are those at their red potential, which the red pass
        // already tried.
        if (best == W(0)) {
            continue;
        }
        for (Graph::IncEdgeIt edge(graph_, node); edge != lemon::INVALID; ++edge) {
            const Graph::RedNode red = graph_.redNode(edge);
            // The edge must be tight and its red end still free.
            if (weights_[edge] - potential_[red] == best && (*redMatching_)[red] == lemon::INVALID) {
                MatchEdge(edge);
                ++matchedRed_;
                ++matchedBlue_;
                break;
            }
        }
    }
}

template <typename W>
void MaxWeightPerfectMatching<W>::StartSearch() {
    // The per-search flags are reset but the potentials are kept; every free red node becomes a
    // root with no predecessor edge.
    std::fill(redVisited_.begin(), redVisited_.end(), 0);
    std::fill(blueReached_.begin(), blueReached_.end(), 0);
    std::fill(hasSlack_.begin(), hasSlack_.end(), 0);
    visitedReds_.clear();
    reachedBlues_.clear();
    newlyTight_.clear();
    queue_.clear();
    queueHead_ = 0;
    for (int red : redOrder_) {
        if (!RedMatched(red)) {
            EnqueueRed(red, lemon::INVALID);
        }
    }
}

template <typename W>
void MaxWeightPerfectMatching<W>::EnqueueRed(int red, const Graph::Edge& predecessor) {
    redPredecessor_[red] = predecessor;
    queue_.push_back(red);
}

template <typename W>
bool MaxWeightPerfectMatching<W>::ReachBlue(int blue, const Graph::Edge& edge, bool augment, SearchEnd& end) {
    blueReached_[blue] = 1;
    reachedBlues_.push_back(blue);
    bluePredecessor_[blue] = edge;
    if (!BlueMatched(blue)) {
        if (augment) {
            Augment(blue);
            end = SearchEnd::SEARCH_AUGMENTED;
        } else {
            end = SearchEnd::SEARCH_PATH_EXISTS;
        }
        return true;
    }
    const Graph::Edge matched = (*blueMatching_)[blueNodes_[blue]];
    const int red = graph_.id(graph_.redNode(matched));
    if (!redVisited_[red]) {
        EnqueueRed(red, matched);
    }
    return false;
}

template <typename W>
typename MaxWeightPerfectMatching<W>::SearchEnd MaxWeightPerfectMatching<W>::Scan(bool augment) {
    // queue_ grows during the scan while queueHead_ walks it; a red node queued twice is skipped
    // through redVisited_.
    while (queueHead_ < queue_.size()) {
        const int red = queue_[queueHead_++];
        if (redVisited_[red]) {
            continue;
        }
        redVisited_[red] = 1;
        visitedReds_.push_back(red);
        const W redPotential = RedPotential(red);
        for (const IncidentEdge& inc : incident_[red]) {
            if (blueReached_[inc.blue]) {
                continue;
            }
            const W sum = redPotential + BluePotential(inc.blue);
            // A tight edge reaches its blue node; otherwise the smallest slack seen for each
            // unreached blue node is kept, e.g. potentials 5 and -1 with weight 3 record slack 1.
            if (inc.weight == sum) {
                SearchEnd end = SearchEnd::SEARCH_EXHAUSTED;
                if (ReachBlue(inc.blue, inc.edge, augment, end)) {
                    return end;
                }
            } else {
                const W slack = sum - inc.weight;
                if (!hasSlack_[inc.blue] || slack < slack_[inc.blue]) {
                    slack_[inc.blue] = slack;
                    hasSlack_[inc.blue] = 1;
                }
            }
        }
    }
    return SearchEnd::SEARCH_EXHAUSTED;
}

template <typename W>
void MaxWeightPerfectMatching<W>::Augment(int blue) {
    // A blue node's predecessor is the tight edge that becomes its match; a
    // red node's predecessor is its old match, which its blue end gives up
    // further along the path.  The path ends at an unmatched red root.
    ++matchedRed_;
    ++matchedBlue_;
    // The path flips one more edge into the matching than out of it, so each count rose by exactly
    // one above; the walk stops at a root, whose predecessor is INVALID.
    for (;;) {
        const Graph::Edge edge = bluePredecessor_[blue];
        MatchEdge(edge);
        const Graph::Edge old = redPredecessor_[graph_.id(graph_.redNode(edge))];
        if (old == lemon::INVALID) {
            return;
        }
        blue = graph_.id(graph_.blueNode(old));
    }
}

template <typename W>
int MaxWeightPerfectMatching<W>::ChangePotentials() {
    bool found = false;
    W delta = W(0);
    for (int blue : blueOrder_) {
        // delta is the smallest recorded slack of an unreached blue node; if none exists, no edge
        // can ever become tight and no perfect matching exists.
        if (!blueReached_[blue] && hasSlack_[blue] && (!found || slack_[blue] < delta)) {
            delta = slack_[blue];
            found = true;
        }
    }
    if (!found) {
        return STEP_NO_PERFECT;
    }
    // Lowering visited reds and raising reached blues by delta keeps tree edges tight
    // (-delta+delta), while edges from visited reds to unreached blues lose delta of slack.
    for (int red : visitedReds_) {
        RedPotential(red) -= delta;
    }
    for (int blue : reachedBlues_) {
        BluePotential(blue) += delta;
    }
    newlyTight_.clear();
    for (int blue : blueOrder_) {
        // The stored slacks are reduced here as well, so the next Step can grow the forest without
        // rescanning; those reaching 0 are the newly tight blue nodes.
        if (!blueReached_[blue] && hasSlack_[blue]) {
            slack_[blue] -= delta;
            if (slack_[blue] == W(0)) {
                newlyTight_.push_back(blue);
            }
        }
    }
    // Marks the forest as reusable by the next Step, since only the potentials changed.
    forestValid_ = true;
    return STEP_CONTINUE;
}

template <typename W>
int MaxWeightPerfectMatching<W>::Step() {
    // Perfect once both sides are fully matched.
    if (matchedRed_ == redOrder_.size() && matchedBlue_ == blueOrder_.size()) {
        return STEP_PERFECT;
    }
    SearchEnd end = SearchEnd::SEARCH_EXHAUSTED;
    if (forestValid_) {
        // The potentials changed and the matching did not: the forest of the
        // last search still holds, and only the edges to the blue nodes whose
        // slack reached 0 are new.  Grow it; the reachable sets it finds are
        // those of a fresh search, so a fresh search is needed only when they
        // hold an augmenting path, to take the path that search takes.
        forestValid_ = false;
        const std::vector<int> tight = newlyTight_;
        for (int blue : tight) {
            // Newly tight blue nodes are reached without a predecessor edge, since this pass only
            // looks for a path; a path found here is then taken by a fresh search, which records
            // proper predecessors.
            if (!blueReached_[blue] && ReachBlue(blue, lemon::INVALID, false, end)) {
                break;
            }
        }
        // When no newly tight blue node is free, scanning goes on from the red nodes that reaching
        // queued.
        if (end != SearchEnd::SEARCH_PATH_EXISTS) {
            end = Scan(false);
        }
        if (end == SearchEnd::SEARCH_PATH_EXISTS) {
            StartSearch();
            end = Scan(true);
        }
    } else {
        StartSearch();
        end = Scan(true);
    }
    // After an augmentation forestValid_ stays false, so the next Step starts a fresh search on
    // the changed matching.
    if (end == SearchEnd::SEARCH_AUGMENTED) {
        return STEP_CONTINUE;
    }
    return ChangePotentials();
}

template <typename W>
int MaxWeightPerfectMatching<W>::Solve() {
    Init();
    int result = STEP_CONTINUE;
    do {
        result = Step();
    } while (result == STEP_CONTINUE);
    return result;
}

template <typename W>
typename MaxWeightPerfectMatching<W>::Graph::Edge MaxWeightPerfectMatching<W>::RedMatching(
    const Graph::RedNode& node) const {
    // Before Solve has run no match maps exist, and INVALID is returned.
    return redMatching_ ? (*redMatching_)[node] : Graph::Edge(lemon::INVALID);
}

template <typename W>
typename MaxWeightPerfectMatching<W>::Graph::Edge MaxWeightPerfectMatching<W>::BlueMatching(
    const Graph::BlueNode& node) const {
    return blueMatching_ ? (*blueMatching_)[node] : Graph::Edge(lemon::INVALID);
}

template <typename W>
double MaxWeightPerfectMatching<W>::MatchingWeight() const {
    // Summing over blue ends counts each matched edge once; the total is a double for both weight
    // types.
    double total = 0.0;
    if (!blueMatching_) {
        return total;
    }
    for (Graph::BlueNodeIt blue(graph_); blue != lemon::INVALID; ++blue) {
        const Graph::Edge edge = (*blueMatching_)[blue];
        if (edge != lemon::INVALID) {
            total += static_cast<double>(weights_[edge]);
        }
    }
    return total;
}

// Only the int and double forms are instantiated.
template class MaxWeightPerfectMatching<int>;
template class MaxWeightPerfectMatching<double>;
