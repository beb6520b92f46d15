/*
 * Solves the pairwise problem as a maximum-cardinality matching on a graph whose nodes are
 * participants and whose edges are two-cycles. Run checks its data, points the repository at the
 * current exchange list, cycle strategy and input, and builds the graph, recording node and edge
 * counts. It then runs MaxMatching and collects the matched two-cycles, and may replace them under
 * the donor rule.
 */
#include "matching/PairwiseAlgorithm.h"

#include <set>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleListUtils.h"
#include "cycles/CycleStrategy.h"
#include "frame/Log.h"
#include "matching/DonorRuleTwoWays.h"
#include "model/DonorRows.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"

void PairwiseAlgorithm::CheckData() const {
    if (!GetInputData() || !GetCycleStrategy()) {
        throw KidneyException("Make sure data is set before calling PairwiseAlgorithm::Run");
    }
    if (!GetInputData()->GetWeightConfig()) {
        throw KidneyException(
            "Ensure that a weight configuration file has been set before calling PairwiseAlgorithm::Run");
    }
}

void PairwiseAlgorithm::Run() {
    CheckData();
    ClearResult();
    // SetData must come before BuildGraph, which reads the cycle strategy set here.
    repository_.SetData(GetExchangeList(), GetCycleStrategy(), GetInputData());
    PairwiseRepository::Graph graph;
    PairwiseRepository::Graph::NodeMap<int> participants(graph);
    PairwiseRepository::EntryMap entries(graph);
    const auto counts = repository_.BuildGraph(graph, participants, entries);
    numberOfNodes_ = counts.first;
    numberOfEdges_ = counts.second;
    lemon::MaxMatching<PairwiseRepository::Graph> matching(graph);
    matching.run();
    repository_.CollectMatched(graph, matching, entries, *InternalResult());

    const auto manager = GetInputData()->GetIdMapperManager();
    if (donorRule_) {
        const DonorRows donorRows(manager);
        // The result is replaced only when a donor is used twice; every two-cycle becomes a
        // candidate, and with no two-cycles the result is emptied.
        if (donorRows.UsesDonorTwice(*InternalResult())) {
            KLOG(DEBUG) << "The matching uses a donor twice: solving for the two-cycles under the donor rows";
            const auto twoCycles = GetCycleStrategy()->GetAllCycles()->FindNCycles(2);
            *InternalResult() = twoCycles ? DonorRuleTwoWays::Best(*twoCycles, donorRows, GetDeadline(), Name())
                                          : CycleList();
        }
    }
    // Unused altruistic entries are counted on the final result, after any rewrite.
    std::set<int32_t> unused;
    CycleListUtils::UnusedAltruistics(*InternalResult(), manager ? manager->GetAltruisticEntries() : nullptr, unused);
    SetNumUnusedAltruistics(static_cast<int32_t>(unused.size()));
}
