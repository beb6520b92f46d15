#ifndef KIDNEY_ABACUS_KIDNEY_COL_GEN_MASTER_H
#define KIDNEY_ABACUS_KIDNEY_COL_GEN_MASTER_H

#include <memory>
#include <vector>

#include "AbacusKidneyMasterBase.h"
#include "cycles/ChainRule.h"
#include "cycles/CycleList.h"
#include "input/PDPairEntry.h"
#include "model/DonorRows.h"

class AlgorithmContext;
class BoundsCalculator;
class ColumnValueTable;
class CycleEntry;
class CycleStrategy;
class DataStore;
class ExchangeList;
class FinderContext;
class InputData;
class IPObjective;
class KidneyConstraint;

// The branch-and-price master of one criterion.  It seeds the first
// columns, makes the rows and keeps the best solution known.
//
// Rows, in this order: P patient rows (row p is participant p), A rows of
// the altruistic donors (ascending node index), one row per earlier
// criterion, then one per donor named for several patients.
class AbacusKidneyColGenMaster : public AbacusKidneyMasterBase {
public:
    AbacusKidneyColGenMaster(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                             std::shared_ptr<AlgorithmContext> algorithmContext, std::shared_ptr<IPObjective> objective,
                             std::shared_ptr<CycleStrategy> cycleStrategy,
                             std::shared_ptr<std::vector<std::shared_ptr<KidneyConstraint>>> constraints,
                             std::shared_ptr<FinderContext> finderContext, std::shared_ptr<DataStore> dataStore,
                             std::shared_ptr<BoundsCalculator> boundsCalculator);

    virtual void SetSolution(const CycleList& entries);
    virtual std::shared_ptr<CycleList> GetSolution() const { return solution_; }
    virtual void AddToSolution(std::shared_ptr<CycleEntry> entry);
    virtual void SetNumUnusedAltruistics(int count) { numUnusedAltruistics_ = count; }
    virtual int NumUnusedAltruistics() const { return numUnusedAltruistics_; }
    virtual void IncrementNumUnusedAltruistics() { ++numUnusedAltruistics_; }
    virtual void ClearSolution();
    virtual std::shared_ptr<IPObjective> GetObjective() const { return objective_; }
    virtual std::shared_ptr<CycleStrategy> GetCycleStrategy() const { return cycleStrategy_; }
    virtual void SetPricingMode(int mode);

    std::shared_ptr<ExchangeList> GetExchangeList() const { return exchangeList_; }
    std::shared_ptr<InputData> GetInputData() const { return inputData_; }
    std::shared_ptr<AlgorithmContext> GetAlgorithmContext() const { return algorithmContext_; }
    const std::shared_ptr<AltruisticEntryMap>& AltruisticEntries() const { return altruisticEntries_; }
    const std::vector<std::shared_ptr<KidneyConstraint>>& Constraints() const { return *constraints_; }
    std::shared_ptr<std::vector<std::shared_ptr<KidneyConstraint>>> ConstraintList() const { return constraints_; }
    const DonorRows& Donors() const { return donorRows_; }
    // The script values met so far: value 0 of a column is the objective's,
    // value 1 + j its coefficient in row j of the earlier criteria.
    const ColumnValueTable& Values() const { return *values_; }
    // Whether every column of the table is a cycle or chain of the pool (one
    // the enumeration lists): the table then holds every column of the pool
    // when it holds as many as the pool has (its keys are distinct).  The
    // columns filed since the last call, by any criterion's model, are
    // checked.
    bool TableHoldsPoolColumnsOnly();
    // Leaves the table to the run's next model (through the data store).
    void CarryValues();
    // The table's values of the entry's column (filed now when new).
    const double* ValuesFor(const std::shared_ptr<CycleEntry>& entry);
    // Row j's limit for this run's problem (above any column's value in
    // it, as the pricing bound takes it), asked of its script once.
    double RowLimit(int j);

    // Row layout.
    int ParticipantCount() const { return participantCount_; }
    int AltruisticCount() const { return static_cast<int>(altruisticNodes_.size()); }
    int FirstDynamicRow() const { return participantCount_ + AltruisticCount(); }
    int FirstDonorRow() const { return FirstDynamicRow() + static_cast<int>(constraints_->size()); }
    // The position k of the altruistic donor whose node is node, -1 if none.
    int AltruisticPosition(int node) const;
    // The node (source index) of the k-th altruistic donor.
    int AltruisticNode(int k) const { return altruisticNodes_[static_cast<std::size_t>(k)]; }

    // Whether a column may enter the programme: a chain must keep the chain
    // rule (ChainRule), whichever path made it.  Logs a column it refuses.
    bool Admits(const CycleEntry& entry) const;
    // The objective value of a solution: its cycles and chains, and every
    // altruistic donor that starts none of its chains left unused.  Answers
    // false (and logs why) when the solution holds a column the programme
    // does not admit, shares a patient or a donor or breaks an earlier
    // criterion's row.  A row holds within the round-off of summing its
    // terms (coin/ValueTolerances.h); report: log a broken row as a warning.
    bool EvaluateSolution(const CycleList& entries, double& value, int& unused, bool report = true) const;
    // Whether a value counts as an improvement of the primal bound: above it
    // by more than the rounding of an all-integer criterion or the value
    // slack otherwise (valueSlack, coin/ValueTolerances.h).
    bool Improves(double value) const;
    // Whether the bounds meet: no solution can be better than the primal.
    bool BoundsMeet(double dual) const;
    // Every objective coefficient of those entries noted (noteValue): the
    // values of the solutions they make are told apart by them too.
    void NoteValues(const CycleList& entries);

protected:
    void initializeParameters() override;
    AbaSub* firstSub() override;
    void initializeOptimization() override;

private:
    void SeedIncumbent();

    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<AltruisticEntryMap> altruisticEntries_;
    std::shared_ptr<IPObjective> objective_;
    std::shared_ptr<CycleStrategy> cycleStrategy_;
    std::shared_ptr<FinderContext> finderContext_;
    std::shared_ptr<std::vector<std::shared_ptr<KidneyConstraint>>> constraints_;
    std::shared_ptr<CycleList> solution_;
    int numUnusedAltruistics_ = 0;
    std::shared_ptr<DataStore> dataStore_;
    std::shared_ptr<BoundsCalculator> boundsCalculator_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    std::shared_ptr<InputData> inputData_;
    DonorRows donorRows_;
    std::shared_ptr<ColumnValueTable> values_;
    std::vector<uint64_t> valueIds_;  // per value of a column: its ValuesId
    std::vector<double> rowLimits_;   // RowLimit's, NaN until asked
    int participantCount_ = 0;
    std::vector<int> altruisticNodes_;
    std::vector<int> altruisticOfNode_;
    ChainRule chains_;
    bool allIntegers_ = false;
};

#endif
