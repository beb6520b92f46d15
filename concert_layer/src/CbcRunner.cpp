#include "CbcRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "CbcHeuristic.hpp"
#include "CbcHeuristicFPump.hpp"
#include "CbcHeuristicLocal.hpp"
#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
#include "CglClique.hpp"
#include "CglGomory.hpp"
#include "CglKnapsackCover.hpp"
#include "CglZeroHalf.hpp"
#include "CoinFinite.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"
#include "StreamMessageHandler.h"

namespace {

constexpr double kNoTimeLimit = 1e75;
// Bounds at or beyond this are infinite for the solver.
constexpr double kInfiniteBound = 1e20;
// ClpModel::status() of a solve stopped by an iteration or time limit.
constexpr int kClpStopped = 3;
// Tolerance of the check of a model without columns (every row must hold 0).
constexpr double kFeasibilityTolerance = 1e-9;

double SolverBound(double bound) {
    if (bound >= kInfiniteBound) {
        return COIN_DBL_MAX;
    }
    if (bound <= -kInfiniteBound) {
        return -COIN_DBL_MAX;
    }
    return bound;
}

// The problem in Cbc's terms.
struct Extracted {
    std::vector<double> rowLower, rowUpper;
    std::vector<double> colLower, colUpper, objective;
    std::vector<int> integers;
    CoinPackedMatrix matrix;
    double constant = 0.0;
    bool maximise = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SetNoSolution(concert::SolveResult& result, IloCplex::Status status, const char* reason) {
    result.status = status;
    result.reason = reason;
    result.values.clear();
}

// Solves a problem without integer variables with Clp alone.
void SolveLinear(OsiClpSolverInterface& solver, concert::SolveResult& result) {
    solver.initialSolve();
    // Order matters: a stopped solve is neither optimal nor proven anything.
    if (solver.getModelPtr()->status() == kClpStopped) {
        SetNoSolution(result, IloCplex::Unknown,
                      "the time limit was reached before any solution was found");
    } else if (solver.isProvenOptimal()) {
        result.status = IloCplex::Optimal;
        const double* values = solver.getColSolution();
        result.values.assign(values, values + result.columns);
    } else if (solver.isProvenPrimalInfeasible()) {
        SetNoSolution(result, IloCplex::Infeasible, "the model is proven to be infeasible");
    } else if (solver.isProvenDualInfeasible()) {
        SetNoSolution(result, IloCplex::InfeasibleOrUnbounded,
                      "the model is infeasible or unbounded");
    } else {
        SetNoSolution(result, IloCplex::Error, "the solver abandoned the search");
    }
}

// Branch and cut.  Cut generators and heuristics are the usual ones for
// packing problems; cliques are found among the rows as given.  Probing is
// left out: on a few hundred thousand columns one root pass of it takes
// longer than the whole search and overruns any time limit.
void SolveInteger(OsiSolverInterface*& solver, const std::vector<int>& integers,
                  StreamMessageHandler& handler, double timeLimit,
                  std::chrono::steady_clock::time_point start, concert::SolveResult& result) {
    CbcModel model;
    model.assignSolver(solver, true);
    model.passInMessageHandler(&handler);
    model.setLogLevel(handler.logLevel());

    CglGomory gomory;
    gomory.setLimit(300);
    CglKnapsackCover knapsack;
    CglClique clique;
    clique.setStarCliqueReport(false);   // both reports print to stdout
    clique.setRowCliqueReport(false);
    CglZeroHalf zeroHalf;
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

    // The root relaxation counts against the limit too.  Clp stopped by its
    // clock reports neither optimal nor infeasible, and Cbc would take that
    // for infeasibility, so a stopped root ends the solve here.
    const bool limited = timeLimit < kNoTimeLimit;
    model.setUseElapsedTime(true);
    ClpSimplex* root = dynamic_cast<OsiClpSolverInterface&>(*model.solver()).getModelPtr();
    if (limited) {
        root->setMaximumWallSeconds(std::max(timeLimit - SecondsSince(start), 0.0));
    }
    model.initialSolve();
    if (limited) {
        if (root->status() == kClpStopped) {
            SetNoSolution(result, IloCplex::Unknown,
                          "the time limit was reached before any solution was found");
            return;
        }
        root->setMaximumWallSeconds(-1.0);   // none
        model.setMaximumSeconds(std::max(timeLimit - SecondsSince(start), 0.0));
    }
    model.branchAndBound();

    const double* best = model.bestSolution();
    // Order matters: with an incumbent the outcome is a solution whatever
    // stopped the search; isProvenInfeasible also holds when the relaxation
    // is unbounded, so that is asked first.
    if (best) {
        result.status = model.isProvenOptimal() ? IloCplex::Optimal : IloCplex::Feasible;
        result.values.assign(best, best + result.columns);
        // integer columns within the tolerance are reported at the integer
        const double tolerance = model.getIntegerTolerance();
        for (int j : integers) {
            double& value = result.values[static_cast<std::size_t>(j)];
            const double nearest = std::round(value);
            if (std::fabs(value - nearest) <= tolerance) {
                value = nearest;
            }
        }
    } else if (model.isContinuousUnbounded()) {
        SetNoSolution(result, IloCplex::InfeasibleOrUnbounded,
                      "the model is infeasible or unbounded");
    } else if (model.isProvenInfeasible()) {
        SetNoSolution(result, IloCplex::Infeasible, "the model is proven to be infeasible");
    } else if (model.isSecondsLimitReached()) {
        SetNoSolution(result, IloCplex::Unknown,
                      "the time limit was reached before any solution was found");
    } else {
        SetNoSolution(result, IloCplex::Error, "the solver abandoned the search");
    }
}

}  // namespace

concert::SolveResult CbcRunner::Run(const concert::EnvData& env, const concert::ModelData& model,
                                    std::ostream* out, double timeLimit) {
    const auto start = std::chrono::steady_clock::now();
    concert::SolveResult result;
    Extracted problem;

    // Rows: the model's, each once, in the order they were added.
    std::vector<int> rowOfRange(env.ranges.size(), -1);
    for (int id : model.ranges) {
        const concert::RangeData& range = env.ranges[static_cast<std::size_t>(id)];
        if (range.ended || rowOfRange[static_cast<std::size_t>(id)] >= 0) {
            continue;
        }
        rowOfRange[static_cast<std::size_t>(id)] = result.rows++;
        problem.rowLower.push_back(SolverBound(range.lower));
        problem.rowUpper.push_back(SolverBound(range.upper));
    }
    int objective = model.objective;
    if (objective >= 0 && env.objectives[static_cast<std::size_t>(objective)].ended) {
        objective = -1;
    }
    if (objective >= 0) {
        const concert::ObjectiveData& data = env.objectives[static_cast<std::size_t>(objective)];
        problem.constant = data.constant;
        problem.maximise = data.sense == IloObjective::Maximize;
    }

    // Columns, first pass: which variables take part, and the matrix size.
    result.columnOfVar.assign(env.vars.size(), -1);
    CoinBigIndex nonZeros = 0;
    for (std::size_t v = 0; v < env.vars.size(); ++v) {
        const concert::VarData& var = env.vars[v];
        if (var.ended) {
            continue;
        }
        bool linked = objective >= 0 && var.objective == objective;
        const std::size_t end = var.firstEntry + static_cast<std::size_t>(var.entryCount);
        for (std::size_t e = var.firstEntry; e < end; ++e) {
            if (rowOfRange[static_cast<std::size_t>(env.entryRanges[e])] >= 0) {
                linked = true;
                nonZeros += env.entryValues[e] != 0.0 ? 1 : 0;
            }
        }
        if (linked) {
            result.columnOfVar[v] = result.columns++;
        }
    }

    // Second pass: fill the column-ordered arrays, handed to the matrix
    // without a copy.
    const auto columns = static_cast<std::size_t>(result.columns);
    std::unique_ptr<CoinBigIndex[]> starts(new CoinBigIndex[columns + 1]);
    std::unique_ptr<int[]> lengths(new int[columns]);
    std::unique_ptr<int[]> indices(new int[static_cast<std::size_t>(nonZeros)]);
    std::unique_ptr<double[]> elements(new double[static_cast<std::size_t>(nonZeros)]);
    problem.colLower.reserve(columns);
    problem.colUpper.reserve(columns);
    problem.objective.reserve(columns);
    CoinBigIndex next = 0;
    for (std::size_t v = 0; v < env.vars.size(); ++v) {
        const int column = result.columnOfVar[v];
        if (column < 0) {
            continue;
        }
        const concert::VarData& var = env.vars[v];
        starts[static_cast<std::size_t>(column)] = next;
        const std::size_t end = var.firstEntry + static_cast<std::size_t>(var.entryCount);
        for (std::size_t e = var.firstEntry; e < end; ++e) {
            const int row = rowOfRange[static_cast<std::size_t>(env.entryRanges[e])];
            if (row >= 0 && env.entryValues[e] != 0.0) {
                indices[static_cast<std::size_t>(next)] = row;
                elements[static_cast<std::size_t>(next)] = env.entryValues[e];
                ++next;
            }
        }
        lengths[static_cast<std::size_t>(column)] = next - starts[static_cast<std::size_t>(column)];
        problem.colLower.push_back(SolverBound(var.lower));
        problem.colUpper.push_back(SolverBound(var.upper));
        problem.objective.push_back(objective >= 0 && var.objective == objective ? var.objectiveCoef
                                                                                 : 0.0);
        if (var.type != IloNumVar::Float) {
            problem.integers.push_back(column);
        }
    }
    starts[columns] = next;

    if (result.columns == 0) {
        // Nothing to choose: the model holds when every row admits 0.
        for (int i = 0; i < result.rows; ++i) {
            if (problem.rowLower[static_cast<std::size_t>(i)] > kFeasibilityTolerance ||
                problem.rowUpper[static_cast<std::size_t>(i)] < -kFeasibilityTolerance) {
                SetNoSolution(result, IloCplex::Infeasible, "the model is proven to be infeasible");
                return result;
            }
        }
        result.status = IloCplex::Optimal;
        result.objectiveValue = problem.constant;
        return result;
    }

    CoinBigIndex* startArray = starts.release();
    int* lengthArray = lengths.release();
    int* indexArray = indices.release();
    double* elementArray = elements.release();
    problem.matrix.assignMatrix(true, result.rows, result.columns, nonZeros, elementArray,
                                indexArray, startArray, lengthArray);

    StreamMessageHandler handler(out);
    auto clp = std::make_unique<OsiClpSolverInterface>();
    clp->passInMessageHandler(&handler);
    clp->loadProblem(problem.matrix, problem.colLower.data(), problem.colUpper.data(),
                     problem.objective.data(), problem.rowLower.data(), problem.rowUpper.data());
    if (!problem.integers.empty()) {
        clp->setInteger(problem.integers.data(), static_cast<int>(problem.integers.size()));
    }
    clp->setObjSense(problem.maximise ? -1.0 : 1.0);

    if (problem.integers.empty()) {
        if (timeLimit < kNoTimeLimit) {
            clp->getModelPtr()->setMaximumWallSeconds(
                std::max(timeLimit - SecondsSince(start), 0.0));
        }
        SolveLinear(*clp, result);
    } else {
        OsiSolverInterface* solver = clp.release();   // Cbc takes it over
        SolveInteger(solver, problem.integers, handler, timeLimit, start, result);
    }

    if (!result.values.empty()) {
        double value = problem.constant;
        for (std::size_t j = 0; j < columns; ++j) {
            value += problem.objective[j] * result.values[j];
        }
        result.objectiveValue = value;
    }
    return result;
}
