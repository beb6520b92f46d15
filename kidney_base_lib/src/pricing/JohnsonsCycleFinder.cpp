/*
 * Prices cycle columns for a maximising objective. It first offers columns the accessor already
 * knows, and searches the graph from participant roots only when that table scan does not answer.
 * BeginReducedCostSearch must run before either: it sets the accessor and objective, rebuilds the
 * altruist index and yields the altruist minimum and bound. Accepts, KnownToFail and Threshold
 * share one test for a column. It is either positive reduced cost above epsilon, or, after
 * PriceAbove sets aboveFloor_, reduced cost above floor_.
 */
#include "pricing/JohnsonsCycleFinder.h"

#include <algorithm>

#include "cycles/CycleEntry.h"
#include "frame/AlgorithmContext.h"
#include "frame/Log.h"
#include "graph/ExchangeList.h"
#include "model/IPObjective.h"
#include "model/ProblemInfo.h"
#include "model/ValueAccessor.h"
#include "pricing/MillisecondTimer.h"
#include "pricing/RootFinder.h"

// bounds_ reads the same exchange list, input data and context as the finder.
JohnsonsCycleFinder::JohnsonsCycleFinder(std::shared_ptr<ExchangeList> exchangeList,
                                         std::shared_ptr<InputData> inputData,
                                         std::shared_ptr<AlgorithmContext> algorithmContext,
                                         std::shared_ptr<CycleSearchGraph> graph)
    : CycleFinder(exchangeList, inputData, algorithmContext, std::move(graph)),
      bounds_(exchangeList, inputData, algorithmContext) {}

// Copies the participant rows plus one row per altruist index entry, matching the layout
// DepthFirstUtils expects.
std::vector<double> JohnsonsCycleFinder::RowDuals(ValueAccessor& accessor) const {
    const int rows = exchangeList_->GetParticipantCount() + static_cast<int>(altruisticIndex_.size());
    std::vector<double> values(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        values[static_cast<std::size_t>(row)] = accessor.Dual(row);
    }
    return values;
}

// Each participant's weight is its own value, plus, per altruist entry naming it, that altruist
// row's value plus minAltruistic. Example: n = 3, entry (1, 0), values[3] = -2 and m = -2 add -4
// to weight[1]. Entries whose participant is out of range or whose row is past values are skipped.
std::vector<double> JohnsonsCycleFinder::WeightsFrom(const std::vector<double>& values, double minAltruistic) const {
    const int n = exchangeList_->GetParticipantCount();
    std::vector<double> weights(static_cast<std::size_t>(n), 0.0);
    for (int p = 0; p < n && p < static_cast<int>(values.size()); ++p) {
        weights[static_cast<std::size_t>(p)] = values[static_cast<std::size_t>(p)];
    }
    for (const auto& item : altruisticIndex_) {
        const auto row = static_cast<std::size_t>(n + item.second);
        if (item.first >= 0 && item.first < n && row < values.size()) {
            weights[static_cast<std::size_t>(item.first)] += values[row] + minAltruistic;
        }
    }
    return weights;
}

// Visits roots round-robin from the resume root: count 5 and start 3 give 3, 4, 0, 1, 2. Returns
// true only when every participant root was searched. A passed deadline or an early stop returns
// false, and with movesResumeRoot an early stop records its root so the next call resumes there.
bool JohnsonsCycleFinder::RunRoots(RootFinder& rootFinder, bool movesResumeRoot) {
    const CycleSearchGraph& graph = Graph();
    const int32_t count = graph.IdCount();
    if (count == 0) {
        return true;
    }
    int32_t start = rootFinder.ResumeRoot();
    // A stale or negative resume root falls back to 0.
    if (start < 0 || start >= count) {
        start = 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t root = (start + i) % count;
        if (!graph.IsParticipant(root)) {
            continue;
        }
        if (PastDeadline()) {
            return false;
        }
        if (SearchRoot(root, root)) {
            if (movesResumeRoot) {
                rootFinder.SetResumeRoot(root);
            }
            return false;
        }
    }
    return true;
}

