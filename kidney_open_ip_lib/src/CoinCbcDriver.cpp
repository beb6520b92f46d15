#include "CoinCbcDriver.h"

#include <limits>
#include <numeric>
#include <sstream>
#include <string>

#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "CoinMessageHandler.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "CoinProgramme.h"
#include "CoinPackedMatrix.hpp"
#include "coin/CoinMipStart.h"
#include "coin/GuardedZeroHalf.h"
#include "coin/CoinQuiet.h"
#include "coin/CoinStatus.h"
#include "coin/CoinValues.h"
#include "coin/ExactRowSearch.h"
#include "coin/RowCheckedSolve.h"
#include "coin/RowScaling.h"
#include "coin/StdoutSilencer.h"
#include "coin/ValueTolerances.h"
#include "frame/Log.h"

CoinCbcDriver::CoinCbcDriver(const CoinProgramme& model, double sign, Limits limits)
    : model_(model), sign_(sign), limits_(std::move(limits)), handler_(std::make_unique<CoinMessageHandler>()) {}

CoinCbcDriver::~CoinCbcDriver() = default;

void CoinCbcDriver::Load(const std::vector<int>& columns, OsiClpSolverInterface& solver) {
    const int kept = static_cast<int>(columns.size());
    colLower_.resize(kept);
    colUpper_.resize(kept);
    objective_.resize(kept);
    for (int i = 0; i < kept; ++i) {
        colLower_[i] = model_.ColumnLower()[columns[i]];
        colUpper_[i] = model_.ColumnUpper()[columns[i]];
        objective_[i] = model_.ObjectiveValues()[columns[i]];
    }
    // Rows scaled so that the solvers' tolerances are shares of each row
    // (RowScaling): a weight's row of an earlier criterion is otherwise held
    // to an absolute tolerance far below its round-off.
    matrix_ = CoinPackedMatrix();
    matrix_.submatrixOf(model_.Matrix(), kept, columns.data());
    matrix_.removeGaps();
    rowLower_ = model_.RowLower();
    rowUpper_ = model_.RowUpper();
    integers_.resize(static_cast<std::size_t>(kept));
    std::iota(integers_.begin(), integers_.end(), 0);
    rowShift_ = RowScaling::Apply(matrix_.getNumRows(), matrix_.getNumElements(), matrix_.getIndices(),
                                  matrix_.getMutableElements(), rowLower_.data(), rowUpper_.data());
    LoadInto(solver, matrix_, rowLower_, rowUpper_, objective_, -sign_);
}

void CoinCbcDriver::LoadInto(OsiClpSolverInterface& solver, const CoinPackedMatrix& matrix,
                             const std::vector<double>& rowLower, const std::vector<double>& rowUpper,
                             const std::vector<double>& objective, double sense) const {
    const int kept = matrix.getNumCols();
    CoinQuiet::Silence(solver);
    solver.loadProblem(matrix, colLower_.data(), colUpper_.data(), objective.data(), rowLower.data(), rowUpper.data());
    solver.setInteger(integers_.data(), kept);
    solver.setObjSense(sense);
    // Cbc's driver reads a start right only on a minimisation.
    CoinMipStart::Minimise(solver);
}

double CoinCbcDriver::MaximisingValue(const CbcModel& cbc) { return -cbc.getObjValue(); }

std::vector<double> CoinCbcDriver::StartWithin(const std::vector<int>& columns, const std::vector<double>& start) {
    // A start is used only when every column it chooses is in the solve.
    std::vector<double> startHere;
    if (start.empty()) {
        return startHere;
    }
    const int kept = static_cast<int>(columns.size());
    startHere.resize(kept);
    double chosen = 0.0;
    double found = 0.0;
    for (double value : start) chosen += value;
    for (int i = 0; i < kept; ++i) {
        startHere[i] = start[columns[i]];
        found += startHere[i];
    }
    if (found != chosen) startHere.clear();
    return startHere;
}

