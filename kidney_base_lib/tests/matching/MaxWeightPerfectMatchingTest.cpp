// MaxWeightPerfectMatching against a brute-force optimum and against a plain
// restart-every-step search, which fixes the matching chosen among ties.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "matching/MaxWeightPerfectMatching.h"

namespace {

// A lemon bipartite graph: every edge joins one red node to one blue node, and matchings pair reds
// with blues.
typedef lemon::ListBpGraph Graph;

// edgeWeights[i] is the weight of edges[i]; weights stay as int until a map of the wanted type is
// filled.
struct Fixture {
    Graph graph;
    std::vector<Graph::RedNode> reds;
    std::vector<Graph::BlueNode> blues;
    std::vector<Graph::Edge> edges;
    std::vector<int> edgeWeights;
};

// reds x blues nodes; edges {red, blue, weight} added in the given order.
void Build(Fixture& f, int reds, int blues, const std::vector<std::vector<int>>& edges) {
    // Edge entries index into the reds and blues made here; a repeated pair gives parallel edges.
    for (int i = 0; i < reds; ++i) f.reds.push_back(f.graph.addRedNode());
    for (int i = 0; i < blues; ++i) f.blues.push_back(f.graph.addBlueNode());
    for (const auto& e : edges) {
        f.edges.push_back(f.graph.addEdge(f.reds[e[0]], f.blues[e[1]]));
        f.edgeWeights.push_back(e[2]);
    }
}

template <typename W>
void FillWeights(const Fixture& f, Graph::EdgeMap<W>& weights) {
    // Converts the int weights to W, so one graph serves both the int and the double run.
    for (std::size_t i = 0; i < f.edges.size(); ++i) weights[f.edges[i]] = static_cast<W>(f.edgeWeights[i]);
}

// The step written as plainly as possible: every step searches again from
// all unmatched red nodes and makes one augmentation or one dual change.
template <typename W>
class PlainMatching {
public:
    // Every potential starts at 0 and both matching maps at INVALID; the graph and weights are
    // held by reference.
    PlainMatching(const Graph& g, const Graph::EdgeMap<W>& w)
        : g_(g), w_(w), pot_(g, W(0)), redMatch_(g, lemon::INVALID), blueMatch_(g, lemon::INVALID) {}

    // Each red takes the weight of its heaviest edge as potential and is matched along such an
    // edge to the first free blue. Each blue then takes the largest w - pot(red) over its edges,
    // so every edge ends with w <= pot(red) + pot(blue). Example: reds of potential 3 and 4 joined
    // to a blue by weights 3 and 2 give it max(0, -2) = 0. A blue whose value is 0 is not matched
    // here.
    void Init() {
        for (Graph::RedNodeIt r(g_); r != lemon::INVALID; ++r) {
            W best = W(0);
            bool any = false;
            for (Graph::IncEdgeIt e(g_, r); e != lemon::INVALID; ++e) {
                if (!any || w_[e] > best) best = w_[e], any = true;
            }
            pot_[r] = best;
            for (Graph::IncEdgeIt e(g_, r); e != lemon::INVALID; ++e) {
                if (w_[e] == best && blueMatch_[g_.blueNode(e)] == lemon::INVALID) {
                    Match(e);
                    break;
                }
            }
        }
        for (Graph::BlueNodeIt b(g_); b != lemon::INVALID; ++b) {
            W best = W(0);
            bool any = false;
            for (Graph::IncEdgeIt e(g_, b); e != lemon::INVALID; ++e) {
                W v = w_[e] - pot_[g_.redNode(e)];
                if (!any || v > best) best = v, any = true;
            }
            pot_[b] = best;
            if (best == W(0)) continue;
            for (Graph::IncEdgeIt e(g_, b); e != lemon::INVALID; ++e) {
                if (w_[e] - pot_[g_.redNode(e)] == best && redMatch_[g_.redNode(e)] == lemon::INVALID) {
                    Match(e);
                    break;
                }
            }
        }
    }

