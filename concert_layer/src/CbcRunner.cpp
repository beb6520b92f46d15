/*
 * Turns the modelling layer's environment and model into a column-ordered problem and solves it
 * with Clp or Cbc under one deadline. Run keeps a fixed order: rows, objective, a column count
 * that sizes the arrays, then the columns, which also scale the rows. After that comes one linear
 * solve, a branch-and-cut solve, or, for integer models, the row-checked sequence of
 * RowCheckedSolve, and finally the objective value is worked out again from the coefficients.
 * Every solve writes its status, reason and values into the shared result_ and its outcome into
 * outcome_, which the sequence reads back after each call.
 */
#include "CbcRunner.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CbcHeuristic.hpp"
#include "CbcHeuristicFPump.hpp"
#include "CbcHeuristicLocal.hpp"
#include "CbcModel.hpp"
#include "CoinFinite.hpp"
#include "CglClique.hpp"
#include "CglGomory.hpp"
#include "CglKnapsackCover.hpp"
#include "coin/GuardedZeroHalf.h"
#include "OsiClpSolverInterface.hpp"
#include "StreamMessageHandler.h"
#include "coin/CoinQuiet.h"
#include "coin/CoinStatus.h"
#include "coin/CoinValues.h"
#include "coin/ExactRowSearch.h"
#include "coin/RowCheckedSolve.h"
#include "coin/RowScaling.h"
#include "coin/ValueTolerances.h"

namespace {

constexpr const char* kTimeLimitReason = "the time limit was reached before any solution was found";
constexpr const char* kInfeasibleReason = "the model is proven to be infeasible";
constexpr const char* kUnboundedReason = "the model is infeasible or unbounded";
constexpr const char* kAbandonedReason = "the solver abandoned the search";
// Given with Error status when the row-checked sequence ends with neither a solution nor a proof
// of none.
constexpr const char* kBrokenRowReason = "the solution found breaks a row beyond the solver's tolerances";

}  // namespace

// The deadline is taken at construction, so every later solve, strict and exact ones included,
// shares one time limit.
CbcRunner::CbcRunner(const concert::EnvData& env, const concert::ModelData& model, double timeLimit)
    : env_(env), model_(model), limit_(Deadline::In(timeLimit)) {}

concert::SolveResult CbcRunner::Run(const concert::EnvData& env, const concert::ModelData& model, std::ostream* out,
                                    double timeLimit) {
    CbcRunner runner(env, model, timeLimit);
    // ExtractRows fills rowOfRange_ and ExtractObjective sets objective_; CountColumns needs both
    // to decide which variables are linked, and ExtractColumns needs the counts it makes.
    runner.ExtractRows();
    runner.ExtractObjective();
    runner.CountColumns();
    runner.ExtractColumns();
    if (runner.result_.columns == 0) {
        // Returned before EvaluateObjective: the objective value is set to the constant directly,
        // and values stay empty.
        runner.SolveWithoutColumns();
        return runner.result_;
    }

    StreamMessageHandler handler(out);
    // Models without integer columns get a single linear solve; only integer models go through the
    // row check.
    if (runner.integers_.empty()) {
        runner.Solve(handler, kPrimalFeasibility);
    } else {
        runner.SolveCheckingRows(handler);
    }
    // Left as it is when the solve found no values.
    runner.EvaluateObjective();
    return runner.result_;
}

