#ifndef KIDNEY_COIN_COLUMN_FILTER_H
#define KIDNEY_COIN_COLUMN_FILTER_H

#include <vector>

#include "coin/Deadline.h"

class CoinKidneyModel;

// Keeps the later criteria of a run small.  Each row r left by a finished
// criterion demands a.x >= b (or <= b).  The linear relaxation of
// max a.x (min for <=) under the model's rows before r, solved by sifting
// (SiftedRelaxation), gives a bound z and reduced costs d; every 0/1
// solution that meets the row satisfies sum |d_j| x_j <= |z - b| over the
// columns of negative reduced cost, so a column whose |d_j| exceeds that gap
// is 0 in every such solution.  Those columns are found once
// per row and column set (the row keeps them, KidneyConstraint::SetExclusions)
// and left out of every later model over the same columns: they cannot
// change any later optimum.  The columns the rows before left out stay at 0
// in the relaxation.
//
// A row that every 0/1 solution meets (or without coefficients) is not
// relaxed; a relaxation that does not solve, or a row its
// relaxation cannot meet, excludes nothing.  Past the deadline no row is
// relaxed and none keeps what was found for it.
class CoinColumnFilter {
public:
    // Needs a built model.
    explicit CoinColumnFilter(const CoinKidneyModel& model, Deadline deadline = Deadline())
        : model_(model), deadline_(deadline) {}
    virtual ~CoinColumnFilter() = default;
    CoinColumnFilter(const CoinColumnFilter&) = delete;
    CoinColumnFilter& operator=(const CoinColumnFilter&) = delete;

    // Finds the exclusions of every row that has none yet, in row order, and
    // answers the columns that remain, ascending.  The relaxations start
    // from the given columns: a solution that meets every row (the previous
    // criterion's) makes sifting quickest; any columns will do.
    std::vector<int> KeptColumns(const std::vector<int>& start = {});

private:
    const CoinKidneyModel& model_;
    const Deadline deadline_;
};

#endif