PricingResult JohnsonsCycleFinder::Price(std::shared_ptr<ValueAccessor> accessor,
                                         std::shared_ptr<IPObjective> objective, RootFinder& rootFinder) {
    double m = 0.0;
    double bound = 0.0;
    if (!BeginReducedCostSearch(accessor, std::move(objective), &m, &bound)) {
        return result_;
    }
    KLOG(DEBUG) << "Starting to price cycles.....";
    MillisecondTimer timer;
    timer.Start();
    bool stopped = false;
    // A true return means the known table answered, so the graph search is skipped; stopped then
    // tells whether OfferKey cut it short.
    if (ScanTable(&stopped)) {
        if (stopped) {
            return result_;
        }
    } else {
        PrepareSearch(WeightsFrom(RowDuals(*accessor), m), bound);
        // The resume root moves here, so repeated pricing spreads the search over the roots.
        if (!RunRoots(rootFinder, true)) {
            return result_;
        }
    }
    result_.complete = true;
    timer.Stop();
    KLOG(DEBUG) << "Pricing took " << timer.Elapsed() << "ms";
    return result_;
}

// A positive limit becomes limit+1 steps for Begin; zero or less passes 0. Floor mode is switched
// on only after BeginReducedCostSearch, so its Begin with the pricing steps is overridden.
PricingResult JohnsonsCycleFinder::PriceAbove(std::shared_ptr<ValueAccessor> accessor,
                                              std::shared_ptr<IPObjective> objective, double floor, int32_t limit) {
    double m = 0.0;
    double bound = 0.0;
    if (!BeginReducedCostSearch(accessor, std::move(objective), &m, &bound)) {
        return result_;
    }
    Begin(accessor_, limit > 0 ? limit + 1 : 0);
    aboveFloor_ = true;
    floor_ = floor;
    bool stopped = false;
    if (ScanTable(&stopped)) {
        result_.complete = !stopped;
        return result_;
    }
    PrepareSearch(WeightsFrom(RowDuals(*accessor_), m), bound);
    // Pruning uses the lower of floor and epsilon.
    PruneBelow(std::min(floor, accessor_->Epsilon()));
    const CycleSearchGraph& graph = Graph();
    // Roots go in id order from 0, and the resume root is neither read nor moved.
    for (int32_t root = 0; root < graph.IdCount(); ++root) {
        if (!graph.IsParticipant(root)) {
            continue;
        }
        if (PastDeadline() || SearchRoot(root, root)) {
            return result_;
        }
    }
    result_.complete = true;
    return result_;
}

bool JohnsonsCycleFinder::BeginReducedCostSearch(std::shared_ptr<ValueAccessor> accessor,
                                                 std::shared_ptr<IPObjective> objective, double* minAltruistic,
                                                 double* bound) {
    Begin(accessor, algorithmContext_->pricingSteps);
    objective_ = std::move(objective);
    // A non-maximising objective returns false, and both callers then hand back result_ unchanged.
    if (objective_->Sense() != IPObjective::MAX) {
        return false;
    }
    ProblemInfo info;
    FillProblemInfo(info);
    altruisticIndex_.clear();
    IndexAltruists(altruisticIndex_);
    *minAltruistic = bounds_.MinAltruisticDual(*accessor);
    *bound = bounds_.ReducedCostBound(*accessor, *objective_, info, *minAltruistic);
    return true;
}

bool JohnsonsCycleFinder::Accepts(const std::shared_ptr<CycleEntry>& entry) {
    const double coefficient = objective_->CycleCoeff(entry);
    if (aboveFloor_) {
        return accessor_->ReducedCostAbove(entry, coefficient, floor_);
    }
    return accessor_->HasPositiveReducedCost(entry, exchangeList_, inputData_, coefficient);
}

bool JohnsonsCycleFinder::KnownToFail(const int32_t* pairs, std::size_t size) {
    return accessor_->KnownAtMost(pairs, size, Threshold());
}

double JohnsonsCycleFinder::Threshold() const { return aboveFloor_ ? floor_ : accessor_->Epsilon(); }

// Offers each known key through OfferKey. stopped keeps the latest OfferKey result, which the
// callers read as an early stop.
bool JohnsonsCycleFinder::ScanTable(bool* stopped) {
    return accessor_->ScanKnown(poolColumns_, Threshold(), [this, stopped](const int32_t* pairs, std::size_t size) {
        return *stopped = OfferKey(pairs, size);
    });
}