// An integer solution that misses a row by more than the round-off of its
// sum, or a proof that there is none, may rest on the usual tolerance: the
// model is solved again under the strict one, then, where it is of that
// form, by the exact search under one fine row (RowCheckedSolve); a
// solution that still breaks a row is no solution.
void CbcRunner::SolveCheckingRows(StreamMessageHandler& handler) {
    // Copies of result_ after each search, because later solves overwrite result_ and the chosen
    // step's full result must be restored.
    concert::SolveResult first, strict;
    RowCheckedSolve::Steps steps;
    steps.search = [this, &handler, &first, &strict](double tolerance) {
        // A successful solve sets status and values but not reason, so clearing here keeps an
        // earlier search's reason from surviving.
        SetNoSolution(IloCplex::Unknown, "");
        Solve(handler, tolerance);
        (tolerance == kPrimalFeasibility ? first : strict) = result_;
        // outcome_ is what SolveInteger recorded for this search, a time limit at the root
        // included.
        return RowCheckedSolve::Found{result_.values, outcome_};
    };
    // Only a model of 0/1 columns is of the exact search's form.
    if (integers_.size() == static_cast<std::size_t>(result_.columns)) {
        // Left empty otherwise; RowCheckedSolve then ends on the strict search.
        steps.exact = [this, &handler] { return SearchExactly(handler); };
    }
    steps.adopt = [](const std::vector<double>& values) {
        // The exact values are marked Optimal without a solve; RowCheckedSolve still checks them
        // against the rows.
        return RowCheckedSolve::Found{values, SolveOutcome::Optimal};
    };
    steps.expired = [this] { return limit_.Expired(); };
    // matrix_, rowLower_ and rowUpper_ are the scaled rows, so the check works in the same units
    // as the solves.
    const RowCheckedSolve::Answer answer = RowCheckedSolve(matrix_, rowLower_, rowUpper_, integers_).Run(steps);
    switch (answer.step) {
        case RowCheckedSolve::Step::First:
            result_ = first;
            break;
        case RowCheckedSolve::Step::Strict:
            result_ = strict;
            break;
        case RowCheckedSolve::Step::Exact:
            // result_ holds whatever the exact search's last programme left, so status and reason
            // are overwritten along with the values.
            result_.status = IloCplex::Optimal;
            result_.reason = "";
            result_.values = answer.found.values;
            break;
        case RowCheckedSolve::Step::None:
            // TimeLimit maps to Unknown and Infeasible to Infeasible; anything else, such as a
            // solution that still breaks a row or an undecided search, becomes Error.
            if (answer.found.outcome == SolveOutcome::TimeLimit) {
                SetNoSolution(IloCplex::Unknown, kTimeLimitReason);
            } else if (answer.found.outcome == SolveOutcome::Infeasible) {
                SetNoSolution(IloCplex::Infeasible, kInfeasibleReason);
            } else {
                SetNoSolution(IloCplex::Error, kBrokenRowReason);
            }
            break;
    }
}

void CbcRunner::Solve(StreamMessageHandler& handler, double primalTolerance) {
    // A fresh interface for each solve, so nothing from an earlier solve carries over.
    auto clp = std::make_unique<OsiClpSolverInterface>();
    CoinQuiet::Route(*clp, handler);
    Load(*clp);
    // Set after Load, on the loaded problem.
    clp->setDblParam(OsiPrimalTolerance, primalTolerance);
    if (integers_.empty()) {
        SolveLinear(*clp);
    } else {
        // assignSolver(solver, true) makes CbcModel delete the interface, so the unique_ptr must
        // let go of it.
        OsiSolverInterface* solver = clp.release();  // Cbc takes it over
        SolveInteger(solver, handler);
    }
}

// The model, of 0/1 columns, under an earlier criterion's row of weights
// too fine for Clp, decided without that row in the linear programmes.
ExactRowSearch::Answer CbcRunner::SearchExactly(StreamMessageHandler& handler) {
    ExactRowSearch::Programme programme{matrix_,   rowLower_, rowUpper_,      rowShift_,
                                        colLower_, colUpper_, objectiveCoefs_};
    if (!maximise_) {
        // The programme is always maximised, so a minimising objective is negated: minimising 3x
        // becomes maximising -3x.
        for (double& coefficient : programme.objective) coefficient = -coefficient;
    }
    return ExactRowSearch::Run(
        programme, [this, &handler](const ExactRowSearch::Programme& each) { return SolveProgramme(each, handler); });
}

