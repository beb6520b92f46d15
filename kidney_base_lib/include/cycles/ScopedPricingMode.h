#ifndef KIDNEY_SCOPED_PRICING_MODE_H
#define KIDNEY_SCOPED_PRICING_MODE_H

#include <cstdint>

class AlgorithmContext;
class CycleStrategy;

// While it lives, the strategy prices in the given mode and the context
// allows the given pricing steps; both are restored when it ends, however
// the scope is left.  For one search in another mode: the mode is written
// as it is, without ResetPricingMode, so the strategy's pricing state is
// the same afterwards.
class ScopedPricingMode {
public:
    ScopedPricingMode(CycleStrategy& strategy, AlgorithmContext& context, int mode, int32_t steps);
    ~ScopedPricingMode();
    ScopedPricingMode(const ScopedPricingMode&) = delete;
    ScopedPricingMode& operator=(const ScopedPricingMode&) = delete;

private:
    CycleStrategy& strategy_;
    AlgorithmContext& context_;
    const int mode_;
    const int32_t steps_;
};

#endif
