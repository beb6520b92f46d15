/*
 * Scales each row of a column-ordered matrix by a power of two so that its largest element
 * magnitude lies in [1, 2), and checks a solution against rows scaled that way. Apply reads each
 * element's row from indices. It rewrites the elements and the finite row bounds in place and
 * returns each row's exponent. RowsHold takes the same scaled matrix and bounds. It sums each
 * row's terms column by column through RowSum, then asks each sum whether it meets its bounds
 * within round-off.
 */
#include "coin/RowScaling.h"

#include <algorithm>
#include <cmath>

#include "CoinFinite.hpp"
#include "CoinPackedMatrix.hpp"
#include "coin/RowSum.h"

std::vector<int> RowScaling::Apply(int rows, CoinBigIndex count, const int* indices, double* elements, double* rowLower,
                                   double* rowUpper) {
    std::vector<double> largest(static_cast<std::size_t>(rows), 0.0);
    // Each row's largest absolute element. A row with no nonzero element keeps 0 and, below, a
    // shift of 0.
    for (CoinBigIndex k = 0; k < count; ++k) {
        double& row = largest[static_cast<std::size_t>(indices[k])];
        row = std::max(row, std::fabs(elements[k]));
    }
    std::vector<int> shift(largest.size(), 0);
    for (std::size_t r = 0; r < largest.size(); ++r) {
        if (largest[r] == 0.0) continue;
        int exponent = 0;
        // frexp gives largest = m * 2^exponent with m in [0.5, 1), so a shift of 1 - exponent maps
        // it into [1, 2). For example, 12 = 0.75 * 2^4 gives shift -3, and 12 / 8 = 1.5.
        std::frexp(largest[r], &exponent);
        shift[r] = 1 - exponent;
        // Bounds at or beyond COIN_DBL_MAX stand for no bound and stay as they are.
        if (std::fabs(rowLower[r]) < COIN_DBL_MAX) rowLower[r] = std::ldexp(rowLower[r], shift[r]);
        if (std::fabs(rowUpper[r]) < COIN_DBL_MAX) rowUpper[r] = std::ldexp(rowUpper[r], shift[r]);
    }
    for (CoinBigIndex k = 0; k < count; ++k) {
        elements[k] = std::ldexp(elements[k], shift[static_cast<std::size_t>(indices[k])]);
    }
    return shift;
}

bool RowScaling::RowsHold(const CoinPackedMatrix& scaled, const double* rowLower, const double* rowUpper,
                          const double* values) {
    // Scaling by powers of two changes no sum's rounding: each row is
    // judged in its scaled units.
    std::vector<RowSum> sums(static_cast<std::size_t>(scaled.getNumRows()));
    const CoinBigIndex* starts = scaled.getVectorStarts();
    const int* lengths = scaled.getVectorLengths();
    const int* indices = scaled.getIndices();
    const double* elements = scaled.getElements();
    // Walks the matrix by columns, so scaled must be column-ordered, and values needs one entry
    // per column. Zero values add nothing and are skipped.
    for (int j = 0; j < scaled.getNumCols(); ++j) {
        const double x = values[j];
        if (x == 0.0) continue;
        for (CoinBigIndex k = starts[j]; k < starts[j] + lengths[j]; ++k) {
            sums[static_cast<std::size_t>(indices[k])].Add(elements[k] * x);
        }
    }
    for (std::size_t r = 0; r < sums.size(); ++r) {
        if (!sums[r].Meets(rowLower[r], rowUpper[r])) return false;
    }
    return true;
}
