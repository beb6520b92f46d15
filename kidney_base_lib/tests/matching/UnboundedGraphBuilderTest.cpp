/*
 * Checks that UnboundedGraphBuilder turns a pool into a bipartite graph with a recipient-side
 * (red) and a donor-side (blue) node for each pair, and for each altruist when the chain length is
 * above zero. The graph gets an edge for each arc between different pairs, a zero self edge per
 * pair, and chain-closing edges to altruists. Each test builds a pool with PoolBuilder and runs
 * Build into a Built bundle. It then compares the edges as sets of external-id triples, so edge
 * order does not matter. Build is called with an int count map or with double prices plus string
 * labels. Under default settings the prices follow TransplantWeight, 1000 x (score + 3 when d is
 * at most 20) + (70 - d)^2, and the tests also pin its refusals, rounding, overflow handling and
 * the debug record.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "frame/KidneyException.h"
#include "PoolBuilder.h"
#include "TestSupport.h"
#include "matching/UnboundedGraphBuilder.h"

namespace {

typedef UnboundedGraphBuilder::Graph Graph;
// (recipient side, donor side, weight) in external patient ids.
typedef std::set<std::tuple<int, int, double>> Edges;

// Bundles one build's outputs. graph is declared first because the maps below take it in their
// initialisers, and members are constructed in declaration order.
struct Built {
    Graph graph;
    UnboundedGraphBuilder::RecipientNodeMap reds;
    UnboundedGraphBuilder::DonorNodeMap blues;
    // Maps each node to its internal participant id, which EdgesOf turns back into an external
    // patient id.
    Graph::NodeMap<int> participants{graph};
    // Only counts, or prices with labels, are filled by one Build call, depending on whether
    // BuildCounts or BuildPrices is used.
    Graph::EdgeMap<int> counts{graph};
    Graph::EdgeMap<double> prices{graph};
    Graph::EdgeMap<std::string> labels{graph};
};

// W lets EdgesOf read either int counts or double prices; an int weight becomes a double in the
// tuple, so {2, 1, 1} compares equal to a count of 1.
template <typename W>
Edges EdgesOf(const Built& b, const Graph::EdgeMap<W>& weights, const PoolBuilder& pool) {
    Edges edges;
    const auto mapper = pool.input->GetIdMapperManager()->GetPatientMapper();
    // Walks every edge; because the result is a set, the order in which the builder added edges
    // does not affect comparisons.
    for (Graph::EdgeIt e(b.graph); e != lemon::INVALID; ++e) {
        edges.emplace(mapper->GetExternal(b.participants[b.graph.redNode(e)]),
                      mapper->GetExternal(b.participants[b.graph.blueNode(e)]), weights[e]);
    }
    return edges;
}

void BuildCounts(Built& b, PoolBuilder& pool, int chainLength) {
    UnboundedGraphBuilder().Build(pool.input, pool.list, chainLength, b.reds, b.blues, b.graph, b.participants,
                                  b.counts);
}

void BuildPrices(Built& b, PoolBuilder& pool, int chainLength) {
    UnboundedGraphBuilder().Build(pool.input, pool.list, chainLength, b.reds, b.blues, b.graph, b.participants,
                                  b.prices, b.labels);
}

// Overrides five settings; any other WeightConfig field keeps its default.
std::shared_ptr<WeightConfig> Weights(double ageWeight, double overall, double under, double maxDiff, double factor) {
    auto config = std::make_shared<WeightConfig>();
    config->ageWeight = ageWeight;
    config->overallFactor = overall;
    config->pointsForAgeDifferenceUnder = under;
    config->maxAgeDiff = maxDiff;
    config->ageFormulaFactor = factor;
    return config;
}

}  // namespace

TEST(UnboundedGraphBuilderTest, TwoWayExchangeGivesTwoArcEdgesAndTwoSelfEdges) {
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(20, 2, 50).Arc(10, 2, 5).Arc(20, 1, 7).Build();
    Built b;
    BuildCounts(b, pool, 1);
    EXPECT_EQ(lemon::countRedNodes(b.graph), 2);
    EXPECT_EQ(lemon::countBlueNodes(b.graph), 2);
    // Pair 2 receives from pair 1's donor, giving edge (recipient 2, donor 1) with count 1; each
    // pair's self edge counts 0.
    EXPECT_EQ(EdgesOf(b, b.counts, pool), (Edges{{2, 1, 1}, {1, 2, 1}, {1, 1, 0}, {2, 2, 0}}));

    // Default weights, d = 10: 1000 x (3 + score) + 60^2.
    Built priced;
    BuildPrices(priced, pool, 1);
    // With d = 10 both arcs get the 3 points: score 5 gives 1000 x 8 + 3600 = 11600, and score 7
    // gives 13600; self edges weigh 0.
    EXPECT_EQ(EdgesOf(priced, priced.prices, pool), (Edges{{2, 1, 11600}, {1, 2, 13600}, {1, 1, 0}, {2, 2, 0}}));
    std::set<std::string> labels;
    for (Graph::EdgeIt e(priced.graph); e != lemon::INVALID; ++e) labels.insert(priced.labels[e]);
    // Labels name the donor side, then the recipient side, and carry a weight only on exchange
    // edges.
    EXPECT_EQ(labels, (std::set<std::string>{"(d_1,r_2,11600)", "(d_2,r_1,13600)", "(d_1,r_1)", "(d_2,r_2)"}));
}

TEST(UnboundedGraphBuilderTest, SeveralDonorsOfOneArcShareOneEdgeWithTheLargestWeight) {
    // Pair 1 has donors 10 (age 40) and 11 (age 45); both give to 2, whose
    // donor (age 50) gives back to 1.  The smallest age difference, 5, is
    // used for both entries; the edge keeps the larger score.
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(11, 1, 45).Donor(20, 2, 50).Arc(10, 2, 5).Arc(11, 2, 9).Arc(20, 1, 1).Build();
    Built b;
    BuildCounts(b, pool, 1);
    EXPECT_EQ(EdgesOf(b, b.counts, pool), (Edges{{2, 1, 1}, {1, 2, 1}, {1, 1, 0}, {2, 2, 0}}));
    Built priced;
    BuildPrices(priced, pool, 1);
    // Edge (2, 1) takes the larger score 9: 1000 x (9 + 3) + 65^2 = 16225. Edge (1, 2) has score
    // 1: 1000 x 4 + 4225.
    EXPECT_EQ(EdgesOf(priced, priced.prices, pool),
              (Edges{{2, 1, 1000 * 12 + 65 * 65}, {1, 2, 1000 * 4 + 65 * 65}, {1, 1, 0}, {2, 2, 0}}));
}

TEST(UnboundedGraphBuilderTest, AltruisticNodesCountOnTheirSelfEdgeAndGoWithChainLengthZero) {
    // Altruist 8 (node 99) gives to 1; pairs 1 and 2 form a two-way exchange;
    // pair 3 receives only from the altruist and gives to 1.
    PoolBuilder pool;
    pool.Donor(8, 99, 30, true).Donor(10, 1, 40).Donor(20, 2, 50).Donor(30, 3, 60);
    pool.Arc(8, 1, 2).Arc(8, 3, 2).Arc(10, 2, 5).Arc(20, 1, 7).Arc(30, 1, 3).Build();

    Built chains;
    BuildCounts(chains, pool, 1);
    // With chain length 1, node 99 gets edges from its real arcs. It also gets a chain-closing
    // edge from every pair's donor, including pair 2, which has no arc to it, and a self edge
    // counting 1, unlike the pairs' 0.
    EXPECT_EQ(EdgesOf(chains, chains.counts, pool), (Edges{{1, 99, 1},
                                                           {3, 99, 1},
                                                           {2, 1, 1},
                                                           {1, 2, 1},
                                                           {1, 3, 1},  // arcs
                                                           {99, 1, 1},
                                                           {99, 2, 1},
                                                           {99, 3, 1},  // chain-closing arcs
                                                           {99, 99, 1},
                                                           {1, 1, 0},
                                                           {2, 2, 0},
                                                           {3, 3, 0}}));

    Built noChains;
    BuildCounts(noChains, pool, 0);
    // With chain length 0, the altruist and all its edges are left out, while arc 30 -> 1 still
    // gives edge (1, 3).
    EXPECT_EQ(EdgesOf(noChains, noChains.counts, pool),
              (Edges{{2, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}));
    // The altruist gets no node on either side.
    EXPECT_EQ(noChains.reds.count(pool.Patient(99)), 0u);
    EXPECT_EQ(noChains.blues.count(pool.Patient(99)), 0u);
}

TEST(UnboundedGraphBuilderTest, OwnDonorArcIsNoExchange) {
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(20, 2, 50).Arc(10, 1, 4).Arc(10, 2, 5).Arc(20, 1, 7).Build();
    Built b;
    BuildCounts(b, pool, 1);
    // Arc 10 -> 1 goes to the donor's own patient, so no (1, 1) edge of count 1 appears; only the
    // zero self edge remains.
    EXPECT_EQ(EdgesOf(b, b.counts, pool), (Edges{{2, 1, 1}, {1, 2, 1}, {1, 1, 0}, {2, 2, 0}}));
}

TEST(UnboundedGraphBuilderTest, TransplantWeightFormula) {
    const auto defaults = std::make_shared<WeightConfig>();
    // d = 10 keeps the 3 points: 1000 x 8 + (70 - 10)^2 = 11600.
    EXPECT_EQ(UnboundedGraphBuilder::TransplantWeight(5, 10, defaults), 11600);
    // At d = 20 the points still apply; at d = 21 they are dropped, and the age term becomes (70 -
    // 21)^2.
    EXPECT_EQ(UnboundedGraphBuilder::TransplantWeight(5, 20, defaults), 1000 * 8 + 2500);
    EXPECT_EQ(UnboundedGraphBuilder::TransplantWeight(5, 21, defaults), 1000 * 5 + 49 * 49);
    const struct {
        double score;
        int difference;
        std::shared_ptr<WeightConfig> config;
        const char* error;
    } refused[] = {
        // A chain-closing arc of score 0 across exactly max_age_diff years.
        {0, 70, defaults, "Cannot have a weight of zero for a valid edge"},
        {1, 0, Weights(0, -1, 20, 0, 1), "Cannot have a negative weight"},
    };
    // Each case must throw KidneyException with its exact message; returning without a throw is
    // recorded as a failure.
    for (const auto& c : refused) {
        try {
            UnboundedGraphBuilder::TransplantWeight(c.score, c.difference, c.config);
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const KidneyException& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(UnboundedGraphBuilderTest, EdgeWeightIsRoundedUp) {
    // Only the score counts: 2.25 becomes 3.
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(20, 2, 50).Arc(10, 2, 2.25).Arc(20, 1, 7);
    pool.Build(true, Weights(0, 1, 20, 70, 0));
    const auto& matches = pool.list->GetMatches(pool.Patient(1), pool.Patient(2));
    EXPECT_EQ(UnboundedGraphBuilder::EdgeWeight(pool.input, pool.list, matches.front()), 3.0);
}

TEST(UnboundedGraphBuilderTest, EdgeWeightOfAgesFarApartCountsTheLargestDifference) {
    // The ages' difference does not fit in 32 bits: it counts as the
    // largest difference, 1000 years (no points, TB (70 - 1000)^2).
    PoolBuilder pool;
    pool.Donor(10, 1, 2147483647).Donor(20, 2, -2147483647).Arc(10, 2, 5).Arc(20, 1, 7);
    pool.Build(true);
    const auto& matches = pool.list->GetMatches(pool.Patient(1), pool.Patient(2));
    EXPECT_EQ(UnboundedGraphBuilder::EdgeWeight(pool.input, pool.list, matches.front()), 1000 * 5 + 930 * 930);
}

TEST(UnboundedGraphBuilderTest, DebugRecordAnnouncesTheBuild) {
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(20, 2, 50).Arc(10, 2, 5).Arc(20, 1, 7).Build();
    // The capture is created before Build so that the build's record lands in it.
    LogCapture log;
    Built b;
    BuildCounts(b, pool, 1);
    EXPECT_TRUE(log.Has("DEBUG", "Building unbounded graph....."));
}
