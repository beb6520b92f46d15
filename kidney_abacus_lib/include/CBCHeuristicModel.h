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

    const CoinPackedMatrix& Matrix() const { return matrix; }
    const std::vector<double>& ColumnLower() const { return columnLower; }
    const std::vector<double>& ColumnUpper() const { return columnUpper; }
    const std::vector<double>& RowLower() const { return rowLower; }
    const std::vector<double>& RowUpper() const { return rowUpper; }
    const std::vector<double>& ObjectiveCoefficients() const { return objectiveCoefficients; }
    const std::vector<int>& IntegerIndices() const { return integerIndices; }
    // The cycle of each column, empty for the column of an unused altruistic donor.
    const CycleList& Cycles() const { return cycles; }
    bool Maximise() const { return maximise; }

private:
    AbacusKidneyColGenSub* subproblem;
    std::vector<double> columnLower, columnUpper, rowLower, rowUpper, objectiveCoefficients;
    std::vector<int> integerIndices;
    CoinPackedMatrix matrix;
    CycleList cycles;
    bool maximise = true;
};

#endif
