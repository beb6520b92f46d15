/*
 * Prices cycle columns by a depth-first search rooted at each participant in turn, cheapest dual
 * first. BeginReducedCostSearch must succeed first; it yields the altruist minimum and bound that,
 * with the row duals, set up the search weights. Each fully searched root has its dual stored in
 * the RootFinder and is then excluded from later roots. A later call can then skip roots whose
 * dual has not fallen. The result is marked complete only when every root was searched and none
 * was skipped.
 */
#include "pricing/EfficientDepthFirstCycleFinder.h"

#include <algorithm>
#include <numeric>

#include "frame/AlgorithmContext.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "graph/ExchangeList.h"
#include "model/IPObjective.h"
#include "model/ValueAccessor.h"
#include "pricing/MillisecondTimer.h"
#include "pricing/RootFinder.h"

PricingResult EfficientDepthFirstCycleFinder::Price(std::shared_ptr<ValueAccessor> accessor,
                                                    std::shared_ptr<IPObjective> objective, RootFinder& rootFinder) {
    KLOG(DEBUG) << "Starting to price cycles....";
    const int32_t n = exchangeList_->GetParticipantCount();
    // Throws, so callers must not price an empty exchange.
    if (n == 0) {
        throw KidneyException("You appear to have no participants");
    }
    double m = 0.0;
    double bound = 0.0;
    // A refused search returns result_ untouched, with no roots tried.
    if (!BeginReducedCostSearch(accessor, std::move(objective), &m, &bound)) {
        return result_;
    }
    MillisecondTimer timer;
    timer.Start();
    const std::vector<double> duals = RowDuals(*accessor);
    PrepareSearch(WeightsFrom(duals, m), bound);

    // Cheapest roots first; equal duals by id.
    std::vector<int32_t> roots(static_cast<std::size_t>(n));
    std::iota(roots.begin(), roots.end(), 0);
    // Example: duals [0.5, 0.2, 0.5] give the root order 1, 0, 2; the stable sort keeps 0 ahead of
    // 2.
    std::stable_sort(roots.begin(), roots.end(), [&duals](int32_t a, int32_t b) {
        return duals[static_cast<std::size_t>(a)] < duals[static_cast<std::size_t>(b)];
    });
    const bool chains = algorithmContext_->GetAltruisticChainLength() > 0;
    bool skipped = false;
    for (int32_t root : roots) {
        // A skipped root leaves its cycles unchecked, which is why a single skip makes the result
        // incomplete.
        if (rootFinder.CanSkipRoot(*accessor, root)) {
            skipped = true;
            continue;
        }
        // Altruists are roots only when chains are allowed.
        if (!chains && IsAltruist(root)) {
            continue;
        }
        if (PastDeadline()) {
            return result_;
        }
        // SearchRoot returning true ends pricing at once, leaving complete as it was.
        if (SearchRoot(root, 0)) {
            return result_;
        }
        // Stored only after a full search, so CanSkipRoot later skips just the roots already
        // proven empty.
        rootFinder.SetDual(root, duals[static_cast<std::size_t>(root)]);
        Exclude(root);
    }
    result_.complete = !skipped;
    timer.Stop();
    KLOG(DEBUG) << "Pricing took " << timer.Elapsed() << "ms";
    return result_;
}
