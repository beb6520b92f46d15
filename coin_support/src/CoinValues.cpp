/*
 * Small conversions between the program's values and Clp's: snapping near-integers, mapping
 * infinite bounds to COIN_DBL_MAX, and testing whether all-zero columns meet every row.
 */
#include "coin/CoinValues.h"

#include <cmath>

#include "CoinFinite.hpp"

double CoinValues::Integral(double value, double tolerance) {
    const double nearest = std::round(value);
    return std::fabs(value - nearest) <= tolerance ? nearest : value;
}

double CoinValues::SolverBound(double bound) {
    if (bound >= kInfinity) {
        return COIN_DBL_MAX;
    }
    if (bound <= -kInfinity) {
        return -COIN_DBL_MAX;
    }
    return bound;
}

bool CoinValues::ZeroMeetsRows(const double* rowLower, const double* rowUpper, int rows) {
    for (int i = 0; i < rows; ++i) {
        // Rows are judged within Clp's default primal tolerance.
        if (rowLower[i] > kPrimalFeasibility || rowUpper[i] < -kPrimalFeasibility) {
            return false;
        }
    }
    return true;
}