ExactRowSearch::Outcome CbcRunner::SolveProgramme(const ExactRowSearch::Programme& programme,
                                                  StreamMessageHandler& handler) {
    auto clp = std::make_unique<OsiClpSolverInterface>();
    CoinQuiet::Route(*clp, handler);
    clp->loadProblem(programme.matrix, programme.colLower.data(), programme.colUpper.data(), programme.objective.data(),
                     programme.rowLower.data(), programme.rowUpper.data());
    clp->setInteger(integers_.data(), static_cast<int>(integers_.size()));
    // Always maximise, to match the negation in SearchExactly.
    clp->setObjSense(-1.0);
    clp->setDblParam(OsiPrimalTolerance, kPrimalFeasibility);
    // Cleared so that a programme with no solution hands back empty values and not the previous
    // programme's.
    SetNoSolution(IloCplex::Unknown, "");
    OsiSolverInterface* solver = clp.release();  // Cbc takes it over
    SolveInteger(solver, handler);
    // Only a finished search counts as proof; Feasible, stopped by the time limit, does not.
    const bool proven = result_.status == IloCplex::Optimal || result_.status == IloCplex::Infeasible;
    return {result_.values, proven};
}

void CbcRunner::ExtractRows() {
    // Indexed by environment range id; -1 marks a range outside the model.
    rowOfRange_.assign(env_.ranges.size(), -1);
    for (int id : model_.ranges) {
        const concert::RangeData& range = env_.ranges[static_cast<std::size_t>(id)];
        // The >= 0 test skips a row added twice, so rows are numbered in the order they were first
        // added.
        if (range.ended || rowOfRange_[static_cast<std::size_t>(id)] >= 0) {
            continue;
        }
        rowOfRange_[static_cast<std::size_t>(id)] = result_.rows++;
        rowLower_.push_back(CoinValues::SolverBound(range.lower));
        rowUpper_.push_back(CoinValues::SolverBound(range.upper));
    }
}

void CbcRunner::ExtractObjective() {
    objective_ = model_.objective;
    // An ended objective is treated as none; constant_ and maximise_ then keep their defaults.
    if (objective_ >= 0 && env_.objectives[static_cast<std::size_t>(objective_)].ended) {
        objective_ = -1;
    }
    if (objective_ >= 0) {
        const concert::ObjectiveData& data = env_.objectives[static_cast<std::size_t>(objective_)];
        constant_ = data.constant;
        maximise_ = data.sense == IloObjective::Maximize;
    }
}

void CbcRunner::CountColumns() {
    // Indexed by variable id; -1 marks a variable that gets no column.
    result_.columnOfVar.assign(env_.vars.size(), -1);
    for (std::size_t v = 0; v < env_.vars.size(); ++v) {
        const concert::VarData& var = env_.vars[v];
        if (var.ended) {
            continue;
        }
        // A zero coefficient in a model row still links the variable but adds no entry, so such a
        // variable gets an empty column.
        bool linked = objective_ >= 0 && var.objective == objective_;
        const std::size_t end = var.firstEntry + static_cast<std::size_t>(var.entryCount);
        for (std::size_t e = var.firstEntry; e < end; ++e) {
            if (rowOfRange_[static_cast<std::size_t>(env_.entryRanges[e])] >= 0) {
                linked = true;
                // This count must match ExtractColumns' filter (model row and nonzero value),
                // because the index and element arrays are sized from it.
                nonZeros_ += env_.entryValues[e] != 0.0 ? 1 : 0;
            }
        }
        if (linked) {
            result_.columnOfVar[v] = result_.columns++;
        }
    }
}

