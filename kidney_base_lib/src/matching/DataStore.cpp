/*
 * Runs helper algorithms over one pool on demand and caches what they return: the pairwise result,
 * the unbounded size and unused-altruist count, the unbounded weight, and the list of two-cycles.
 * Each getter computes its value on the first call and returns the stored value after that. The
 * pairwise and cycle runs therefore use whatever deadline is set at that first call. All runs
 * share the input data, exchange list and algorithm context given at construction.
 */
#include "matching/DataStore.h"

#include <limits>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "cycles/CycleStrategy.h"
#include "cycles/Cycles.h"
#include "matching/DirectPairwiseAlgorithm.h"
#include "algorithm/FinderContext.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "matching/Unbounded.h"
#include "matching/UnboundedWeights.h"

DataStore::DataStore(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                     std::shared_ptr<CycleStrategy> cycleStrategy, std::shared_ptr<AlgorithmContext> context)
    : inputData_(std::move(inputData)),
      exchangeList_(std::move(exchangeList)),
      cycleStrategy_(std::move(cycleStrategy)),
      context_(std::move(context)) {}

// A result supplied here is returned by GetPairwiseResult without running the pairwise algorithm;
// a null one makes the next call compute it.
void DataStore::SetPairwiseResult(std::shared_ptr<CycleList> result) { pairwiseResult_ = std::move(result); }

std::shared_ptr<CycleList> DataStore::GetPairwiseResult() {
    if (!pairwiseResult_) {
        pairwiseResult_ = ComputePairwiseResult();
    }
    return pairwiseResult_;
}

// One run yields both values, so whichever getter asks first also fills the other.
void DataStore::RunUnbounded() {
    int32_t size = -1;
    int32_t unused = -1;
    ComputeUnbounded(size, unused);
    unboundedSize_ = size;
    unboundedUnusedAltruistics_ = unused;
}

int32_t DataStore::UnboundedUnusedAltruistics() {
    // A value of -1 marks a count that has not been computed yet.
    if (unboundedUnusedAltruistics_ == -1) {
        RunUnbounded();
    }
    return unboundedUnusedAltruistics_;
}

int32_t DataStore::UnboundedSize() {
    if (unboundedSize_ == -1) {
        RunUnbounded();
    }
    return unboundedSize_;
}

int32_t DataStore::UnboundedWeight() {
    // The weight is recomputed while the stored value is not above zero, so a pool whose weight is
    // 0 runs the algorithm on every call.
    if (!(unboundedWeight_ > 0.0)) {
        unboundedWeight_ = ComputeUnboundedWeight();
    }
    // The weight is a whole number; a weight beyond the integer range (no
    // pool of this scheme comes near it) is answered with the largest one.
    if (unboundedWeight_ >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    // The cast truncates toward zero, so a weight of 12.7 gives 12.
    return static_cast<int32_t>(unboundedWeight_);
}

std::shared_ptr<CycleList> DataStore::GetAllTwoCycles() {
    if (!allTwoCycles_) {
        allTwoCycles_ = ComputeAllTwoCycles();
    }
    return allTwoCycles_;
}

std::shared_ptr<CycleList> DataStore::ComputePairwiseResult() {
    DirectPairwiseAlgorithm pairwise;
    pairwise.SetData(inputData_, exchangeList_);
    pairwise.SetFinderContext(FinderContext::Create("Pairwise seeder", 2));
    pairwise.SetAlgorithmContext(context_);
    pairwise.SetDeadline(deadline_);
    pairwise.Run();
    return pairwise.InternalResult();
}

void DataStore::ComputeUnbounded(int32_t& size, int32_t& unusedAltruistics) {
    Unbounded unbounded;
    unbounded.SetData(inputData_, exchangeList_);
    unbounded.SetAlgorithmContext(context_);
    unbounded.Run();
    size = unbounded.Size();
    unusedAltruistics = unbounded.NumUnusedAltruistics();
}

double DataStore::ComputeUnboundedWeight() {
    UnboundedWeights weights;
    weights.SetData(inputData_, exchangeList_);
    weights.SetAlgorithmContext(context_);
    weights.Run();
    return weights.Weight();
}

std::shared_ptr<CycleList> DataStore::ComputeAllTwoCycles() {
    if (!context_) {
        throw KidneyException("Make sure algorithm context is supplied to DataStore");
    }
    // Without column generation, the two-cycles come from the strategy's list. If the strategy has
    // already been released, lock() gives null and the cycles are enumerated below instead.
    const auto strategy = cycleStrategy_.lock();
    if (!context_->GetUseColumnGeneration() && strategy) {
        // The run's list of all cycles, which the models use as well.
        return strategy->GetAllCycles()->FindNCycles(2);
    }
    // Under column generation the cycles are not enumerated in full for the
    // models: list them here, within the run's length limits.
    if (!inputData_ || !exchangeList_) {
        throw KidneyException("Make sure data is set before calling DataStore::GetAllTwoCycles");
    }
    // A null id mapper means no altruistic entries are passed to the cycle search.
    const auto manager = inputData_->GetIdMapperManager();
    Cycles cycles(exchangeList_, context_, inputData_->GetWeightConfig(),
                  manager ? manager->GetAltruisticEntries() : nullptr);
    cycles.SetDeadline(deadline_);
    cycles.Run();
    return cycles.GetAllCycles()->FindNCycles(2);
}
