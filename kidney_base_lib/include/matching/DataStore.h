#ifndef KIDNEY_DATA_STORE_H
#define KIDNEY_DATA_STORE_H

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "coin/Deadline.h"
#include "cycles/CycleList.h"

class AlgorithmContext;
class ColumnValueTable;
class CycleStrategy;
class ExchangeList;
class InputData;

// The reference results of one run that criterion scripts and bounds ask
// for, and the result of the latest finished criterion with its number of
// unused altruistic donors.
//
// Each reference result is computed on its first request and then kept for
// the rest of the run, so a run that never asks for one never pays for it:
//  - the maximum pairwise matching (DirectPairwiseAlgorithm), unless a
//    criterion stored its own first (SetPairwiseResult);
//  - the size and unused altruistic donors of the best solution with
//    unbounded cycle length (Unbounded), both from one computation;
//  - the weight of the best solution with unbounded cycle length
//    (UnboundedWeights);
//  - all two-cycles: from the cycle strategy's list of all cycles, or, under
//    column generation, from an enumeration of their own.
// The markers of a value not yet computed decide when a computation runs
// again: no list held (so a pool without two-cycles enumerates them on every
// request), a size of -1, a weight of 0 or less.  A computation that fails
// raises its error unchanged and leaves the marker, so the next request
// tries again.
//
// All lists hold entries in internal ids.  The plain accessors hand out the
// held list itself (nullptr when there is none), valid while the store holds
// it.
class DataStore {
public:
    DataStore(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
              std::shared_ptr<CycleStrategy> cycleStrategy, std::shared_ptr<AlgorithmContext> context);
    virtual ~DataStore() = default;
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // Replaces the pairwise result; an empty pointer clears it, so the next
    // request computes it.
    virtual void SetPairwiseResult(std::shared_ptr<CycleList> result);
    // The pairwise result, computed first when none is held.
    virtual std::shared_ptr<CycleList> GetPairwiseResult();
    virtual CycleList* PairwiseResult() { return GetPairwiseResult().get(); }
    // Altruistic donors the unbounded solution leaves unused.
    virtual int32_t UnboundedUnusedAltruistics();
    // Participants in the cycles and chains of the unbounded solution.
    virtual int32_t UnboundedSize();
    // The weight of the unbounded weight solution, truncated toward zero.
    virtual int32_t UnboundedWeight();
    // nullptr before the first criterion finished.
    virtual CycleList* LastResult() { return lastResult_.get(); }
    // Every cycle of size 2; an empty pointer when there is none.
    virtual std::shared_ptr<CycleList> GetAllTwoCycles();
    virtual CycleList* AllTwoCycles() { return GetAllTwoCycles().get(); }

    // The run's deadline: the cycles listed for a request stop with it, and
    // the run ends with the time-limit error.  None by default.
    void SetDeadline(Deadline deadline) { deadline_ = deadline; }
    void SetLastResult(std::shared_ptr<CycleList> result) { lastResult_ = std::move(result); }
    // Empty before the first criterion finished.
    std::shared_ptr<CycleList> GetLastResult() const { return lastResult_; }
    void SetLastUnusedAltruistics(int32_t count) { lastUnusedAltruistics_ = count; }
    int32_t LastUnusedAltruistics() const { return lastUnusedAltruistics_; }
    // The script values a column-generation model met, with the values
    // number (ValuesId) of each of its values per column, 0 for one shared
    // with nothing: kept for the run's next model, which takes them.
    void CarryValues(std::shared_ptr<ColumnValueTable> values, std::vector<uint64_t> ids) {
        carriedValues_ = std::move(values);
        carriedIds_ = std::move(ids);
    }
    std::shared_ptr<ColumnValueTable> TakeCarriedValues(std::vector<uint64_t>& ids) {
        ids = std::move(carriedIds_);
        carriedIds_.clear();
        return std::move(carriedValues_);
    }

    // The criteria whose limit a column's value was found above (their
    // ValuesId, or another key a back-end gives them): for the rest of the
    // run, no search prunes by those limits.
    const std::shared_ptr<std::set<uint64_t>>& LimitsNotBounds() const { return limitsNotBounds_; }

protected:
    // The computations behind the requests.
    virtual std::shared_ptr<CycleList> ComputePairwiseResult();
    virtual void ComputeUnbounded(int32_t& size, int32_t& unusedAltruistics);
    virtual double ComputeUnboundedWeight();
    virtual std::shared_ptr<CycleList> ComputeAllTwoCycles();

    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<ExchangeList> exchangeList_;
    // The run's strategy holds this store: a weak reference back keeps the
    // pair from owning each other.
    std::weak_ptr<CycleStrategy> cycleStrategy_;
    std::shared_ptr<AlgorithmContext> context_;
    Deadline deadline_;

private:
    // Both unbounded values from one computation, stored only when it ends.
    void RunUnbounded();

    std::shared_ptr<CycleList> pairwiseResult_;
    int32_t unboundedSize_ = -1;
    int32_t unboundedUnusedAltruistics_ = -1;
    double unboundedWeight_ = -1.0;
    std::shared_ptr<CycleList> lastResult_;
    int32_t lastUnusedAltruistics_ = 0;
    std::shared_ptr<ColumnValueTable> carriedValues_;
    std::vector<uint64_t> carriedIds_;
    std::shared_ptr<std::set<uint64_t>> limitsNotBounds_ = std::make_shared<std::set<uint64_t>>();
    std::shared_ptr<CycleList> allTwoCycles_;
};

#endif
