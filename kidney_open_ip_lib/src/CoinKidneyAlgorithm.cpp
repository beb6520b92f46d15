#include "CoinKidneyAlgorithm.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "CbcModel.hpp"

#include "cycles/AllCyclesList.h"
#include "CoinCbcDriver.h"
#include "CoinColumnFilter.h"
#include "CoinKidneyModel.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleListUtils.h"
#include "matching/DataStore.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "ReducedSolve.h"
#include "coin/CoinStatus.h"
#include "coin/CoinValues.h"
#include "frame/Raise.h"

CoinKidneyAlgorithm::CoinKidneyAlgorithm() = default;

CoinKidneyAlgorithm::~CoinKidneyAlgorithm() = default;

std::shared_ptr<SolverModel> CoinKidneyAlgorithm::GetModel() const { return model_; }

std::string CoinKidneyAlgorithm::TimeLimitText() const { return GetDeadline().ReachedIn(Name()); }

double CoinKidneyAlgorithm::MaximisingSign() const { return model_->Sense() == IPObjective::MIN ? -1.0 : 1.0; }

CoinTimeLimit CoinKidneyAlgorithm::SetLimits(CbcModel& cbc) {
    const Deadline deadline = GetDeadline();
    if (deadline.IsNone()) {
        return CoinTimeLimit();
    }
    if (deadline.Expired()) {
        KRAISE(TimeLimitText());
    }
    KLOG(DEBUG) << "Setting IP time limit to " << deadline.SecondsLeft() << "s";
    const CoinTimeLimit limit(deadline);
    limit.Bound(cbc);
    return limit;
}

std::string CoinKidneyAlgorithm::StatusText(const CbcModel& cbc) const {
    switch (CoinStatus::Of(cbc)) {
        case SolveOutcome::TimeLimit:
            return TimeLimitText();
        case SolveOutcome::Infeasible:
            return "Problem is proven to be infeasible.";
        case SolveOutcome::Unbounded:
            return "Problem is proven dual infeasible.";
        case SolveOutcome::SolutionLimit:
            return "Reached iteration limit.";
        case SolveOutcome::NodeLimit:
            return "Reached node limit.";
        default:
            return "No optimal solution found";
    }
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
        if (CoinValues::Chosen(solution[i]) && column < static_cast<int>(chosen.size())) chosen[column] = 1;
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

void CoinKidneyAlgorithm::SolveWithoutColumns() {
    // A pool with no cycle, chain or altruistic donor left: Cbc cannot load
    // an empty problem.  The empty answer is the optimum when every row
    // admits a sum of 0, and the problem is infeasible otherwise.
    const std::vector<double>& lower = model_->RowLower();
    if (!CoinValues::ZeroMeetsRows(lower.data(), model_->RowUpper().data(), static_cast<int>(lower.size()))) {
        KRAISE("Problem is proven to be infeasible.");
    }
    ClearResult();
    SetNumUnusedAltruistics(0);
    KLOG(DEBUG) << "No columns to choose from: the answer is empty";
}

std::vector<double> CoinKidneyAlgorithm::UsableStart(const std::vector<double>& previous,
                                                     const std::vector<int>& kept) const {
    if (previous.empty()) {
        return {};
    }
    const int all = model_->NumberOfColumns();
    std::vector<char> inSolve(all, 0);
    for (int column : kept) inSolve[column] = 1;
    for (int j = 0; j < all; ++j) {
        if (!inSolve[j] && previous[j] != 0.0) return {};
    }
    return previous;
}

void CoinKidneyAlgorithm::Run() {
    if (!model_) {
        throw KidneyException("You must set the model before calling Run");
    }
    // No time left (a model left unfinished by it too): the run ends here,
    // before any solving.
    const Deadline deadline = GetDeadline();
    if (deadline.Expired() || model_->Stopped()) {
        KRAISE(TimeLimitText());
    }
    // Whatever the outcome, the model's arrays are not needed after the
    // solve (the model stays with the result until the report).
    struct Release {
        CoinKidneyModel& model;
        std::vector<int>& columns;
        ~Release() {
            model.ReleaseSolveData();
            std::vector<int>().swap(columns);
        }
    } release{*model_, columns_};
    // The previous criterion's solution meets every row of this model: it
    // starts the relaxations and becomes Cbc's first incumbent.
    const std::vector<double> previous = StartingSolution();
    std::vector<int> startColumns;
    for (std::size_t j = 0; j < previous.size(); ++j) {
        if (previous[j] > 0.0) startColumns.push_back(static_cast<int>(j));
    }
    // The solve sees only the columns the earlier rows leave possible.
    const std::vector<int> kept = CoinColumnFilter(*model_, deadline).KeptColumns(startColumns);
    if (deadline.Expired()) {
        KRAISE(TimeLimitText());
    }
    const int all = model_->NumberOfColumns();
    KLOG(DEBUG) << "Solving over " << kept.size() << " of " << all << " columns";
    if (kept.empty()) {
        columns_.clear();
        SolveWithoutColumns();
        return;
    }
    const std::vector<double> start = UsableStart(previous, kept);

    CoinCbcDriver driver(*model_, MaximisingSign(), [this](CbcModel& cbc) { return SetLimits(cbc); });
    std::unique_ptr<CbcModel> cbc;
    if (static_cast<int>(kept.size()) >= reductionThreshold_) {
        // The relaxation and its rounds of cuts stop with the run's time; the
        // next solve then reports it.
        ReducedSolve reduced(*model_, MaximisingSign(), driver, kept, start, nearestColumns_, firstSolve_, deadline);
        cbc = reduced.Solve().cbc;
    }
    if (!cbc) {
        // Loading every kept column takes a while: not past the deadline.
        if (deadline.Expired()) {
            KRAISE(TimeLimitText());
        }
        cbc = driver.SolveOver(kept, start);
    }
    columns_ = driver.Columns();

    if (CoinStatus::Of(*cbc) == SolveOutcome::Optimal) {
        ExtractSolution(*cbc);
        return;
    }
    KRAISE(StatusText(*cbc));
}
