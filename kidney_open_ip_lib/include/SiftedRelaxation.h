#ifndef KIDNEY_SIFTED_RELAXATION_H
#define KIDNEY_SIFTED_RELAXATION_H

#include <functional>
#include <memory>
#include <vector>

#include "coin/Deadline.h"

class CoinPackedMatrix;
class OsiClpSolverInterface;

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
//
// Tighten leaves out columns and adds cutting planes, valid for every
// integral x (0/1 columns, or integers up to their bounds) of at least a
// given value: the rows A then include the cuts, and the statement above
// holds for every such x that meets the original rows.
class SiftedRelaxation {
public:
    // Maximises objective.x.  The matrix is column ordered; every pointer
    // holds one value per column or row of it and must outlive the object.
    // Sifting stops at the deadline, as Clp does within a round: the
    // relaxation is then not solved.
    SiftedRelaxation(const CoinPackedMatrix& matrix, const double* objective, const double* columnUpper,
                     const double* rowLower, const double* rowUpper, Deadline deadline = Deadline());
    ~SiftedRelaxation();
    SiftedRelaxation(const SiftedRelaxation&) = delete;
    SiftedRelaxation& operator=(const SiftedRelaxation&) = delete;

    // Solves from the given columns (a feasible choice is the best start;
    // any may be empty).  False when the relaxation is infeasible, Clp
    // could not solve it or the deadline passed; the answers below then
    // hold nothing.
    bool Solve(const std::vector<int>& start);

    // After a successful Solve, for a proof that no integral solution
    // reaches `goal`: the columns whose reduced cost puts them out of reach
    // of `goal` are left out (upper bound 0), then rounds of Gomory
    // mixed-integer cuts, each read off the optimal basis and extended to
    // every column, are added and the relaxation sifted again, leaving out
    // more columns after each, until the bound falls below `goal`, stops
    // falling, or `rounds` rounds are done.  From then on the bound and the
    // reduced costs hold for every integral solution of value `goal` or
    // more (those of lower value may be cut off); they are those of the
    // last relaxation that solved, or a bound of -infinity when the cuts
    // leave no solution of value `goal`.  Answers the number of cuts added.
    // A round starts only before the deadline and while `goOn` (when given)
    // answers true.
    int Tighten(double goal, int rounds, const std::function<bool()>& goOn = {});

    // Frees the working LP and the cuts; the bound, reduced costs and column
    // bounds stay, and Tighten adds nothing more.
    void Release();

    double Bound() const { return bound_; }
    const std::vector<double>& ReducedCosts() const { return reducedCosts_; }
    // Rounds of sifting and columns in the last working set, for the log.
    int Rounds() const { return rounds_; }
    int WorkingColumns() const { return static_cast<int>(working_.size()); }
    // The columns of the last working set.
    const std::vector<int>& Working() const { return working_; }
    int Cuts() const { return static_cast<int>(cuts_.size()); }
    // The columns' upper bounds: the caller's, 0 where Tighten left a
    // column out.
    const std::vector<double>& ColumnUpper() const { return columnUpper_; }

private:
    class GomoryCutBuilder;

    // A cut: value . x >= lower over the columns `index` (ascending).
    struct Cut {
        std::vector<int> index;
        std::vector<double> value;
        double lower = 0.0;
        // The value for column j (0 when j is not listed).
        double At(int j) const;
    };

    // d = c - y.A over every column (the cuts included), and the bound, for
    // the duals y (rows, then cuts).
    void Price(const std::vector<double>& duals);
    // Adds the columns to the working LP (loading it on the first call).
    void AddColumns(const std::vector<int>& added);
    // Solves the working LP and prices until no column enters; false when
    // Clp gives no answer or the deadline passed.  `cold` runs Clp's initial solve, `dual` the dual
    // simplex first (after rows were added).
    bool Sift(bool cold, bool dual);
    // The candidates to enter after pricing: the most attractive allowed
    // columns, ascending.
    std::vector<int> Candidates() const;
    // After Clp proved the working LP infeasible: the columns its
    // infeasibility ray favours (none when it gives no ray), or none and
    // `proven` when the ray proves every column together infeasible.
    std::vector<int> RayCandidates(bool* proven) const;
    // The duals of the working LP (rows, then cuts), sign-checked.
    void ReadDuals();
    // At most `most` cuts read off the working LP's optimal basis (see
    // GomoryCutBuilder).
    std::vector<Cut> GomoryCuts(int most);
    // dense[j] += sum over rows and cuts of multiplier_i A_ij for every column.
    void Combine(const std::vector<double>& multiplier, std::vector<double>& dense) const;
    double RowLower(int i) const;
    // Leaves out the columns out of reach of `goal`; answers how many are
    // left in.
    int Restrict(double goal);
    // Removes the cuts the working LP's solution does not need.
    void DropSlackCuts();
    double RowUpper(int i) const;

    const CoinPackedMatrix& matrix_;
    const double* objective_;
    // The caller's, then 0 for the columns Tighten leaves out.
    std::vector<double> columnUpper_;
    const double* rowLower_;
    const double* rowUpper_;
    const Deadline deadline_;
    std::unique_ptr<OsiClpSolverInterface> lp_;
    bool loaded_ = false;
    // Set when a ray proved the relaxation infeasible over every column.
    bool empty_ = false;
    std::vector<int> working_;
    std::vector<char> inWorking_;
    std::vector<Cut> cuts_;
    std::vector<double> duals_;
    std::vector<double> reducedCosts_;
    // Rows whose every coefficient (over columns that may be above 0) and
    // finite bound are integers: their slack is integral.
    std::vector<char> integralRow_;
    double bound_ = 0.0;
    int rounds_ = 0;
};

#endif
