#ifndef COIN_COIN_VALUES_H
#define COIN_COIN_VALUES_H

#include "coin/ValueTolerances.h"

// The numbers every site that hands a problem to Cbc or Clp, or reads a
// solution back, agrees on.
class CoinValues {
public:
    // A bound at or beyond this (in magnitude) is no bound.  Every finite
    // number handed to a solver stays below it.
    static constexpr double kInfinity = 1e20;

    // Whether a column of a 0/1 solution is chosen: above one half.  The
    // solvers leave integer columns within their integer tolerance (far
    // below one half) of 0 or 1, and a tiny non-zero value left by those
    // tolerances must not put a patient into two exchanges.
    static bool Chosen(double value) { return value > 0.5; }
    // The nearest integer when the value lies within the tolerance of it,
    // otherwise the value: what an integer column is reported at.
    static double Integral(double value, double tolerance);
    // The bound in the solver's terms: beyond kInfinity, the solver's own
    // infinity.
    static double SolverBound(double bound);
    // Whether a problem without columns holds: every row admits a sum of 0
    // within the solvers' own primal tolerance (kPrimalFeasibility).
    static bool ZeroMeetsRows(const double* rowLower, const double* rowUpper, int rows);
};

#endif
