#ifndef KIDNEY_ABACUS_VALUE_ACCESSOR_H
#define KIDNEY_ABACUS_VALUE_ACCESSOR_H

#include <memory>
#include <vector>

#include "model/ValueAccessor.h"

class AbacusKidneyColGenSub;

// The pricing searches' view of one node's programme.  Reduced costs and
// Farkas values count every row a column has a coefficient in, donor rows
// included (those rows come last; Constraint answers an empty pointer).
class AbacusValueAccessor : public ValueAccessor {
public:
    // Made for one search: the duals are read once.
    explicit AbacusValueAccessor(AbacusKidneyColGenSub* subproblem);

    double Dual(int i) override;
    int NumberOfConstraints() override;
    std::shared_ptr<KidneyConstraint> Constraint(int i) override;
    bool HasPositiveReducedCost(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList> exchangeList,
                                std::shared_ptr<InputData> inputData, double coefficient) override;
    bool HasNegativeReducedCost(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList> exchangeList,
                                std::shared_ptr<InputData> inputData, double coefficient) override;
    bool HasPositiveFarkasValue(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList> exchangeList,
                                std::shared_ptr<InputData> inputData, const std::vector<double>& ray) override;
    double Epsilon() override;
    int RowId(int i) override;
    std::vector<double> FarkasRay() override;
    bool IsInfeasible() override;
    bool MayEnter(const std::shared_ptr<CycleEntry>& entry) override;
    // From the master's table of script values; false with donor rows.
    bool KnownAtMost(const int32_t* pairs, std::size_t size, double threshold) override;
    // Over the master's table of script values, when it holds every column.
    bool ScanKnown(std::size_t poolColumns, double threshold,
                   const std::function<bool(const int32_t* pairs, std::size_t size)>& offer) override;

private:
    // Whether a column's reduced cost is at most threshold (less round-off)
    // from its values in the master's table (NaN: not known yet).
    bool AtMost(const double* values, const int32_t* pairs, std::size_t size, double threshold);
    // Every row's dual, read once (they hold for the accessor's life).
    const std::vector<double>& Duals();
    std::vector<double> duals_;
    double epsilon_ = -1.0;              // Epsilon(), once asked
    std::vector<double> scratchValues_;  // of ReducedCostAbove
    std::vector<int32_t> scratchPairs_;

    double ReducedCost(const std::shared_ptr<CycleEntry>& entry, double coefficient) override;
    // No when the known part and, for every >= row of an earlier criterion
    // whose script was not asked for the column yet, its dual's size times
    // the row's limit stay at most threshold: those scripts are not asked.
    bool ReducedCostAbove(const std::shared_ptr<CycleEntry>& entry, double coefficient, double threshold) override;
    AbacusKidneyColGenSub* subproblem_;
};

#endif
