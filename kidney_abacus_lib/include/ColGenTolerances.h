#ifndef KIDNEY_COL_GEN_TOLERANCES_H
#define KIDNEY_COL_GEN_TOLERANCES_H

#include "coin/Tolerance.h"

// The tolerances the column-generation master and its nodes compare values
// and bounds with, in one place so that both sides agree.

// Values of an objective that is not integral are equal within this,
// relative to their size: far below any gap between two solutions' values,
// far above the round-off of summing a solution's coefficients.
inline constexpr Tolerance kValues(1e-9);
// Sums of solver values (a row's activity, a solution's value, a bound
// about to be rounded down) carry the solvers' errors, about 1e-7 relative
// for Clp between warm and cold solves: equal within this, relative to
// their size.
inline constexpr Tolerance kSums(1e-6);
// A solution's row sums are exact sums of the scripts' coefficients, as
// the row's bound is (summed in another order): a row holds within this,
// relative to the size of its terms, far above their round-off and far
// below one unit of a weight of 1e11.
inline constexpr Tolerance kRowSums(1e-12);

#endif
