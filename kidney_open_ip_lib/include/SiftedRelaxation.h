#ifndef KIDNEY_SIFTED_RELAXATION_H
#define KIDNEY_SIFTED_RELAXATION_H

#include <vector>

class CoinPackedMatrix;

// The linear relaxation of a 0/1 programme with far more columns than rows
// (millions of cycles over a thousand rows), solved by sifting: Clp solves
// the relaxation over a working set of columns, every other column is priced
// with the working set's duals, the most attractive ones join the set, until
// no column prices out.  Each round costs one pass over the matrix and a
// warm primal resolve of a small LP, where a solve over every column spends
// minutes in Clp's crash and presolve.
//
// What it answers holds for any duals y, optimal or not:
//   d_j = c_j - y.A_j for every column,
//   Bound() = sum_i max over r_i in [rowLower_i, rowUpper_i] of y_i r_i
//           + sum_j max(0, d_j) columnUpper_j,
// and every x with 0 <= x <= columnUpper and A x within the row bounds has
//   c.x <= Bound() - sum over d_j < 0 of |d_j| x_j.
// Duals whose sign meets an infinite bound are taken as 0, so the bound is
// always finite.  A column is a candidate to enter only with an upper bound
// above 0: an upper bound of 0 leaves a column out.  Column lower bounds are 0.
class SiftedRelaxation {
public:
    // Maximises objective.x.  The matrix is column ordered; every pointer
    // holds one value per column or row of it and must outlive the object.
    SiftedRelaxation(const CoinPackedMatrix& matrix, const double* objective, const double* columnUpper,
                     const double* rowLower, const double* rowUpper);
    SiftedRelaxation(const SiftedRelaxation&) = delete;
    SiftedRelaxation& operator=(const SiftedRelaxation&) = delete;

    // Solves from the given columns (a feasible choice is the best start;
    // any may be empty).  False when the relaxation is infeasible or Clp
    // could not solve it; the answers below then hold nothing.
    bool Solve(const std::vector<int>& start);

    double Bound() const { return bound_; }
    const std::vector<double>& ReducedCosts() const { return reducedCosts_; }
    // Rounds of sifting and columns in the last working set, for the log.
    int Rounds() const { return rounds_; }
    int WorkingColumns() const { return static_cast<int>(working_.size()); }
    // The columns of the last working set.
    const std::vector<int>& Working() const { return working_; }

private:
    // d = c - y.A over every column, and the bound, for the duals y.
    void Price(const std::vector<double>& duals);

    const CoinPackedMatrix& matrix_;
    const double* objective_;
    const double* columnUpper_;
    const double* rowLower_;
    const double* rowUpper_;
    std::vector<int> working_;
    std::vector<double> reducedCosts_;
    double bound_ = 0.0;
    int rounds_ = 0;
};

#endif
