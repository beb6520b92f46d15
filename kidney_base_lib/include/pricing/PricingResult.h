#ifndef KIDNEY_PRICING_RESULT_H
#define KIDNEY_PRICING_RESULT_H

#include <memory>

#include "cycles/CycleList.h"

// What one pricing call found.  complete is true only when the search
// covered every root (none skipped on stored duals, no step limit reached):
// only a complete search that found no column shows that no column can
// improve the node's linear programme.
struct PricingResult {
    std::shared_ptr<CycleList> columns = std::make_shared<CycleList>();
    bool complete = false;
};

#endif
