#ifndef KIDNEY_REDUCED_SOLVE_H
#define KIDNEY_REDUCED_SOLVE_H

#include <memory>
#include <vector>

#include "coin/Deadline.h"

class CbcModel;
class CoinCbcDriver;
class CoinProgramme;
class SiftedRelaxation;

// Reduced-cost fixing on the criterion itself: the relaxation over the kept
// columns (sifted) bounds every solution, and a column whose reduced cost
// exceeds the gap between that bound and a value known or expected to be
// reached cannot be in a solution of that value.  Solves over the columns
// within the gap of the expected value, then, only when that falls short,
// within the gap of the value reached.
//
// Every solution x meets c.x <= bound - sum |d_j| x_j over the columns of
// negative reduced cost: one of value t or more uses no column with
// |d_j| > bound - t, so the columns within that gap, R(t), hold every
// solution of value t or more.  No solution exceeds `top`, the bound
// (rounded down for an integral objective).
//   1. A solve over the relaxation's working columns and the columns of
//      least |d_j| often finds a solution of value top: it is optimal.
//   2. A solve over R(t), t at most top but low enough for R(t) to hold
//      those columns of least |d_j|, from the previous criterion's
//      solution (measured: Cbc closed the search at the root from it and
//      stalled for minutes from the first solve's better solution, or
//      none): its optimum v is the answer when no value between v and t
//      is possible (v >= t - 1 for an integral objective).
//   3. Otherwise a solve over R(best + step), which holds every solution
//      better than the best found, from the best, is exact.
//   Before steps 2 and 3, when a solution is known, cuts tighten the
//   relaxation for the solutions better than it (see
//   SiftedRelaxation::Tighten): the bound then holds for those only,
//   which is all the steps ask, and often proves the best optimal.
class ReducedSolve {
public:
    // How the reduced solve ended.
    struct Outcome {
        enum class Ending {
            // `cbc` holds the answer (or why there is none: the clock).
            Solved,
            // The relaxation did not solve.
            RelaxationUnsolved,
            // The relaxation leaves most columns within reach.
            MostColumnsInReach,
            // The solve over the target's columns found no solution.
            NothingFound,
        };
        Ending ending;
        std::unique_ptr<CbcModel> cbc;
    };

    // kept: the model columns to solve over (ascending); start: a solution
    // over all model columns, or empty.  nearest: how many columns of least
    // reduced cost the first solve takes (0: twenty per row, at least a
    // fiftieth of the columns); without firstSolve that solve is skipped.
    // The relaxation and its cuts stop at the deadline (the driver's solves
    // have their own limits).
    ReducedSolve(const CoinProgramme& model, double sign, CoinCbcDriver& driver, const std::vector<int>& kept,
                 const std::vector<double>& start, int nearest, bool firstSolve, Deadline deadline);
    ~ReducedSolve();
    ReducedSolve(const ReducedSolve&) = delete;
    ReducedSolve& operator=(const ReducedSolve&) = delete;

    // Solved: the caller takes cbc as the answer; any other ending: the
    // caller solves over every kept column.
    Outcome Solve();

private:
    // The criterion in its maximising form over the kept columns, and the
    // start's columns and value in it.
    void MaximisingForm();
    // Solves the relaxation and sets the bound and the margins from it.
    bool SolveRelaxation();
    // The highest value a solution may have under the bound.
    double Highest() const;
    // The kept columns within the gap of `target`, of `extra` and of the
    // best solution.
    std::vector<int> Within(double target, const std::vector<int>& extra);
    // The relaxation's working columns and the kept ones of least |d_j|,
    // or none when they make up most of the kept columns; `nearestGap` is
    // the largest |d_j| among them.
    std::vector<int> NearestColumns(double& nearestGap) const;
    // Solves over the columns from `from`; keeps the solution found when it
    // beats the best.  A solve that reaches `top` has found an optimum,
    // proven or not: the search ends there.
    std::unique_ptr<CbcModel> SolveOver(const std::vector<int>& columns, const std::vector<double>& from,
                                        const char* what, bool exhaustive);
    // Tightens the relaxation for the solutions better than the best; true
    // when the bound then proves the best optimal.
    bool BoundProvesBest();
    // The best found, once proven optimal, is the answer of a solve over its
    // own columns (Cbc needs one at least: with none chosen, any other is as
    // good, as nothing beats the best).
    std::unique_ptr<CbcModel> AnswerBest();

    const CoinProgramme& model_;
    const double sign_;
    CoinCbcDriver& driver_;
    const std::vector<int>& kept_;
    const std::vector<double>& start_;
    const int nearestColumns_;
    const bool firstSolve_;
    const Deadline deadline_;
    const int all_;

    std::vector<double> objective_;
    std::vector<double> upper_;
    bool integral_ = true;
    std::vector<int> startColumns_;
    std::unique_ptr<SiftedRelaxation> relaxation_;
    double bound_ = 0.0;
    // `margin_` widens the reach of the reduced costs; an integral
    // objective's values are compared exactly (solutions are rounded to
    // 0/1), others within the margin.
    double margin_ = 0.0;
    double step_ = 0.0;
    double tolerance_ = 0.0;
    double top_ = 0.0;
    std::vector<double> best_;
    double bestValue_;
    std::vector<char> taken_;
};

#endif
