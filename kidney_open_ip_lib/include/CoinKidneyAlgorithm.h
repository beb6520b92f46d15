#ifndef KIDNEY_COIN_KIDNEY_ALGORITHM_H
#define KIDNEY_COIN_KIDNEY_ALGORITHM_H

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Solver.h"
#include "coin/CoinTimeLimit.h"

class CbcModel;
class CoinKidneyModel;

// Solves a built CoinKidneyModel with Cbc under the run's timer and turns
// the chosen columns into the result.  The only back-end bounded by the run
// timer: each solve gets the seconds the earlier criteria left (wall clock).
//
// The programme is loaded into Clp and solved by branch and cut through
// Cbc's standard driver (CoinCbcDriver), over the columns the earlier rows
// leave possible (CoinColumnFilter), first over fewer when there are many
// (ReducedSolve), started from the previous criterion's solution, which
// every later criterion's rows keep feasible.
//
// A result that is not proven optimal ends the run: the StatusText of the
// solve is logged at "ERROR" and raised.
class CoinKidneyAlgorithm : public Solver {
public:
    CoinKidneyAlgorithm();
    ~CoinKidneyAlgorithm() override;

    // "(COIN) " and the finder context's name.
    std::string Name() const override { return FormatName("COIN"); }
    // Needs a built model (SetModel).
    void Run() override;
    std::shared_ptr<SolverModel> GetModel() const override;
    virtual void SetModel(std::shared_ptr<CoinKidneyModel> model) { model_ = std::move(model); }
    // Why a solve did not end proven optimal; the first of: the time limit,
    // proven infeasible, proven dual infeasible, the solution limit, the node
    // limit, otherwise "No optimal solution found".
    virtual std::string StatusText(const CbcModel& cbc) const;
    // With a timer: raises the time-limit error when no time is left, else
    // bounds the solve by the seconds left (none without a limit); answers
    // the limit set.
    virtual CoinTimeLimit SetLimits(CbcModel& cbc);
    // Columns above 0.5: the cycles into the result, the altruistic ones into
    // the count of unused altruistic donors.
    virtual void ExtractSolution(const CbcModel& cbc);

    // The previous criterion's result (the data store's last result) as
    // column values, or an empty vector when there is none or a cycle of it
    // is not a column of the model.  Needs a built model.
    std::vector<double> StartingSolution() const;
    // Solves over at least this many columns first solve over the columns
    // within reach of the relaxation's bound (see ReducedSolve); fewer are
    // solved whole.  `nearest` sets how many columns of least reduced cost
    // the first reduced solve takes (0: twenty per row, at least a fiftieth
    // of the columns); without `firstSolve` that solve is skipped, and the
    // proof starts from the previous criterion's solution.
    void SetReductionThreshold(int columns, int nearest = 0, bool firstSolve = true) {
        reductionThreshold_ = columns;
        nearestColumns_ = nearest;
        firstSolve_ = firstSolve;
    }
    static constexpr int kDefaultReductionThreshold = 50000;

private:
    std::string TimeLimitText() const;
    // 1 for a criterion that is maximised, -1 for one that is minimised:
    // the criterion's value times this is its maximising form.
    double MaximisingSign() const;
    // The answer when no column is left to choose from.
    void SolveWithoutColumns();
    // The previous criterion's solution when every column it chooses is
    // kept, else none.
    std::vector<double> UsableStart(const std::vector<double>& previous, const std::vector<int>& kept) const;

    std::shared_ptr<CoinKidneyModel> model_;
    // The model's columns the solve works on, ascending (see CoinColumnFilter).
    std::vector<int> columns_;
    int reductionThreshold_ = kDefaultReductionThreshold;
    int nearestColumns_ = 0;
    bool firstSolve_ = true;
};

#endif
