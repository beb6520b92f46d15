#ifndef KIDNEY_EFFICIENT_DEPTH_FIRST_CYCLE_FINDER_H
#define KIDNEY_EFFICIENT_DEPTH_FIRST_CYCLE_FINDER_H

#include <memory>

#include "pricing/JohnsonsCycleFinder.h"

// The pricing search below the root node.  Every participant is a root, in
// ascending order of its dual (equal duals by id); a root whose dual has not
// dropped by more than the epsilon since the root finder stored it is
// skipped (the result is then incomplete).  From each other root every path
// over the participants not yet searched as roots in this call is searched;
// a root searched to its end has its dual stored in the root finder and is
// used by no later root.  Stops at "pricing_steps" columns, and before the
// next root once the deadline has passed (incomplete).
class EfficientDepthFirstCycleFinder : public JohnsonsCycleFinder {
public:
    using JohnsonsCycleFinder::JohnsonsCycleFinder;
    ~EfficientDepthFirstCycleFinder() override = default;

    // Raises "You appear to have no participants" on an empty exchange list.
    PricingResult Price(std::shared_ptr<ValueAccessor> accessor, std::shared_ptr<IPObjective> objective,
                        RootFinder& rootFinder) override;
};

#endif
