/*
 * Creates a shared FinderContext from a name and a maximum cycle size.
 */
#include "algorithm/FinderContext.h"

std::shared_ptr<FinderContext> FinderContext::Create(const std::string& name, int32_t maxCycleSize) {
    return std::make_shared<FinderContext>(name, maxCycleSize);
}
