/*
 * Sets a strategy's pricing mode and the context's pricing steps for the lifetime of a scope, and
 * restores the earlier values on destruction.
 */
#include "cycles/ScopedPricingMode.h"

#include "cycles/CycleStrategy.h"
#include "frame/AlgorithmContext.h"

ScopedPricingMode::ScopedPricingMode(CycleStrategy& strategy, AlgorithmContext& context, int mode, int32_t steps)
    : strategy_(strategy), context_(context), mode_(strategy.pricingMode), steps_(context.pricingSteps) {
    strategy_.pricingMode = mode;
    context_.pricingSteps = steps;
}

ScopedPricingMode::~ScopedPricingMode() {
    strategy_.pricingMode = mode_;
    context_.pricingSteps = steps_;
}
