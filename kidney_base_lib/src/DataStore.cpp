/*
 * Holds the inputs of a run and hands out reference results that must already be present. Each
 * getter checks its own unset marker: a null list, -1 for the counts, or a weight not above zero.
 * When the marker is still there, the getter throws a KidneyException through NotAvailable, which
 * names the missing result.
 */
#include "DataStore.h"

#include "KidneyException.h"

namespace {
[[noreturn]] void NotAvailable(const char* what) {
    throw KidneyException(std::string("The reference result '") + what + "' cannot be computed in this build");
}
}  // namespace

DataStore::DataStore(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                     std::shared_ptr<CycleStrategy> cycleStrategy, std::shared_ptr<AlgorithmContext> context)
    : inputData_(std::move(inputData)),
      exchangeList_(std::move(exchangeList)),
      cycleStrategy_(std::move(cycleStrategy)),
      context_(std::move(context)) {}

std::shared_ptr<CycleList> DataStore::GetPairwiseResult() {
    if (!pairwiseResult_) NotAvailable("pairwise result");
    return pairwiseResult_;
}

int32_t DataStore::UnboundedUnusedAltruistics() {
    if (unboundedUnusedAltruistics_ == -1) NotAvailable("unbounded unused altruistics");
    return unboundedUnusedAltruistics_;
}

int32_t DataStore::UnboundedSize() {
    if (unboundedSize_ == -1) NotAvailable("unbounded size");
    return unboundedSize_;
}

int32_t DataStore::UnboundedWeight() {
    // Zero, a negative value and NaN all count as not computed. A present weight is truncated
    // toward zero, so 41.9 is returned as 41.
    if (!(unboundedWeight_ > 0.0)) NotAvailable("unbounded weight");
    return static_cast<int32_t>(unboundedWeight_);
}

std::shared_ptr<CycleList> DataStore::GetAllTwoCycles() {
    if (!allTwoCycles_) NotAvailable("all two-cycles");
    return allTwoCycles_;
}
