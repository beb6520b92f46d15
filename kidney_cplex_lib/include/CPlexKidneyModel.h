#ifndef KIDNEY_CPLEX_KIDNEY_MODEL_H
#define KIDNEY_CPLEX_KIDNEY_MODEL_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ConcertLayer.h"
#include "SolverModel.h"

class AllCyclesList;
class CycleEntry;
class DonorRows;

// The integer programme of one criterion for the "cplex" back-end, built
// column by column on the Concert-style layer (solved by Cbc underneath).
//
// Columns: every cycle and chain of the list of all cycles in GetCycle order,
// then one column per altruistic donor left unused, in the order of the
// altruistic entries; all 0/1.
// Rows, in this order:
//   "c<i>"         [0, 1]  participant i (P rows, P the exchange list's
//                          participant count): in at most one exchange;
//   "c_a_<k>_leq"  [0, 1]  and "c_a_<k>_geq" [1, inf] for the k-th
//                          altruistic donor: it starts one chain or stays
//                          unused;
//   "c_d_<r>"      [0, 1]  the r-th donor named for several patients
//                          (DonorRows): gives in one chosen exchange at
//                          most; none in most pools;
//   "c_<name>"     one per earlier criterion: [bound, inf] for GEQ,
//                  [0, bound] for LEQ.
// An earlier criterion's row takes every coefficient that is not exactly 0.
//
// Build once, after every setter and AddConstraint; Variables, Ranges and the
// counts are valid after Build.  The environment lives as long as the model.
class CPlexKidneyModel : public SolverModel {
public:
    CPlexKidneyModel(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                     std::shared_ptr<AlgorithmContext> algorithmContext, std::shared_ptr<FinderContext> finderContext);
    ~CPlexKidneyModel() override;

    // Raises KidneyException without a cycle strategy, a list of all cycles
    // or an objective, and when a chain's or an unused column's altruistic
    // donor has no rows.  Errors of the layer pass through as IloException.
    void Build() override;

    virtual IloModel Model() const { return model_; }
    virtual IloEnv Environment() const { return environment_; }
    // The columns in column order; empty before Build.
    virtual IloNumVarArray Variables() const { return variables_; }
    // The rows in row order; empty before Build.
    virtual IloRangeArray Ranges() const { return ranges_; }

private:
    void AddRows(int32_t participants);
    void AddColumns(int32_t participants);
    struct ColumnTargets;
    void IndexRows(ColumnTargets& targets) const;
    // Raises KidneyException when the list holds fewer cycles than its total.
    void AddCycleColumns(ColumnTargets& targets);
    void AddCycleColumn(ColumnTargets& targets, const std::shared_ptr<CycleEntry>& cycle, int32_t i);
    void AddUnusedAltruistColumn(ColumnTargets& targets, const AltruisticEntryMap::value_type& entry, int32_t i);
    void AddCriterionCoefficient(IloNumColumn& column, const ColumnTargets& targets, std::size_t j, double coefficient,
                                 int32_t i) const;

    IloEnv environment_;
    IloModel model_;
    IloNumVarArray variables_;
    IloRangeArray ranges_;
    std::shared_ptr<AllCyclesList> allCycles_;
    std::unique_ptr<double[]> objectiveValues_;
    std::shared_ptr<DonorRows> donorRows_;
};

#endif
