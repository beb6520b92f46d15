#include "CoinCbcDriver.h"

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
#include "coin/StdoutSilencer.h"
#include "frame/Log.h"

CoinCbcDriver::CoinCbcDriver(const CoinProgramme& model, double sign, Limits limits)
    : model_(model), sign_(sign), limits_(std::move(limits)), handler_(std::make_unique<CoinMessageHandler>()) {}

CoinCbcDriver::~CoinCbcDriver() = default;

void CoinCbcDriver::Load(const std::vector<int>& columns, OsiClpSolverInterface& solver) const {
    const int kept = static_cast<int>(columns.size());
    std::vector<double> lower(kept), upper(kept), objective(kept);
    for (int i = 0; i < kept; ++i) {
        lower[i] = model_.ColumnLower()[columns[i]];
        upper[i] = model_.ColumnUpper()[columns[i]];
        objective[i] = model_.ObjectiveValues()[columns[i]];
    }
    CoinPackedMatrix matrix;
    matrix.submatrixOf(model_.Matrix(), kept, columns.data());
    std::vector<int> integers(kept);
    for (int i = 0; i < kept; ++i) integers[i] = i;

    CoinQuiet::Silence(solver);
    solver.loadProblem(matrix, lower.data(), upper.data(), objective.data(), model_.RowLower().data(),
                       model_.RowUpper().data());
    solver.setInteger(integers.data(), kept);
    solver.setObjSense(-sign_);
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
    std::vector<double> startHere = StartWithin(columns, start);

    // Most criteria close at the root without preprocessing.  A search that
    // branches on is stopped after a few hundred nodes and handed, with its
    // best solution, to the driver's full settings (preprocessing on), which
    // close the rest; each setting alone stalls on some pools.
    auto cbc = Run(solver, {"-preprocess", "off", "-maxNodes", "300"}, startHere);
    const bool reached = cbc->bestSolution() && MaximisingValue(*cbc) >= enough;
    const SolveOutcome outcome = CoinStatus::Of(*cbc);
    if (exhaustive && !reached && outcome != SolveOutcome::Optimal && outcome != SolveOutcome::Infeasible &&
        outcome != SolveOutcome::TimeLimit) {
        if (cbc->bestSolution()) {
            startHere.assign(cbc->bestSolution(), cbc->bestSolution() + columns.size());
        }
        cbc = Run(solver, {}, startHere);
    }
    return cbc;
}
