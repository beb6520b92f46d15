#include "CoinKidneyAlgorithm.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "CoinMessageHandler.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "cycles/AllCyclesList.h"
#include "CoinColumnFilter.h"
#include "CoinKidneyModel.h"
#include "frame/CustomTimer.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleListUtils.h"
#include "matching/DataStore.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/StdoutSilencer.h"

namespace {

// A column counts as chosen above one half: a tiny non-zero value left by
// the solver's tolerances must not put a patient into two exchanges.
constexpr double kChosen = 0.5;
// How far a row may miss its bounds and still hold.
constexpr double kFeasibilityTolerance = 1e-7;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

}  // namespace

CoinKidneyAlgorithm::CoinKidneyAlgorithm() = default;

CoinKidneyAlgorithm::~CoinKidneyAlgorithm() = default;

std::shared_ptr<SolverModel> CoinKidneyAlgorithm::GetModel() const { return model_; }

std::string CoinKidneyAlgorithm::TimeLimitText() const {
    const auto timer = GetTimer();
    return "Time limit of " + std::to_string(timer ? timer->limit : 0) + "s reached in " + Name();
}

void CoinKidneyAlgorithm::SetLimits(CbcModel& cbc) {
    secondsLimit_ = -1.0;
    const auto timer = GetTimer();
    if (!timer) {
        return;
    }
    if (!timer->IsTimeLeft()) {
        const std::string message = TimeLimitText();
        KLOG(ERROR) << message;
        throw KidneyException(message);
    }
    const double left = timer->SecondsLeft();
    if (left > 0.0) {
        KLOG(DEBUG) << "Setting IP time limit to " << left << "s";
        secondsLimit_ = left;
        // The run's limit is wall-clock time, and so is the solve's.
        cbc.setUseElapsedTime(true);
        cbc.setMaximumSeconds(left);
    }
}

std::string CoinKidneyAlgorithm::StatusText(const CbcModel& cbc) const {
    // Order matters: a stopped search may also look infeasible.
    if (cbc.isSecondsLimitReached()) return TimeLimitText();
    if (cbc.isProvenInfeasible()) return "Problem is proven to be infeasible.";
    if (cbc.isProvenDualInfeasible()) return "Problem is proven dual infeasible.";
    if (cbc.isSolutionLimitReached()) return "Reached iteration limit.";
    if (cbc.isNodeLimitReached()) return "Reached node limit.";
    return "No optimal solution found";
}

std::vector<double> CoinKidneyAlgorithm::StartingSolution() const {
    const auto store = GetDataStore();
    const auto last = store ? store->GetLastResult() : nullptr;
    if (!model_ || !last) {
        return {};
    }
    const auto& all = model_->AllCycles();
    const int cycles = all->TotalNumberOfCycles();
    std::vector<double> values(model_->NumberOfColumns(), 0.0);
    // Columns by entry, made only when an entry's id does not lead to it.
    std::unordered_map<const CycleEntry*, int> columnOf;
    const auto findColumn = [&](const std::shared_ptr<CycleEntry>& entry) {
        const int byId = entry->Id() - 1;
        if (byId >= 0 && byId < cycles && all->GetCycle(byId) == entry) {
            return byId;
        }
        if (columnOf.empty()) {
            for (int i = 0; i < cycles; ++i) columnOf.emplace(all->GetCycle(i).get(), i);
        }
        const auto found = columnOf.find(entry.get());
        return found == columnOf.end() ? -1 : found->second;
    };
    for (const auto& entry : *last) {
        const int column = findColumn(entry);
        if (column < 0) {
            return {};
        }
        values[column] = 1.0;
    }
    // An altruistic donor that starts no chosen chain stays unused.
    const auto manager = GetInputData() ? GetInputData()->GetIdMapperManager() : nullptr;
    const auto entries = manager ? manager->GetAltruisticEntries() : nullptr;
    if (entries) {
        int k = 0;
        for (const auto& altruist : *entries) {
            bool starts = false;
            for (const auto& entry : *last) {
                if (entry->AltruisticCycle() && entry->Contains(altruist.first)) {
                    starts = true;
                    break;
                }
            }
            if (cycles + k < static_cast<int>(values.size())) {
                values[cycles + k] = starts ? 0.0 : 1.0;
            }
            ++k;
        }
    }
    return values;
}

