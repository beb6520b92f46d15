/*
 * Runs Cbc branch and bound over the 0-1 programme that a CBCHeuristicModel has built, and turns
 * the best solution it finds into this algorithm's result. Run needs a model. It gives up early
 * when no time is left, when the model stopped building or when the model has no integer columns.
 * Otherwise it loads the model's matrix, bounds and objective into a Clp solver and attaches cut
 * generators. It then solves the root within the time limit and branches. On an optimal outcome
 * ExtractSolution records the objective and the chosen cycles; any other outcome is only worded
 * for the log by StatusText or TimeLimitText.
 */
#include "CBCHeuristicAlgorithm.h"

#include "CBCHeuristicModel.h"
#include "CbcModel.hpp"
#include "CglClique.hpp"
#include "CglGomory.hpp"
#include "CglKnapsackCover.hpp"
#include "CglProbing.hpp"
#include "coin/GuardedZeroHalf.h"
#include "OsiClpSolverInterface.hpp"
#include "coin/CoinQuiet.h"
#include "coin/CoinStatus.h"
#include "coin/CoinTimeLimit.h"
#include "coin/CoinValues.h"
#include "cycles/CycleListUtils.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "coin/StdoutSilencer.h"
#include "input/InputData.h"

void CBCHeuristicAlgorithm::Run() {
    if (!model_) {
        throw KidneyException("You must set the model before calling Run");
    }
    // Reset first, so that an early return never leaves an earlier run's solution reported as
    // found.
    found_ = false;
    if (timeLimitSecs_ == 0.0 || model_->Stopped() || model_->IntegerIndices().empty()) {
        KLOG(INFO) << "No time left for the heuristic";
        return;
    }
    OsiClpSolverInterface solver;
    CoinQuiet::Silence(solver);
    solver.loadProblem(model_->Matrix(), model_->ColumnLower().data(), model_->ColumnUpper().data(),
                       model_->ObjectiveCoefficients().data(), model_->RowLower().data(), model_->RowUpper().data());
    solver.setInteger(model_->IntegerIndices().data(), static_cast<int>(model_->IntegerIndices().size()));
    // Osi's sense: -1 maximises and 1 minimises.
    solver.setObjSense(model_->Maximise() ? -1.0 : 1.0);

    CbcModel cbc(solver);
    CglGomory gomory;
    gomory.setLimit(300);
    CglClique clique(false, true);
    clique.setMinViolation(0.1);
    clique.setStarCliqueReport(false);
    clique.setRowCliqueReport(false);
    GuardedZeroHalf zeroHalf;
    CglProbing probing;
    probing.setMaxProbeRoot(123);
    probing.setMaxProbe(123);
    probing.setMaxLookRoot(20);
    CglKnapsackCover knapsack;
    // The second argument is Cbc's frequency code for each generator; Gomory at 1 takes part at
    // every node.
    cbc.addCutGenerator(&gomory, 1, "Gomory");
    cbc.addCutGenerator(&clique, -99, "Clique");
    cbc.addCutGenerator(&zeroHalf, -1, "ZeroHalf");
    cbc.addCutGenerator(&probing, -98, "Probing");
    cbc.addCutGenerator(&knapsack, -1, "Knapsack");
    // A positive limit becomes a deadline that many seconds from now, and any negative limit
    // becomes a default Deadline with no end.
    const CoinTimeLimit limit(timeLimitSecs_ > 0.0 ? Deadline::In(timeLimitSecs_) : Deadline());
    if (limit.Limited()) {
        KLOG(DEBUG) << "Setting heuristic max running time to be " << timeLimitSecs_ << "s";
    }
    CoinQuiet::Silence(cbc);
    {
        // The silencer's scope covers both the root solve and the branching, so neither writes to
        // standard output.
        StdoutSilencer quiet;
        // The root relaxation and every later simplex solve count against
        // the limit too.
        if (!limit.SolveRoot(cbc)) {
            KLOG(INFO) << TimeLimitText();
            return;
        }
        cbc.branchAndBound(0);
    }
    // Both the optimal status and a stored best solution are required before the solution is read.
    if (CoinStatus::Of(cbc) == SolveOutcome::Optimal && cbc.bestSolution()) {
        ExtractSolution(cbc);
        return;
    }
    // Past the limit a stopped solve may look like infeasibility to Cbc: the
    // clock is the reason then.
    KLOG(INFO) << (limit.Expired() ? TimeLimitText() : StatusText(cbc));
}

std::string CBCHeuristicAlgorithm::TimeLimitText() const {
    // The cast truncates, so a limit of 2.7 s is reported as "2s".
    return "Time limit of " + std::to_string(static_cast<long>(timeLimitSecs_)) + "s reached in " + Name();
}

std::string CBCHeuristicAlgorithm::StatusText(const CbcModel& cbc) const {
    switch (CoinStatus::Of(cbc)) {
        case SolveOutcome::TimeLimit:
            return TimeLimitText();
        case SolveOutcome::Infeasible:
            return "Heuristic is proven to be infeasible.";
        case SolveOutcome::Unbounded:
            return "Heuristic is proven dual infeasible.";
        case SolveOutcome::SolutionLimit:
            return "Reached iteration limit.";
        case SolveOutcome::NodeLimit:
            return "Heuristic node limit.";
        default:
            return "No optimal solution found";
    }
}

void CBCHeuristicAlgorithm::ExtractSolution(const CbcModel& cbc) {
    found_ = true;
    ClearResult();
    // Column i of Cbc's solution is column i of the model, which is also entry i of
    // model_->Cycles().
    const double* x = cbc.bestSolution();
    const auto& cycles = model_->Cycles();
    objectiveValue_ = 0.0;
    int unused = 0;
    const auto result = InternalResult();
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        // The objective sums every column's value times its coefficient, so unchosen columns near
        // zero still add their round-off.
        objectiveValue_ += x[i] * model_->ObjectiveCoefficients()[i];
        if (!CoinValues::Chosen(x[i])) continue;
        // A null entry marks an altruistic donor's own column, and choosing that column counts the
        // donor as unused.
        if (cycles[i]) {
            result->push_back(cycles[i]);
        } else {
            ++unused;
        }
    }
    SetNumUnusedAltruistics(unused);
    // The id mapper is optional, so the solution is still logged when no input data is set.
    const auto manager = GetInputData() ? GetInputData()->GetIdMapperManager() : nullptr;
    KLOG(DEBUG) << "Solution: " << CycleListUtils::ToText(*result, manager);
    KLOG(DEBUG) << "Unused altruistic: " << unused;
}
