#ifndef KIDNEY_JOHNSONS_FARKAS_CYCLE_FINDER_H
#define KIDNEY_JOHNSONS_FARKAS_CYCLE_FINDER_H

#include <memory>
#include <vector>

#include "pricing/JohnsonsCycleFinder.h"

// The pricing search of an infeasible linear programme: the Johnson search
// with the accessor's dual ray in place of the duals.  A closed path's
// entries become columns when their Farkas value under the ray exceeds the
// epsilon.  The step count is "farkas_pricing_steps"; the resume root is
// read, never moved.  The smallest altruistic value of the pruning is taken
// from the ray, the values the search sums.
class JohnsonsFarkasCycleFinder : public JohnsonsCycleFinder {
public:
    using JohnsonsCycleFinder::JohnsonsCycleFinder;
    ~JohnsonsFarkasCycleFinder() override = default;

    // The objective is not used.
    PricingResult Price(std::shared_ptr<ValueAccessor> accessor, std::shared_ptr<IPObjective> objective,
                        RootFinder& rootFinder) override;

protected:
    bool Accepts(const std::shared_ptr<CycleEntry>& entry) override;
    // The ray's test needs the entry.
    bool KnownToFail(const int32_t*, std::size_t) override { return false; }

private:
    std::vector<double> ray_;
};

#endif
