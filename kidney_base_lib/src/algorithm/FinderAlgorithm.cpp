/*
 * Starts each finder with an empty result list. Result returns a new list holding MapIds copies of
 * every entry, with external ids, and leaves result_ unchanged.
 */
#include "algorithm/FinderAlgorithm.h"

#include "cycles/CycleEntry.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"

FinderAlgorithm::FinderAlgorithm() : result_(std::make_shared<CycleList>()) {}

std::shared_ptr<CycleList> FinderAlgorithm::Result() {
    std::shared_ptr<IdMapperManager> manager = inputData_ ? inputData_->GetIdMapperManager() : nullptr;
    // Throws both when no input data is set and when the input has no IdMapperManager.
    if (!manager) {
        throw KidneyException("You must first set the IdMappingManager before calling Result");
    }
    auto mapped = std::make_shared<CycleList>();
    mapped->reserve(result_->size());
    for (const auto& entry : *result_) {
        mapped->push_back(entry->MapIds(manager));
    }
    return mapped;
}
