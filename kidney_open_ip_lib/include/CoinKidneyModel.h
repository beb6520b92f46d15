#ifndef KIDNEY_COIN_KIDNEY_MODEL_H
#define KIDNEY_COIN_KIDNEY_MODEL_H

#include <memory>
#include <vector>

#include "CoinPackedMatrix.hpp"
#include "CoinProgramme.h"
#include "SolverModel.h"

class AllCyclesList;
class CycleEntry;

// The whole integer programme of one criterion for Cbc.
//
// Columns: every cycle and chain of the cycle strategy's list of all cycles
// in GetCycle order (ascending size), then one per altruistic donor left
// unused, in the order of the altruistic entries; every column is 0/1.
// Rows: one per participant of some cycle or chain (ascending id, at most one
// exchange each); two per altruistic donor k (P + 2k at most one, P + 2k + 1
// at least one: the donor starts exactly one chain or stays unused); one per
// donor named for several patients (P + 2A + r, DonorRows: that donor gives
// in one chosen exchange at most; none in most pools); one per earlier
// criterion's row (GEQ: [bound, inf], LEQ: [0, bound]).
//
// Build asks the objective and every earlier row for all their column values
// once and fills the column-ordered matrix in one pass.
class CoinKidneyModel : public SolverModel, public CoinProgramme {
public:
    CoinKidneyModel(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                    std::shared_ptr<AlgorithmContext> algorithmContext, std::shared_ptr<FinderContext> finderContext);
    ~CoinKidneyModel() override = default;

    // Stops at the run's deadline (the model's timer): the model is then
    // unfinished (Stopped) and must not be solved.
    void Build() override;
    virtual void BuildMatrix();
    // The last Build stopped at the run's deadline.
    bool Stopped() const { return stopped_; }

    int32_t NumberOfRows() const override { return SolverModel::NumberOfRows(); }
    int32_t NumberOfColumns() const override { return SolverModel::NumberOfColumns(); }
    // Valid after Build.
    const CoinPackedMatrix& Matrix() const override { return matrix_; }
    const std::vector<double>& ColumnLower() const override { return columnLower_; }
    const std::vector<double>& ColumnUpper() const override { return columnUpper_; }
    const std::vector<double>& RowLower() const override { return rowLower_; }
    const std::vector<double>& RowUpper() const override { return rowUpper_; }
    const std::vector<int>& IntegerIndices() const { return integerIndices_; }
    const double* ObjectiveValues() const override { return objectiveValues_.get(); }
    const std::shared_ptr<AllCyclesList>& AllCycles() const { return allCycles_; }
    // The row of a participant, -1 when the participant is in no cycle.
    int ParticipantRow(int participant) const;
    // The number of donor rows.
    int DonorRowCount() const { return donorRowCount_; }
    // Frees the matrix, the bounds, the integer indices and the objective
    // values once the problem has been solved: the model stays with its
    // criterion's result until the report, which reads none of them, and a
    // run's earlier models would otherwise hold a matrix each while the
    // later criteria solve.  The list of all cycles is shared and stays.
    // Throws nothing: without memory for an empty matrix, the matrix stays.
    void ReleaseSolveData();

private:
    struct Fill;
    void MapParticipantRows();
    void SetRowBounds(const Fill& fill);
    void AskCriterionValues(Fill& fill) const;
    void MapAltruisticNodes(Fill& fill) const;
    void ReserveElements(Fill& fill) const;
    // Every cycle and chain, in GetCycle order.
    void AddCycleColumns(Fill& fill) const;
    void AddCycleColumn(Fill& fill, const CycleEntry& entry, int column) const;
    void AddUnusedAltruistColumn(Fill& fill, int k) const;
    // The column's nonzero coefficients in the earlier criteria's rows.
    void AddCriterionElements(Fill& fill, int column) const;
    void WarnOfEmptyCriterionRows() const;

    std::vector<double> columnUpper_;
    std::vector<double> columnLower_;
    std::vector<double> rowUpper_;
    std::vector<double> rowLower_;
    std::vector<int> integerIndices_;
    CoinPackedMatrix matrix_;
    // Participant id -> row; -1 for a participant in no cycle or chain.
    std::vector<int> participantRows_;
    std::shared_ptr<AllCyclesList> allCycles_;
    std::unique_ptr<double[]> objectiveValues_;
    int donorRowCount_ = 0;
    bool stopped_ = false;
};

#endif
