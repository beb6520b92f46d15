#ifndef KIDNEY_COIN_KIDNEY_ALGORITHM_H
#define KIDNEY_COIN_KIDNEY_ALGORITHM_H

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Solver.h"

class CbcModel;
class CoinKidneyModel;
class CoinMessageHandler;
class OsiClpSolverInterface;

// Solves a built CoinKidneyModel with Cbc under the run's timer and turns
// the chosen columns into the result.  The only back-end bounded by the run
// timer: each solve gets the seconds the earlier criteria left (wall clock).
//
// The programme is loaded into Clp and solved by branch and cut through
// Cbc's standard driver (preprocessing, primal heuristics and the cut
// generators Gomory, clique, zero-half, probing and knapsack cover), started
// from the previous criterion's solution, which every later criterion's rows
// keep feasible.  Nothing the libraries print reaches standard output.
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
    // bounds the solve by the seconds left (none without a limit).
    virtual void SetLimits(CbcModel& cbc);
    // Columns above 0.5: the cycles into the result, the altruistic ones into
    // the count of unused altruistic donors.
    virtual void ExtractSolution(const CbcModel& cbc);

    // The previous criterion's result (the data store's last result) as
    // column values, or an empty vector when there is none or a cycle of it
    // is not a column of the model.  Needs a built model.
    std::vector<double> StartingSolution() const;
    // Solves over at least this many columns first solve over the columns
    // within reach of the relaxation's bound (see SolveReduced); fewer are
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
    // One run of Cbc's driver on the loaded problem with the given settings,
    // from the given solution (none when empty).
    std::unique_ptr<CbcModel> Solve(const OsiClpSolverInterface& solver, const std::vector<std::string>& settings,
                                    const std::vector<double>& start);
    // Solves the criterion over the given model columns (ascending) from the
    // given solution over all model columns (none when empty, or when it
    // chooses a column left out); columns_ becomes the given columns.  A
    // search that is not `exhaustive` stops after the first few hundred
    // nodes, with the best solution found so far, and so does one whose
    // solution then reaches `enough` (the criterion in its maximising form).
    std::unique_ptr<CbcModel> SolveOver(const std::vector<int>& columns, const std::vector<double>& start,
                                        bool exhaustive = true,
                                        double enough = std::numeric_limits<double>::infinity());
    // Reduced-cost fixing on the criterion itself: the relaxation over the
    // kept columns (sifted) bounds every solution, and a column whose
    // reduced cost exceeds the gap between that bound and a value known or
    // expected to be reached cannot be in a solution of that value.  Solves
    // over the columns within the gap of the expected value, then, only when
    // that falls short, within the gap of the value reached.  Null when the
    // relaxation does not solve or leaves most columns in reach: the caller
    // solves over every kept column.
    std::unique_ptr<CbcModel> SolveReduced(const std::vector<int>& kept, const std::vector<double>& start);

    std::shared_ptr<CoinKidneyModel> model_;
    // The model's columns the solve works on, ascending (see CoinColumnFilter).
    std::vector<int> columns_;
    // Keeps the libraries' messages to themselves; lives as long as the
    // models that were handed it.
    std::unique_ptr<CoinMessageHandler> handler_;
    // Seconds the solve may take; negative for no limit.
    double secondsLimit_ = -1.0;
    int reductionThreshold_ = kDefaultReductionThreshold;
    int nearestColumns_ = 0;
    bool firstSolve_ = true;
};

#endif
