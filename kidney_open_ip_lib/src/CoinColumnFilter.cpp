#include "CoinColumnFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "CoinPackedMatrix.hpp"

#include "CoinKidneyModel.h"
#include "cycles/AllCyclesList.h"
#include "model/KidneyConstraint.h"
#include "coin/ValueTolerances.h"
#include "frame/Log.h"
#include "SiftedRelaxation.h"

namespace {

// Whether the row can leave nothing out whatever its relaxation: its
// coefficients are all 0, or every 0/1 solution meets it (at least a bound
// of 0 or less over coefficients of at least 0, at most a bound of 0 or more
// over coefficients of at most 0).  Its relaxation is then not solved.
bool ExcludesNothing(const std::vector<double>& coefficients, const KidneyConstraint& constraint) {
    const auto begin = coefficients.begin();
    const auto end = coefficients.end();
    if (begin == end) {
        return true;
    }
    if (constraint.Op() == KidneyConstraint::GEQ) {
        return constraint.Bound() <= 0.0 && std::all_of(begin, end, [](double v) { return v >= 0.0; });
    }
    return constraint.Bound() >= 0.0 && std::all_of(begin, end, [](double v) { return v <= 0.0; });
}

// The non-zero coefficients of one row of a column-ordered matrix, and
// their columns: one pass over the matrix, where a row-ordered copy of it
// would copy every element.
void RowOf(const CoinPackedMatrix& matrix, int row, std::vector<int>& columns, std::vector<double>& values) {
    const CoinBigIndex* starts = matrix.getVectorStarts();
    const int* lengths = matrix.getVectorLengths();
    const int* indices = matrix.getIndices();
    const double* elements = matrix.getElements();
    for (int j = 0; j < matrix.getNumCols(); ++j) {
        for (CoinBigIndex k = starts[j]; k < starts[j] + lengths[j]; ++k) {
            if (indices[k] == row && elements[k] != 0.0) {
                columns.push_back(j);
                values.push_back(elements[k]);
            }
        }
    }
}

std::shared_ptr<KidneyConstraint::Exclusions> FindExclusions(const CoinKidneyModel& model, int row,
                                                             KidneyConstraint& constraint,
                                                             const std::vector<char>& excluded,
                                                             const KidneyConstraint::ColumnSet& columnSet,
                                                             const std::vector<int>& start, Deadline deadline) {
    auto exclusions = std::make_shared<KidneyConstraint::Exclusions>();
    exclusions->columnSet = columnSet;

    const int columns = model.NumberOfColumns();
    const int firstExtra = model.NumberOfRows() - static_cast<int>(model.ConstraintList()->size());
    const int matrixRow = firstExtra + row;
    std::vector<int> coefficientColumns;
    std::vector<double> coefficients;
    RowOf(model.Matrix(), matrixRow, coefficientColumns, coefficients);
    if (ExcludesNothing(coefficients, constraint)) {
        KLOG(DEBUG) << "Row " << constraint.Name() << " can leave out no column: its relaxation is not solved";
        return exclusions;
    }
    // Maximising form: a <= row is the row of -a, at least -bound.
    const bool atLeast = constraint.Op() == KidneyConstraint::GEQ;
    const double sign = atLeast ? 1.0 : -1.0;
    std::vector<double> objective(columns, 0.0);
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
        objective[coefficientColumns[k]] = sign * coefficients[k];
    }
    // This row and the rows after it play no part in its relaxation; the
    // columns the rows before it left out stay at 0.
    std::vector<double> rowLower = model.RowLower();
    std::vector<double> rowUpper = model.RowUpper();
    const double infinite = std::numeric_limits<double>::max();
    for (int r = matrixRow; r < model.NumberOfRows(); ++r) {
        rowLower[r] = -infinite;
        rowUpper[r] = infinite;
    }
    std::vector<double> columnUpper = model.ColumnUpper();
    for (int j = 0; j < columns; ++j) {
        if (excluded[j]) columnUpper[j] = 0.0;
    }
    SiftedRelaxation relaxation(model.Matrix(), objective.data(), columnUpper.data(), rowLower.data(), rowUpper.data(),
                                deadline);
    if (!relaxation.Solve(start)) {
        KLOG(DEBUG) << "Relaxation of row " << constraint.Name() << " not solved: no columns left out";
        return exclusions;
    }
    // Every solution x meets sign.a.x <= z - sum |d_j| x_j over the columns
    // of negative reduced cost, and the row asks sign.a.x >= sign.bound,
    // which leaves room for gap = z - sign.bound: a column with |d_j| > gap
    // stays 0.
    const double value = relaxation.Bound();
    const double gap = value - sign * constraint.Bound();
    const double margin = kFilterMargin.relative(value);
    if (gap < -margin) {
        KLOG(DEBUG) << "Relaxation of row " << constraint.Name() << " cannot meet its bound: no columns left out";
        return exclusions;
    }
    const std::vector<double>& reducedCost = relaxation.ReducedCosts();
    for (int j = 0; j < columns; ++j) {
        if (!excluded[j] && -reducedCost[j] > gap + margin) {
            exclusions->columns.push_back(j);
        }
    }
    KLOG(DEBUG) << "Row " << constraint.Name() << " leaves out " << exclusions->columns.size() << " of " << columns
                << " columns";
    return exclusions;
}

}  // namespace

std::vector<int> CoinColumnFilter::KeptColumns(const std::vector<int>& start) {
    const int columns = model_.NumberOfColumns();
    const auto& all = model_.AllCycles();
    const auto columnSet = KidneyConstraint::ColumnSet::Of(all, columns - (all ? all->TotalNumberOfCycles() : 0));
    std::vector<char> excluded(columns, 0);
    const auto keptNow = [&] {
        std::vector<int> kept;
        kept.reserve(columns);
        for (int j = 0; j < columns; ++j) {
            if (!excluded[j]) kept.push_back(j);
        }
        return kept;
    };

    const auto& rows = *model_.ConstraintList();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        auto exclusions = rows[r]->GetExclusions();
        if (!exclusions || exclusions->columnSet != columnSet) {
            // What a relaxation stopped by the clock found is not kept.
            if (deadline_.Expired()) break;
            exclusions = FindExclusions(model_, r, *rows[r], excluded, columnSet, start, deadline_);
            if (deadline_.Expired()) break;
            rows[r]->SetExclusions(exclusions);
        }
        for (int j : exclusions->columns) {
            excluded[j] = 1;
        }
    }
    return keptNow();
}