void CoinKidneyAlgorithm::ExtractSolution(const CbcModel& cbc) {
    SetNumUnusedAltruistics(0);
    ClearResult();
    const double* solution = cbc.bestSolution();
    if (!solution) {
        return;
    }
    const auto& all = model_->AllCycles();
    const int cycles = all->TotalNumberOfCycles();
    // Column i of the solve is column columns_[i] of the model (all of them
    // when the solve was not filtered).
    std::vector<char> chosen(model_->NumberOfColumns(), 0);
    for (int i = 0; i < cbc.getNumCols(); ++i) {
        const int column = columns_.empty() ? i : columns_[i];
        if (solution[i] > kChosen && column < static_cast<int>(chosen.size())) chosen[column] = 1;
    }
    int unused = 0;
    int i = 0;
    const auto result = InternalResult();
    for (const auto& bySize : all->CyclesBySize()) {
        for (const auto& entry : *bySize.second) {
            if (i >= cycles) break;
            if (chosen[i]) result->push_back(entry);
            ++i;
        }
    }
    for (i = cycles; i < static_cast<int>(chosen.size()); ++i) {
        if (chosen[i]) ++unused;
    }
    SetNumUnusedAltruistics(unused);
    const auto manager = GetInputData() ? GetInputData()->GetIdMapperManager() : nullptr;
    KLOG(DEBUG) << "Solution: " << CycleListUtils::ToText(*result, manager);
    KLOG(DEBUG) << "Unused altruistic: " << unused;
}

std::unique_ptr<CbcModel> CoinKidneyAlgorithm::Solve(const OsiClpSolverInterface& solver,
                                                      const std::vector<std::string>& settings,
                                                      const std::vector<double>& start) {
    auto cbc = std::make_unique<CbcModel>(solver);
    cbc->passInMessageHandler(handler_.get());
    SetLimits(*cbc);
    cbc->setLogLevel(0);

    // Cbc's standard driver, quiet: no log, no signal handler.
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    std::vector<std::string> arguments = {"kidney_exchange", "-log", "0", "-slog", "0"};
    if (secondsLimit_ > 0.0) {
        arguments.insert(arguments.end(), {"-timeMode", "elapsed", "-seconds", Number(secondsLimit_)});
    }
    arguments.insert(arguments.end(), {"-cuts", "off", "-gomory", "ifmove", "-clique", "ifmove", "-zero", "ifmove", "-probing", "ifmove", "-knapsack", "ifmove"});
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    arguments.insert(arguments.end(), {"-solve", "-quit"});
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());

    std::vector<std::pair<std::string, double>> mipStart;
    if (!start.empty()) {
        mipStart.reserve(start.size());
        for (std::size_t i = 0; i < start.size(); ++i) {
            mipStart.emplace_back(solver.getColName(static_cast<int>(i)), start[i]);
        }
    }
    {
        StdoutSilencer quiet;
        CbcMain0(*cbc, data);
        cbc->setLogLevel(0);
        if (!mipStart.empty()) {
            cbc->setMIPStart(mipStart);
        }
        CbcMain1(static_cast<int>(argv.size()), argv.data(), *cbc, nullptr, data);
    }
    KLOG(DEBUG) << "Cbc stopped after " << cbc->getNodeCount() << " nodes, objective " << cbc->getObjValue()
                << ", bound " << cbc->getBestPossibleObjValue();
    return cbc;
}

