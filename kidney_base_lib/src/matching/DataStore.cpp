#include "matching/DataStore.h"

#include <exception>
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

template <typename Compute>
void DataStore::Obtain(Computation& computation, const Compute& compute) {
    switch (computation.state) {
        case Computation::DONE:
            return;
        case Computation::FAILED:
            throw KidneyException(computation.error);
        case Computation::NOT_RUN:
            break;
    }
    try {
        compute();
    } catch (const std::exception& e) {
        computation.state = Computation::FAILED;
        computation.error = e.what();
        throw;
    }
    computation.state = Computation::DONE;
}

void DataStore::SetPairwiseResult(std::shared_ptr<CycleList> result) {
    pairwiseResult_ = std::move(result);
    pairwise_ = Computation();
    if (pairwiseResult_) {
        pairwise_.state = Computation::DONE;
    }
}

std::shared_ptr<CycleList> DataStore::GetPairwiseResult() {
    Obtain(pairwise_, [this] { pairwiseResult_ = ComputePairwiseResult(); });
    return pairwiseResult_;
}

int32_t DataStore::UnboundedUnusedAltruistics() {
    Obtain(unbounded_, [this] { ComputeUnbounded(unboundedSize_, unboundedUnusedAltruistics_); });
    return unboundedUnusedAltruistics_;
}

int32_t DataStore::UnboundedSize() {
    Obtain(unbounded_, [this] { ComputeUnbounded(unboundedSize_, unboundedUnusedAltruistics_); });
    return unboundedSize_;
}

int32_t DataStore::UnboundedWeight() {
    Obtain(unboundedWeightComputation_, [this] { unboundedWeight_ = ComputeUnboundedWeight(); });
    // The weight is a whole number; a weight beyond the integer range (no
    // pool of this scheme comes near it) is answered with the largest one.
    if (unboundedWeight_ >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(unboundedWeight_);
}

std::shared_ptr<CycleList> DataStore::GetAllTwoCycles() {
    Obtain(allTwoCyclesComputation_, [this] { allTwoCycles_ = ComputeAllTwoCycles(); });
    return allTwoCycles_;
}

std::shared_ptr<CycleList> DataStore::ComputePairwiseResult() {
    DirectPairwiseAlgorithm pairwise;
    pairwise.SetData(inputData_, exchangeList_);
    pairwise.SetFinderContext(FinderContext::Create("Pairwise seeder", 2));
    pairwise.SetAlgorithmContext(context_);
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
    const auto manager = inputData_->GetIdMapperManager();
    Cycles cycles(exchangeList_, context_, inputData_->GetWeightConfig(),
                  manager ? manager->GetAltruisticEntries() : nullptr);
    cycles.Run();
    return cycles.GetAllCycles()->FindNCycles(2);
}