void CbcRunner::ExtractColumns() {
    const auto columns = static_cast<std::size_t>(result_.columns);
    // columns + 1 starts: the last one closes the final column.
    std::unique_ptr<CoinBigIndex[]> starts(new CoinBigIndex[columns + 1]);
    std::unique_ptr<int[]> lengths(new int[columns]);
    std::unique_ptr<int[]> indices(new int[static_cast<std::size_t>(nonZeros_)]);
    std::unique_ptr<double[]> elements(new double[static_cast<std::size_t>(nonZeros_)]);
    colLower_.reserve(columns);
    colUpper_.reserve(columns);
    objectiveCoefs_.reserve(columns);
    CoinBigIndex next = 0;
    for (std::size_t v = 0; v < env_.vars.size(); ++v) {
        const int column = result_.columnOfVar[v];
        if (column < 0) {
            continue;
        }
        const concert::VarData& var = env_.vars[v];
        // Columns are numbered in variable order, so entries fill the arrays contiguously and the
        // starts ascend.
        starts[static_cast<std::size_t>(column)] = next;
        const std::size_t end = var.firstEntry + static_cast<std::size_t>(var.entryCount);
        for (std::size_t e = var.firstEntry; e < end; ++e) {
            const int row = rowOfRange_[static_cast<std::size_t>(env_.entryRanges[e])];
            if (row >= 0 && env_.entryValues[e] != 0.0) {
                indices[static_cast<std::size_t>(next)] = row;
                elements[static_cast<std::size_t>(next)] = env_.entryValues[e];
                ++next;
            }
        }
        lengths[static_cast<std::size_t>(column)] = next - starts[static_cast<std::size_t>(column)];
        colLower_.push_back(CoinValues::SolverBound(var.lower));
        colUpper_.push_back(CoinValues::SolverBound(var.upper));
        // Only variables of the solved objective get a coefficient; every other variable gets 0.
        objectiveCoefs_.push_back(objective_ >= 0 && var.objective == objective_ ? var.objectiveCoef : 0.0);
        // Int and Bool both become integer columns.
        if (var.type != IloNumVar::Float) {
            integers_.push_back(column);
        }
    }
    starts[columns] = next;
    // With no column, matrix_ is left unassigned and the unique_ptrs free the arrays; Run then
    // goes to SolveWithoutColumns.
    if (columns == 0) {
        return;
    }
    // Scaled before the matrix is built, so that the matrix and rowLower_ and rowUpper_ share one
    // scale.
    ScaleRows(indices.get(), elements.get(), next);
    // assignMatrix takes ownership of the arrays, so the unique_ptrs release them.
    CoinBigIndex* startArray = starts.release();
    int* lengthArray = lengths.release();
    int* indexArray = indices.release();
    double* elementArray = elements.release();
    matrix_.assignMatrix(true, result_.rows, result_.columns, nonZeros_, elementArray, indexArray, startArray,
                         lengthArray);
}

// Rows of weights are scaled so that the solvers' tolerances are shares of
// each row (RowScaling).
void CbcRunner::ScaleRows(const int* indices, double* elements, CoinBigIndex count) {
    // The per-row shifts are kept in rowShift_ for the exact search's programme.
    rowShift_ = RowScaling::Apply(result_.rows, count, indices, elements, rowLower_.data(), rowUpper_.data());
}

void CbcRunner::SolveWithoutColumns() {
    // Nothing to choose: the model holds when every row admits 0.
    if (!CoinValues::ZeroMeetsRows(rowLower_.data(), rowUpper_.data(), result_.rows)) {
        SetNoSolution(IloCplex::Infeasible, kInfeasibleReason);
        return;
    }
    result_.status = IloCplex::Optimal;
    result_.objectiveValue = constant_;
}

void CbcRunner::Load(OsiClpSolverInterface& clp) const {
    clp.loadProblem(matrix_, colLower_.data(), colUpper_.data(), objectiveCoefs_.data(), rowLower_.data(),
                    rowUpper_.data());
    if (!integers_.empty()) {
        clp.setInteger(integers_.data(), static_cast<int>(integers_.size()));
    }
    // -1 maximises and 1 minimises.
    clp.setObjSense(maximise_ ? -1.0 : 1.0);
}

void CbcRunner::SetNoSolution(IloCplex::Status status, const char* reason) {
    result_.status = status;
    result_.reason = reason;
    // Empty values are what EvaluateObjective and the row-checked sequence take as no solution.
    result_.values.clear();
}

