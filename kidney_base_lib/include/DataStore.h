#ifndef KIDNEY_DATA_STORE_H
#define KIDNEY_DATA_STORE_H

#include <cstdint>
#include <memory>

#include "CycleList.h"

class AlgorithmContext;
class CycleStrategy;
class ExchangeList;
class InputData;

// The reference results of one run that criterion scripts and bounds ask
// for (the maximum pairwise matching, the best size and weight with
// unbounded cycle length, all two-cycles), each computed on its first
// request and kept, and the result of the latest finished criterion with
// its number of unused altruistic donors.
//
// NOTE: this is the interface the scripts and bounds read.  The reference
// computations themselves (pairwise matching, unbounded size and weight,
// two-cycle listing) are not built yet: asking for a value that was never
// stored raises a KidneyException saying so.
class DataStore {
public:
    DataStore(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
              std::shared_ptr<CycleStrategy> cycleStrategy, std::shared_ptr<AlgorithmContext> context);
    virtual ~DataStore() = default;
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // Replaces the pairwise result (an empty pointer clears it).
    virtual void SetPairwiseResult(std::shared_ptr<CycleList> result) { pairwiseResult_ = std::move(result); }
    // The pairwise result, computed first when none is held.
    virtual std::shared_ptr<CycleList> GetPairwiseResult();
    // Altruistic donors the unbounded solution leaves unused.
    virtual int32_t UnboundedUnusedAltruistics();
    // Participants in the cycles and chains of the unbounded solution.
    virtual int32_t UnboundedSize();
    // The weight of the unbounded weight solution, truncated toward zero.
    virtual int32_t UnboundedWeight();
    // Every cycle of size 2; an empty pointer when there is none.
    virtual std::shared_ptr<CycleList> GetAllTwoCycles();

    void SetLastResult(std::shared_ptr<CycleList> result) { lastResult_ = std::move(result); }
    // Empty before the first criterion finished.
    std::shared_ptr<CycleList> GetLastResult() const { return lastResult_; }
    void SetLastUnusedAltruistics(int32_t count) { lastUnusedAltruistics_ = count; }
    int32_t LastUnusedAltruistics() const { return lastUnusedAltruistics_; }

protected:
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<CycleStrategy> cycleStrategy_;
    std::shared_ptr<AlgorithmContext> context_;

private:
    std::shared_ptr<CycleList> pairwiseResult_;
    int32_t unboundedSize_ = -1;
    int32_t unboundedUnusedAltruistics_ = -1;
    double unboundedWeight_ = -1.0;
    std::shared_ptr<CycleList> lastResult_;
    int32_t lastUnusedAltruistics_ = 0;
    std::shared_ptr<CycleList> allTwoCycles_;
};

#endif
