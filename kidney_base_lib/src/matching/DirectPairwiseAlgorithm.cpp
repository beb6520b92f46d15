/*
 * Finds a maximum-cardinality matching on a pairwise graph built from the exchange list, then
 * turns each matched edge into a two-way exchange entry. Run checks its inputs, clears the result
 * and builds the graph using the altruistic chain length from the context. It then runs LEMON's
 * MaxMatching, and ExtractResult appends the first expanded entry of each matched edge. When
 * donorRule_ is set and the result uses a donor twice, KeepDonorRule expands every edge of the
 * graph and replaces the result with DonorRuleTwoWays::Best over all of them. Every expansion goes
 * through ExpandPair, which raises once the generator reports its deadline passed, and unused
 * altruistic entries are counted from the final result.
 */
#include "matching/DirectPairwiseAlgorithm.h"

#include <set>
#include <vector>

#include "frame/AlgorithmContext.h"
#include "cycles/CycleEntryGenerator.h"
#include "cycles/CycleListUtils.h"
#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "matching/DonorRuleTwoWays.h"
#include "model/DonorRows.h"

// Run calls this first, so a missing input, exchange list, weight configuration or context throws
// KidneyException before any graph is built.
void DirectPairwiseAlgorithm::CheckData() const {
    if (!GetInputData() || !GetExchangeList()) {
        throw KidneyException("Make sure data is set before calling DirectPairwiseAlgorithm::Run");
    }
    if (!GetInputData()->GetWeightConfig()) {
        throw KidneyException(
            "Ensure that a weight configuration file has been set before calling DirectPairwiseAlgorithm::Run");
    }
    if (!GetAlgorithmContext()) {
        throw KidneyException("Make sure algorithm context is supplied to DirectPairwiseAlgorithm");
    }
}

void DirectPairwiseAlgorithm::Run() {
    CheckData();
    ClearResult();
    Graph graph;
    Graph::NodeMap<int> nodes(graph);
    PairMap pairs(graph);
    const auto manager = GetInputData()->GetIdMapperManager();
    // Without an id mapper manager an empty altruistic map is used, so BuildPairwiseGraph and
    // UnusedAltruistics always get a non-null map here.
    const auto altruistic = manager ? manager->GetAltruisticEntries() : std::make_shared<AltruisticEntryMap>();
    GetExchangeList()->BuildPairwiseGraph(graph, nodes, pairs, GetAlgorithmContext()->GetAltruisticChainLength(),
                                          altruistic);
    // MaxMatching maximises the number of matched edges, not a weight; the entries' weights only
    // come in through the generator's expansion.
    lemon::MaxMatching<Graph> matching(graph);
    matching.run();
    ExtractResult(graph, matching, pairs);
    if (donorRule_) {
        KeepDonorRule(graph, pairs);
    }

    std::set<int32_t> unused;
    CycleListUtils::UnusedAltruistics(*InternalResult(), altruistic, unused);
    SetNumUnusedAltruistics(static_cast<int32_t>(unused.size()));
}

void DirectPairwiseAlgorithm::ExtractResult(const Graph& graph, const lemon::MaxMatching<Graph>& matching,
                                            const PairMap& pairs) {
    const auto manager = GetInputData()->GetIdMapperManager();
    CycleEntryGenerator generator(GetInputData()->GetWeightConfig(),
                                  manager ? manager->GetAltruisticEntries() : nullptr);
    // The generator stops at whichever comes first: the algorithm's own deadline_ or the frame's
    // deadline.
    generator.SetDeadline(deadline_.Earlier(GetDeadline()));
    auto result = InternalResult();
    for (Graph::EdgeIt edge(graph); edge != lemon::INVALID; ++edge) {
        if (!matching.matching(edge)) {
            continue;
        }
        const auto entries = ExpandPair(generator, pairs[edge]);
        // Only the first entry of an expanded pair is kept; an empty or null expansion adds
        // nothing for that edge.
        if (entries && !entries->empty()) {
            result->push_back(entries->front());
        }
    }
    KLOG(DEBUG) << "Solution: " << CycleListUtils::ToText(*result, manager);
}

void DirectPairwiseAlgorithm::KeepDonorRule(const Graph& graph, const PairMap& pairs) {
    const auto manager = GetInputData()->GetIdMapperManager();
    const DonorRows donorRows(manager);
    // The matching result stands unless it breaks the donor rows.
    if (!donorRows.UsesDonorTwice(*InternalResult())) {
        return;
    }
    KLOG(DEBUG) << "The matching uses a donor twice: solving for the two-way exchanges under the donor rows";
    CycleEntryGenerator generator(GetInputData()->GetWeightConfig(),
                                  manager ? manager->GetAltruisticEntries() : nullptr);
    const Deadline deadline = deadline_.Earlier(GetDeadline());
    generator.SetDeadline(deadline);
    CycleList candidates;
    // Every edge of the graph, matched or not, becomes a candidate, so the solver may pick
    // exchanges the matching left out.
    for (Graph::EdgeIt edge(graph); edge != lemon::INVALID; ++edge) {
        const auto entries = ExpandPair(generator, pairs[edge]);
        candidates.insert(candidates.end(), entries->begin(), entries->end());
    }
    *InternalResult() = DonorRuleTwoWays::Best(candidates, donorRows, deadline, Name());
    KLOG(DEBUG) << "Solution: " << CycleListUtils::ToText(*InternalResult(), manager);
}

std::shared_ptr<CycleList> DirectPairwiseAlgorithm::ExpandPair(const CycleEntryGenerator& generator,
                                                               const std::pair<int, int>& pair) {
    auto entries = generator.ExpandPath({pair.first, pair.second}, *GetExchangeList());
    // Checked after each expansion, so a timed-out expansion throws instead of handing back a
    // partial list.
    if (generator.TimeUp()) {
        KRAISE(deadline_.Earlier(GetDeadline()).ReachedIn(Name()));
    }
    return entries;
}