void CbcRunner::SolveLinear(OsiClpSolverInterface& clp) {
    limit_.Bound(clp);
    clp.initialSolve();
    // Only Optimal yields values; a stop maps to the time limit reason.
    switch (CoinStatus::Of(clp)) {
        case SolveOutcome::Stopped:
            SetNoSolution(IloCplex::Unknown, kTimeLimitReason);
            break;
        case SolveOutcome::Optimal: {
            result_.status = IloCplex::Optimal;
            const double* values = clp.getColSolution();
            result_.values.assign(values, values + result_.columns);
            break;
        }
        case SolveOutcome::Infeasible:
            SetNoSolution(IloCplex::Infeasible, kInfeasibleReason);
            break;
        case SolveOutcome::Unbounded:
            SetNoSolution(IloCplex::InfeasibleOrUnbounded, kUnboundedReason);
            break;
        default:
            SetNoSolution(IloCplex::Error, kAbandonedReason);
            break;
    }
}

// Branch and cut.  Cut generators and heuristics are the usual ones for
// packing problems; cliques are found among the rows as given.  Probing is
// left out: on a few hundred thousand columns one root pass of it takes
// longer than the whole search and overruns any time limit.
void CbcRunner::SolveInteger(OsiSolverInterface*& solver, StreamMessageHandler& handler) {
    CbcModel model;
    model.assignSolver(solver, true);
    CoinQuiet::Route(model, handler);

    CglGomory gomory;
    // Caps the length of Gomory cuts at 300 entries.
    gomory.setLimit(300);
    CglKnapsackCover knapsack;
    CglClique clique;
    clique.setStarCliqueReport(false);  // both reports print to stdout
    clique.setRowCliqueReport(false);
    GuardedZeroHalf zeroHalf;
    model.addCutGenerator(&gomory, -1, "Gomory");
    model.addCutGenerator(&knapsack, -1, "Knapsack");
    model.addCutGenerator(&clique, -1, "Clique");
    model.addCutGenerator(&zeroHalf, -1, "ZeroHalf");

    CbcRounding rounding(model);
    model.addHeuristic(&rounding);
    CbcHeuristicFPump pump(model);
    model.addHeuristic(&pump);
    CbcHeuristicLocal local(model);
    model.addHeuristic(&local);

    // The root relaxation counts against the limit too.
    if (!limit_.SolveRoot(model)) {
        outcome_ = SolveOutcome::TimeLimit;
        SetNoSolution(IloCplex::Unknown, kTimeLimitReason);
        return;
    }
    model.branchAndBound();

    // With an incumbent the outcome is a solution whatever stopped the
    // search.
    const double* best = model.bestSolution();
    const SolveOutcome outcome = CoinStatus::Of(model);
    outcome_ = outcome;
    // With an incumbent, Optimal is reported only when the search finished; any other stop gives
    // Feasible.
    if (best) {
        result_.status = outcome == SolveOutcome::Optimal ? IloCplex::Optimal : IloCplex::Feasible;
        result_.values.assign(best, best + result_.columns);
        // integer columns within the tolerance are reported at the integer
        const double tolerance = model.getIntegerTolerance();
        for (int j : integers_) {
            double& value = result_.values[static_cast<std::size_t>(j)];
            // For example, 0.9999999 within the tolerance is reported as 1.
            value = CoinValues::Integral(value, tolerance);
        }
        return;
    }
    // Without an incumbent the outcome alone decides the status.
    switch (outcome) {
        case SolveOutcome::Unbounded:
            SetNoSolution(IloCplex::InfeasibleOrUnbounded, kUnboundedReason);
            break;
        case SolveOutcome::Infeasible:
            SetNoSolution(IloCplex::Infeasible, kInfeasibleReason);
            break;
        case SolveOutcome::TimeLimit:
            SetNoSolution(IloCplex::Unknown, kTimeLimitReason);
            break;
        default:
            SetNoSolution(IloCplex::Error, kAbandonedReason);
            break;
    }
}

void CbcRunner::EvaluateObjective() {
    if (result_.values.empty()) {
        return;
    }
    // Worked out again from the objective coefficients, which are not scaled, and from the rounded
    // values, constant included.
    double value = constant_;
    for (std::size_t j = 0; j < objectiveCoefs_.size(); ++j) {
        value += objectiveCoefs_[j] * result_.values[j];
    }
    result_.objectiveValue = value;
}