std::unique_ptr<CbcModel> CoinCbcDriver::Run(const OsiClpSolverInterface& solver,
                                             const std::vector<std::string>& settings,
                                             const std::vector<double>& start) {
    auto cbc = std::make_unique<CbcModel>(solver);
    cbc->passInMessageHandler(handler_.get());
    const CoinTimeLimit limit = limits_(*cbc);
    CoinQuiet::Silence(*cbc);

    // Cbc's standard driver, quiet: no log, no signal handler.
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    std::vector<std::string> arguments = {"kidney_exchange", "-log", "0", "-slog", "0"};
    const std::vector<std::string> time = limit.DriverArguments();
    arguments.insert(arguments.end(), time.begin(), time.end());
    arguments.insert(arguments.end(), {"-cuts", "off", "-gomory", "ifmove", "-clique", "ifmove", "-zero", "ifmove",
                                       "-probing", "ifmove", "-knapsack", "ifmove"});
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    arguments.insert(arguments.end(), {"-solve", "-quit"});
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());

    {
        StdoutSilencer quiet;
        CbcMain0(*cbc, data);
        CoinQuiet::Silence(*cbc);
        if (!start.empty()) {
            CoinMipStart::Install(*cbc, start);
        }
        // The driver's zero-half cuts are guarded against a memory limit as
        // everywhere else.
        CbcMain1(static_cast<int>(argv.size()), argv.data(), *cbc, GuardedZeroHalf::ReplaceInDriver, data);
    }
    KLOG(DEBUG) << "Cbc stopped after " << cbc->getNodeCount() << " nodes, objective " << MaximisingValue(*cbc)
                << ", bound " << -cbc->getBestPossibleObjValue() << " (maximising form)";
    return cbc;
}

std::unique_ptr<CbcModel> CoinCbcDriver::SolveOver(const std::vector<int>& columns, const std::vector<double>& start,
                                                   bool exhaustive, double enough) {
    columns_ = columns;
    OsiClpSolverInterface solver;
    Load(columns, solver);
    const std::vector<double> startHere = StartWithin(columns, start);
    // Each search's model, to be handed back as the answer (RowCheckedSolve),
    // and an exact search's solve the time limit stopped.
    std::unique_ptr<CbcModel> first, strict, exact, stopped;
    RowCheckedSolve::Steps steps;
    steps.search = [&](double tolerance) {
        std::vector<std::string> settings;
        if (tolerance != kPrimalFeasibility) {
            std::ostringstream text;
            text << tolerance;
            KLOG(DEBUG) << "Solving again under a primal tolerance of " << text.str();
            solver.setDblParam(OsiPrimalTolerance, tolerance);
            settings = {"-primalT", text.str()};
        }
        std::unique_ptr<CbcModel>& cbc = settings.empty() ? first : strict;
        cbc = Search(solver, startHere, exhaustive, enough, settings);
        return Read(*cbc);
    };
    steps.exact = [this, &stopped] { return SearchExactly(stopped); };
    steps.adopt = [this, &exact](const std::vector<double>& values) {
        KLOG(DEBUG) << "Solved exactly under a row of fine weights";
        exact = Fixed(values);
        return Read(*exact);
    };
    steps.expired = [&stopped] { return stopped != nullptr; };
    const RowCheckedSolve::Answer answer = RowCheckedSolve(matrix_, rowLower_, rowUpper_, integers_).Run(steps);
    switch (answer.step) {
        case RowCheckedSolve::Step::First:
            return first;
        case RowCheckedSolve::Step::Strict:
            return strict;
        case RowCheckedSolve::Step::Exact:
            return exact;
        case RowCheckedSolve::Step::None:
            break;
    }
    return Verdict(answer.found.outcome);
}

