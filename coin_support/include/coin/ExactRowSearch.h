#ifndef COIN_EXACT_ROW_SEARCH_H
#define COIN_EXACT_ROW_SEARCH_H

#include <functional>
#include <vector>

#include "CoinPackedMatrix.hpp"

// An earlier criterion's row of large weights whose solutions differ by a
// few hundred in 1e12 (1e-9 of the row) lies beyond what Clp can decide:
// under its usual tolerance a solution short of the row passes, under the
// strict one (RowScaling) it may call the programme infeasible, which a
// later criterion's programme never is (the earlier criterion's solution
// meets every row).  Where the criterion counts (its coefficients are
// whole numbers) and one such fine row stands in the way, Run decides the
// criterion exactly with the fine row out of the linear programmes' way:
//
// 1. the programme with the fine row widened by kWidenedRow (a relaxation)
//    is solved; its optimum v bounds the criterion, and a solution that
//    meets the exact rows is the answer;
// 2. otherwise the fine row's own sum is maximised (minimised for an
//    at-most row) over the solutions of value v or more: these are solved
//    as the earlier criterion itself was, whose values Cbc tells apart; if
//    the best meets the fine row it is the answer (its value is v);
// 3. otherwise no solution of value v meets the fine row, the relaxation
//    is bounded to v - 1, and the search goes on from 1.
class ExactRowSearch {
public:
    // A programme over 0/1 columns: rows scaled by RowScaling (row r times
    // 2^shift[r]), the objective in its maximising form.
    struct Programme {
        CoinPackedMatrix matrix;  // column-ordered
        std::vector<double> rowLower, rowUpper;
        std::vector<int> shift;
        std::vector<double> colLower, colUpper;
        std::vector<double> objective;
    };
    // What one search of a programme (its maximising form) found: its best
    // solution, each column at its integer (empty when none), and whether
    // the search ended with a proof of optimality or infeasibility.
    struct Outcome {
        std::vector<double> values;
        bool proven = false;
    };
    using Solve = std::function<Outcome(const Programme&)>;

    enum class Verdict {
        Solved,      // values: an optimal solution that meets every row
        Infeasible,  // the widened programme has no solution
        Undecided,   // not of the form above, or the solver could not say
    };
    struct Answer {
        Verdict verdict = Verdict::Undecided;
        std::vector<double> values;
    };

    static Answer Run(const Programme& programme, const Solve& solve);

private:
    // The one fine row of the programme: a row with a coefficient or a
    // finite bound that is not a count (a whole number of at most a million)
    // in its own units; -1 when there is none or more than one.
    static int FineRow(const Programme& programme);
    // Whether every objective coefficient is a count.
    static bool Counts(const Programme& programme);
};

#endif
