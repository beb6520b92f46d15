#ifndef COIN_ROW_CHECKED_SOLVE_H
#define COIN_ROW_CHECKED_SOLVE_H

#include <functional>
#include <vector>

#include "coin/ExactRowSearch.h"
#include "coin/SolveOutcome.h"

class CoinPackedMatrix;

// The one way a 0/1 programme whose rows may hold an earlier criterion's
// weights is solved by Cbc, for the Concert-style layer and the coin
// back-end's Cbc driver alike: each brings its own search, the sequence and
// the check of every solution are here, so that neither hands back a
// solution that breaks a row.
//
// 1. The setting's search under Clp's usual primal tolerance; its solution
//    is taken when it meets every row within the round-off of its sums
//    (RowScaling::RowsHold).
// 2. Otherwise, unless the time is up, the same search under the strict
//    tolerance (kStrictPrimalFeasibility), its solution checked alike.
// 3. Otherwise the exact search under one fine row (ExactRowSearch), where
//    the setting offers it; its answer is handed to the setting as a
//    search of its own, and checked once more.
// A search the time limit stopped ends the sequence as the limit; a
// solution that breaks a row is never an answer: where nothing decides the
// programme, the strict search's verdict stands when it found no solution,
// and "no verdict" (SolveOutcome::Unknown) when its only solution breaks a
// row.
class RowCheckedSolve {
public:
    // What one search of the setting found: its best solution, each integer
    // column at its integer (empty when none), and how the search ended.
    struct Found {
        std::vector<double> values;
        SolveOutcome outcome = SolveOutcome::Unknown;
    };
    // Which of the setting's searches is the answer.
    enum class Step {
        First,   // the search under the usual tolerance
        Strict,  // the search under the strict one
        Exact,   // the exact search's solution as the setting's search
        None,    // none: the outcome alone is the answer (the time limit,
                 // the exact search's proof that there is no solution, or
                 // no verdict)
    };
    struct Answer {
        Step step = Step::None;
        // values: a solution that meets every row, or empty; outcome: how
        // the step ended.  Only Step::None carries an outcome of its own.
        Found found;
    };
    struct Steps {
        // The setting's search under Clp's given primal tolerance.
        std::function<Found(double primalTolerance)> search;
        // The exact search of the programme; empty where the setting has no
        // programme of its form (not every column 0/1).
        std::function<ExactRowSearch::Answer()> exact;
        // The exact search's solution as a search of the setting.
        std::function<Found(const std::vector<double>& values)> adopt;
        // Whether the run's time is up.
        std::function<bool()> expired;
    };

    // The programme's rows, scaled (RowScaling), as the searches see them,
    // and its integer columns.
    RowCheckedSolve(const CoinPackedMatrix& scaled, const std::vector<double>& rowLower,
                    const std::vector<double>& rowUpper, const std::vector<int>& integers)
        : scaled_(scaled), rowLower_(rowLower), rowUpper_(rowUpper), integers_(integers) {}

    Answer Run(const Steps& steps) const;
    // Whether the values are a solution: every integer column at an integer
    // (Cbc's driver has been seen to call a fractional point optimal), every
    // row met.
    bool Holds(const std::vector<double>& values) const;

private:
    const CoinPackedMatrix& scaled_;
    const std::vector<double>& rowLower_;
    const std::vector<double>& rowUpper_;
    const std::vector<int>& integers_;
};

#endif