std::unique_ptr<CbcModel> CoinCbcDriver::Verdict(SolveOutcome outcome) {
    // Cbc's own statuses of a search stopped by its clock and of a proof of
    // infeasibility (CoinStatus reads them back); no verdict otherwise.
    auto cbc = std::make_unique<CbcModel>();
    if (outcome == SolveOutcome::TimeLimit) {
        cbc->setProblemStatus(1);
        cbc->setSecondaryStatus(4);
    } else if (outcome == SolveOutcome::Infeasible) {
        cbc->setProblemStatus(0);
        cbc->setSecondaryStatus(1);
    }
    return cbc;
}

RowCheckedSolve::Found CoinCbcDriver::Read(const CbcModel& cbc) const {
    // judged as it is read: each column at its integer
    RowCheckedSolve::Found found;
    if (const double* best = cbc.bestSolution()) {
        found.values.assign(best, best + columns_.size());
        for (double& value : found.values) value = CoinValues::Integral(value, cbc.getIntegerTolerance());
    }
    found.outcome = CoinStatus::Of(cbc);
    return found;
}

// The criterion under an earlier criterion's row of weights too fine for
// Clp, decided without that row in the linear programmes (ExactRowSearch).
// A solve the run's time limit stopped is kept in `stopped`: the limit ends
// the criterion.
ExactRowSearch::Answer CoinCbcDriver::SearchExactly(std::unique_ptr<CbcModel>& stopped) {
    ExactRowSearch::Programme programme{matrix_, rowLower_, rowUpper_, rowShift_, colLower_, colUpper_, objective_};
    for (double& coefficient : programme.objective) coefficient *= sign_;
    const auto solve = [this, &stopped](const ExactRowSearch::Programme& each) {
        OsiClpSolverInterface solver;
        LoadInto(solver, each.matrix, each.rowLower, each.rowUpper, each.objective, -1.0);
        auto cbc = Search(solver, {}, true, std::numeric_limits<double>::infinity(), {});
        const RowCheckedSolve::Found found = Read(*cbc);
        if (found.outcome == SolveOutcome::TimeLimit) stopped = std::move(cbc);
        return ExactRowSearch::Outcome{
            found.values, found.outcome == SolveOutcome::Optimal || found.outcome == SolveOutcome::Infeasible};
    };
    return ExactRowSearch::Run(programme, solve);
}

std::unique_ptr<CbcModel> CoinCbcDriver::Fixed(const std::vector<double>& values) {
    OsiClpSolverInterface solver;
    Load(columns_, solver);
    for (std::size_t j = 0; j < values.size(); ++j) {
        solver.setColBounds(static_cast<int>(j), values[j], values[j]);
    }
    return Search(solver, {}, true, std::numeric_limits<double>::infinity(), {});
}

std::unique_ptr<CbcModel> CoinCbcDriver::Search(const OsiClpSolverInterface& solver, std::vector<double> startHere,
                                                bool exhaustive, double enough,
                                                const std::vector<std::string>& tolerance) {
    // Most criteria close at the root without preprocessing.  A search that
    // branches on is stopped after a few hundred nodes and handed, with its
    // best solution, to the driver's full settings (preprocessing on), which
    // close the rest; each setting alone stalls on some pools.
    std::vector<std::string> quick = {"-preprocess", "off", "-maxNodes", "300"};
    quick.insert(quick.end(), tolerance.begin(), tolerance.end());
    auto cbc = Run(solver, quick, startHere);
    const bool reached = cbc->bestSolution() && MaximisingValue(*cbc) >= enough;
    const SolveOutcome outcome = CoinStatus::Of(*cbc);
    if (exhaustive && !reached && outcome != SolveOutcome::Optimal && outcome != SolveOutcome::Infeasible &&
        outcome != SolveOutcome::TimeLimit) {
        if (cbc->bestSolution()) {
            startHere.assign(cbc->bestSolution(), cbc->bestSolution() + columns_.size());
        }
        cbc = Run(solver, tolerance, startHere);
    }
    return cbc;
}
