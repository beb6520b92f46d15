#ifndef KIDNEY_CBC_HEURISTIC_MODEL_H
#define KIDNEY_CBC_HEURISTIC_MODEL_H

#include <memory>
#include <set>
#include <vector>

#include "CoinPackedMatrix.hpp"
#include "CoinProgramme.h"
#include "cycles/CycleList.h"

class AbaConstraint;
class AbaVariable;
class AbacusKidneyColGenSub;

// The root's restricted integer programme for Cbc: one 0/1 column per active
// column of the node.  Rows: P patient rows [0, 1]; per altruistic donor k
// the rows P + 2k [0, 1] and P + 2k + 1 [1, inf]; per earlier criterion j
// the row P + 2A + j ([bound, inf] for GEQ, [-inf, bound] otherwise) with
// every non-zero coefficient of that criterion; per donor row r the row
// P + 2A + C + r [0, 1].  Made with a list of columns, it holds those in
// place of the node's (the root's exact solve over the columns within reach).
// A column the master does not admit (AbacusKidneyColGenMaster::Admits) is
// fixed at 0.
class CBCHeuristicModel : public CoinProgramme {
public:
    explicit CBCHeuristicModel(AbacusKidneyColGenSub* subproblem);
    CBCHeuristicModel(AbacusKidneyColGenSub* subproblem, std::vector<const AbaVariable*> columns);
    ~CBCHeuristicModel() override = default;
    // Stops at the search's deadline (the master's): the model is then
    // unfinished (Stopped) and must not be solved.
    virtual void Build();
    // The last Build stopped at the search's deadline.
    bool Stopped() const { return stopped_; }

    const CoinPackedMatrix& Matrix() const override { return matrix_; }
    const std::vector<double>& ColumnLower() const override { return columnLower_; }
    const std::vector<double>& ColumnUpper() const override { return columnUpper_; }
    const std::vector<double>& RowLower() const override { return rowLower_; }
    const std::vector<double>& RowUpper() const override { return rowUpper_; }
    const std::vector<double>& ObjectiveCoefficients() const { return objectiveCoefficients_; }
    const double* ObjectiveValues() const override { return objectiveCoefficients_.data(); }
    int32_t NumberOfRows() const override { return static_cast<int32_t>(rowLower_.size()); }
    int32_t NumberOfColumns() const override { return static_cast<int32_t>(columnLower_.size()); }
    const std::vector<int>& IntegerIndices() const { return integerIndices_; }
    // The cycle of each column, empty for the column of an unused altruistic donor.
    const CycleList& Cycles() const { return cycles_; }
    bool Maximise() const { return maximise_; }

private:
    // How many rows of each kind the master has.
    struct Layout {
        int participants;
        int altruistics;
        int criteria;  // earlier criteria
        int donors;    // donors named for several patients

        int Rows() const { return participants + 2 * altruistics + criteria + donors; }
    };
    // The 0/1 column bounds and every row's bounds.
    void SetBounds(const Layout& layout);
    // The node's rows, checked to be the master's in its order.
    std::vector<AbaConstraint*> MasterRows(const Layout& layout) const;
    // The matrix, the objective and each column's cycle.
    void BuildMatrix(const Layout& layout, const std::vector<AbaConstraint*>& masterRows);

    AbacusKidneyColGenSub* subproblem_;
    std::vector<const AbaVariable*> columns_;  // the node's active columns when made without a list
    bool ownList_ = false;
    std::vector<double> columnLower_, columnUpper_, rowLower_, rowUpper_, objectiveCoefficients_;
    std::vector<int> integerIndices_;
    CoinPackedMatrix matrix_;
    CycleList cycles_;
    bool maximise_ = true;
    bool stopped_ = false;
};

#endif
