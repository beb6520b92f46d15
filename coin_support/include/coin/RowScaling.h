#ifndef COIN_ROW_SCALING_H
#define COIN_ROW_SCALING_H

#include <vector>

#include "CoinTypes.hpp"

class CoinPackedMatrix;

// Clp's primal tolerance and Cbc's check of a solution are absolute: on a
// row of weights of 1e10 Clp, which scales rows itself, lets a point miss
// the row by a thousand, Cbc's check then throws the point away and takes
// its node for infeasible.  Each row handed to them is therefore multiplied
// by the power of two that brings its largest coefficient into [1, 2),
// which changes no digit of any coefficient or bound: on rows of unit size
// both tolerances mean the same share of the row's largest coefficient.
// That share is coarse for a row of weights (1e-7 of a weight of 1e13 is a
// million), so a solution found under it is judged by the round-off of its
// row sums (RowsHold, RowSum) before it is taken.
class RowScaling {
public:
    // Scales the elements (element k in row indices[k]) and the finite row
    // bounds in place; answers each row's power of two (0 for a row without
    // coefficients).
    static std::vector<int> Apply(int rows, CoinBigIndex count, const int* indices, double* elements, double* rowLower,
                                  double* rowUpper);
    // Whether the values (one a column of the column-ordered, scaled
    // matrix) meet every scaled row within the round-off of its sum
    // (RowSum).  Scaling by powers of two changes no sum's rounding.
    static bool RowsHold(const CoinPackedMatrix& scaled, const double* rowLower, const double* rowUpper,
                         const double* values);
};

#endif