    // Returns 2 when every red and blue is matched, 1 when the tree cannot grow, and otherwise 0
    // after one augmentation or one change of potentials. The codes must equal
    // MaxWeightPerfectMatching's, since the check compares them at each step.
    int Step() {
        bool all = true;
        for (Graph::RedNodeIt r(g_); r != lemon::INVALID; ++r) all = all && redMatch_[r] != lemon::INVALID;
        for (Graph::BlueNodeIt b(g_); b != lemon::INVALID; ++b) all = all && blueMatch_[b] != lemon::INVALID;
        if (all) return 2;
        // reached marks the alternating tree, visited stops a red queued twice from being expanded
        // again, and pred holds the edge each node was reached by.
        Graph::NodeMap<bool> reached(g_, false), visited(g_, false);
        Graph::NodeMap<Graph::Edge> pred(g_, lemon::INVALID);
        std::deque<Graph::RedNode> queue;
        std::vector<Graph::RedNode> s;
        // All free reds are roots, in iteration order, which fixes which augmenting path is found
        // among ties.
        for (Graph::RedNodeIt r(g_); r != lemon::INVALID; ++r) {
            if (redMatch_[r] == lemon::INVALID) queue.push_back(r);
        }
        while (!queue.empty()) {
            Graph::RedNode r = queue.front();
            queue.pop_front();
            if (visited[r]) continue;
            visited[r] = reached[r] = true;
            s.push_back(r);
            for (Graph::IncEdgeIt e(g_, r); e != lemon::INVALID; ++e) {
                // Only tight edges, whose weight equals the sum of the end potentials, belong to
                // the tree.
                if (w_[e] != pot_[r] + pot_[g_.blueNode(e)]) continue;
                Graph::BlueNode b = g_.blueNode(e);
                if (reached[b]) continue;
                reached[b] = true;
                pred[b] = e;
                if (blueMatch_[b] == lemon::INVALID) {
                    Graph::Node x = b;
                    while (pred[x] != lemon::INVALID) {
                        Graph::Edge pe = pred[x];
                        // Walking back from the free blue, matched edges are skipped and the rest
                        // are matched, overwriting old partners so the path flips; the walk stops
                        // at the root red, whose pred is INVALID.
                        if (blueMatch_[g_.blueNode(pe)] != pe) Match(pe);
                        x = (x == Graph::Node(g_.blueNode(pe))) ? Graph::Node(g_.redNode(pe))
                                                                : Graph::Node(g_.blueNode(pe));
                    }
                    return 0;
                }
                // A matched blue extends the tree through its partner red, reached by the matched
                // edge.
                Graph::RedNode r2 = g_.redNode(blueMatch_[b]);
                if (!reached[r2]) {
                    pred[r2] = blueMatch_[b];
                    queue.push_back(r2);
                }
            }
        }
        std::vector<Graph::BlueNode> t;
        for (Graph::BlueNodeIt b(g_); b != lemon::INVALID; ++b) {
            if (reached[b]) t.push_back(b);
        }
        bool found = false;
        W delta = W(0);
        // delta is the smallest slack of an edge from a red in S to an unreached blue; feasible
        // potentials keep it at 0 or more.
        for (Graph::RedNode r : s) {
            for (Graph::IncEdgeIt e(g_, r); e != lemon::INVALID; ++e) {
                Graph::BlueNode b = g_.blueNode(e);
                if (reached[b]) continue;
                W slack = pot_[r] + pot_[b] - w_[e];
                if (!found || slack < delta) delta = slack, found = true;
            }
        }
        // No edge leaves the tree, so its reds can never all be matched: no perfect matching.
        if (!found) return 1;
        // Tree edges stay tight (-delta + delta), every edge stays feasible, and at least one edge
        // from S to an unreached blue becomes tight; for example, a slack of 2 drops to 0.
        for (Graph::RedNode r : s) pot_[r] -= delta;
        for (Graph::BlueNode b : t) pot_[b] += delta;
        return 0;
    }

