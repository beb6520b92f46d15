/*
 * Farkas pricing: the same root search, weighted by the accessor's Farkas ray instead of duals,
 * with the objective ignored. The ray is fetched at the start and cleared before returning, so
 * Accepts sees it only during Price. Weights, bound and altruist minimum come from the ray through
 * DepthFirstUtils. The resume root is never moved.
 */
#include "pricing/JohnsonsFarkasCycleFinder.h"

#include "frame/AlgorithmContext.h"
#include "frame/Log.h"
#include "model/ProblemInfo.h"
#include "model/ValueAccessor.h"
#include "pricing/MillisecondTimer.h"

PricingResult JohnsonsFarkasCycleFinder::Price(std::shared_ptr<ValueAccessor> accessor,
                                               std::shared_ptr<IPObjective> /*objective*/, RootFinder& rootFinder) {
    // Uses the Farkas step budget, separate from the reduced-cost one.
    Begin(accessor, algorithmContext_->farkasPricingSteps);
    ray_ = accessor->FarkasRay();
    ProblemInfo info;
    FillProblemInfo(info);
    altruisticIndex_.clear();
    IndexAltruists(altruisticIndex_);
    // The minimum is 0 or below, as it is taken over the ray's altruist rows.
    const double m = bounds_.MinAltruisticValue(ray_);
    const double bound = bounds_.FarkasBound(*accessor, ray_, info, m);
    KLOG(DEBUG) << "Starting to price cycles.....";
    MillisecondTimer timer;
    timer.Start();
    PrepareSearch(WeightsFrom(ray_, m), bound);
    // false keeps the resume root for reduced-cost pricing.
    const bool complete = RunRoots(rootFinder, false);
    result_.complete = complete;
    if (complete) {
        timer.Stop();
        KLOG(DEBUG) << "Farkas pricing took " << timer.Elapsed() << "ms";
    }
    ray_.clear();
    return result_;
}

// Tests the column against the ray, not against a reduced cost.
bool JohnsonsFarkasCycleFinder::Accepts(const std::shared_ptr<CycleEntry>& entry) {
    return accessor_->HasPositiveFarkasValue(entry, exchangeList_, inputData_, ray_);
}
