#include "CoinKidneyAlgorithm.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "CoinMessageHandler.hpp"
#include "OsiClpSolverInterface.hpp"

#include "AllCyclesList.h"
#include "CoinKidneyModel.h"
#include "CustomTimer.h"
#include "CycleEntry.h"
#include "CycleListUtils.h"
#include "DataStore.h"
#include "IdMapperManager.h"
#include "InputData.h"
#include "KidneyException.h"
#include "Log.h"
#include "StdoutSilencer.h"

namespace {

// A column counts as chosen above one half: a tiny non-zero value left by
// the solver's tolerances must not put a patient into two exchanges.
constexpr double kChosen = 0.5;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

}  // namespace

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
    const int columns = cbc.getNumCols();
    int unused = 0;
    int i = 0;
    const auto result = InternalResult();
    for (const auto& bySize : all->CyclesBySize()) {
        for (const auto& entry : *bySize.second) {
            if (i >= cycles || i >= columns) break;
            if (solution[i] > kChosen) result->push_back(entry);
            ++i;
        }
    }
    for (i = cycles; i < columns; ++i) {
        if (solution[i] > kChosen) ++unused;
    }
    SetNumUnusedAltruistics(unused);
    const auto manager = GetInputData() ? GetInputData()->GetIdMapperManager() : nullptr;
    KLOG(DEBUG) << "Solution: " << CycleListUtils::ToText(*result, manager);
    KLOG(DEBUG) << "Unused altruistic: " << unused;
}

void CoinKidneyAlgorithm::Run() {
    if (!model_) {
        throw KidneyException("You must set the model before calling Run");
    }
    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    solver.loadProblem(model_->Matrix(), model_->ColumnLower().data(), model_->ColumnUpper().data(),
                       model_->ObjectiveValues(), model_->RowLower().data(), model_->RowUpper().data());
    solver.setInteger(model_->IntegerIndices().data(), static_cast<int>(model_->IntegerIndices().size()));
    solver.setObjSense(model_->Sense() == IPObjective::MIN ? 1.0 : -1.0);

    CbcModel cbc(solver);
    CoinMessageHandler handler;
    for (int which = 0; which < 4; ++which) {
        handler.setLogLevel(which, 0);
    }
    cbc.passInMessageHandler(&handler);
    SetLimits(cbc);
    cbc.setLogLevel(0);

    // Cbc's standard driver, quiet: no log, no signal handler.
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    std::vector<std::string> arguments = {"kidney_exchange", "-log", "0", "-slog", "0"};
    if (secondsLimit_ > 0.0) {
        arguments.insert(arguments.end(), {"-timeMode", "elapsed", "-seconds", Number(secondsLimit_)});
    }
    arguments.insert(arguments.end(), {"-solve", "-quit"});
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());

    const std::vector<double> start = StartingSolution();
    {
        StdoutSilencer quiet;
        CbcMain0(cbc, data);
        cbc.setLogLevel(0);
        if (!start.empty()) {
            std::vector<std::pair<std::string, double>> mipStart;
            mipStart.reserve(start.size());
            for (std::size_t i = 0; i < start.size(); ++i) {
                mipStart.emplace_back(solver.getColName(static_cast<int>(i)), start[i]);
            }
            cbc.setMIPStart(mipStart);
        }
        CbcMain1(static_cast<int>(argv.size()), argv.data(), cbc, nullptr, data);
    }

    if (cbc.isProvenOptimal()) {
        ExtractSolution(cbc);
        return;
    }
    const std::string message = StatusText(cbc);
    KLOG(ERROR) << message;
    throw KidneyException(message);
}