void CoinKidneyAlgorithm::SolveWithoutColumns() {
    // A pool with no cycle, chain or altruistic donor left: Cbc cannot load
    // an empty problem.  The empty answer is the optimum when every row
    // admits a sum of 0, and the problem is infeasible otherwise.
    const std::vector<double>& lower = model_->RowLower();
    const std::vector<double>& upper = model_->RowUpper();
    for (std::size_t row = 0; row < lower.size(); ++row) {
        if (lower[row] > kFeasibilityTolerance || upper[row] < -kFeasibilityTolerance) {
            const std::string message = "Problem is proven to be infeasible.";
            KLOG(ERROR) << message;
            throw KidneyException(message);
        }
    }
    ClearResult();
    SetNumUnusedAltruistics(0);
    KLOG(DEBUG) << "No columns to choose from: the answer is empty";
}

void CoinKidneyAlgorithm::Run() {
    if (!model_) {
        throw KidneyException("You must set the model before calling Run");
    }
    // No time left: the run ends here, before any solving.
    const auto timer = GetTimer();
    if (timer && !timer->IsTimeLeft()) {
        const std::string message = TimeLimitText();
        KLOG(ERROR) << message;
        throw KidneyException(message);
    }
    // The solve sees only the columns the earlier rows leave possible.
    columns_ = CoinColumnFilter(*model_).KeptColumns();
    const int all = model_->NumberOfColumns();
    const int kept = static_cast<int>(columns_.size());
    KLOG(DEBUG) << "Solving over " << kept << " of " << all << " columns";
    if (kept == 0) {
        SolveWithoutColumns();
        return;
    }
    std::vector<double> lower(kept), upper(kept), objective(kept);
    for (int i = 0; i < kept; ++i) {
        lower[i] = model_->ColumnLower()[columns_[i]];
        upper[i] = model_->ColumnUpper()[columns_[i]];
        objective[i] = model_->ObjectiveValues()[columns_[i]];
    }
    CoinPackedMatrix matrix;
    matrix.submatrixOf(model_->Matrix(), kept, columns_.data());
    std::vector<int> integers(kept);
    for (int i = 0; i < kept; ++i) integers[i] = i;

    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    solver.loadProblem(matrix, lower.data(), upper.data(), objective.data(), model_->RowLower().data(),
                       model_->RowUpper().data());
    solver.setInteger(integers.data(), kept);
    solver.setObjSense(model_->Sense() == IPObjective::MIN ? 1.0 : -1.0);

    handler_ = std::make_unique<CoinMessageHandler>();
    for (int which = 0; which < 4; ++which) {
        handler_->setLogLevel(which, 0);
    }

    // The previous criterion's solution meets every row of this model, so no
    // column of it is left out; it becomes Cbc's first incumbent.
    std::vector<double> start;
    const std::vector<double> previous = StartingSolution();
    if (!previous.empty()) {
        std::vector<char> inSolve(all, 0);
        for (int column : columns_) inSolve[column] = 1;
        bool usable = true;
        for (int j = 0; j < all && usable; ++j) {
            usable = inSolve[j] || previous[j] == 0.0;
        }
        if (usable) {
            start.resize(kept);
            for (int i = 0; i < kept; ++i) start[i] = previous[columns_[i]];
        }
    }

    // Most criteria close at the root without preprocessing.  A search that
    // branches on is stopped after a few hundred nodes and handed, with its
    // best solution, to the driver's full settings (preprocessing on), which
    // close the rest; each setting alone stalls on some pools.
    auto cbc = Solve(solver, {"-preprocess", "off", "-maxNodes", "300"}, start);
    if (!cbc->isProvenOptimal() && !cbc->isProvenInfeasible() && !cbc->isSecondsLimitReached()) {
        if (cbc->bestSolution()) {
            start.assign(cbc->bestSolution(), cbc->bestSolution() + kept);
        }
        cbc = Solve(solver, {}, start);
    }

    if (cbc->isProvenOptimal()) {
        ExtractSolution(*cbc);
        return;
    }
    const std::string message = StatusText(*cbc);
    KLOG(ERROR) << message;
    throw KidneyException(message);
}
