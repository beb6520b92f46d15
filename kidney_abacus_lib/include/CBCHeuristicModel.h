#ifndef KIDNEY_CBC_HEURISTIC_MODEL_H
#define KIDNEY_CBC_HEURISTIC_MODEL_H

#include <memory>
#include <set>
#include <vector>

#include "CoinPackedMatrix.hpp"
#include "cycles/CycleList.h"

class AbacusKidneyColGenSub;

// The root's restricted integer programme for Cbc: one 0/1 column per active
// column of the node.  Rows: P patient rows [0, 1]; per altruistic donor k
// the rows P + 2k [0, 1] and P + 2k + 1 [1, inf]; per earlier criterion j
// the row P + 2A + j ([bound, inf] for GEQ, [-inf, bound] otherwise) with
// every non-zero coefficient of that criterion; per donor row r the row
// P + 2A + C + r [0, 1].
class CBCHeuristicModel {
public:
    explicit CBCHeuristicModel(AbacusKidneyColGenSub* subproblem);
    virtual ~CBCHeuristicModel() = default;
    virtual void Build();

    const CoinPackedMatrix& Matrix() const { return matrix_; }
    const std::vector<double>& ColumnLower() const { return columnLower_; }
    const std::vector<double>& ColumnUpper() const { return columnUpper_; }
    const std::vector<double>& RowLower() const { return rowLower_; }
    const std::vector<double>& RowUpper() const { return rowUpper_; }
    const std::vector<double>& ObjectiveCoefficients() const { return objectiveCoefficients_; }
    const std::vector<int>& IntegerIndices() const { return integerIndices_; }
    // The cycle of each column, empty for the column of an unused altruistic donor.
    const CycleList& Cycles() const { return cycles_; }
    bool Maximise() const { return maximise_; }

private:
    AbacusKidneyColGenSub* subproblem_;
    std::vector<double> columnLower_, columnUpper_, rowLower_, rowUpper_, objectiveCoefficients_;
    std::vector<int> integerIndices_;
    CoinPackedMatrix matrix_;
    CycleList cycles_;
    bool maximise_ = true;
};

#endif