    const Graph& g_;
    const Graph::EdgeMap<W>& w_;
    Graph::NodeMap<W> pot_;
    Graph::RedNodeMap<Graph::Edge> redMatch_;
    Graph::BlueNodeMap<Graph::Edge> blueMatch_;

private:
    void Match(Graph::Edge e) {
        redMatch_[g_.redNode(e)] = e;
        blueMatch_[g_.blueNode(e)] = e;
    }
};

// Heaviest perfect matching by trying every assignment; INT_MIN when none.
int BruteForce(const Fixture& f) {
    const int n = static_cast<int>(f.reds.size());
    if (n != static_cast<int>(f.blues.size())) return std::numeric_limits<int>::min();
    std::map<std::pair<int, int>, int> best;
    for (std::size_t i = 0; i < f.edges.size(); ++i) {
        auto key = std::make_pair(f.graph.id(f.graph.redNode(f.edges[i])), f.graph.id(f.graph.blueNode(f.edges[i])));
        auto it = best.find(key);
        if (it == best.end() || it->second < f.edgeWeights[i]) best[key] = f.edgeWeights[i];
    }
    std::vector<int> perm(n);
    for (int i = 0; i < n; ++i) perm[i] = i;
    int result = std::numeric_limits<int>::min();
    // Tries all n! orders of the blues; an empty graph runs the body once with total 0. For
    // "greedy choice must be undone", 3 + 0 = 3 and 2 + 3 = 5, so 5.
    do {
        int total = 0;
        bool ok = true;
        for (int r = 0; r < n && ok; ++r) {
            auto it = best.find({r, perm[r]});
            ok = it != best.end();
            if (ok) total += it->second;
        }
        if (ok) result = std::max(result, total);
    } while (std::next_permutation(perm.begin(), perm.end()));
    return result;
}

// Runs the matching and PlainMatching in lockstep, asserting the same code and the same potential
// on every node after each step, then the same final matching. It then checks the result against
// the brute-force optimum and an optimality certificate.
template <typename W>
void CheckAgainstPlainAndBruteForce(const Fixture& f, const std::string& label) {
    SCOPED_TRACE(label);
    Graph::EdgeMap<W> weights(f.graph);
    FillWeights(f, weights);

    MaxWeightPerfectMatching<W> matching(f.graph, weights);
    PlainMatching<W> plain(f.graph, weights);
    matching.Init();
    plain.Init();
    int result = 0, plainResult = 0, steps = 0;
    do {
        result = matching.Step();
        plainResult = plain.Step();
        // A failed ASSERT returns only from this helper; callers look at HasFatalFailure.
        ASSERT_EQ(result, plainResult) << "step " << steps;
        ++steps;
        for (Graph::NodeIt v(f.graph); v != lemon::INVALID; ++v) {
            ASSERT_EQ(matching.Potential(v), plain.pot_[v]) << "step " << steps;
        }
    } while (result == MaxWeightPerfectMatching<W>::STEP_CONTINUE);

    for (Graph::RedNode r : f.reds) EXPECT_TRUE(matching.RedMatching(r) == plain.redMatch_[r]);
    for (Graph::BlueNode b : f.blues) EXPECT_TRUE(matching.BlueMatching(b) == plain.blueMatch_[b]);

    const int optimum = BruteForce(f);
    // INT_MIN from BruteForce means no perfect matching exists, so the run must have ended with
    // STEP_NO_PERFECT.
    if (optimum == std::numeric_limits<int>::min()) {
        EXPECT_EQ(result, MaxWeightPerfectMatching<W>::STEP_NO_PERFECT);
        return;
    }
    ASSERT_EQ(result, MaxWeightPerfectMatching<W>::STEP_PERFECT);
    EXPECT_EQ(matching.MatchingWeight(), static_cast<double>(optimum));
    // Certificate: feasible potentials, tight matched edges, consistent maps.
    for (std::size_t i = 0; i < f.edges.size(); ++i) {
        const Graph::Edge e = f.edges[i];
        // Every edge at or below its potential sum, and every matched edge exactly on it, show by
        // duality that the matching is a heaviest perfect one.
        const W sum = matching.Potential(f.graph.redNode(e)) + matching.Potential(f.graph.blueNode(e));
        EXPECT_LE(weights[e], sum);
        if (matching.RedMatching(f.graph.redNode(e)) == e) {
            EXPECT_EQ(weights[e], sum);
            EXPECT_TRUE(matching.BlueMatching(f.graph.blueNode(e)) == e);
        }
    }
}

TEST(MaxWeightPerfectMatchingTest, SmallNamedGraphs) {
    struct Case {
        const char* name;
        int reds, blues;
        std::vector<std::vector<int>> edges;
        int result;
        double weight;
    };
    // In "only perfect matching is light", red 1 reaches only blue 0, so the weight-9 edge is
    // unusable and 1 + 1 = 2. In "negative weights", -1 + -3 = -4 beats -5 + -2 = -7.
    const std::vector<Case> cases = {
        {"empty graph is perfect at once", 0, 0, {}, 2, 0.0},
        {"red node without edges", 1, 1, {}, 1, 0.0},
        {"more blue than red nodes", 1, 2, {{0, 0, 1}, {0, 1, 1}}, 1, 1.0},
        {"greedy choice must be undone", 2, 2, {{0, 0, 3}, {0, 1, 2}, {1, 0, 3}, {1, 1, 0}}, 2, 5.0},
        {"only perfect matching is light", 2, 2, {{0, 0, 9}, {0, 1, 1}, {1, 0, 1}}, 2, 2.0},
        {"negative weights", 2, 2, {{0, 0, -1}, {0, 1, -5}, {1, 0, -2}, {1, 1, -3}}, 2, -4.0},
    };
    for (const Case& c : cases) {
        Fixture f;
        Build(f, c.reds, c.blues, c.edges);
        Graph::EdgeMap<int> weights(f.graph);
        FillWeights(f, weights);
        MaxWeightPerfectMatching<int> matching(f.graph, weights);
        EXPECT_EQ(matching.Solve(), c.result) << c.name;
        EXPECT_EQ(matching.MatchingWeight(), c.weight) << c.name;
        CheckAgainstPlainAndBruteForce<int>(f, c.name);
    }
}

TEST(MaxWeightPerfectMatchingTest, MatchedEdgesCanBeReadBeforeInit) {
    Fixture f;
    Build(f, 1, 1, {{0, 0, 4}});
    Graph::EdgeMap<int> weights(f.graph);
    FillWeights(f, weights);
    MaxWeightPerfectMatching<int> matching(f.graph, weights);
    // Before Init, the maps read INVALID and the weight is 0.
    EXPECT_TRUE(matching.RedMatching(f.reds[0]) == lemon::INVALID);
    EXPECT_EQ(matching.MatchingWeight(), 0.0);
    EXPECT_EQ(matching.Solve(), 2);
    EXPECT_TRUE(matching.RedMatching(f.reds[0]) == f.edges[0]);
}

// Random graphs with many equal weights, most with a zero-weight diagonal as
// in the unbounded graph (a perfect matching always exists), some without.
TEST(MaxWeightPerfectMatchingTest, RandomGraphsAgreeWithBruteForceAndPlainSearch) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 600; ++round) {
        const int n = 1 + static_cast<int>(random() % 7);
        // Every tenth round gets an extra blue node, so no perfect matching can exist.
        const int blues = (round % 10 == 9) ? n + 1 : n;
        // Three rounds in four join each red r to blue r, which makes a perfect matching exist
        // whenever both sides are equal.
        const bool diagonal = round % 4 != 3;
        const int maxWeight = (round % 3 == 0) ? 2 : 20;
        std::vector<std::vector<int>> edges;
        for (int r = 0; r < n; ++r) {
            for (int b = 0; b < blues; ++b) {
                if (diagonal && r == b) {
                    edges.push_back({r, b, round % 2 == 0 ? 0 : static_cast<int>(random() % 2)});
                } else if (random() % 100 < 45) {
                    // Other pairs get an edge with a chance of 45 in 100.
                    edges.push_back({r, b, 1 + static_cast<int>(random() % maxWeight)});
                }
            }
        }
        // The shuffle changes the order in which edges are added, and so the order they are
        // visited from each node, which tests that both searches break ties alike.
        std::shuffle(edges.begin(), edges.end(), random);
        Fixture f;
        Build(f, n, blues, edges);
        const std::string label = "round " + std::to_string(round);
        CheckAgainstPlainAndBruteForce<int>(f, label);
        CheckAgainstPlainAndBruteForce<double>(f, label + " (double)");
        // Stops at the first fatal failure so one broken round does not flood the output.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
