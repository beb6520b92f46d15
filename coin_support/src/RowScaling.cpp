#include "coin/RowScaling.h"

#include <algorithm>
#include <cmath>

#include "CoinFinite.hpp"
#include "CoinPackedMatrix.hpp"
#include "coin/ValueTolerances.h"

std::vector<int> RowScaling::Apply(int rows, CoinBigIndex count, const int* indices, double* elements, double* rowLower,
                                   double* rowUpper) {
    std::vector<double> largest(static_cast<std::size_t>(rows), 0.0);
    for (CoinBigIndex k = 0; k < count; ++k) {
        double& row = largest[static_cast<std::size_t>(indices[k])];
        row = std::max(row, std::fabs(elements[k]));
    }
    std::vector<int> shift(largest.size(), 0);
    for (std::size_t r = 0; r < largest.size(); ++r) {
        if (largest[r] == 0.0) continue;
        int exponent = 0;
        std::frexp(largest[r], &exponent);
        shift[r] = 1 - exponent;
        if (std::fabs(rowLower[r]) < COIN_DBL_MAX) rowLower[r] = std::ldexp(rowLower[r], shift[r]);
        if (std::fabs(rowUpper[r]) < COIN_DBL_MAX) rowUpper[r] = std::ldexp(rowUpper[r], shift[r]);
    }
    for (CoinBigIndex k = 0; k < count; ++k) {
        elements[k] = std::ldexp(elements[k], shift[static_cast<std::size_t>(indices[k])]);
    }
    return shift;
}

bool RowScaling::RowsHold(const CoinPackedMatrix& scaled, const std::vector<int>& shift, const double* rowLower,
                          const double* rowUpper, const double* values) {
    const auto rows = static_cast<std::size_t>(scaled.getNumRows());
    std::vector<double> sum(rows, 0.0), size(rows, 0.0);
    const CoinBigIndex* starts = scaled.getVectorStarts();
    const int* lengths = scaled.getVectorLengths();
    const int* indices = scaled.getIndices();
    const double* elements = scaled.getElements();
    for (int j = 0; j < scaled.getNumCols(); ++j) {
        const double x = values[j];
        if (x == 0.0) continue;
        for (CoinBigIndex k = starts[j]; k < starts[j] + lengths[j]; ++k) {
            const double term = elements[k] * x;
            sum[static_cast<std::size_t>(indices[k])] += term;
            size[static_cast<std::size_t>(indices[k])] += std::fabs(term);
        }
    }
    for (std::size_t r = 0; r < rows; ++r) {
        const double lower = rowLower[r];
        const double upper = rowUpper[r];
        const double bound = lower > -COIN_DBL_MAX ? std::fabs(lower) : 0.0;
        const double other = upper < COIN_DBL_MAX ? std::fabs(upper) : 0.0;
        // the slack in the row's own units, then scaled as the row is
        const double unscaledSize = std::ldexp(size[r] + std::max(bound, other), -shift[r]);
        const double slack = std::ldexp(kRowSums.relative(unscaledSize), shift[r]);
        if (sum[r] < lower - slack || sum[r] > upper + slack) {
            return false;
        }
    }
    return true;
}
