#ifndef KIDNEY_SOLVER_VALUE_CHECK_H
#define KIDNEY_SOLVER_VALUE_CHECK_H

#include <cmath>
#include <string>

#include "frame/SourcePlace.h"

// The one check of every number a back-end hands a solver: objective
// coefficients, row coefficients and row bounds.  A value must be finite
// and below kLimit in magnitude.  Clp aborts the process on objective values
// near 1e20, and well below that the solvers' tolerances stop making sense
// of them: measured on pools of 16 to 200 pairs, the Cbc back-end reported
// false infeasibility from objective coefficients of about 1e15 on, branch
// and price failed from about 2e18 and the "cplex" back-end from about
// 2e18, while below 1e14 every back-end gave the same answer.  The
// back-ends' own infinite bounds (an open side of a row) are not handed to
// the check.
//
// A refused value is an "ERROR" record and a KidneyException that names
// where the value comes from (the objective or the row of a criterion), its
// place and the value.
class SolverValueCheck {
public:
    static constexpr double kLimit = 1e14;

    static bool Acceptable(double value) { return std::isfinite(value) && std::fabs(value) < kLimit; }

    // source: who gives the value, as in "the objective MaxWeightObjective"
    // or "the row of criterion weight"; what: its place, as in "the bound".
    static void Check(double value, const std::string& source, const std::string& what) {
        if (!Acceptable(value)) Refuse(KHERE, value, source, what);
    }
    // count values, column k at values[k]; what names the kind of value
    // ("coefficient"), the column is added to it.
    static void CheckColumns(const double* values, int count, const std::string& source, const char* what);

    // Raises the refusal of value, its record written at `where`.
    [[noreturn]] static void Refuse(SourcePlace where, double value, const std::string& source,
                                    const std::string& what);
};

#endif
