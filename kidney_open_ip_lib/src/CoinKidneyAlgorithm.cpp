#include "CoinKidneyAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
#include "frame/Raise.h"
#include "frame/StdoutSilencer.h"
#include "SiftedRelaxation.h"

namespace {

// A column counts as chosen above one half: a tiny non-zero value left by
// the solver's tolerances must not put a patient into two exchanges.
constexpr double kChosen = 0.5;
// How far a row may miss its bounds and still hold.
constexpr double kFeasibilityTolerance = 1e-7;
// Slack given to the relaxation's bound and reduced costs, relative to the
// bound: the solver's tolerances must never cost a column a better
// solution needs.
constexpr double kReductionMargin = 1e-6;
// Rounds of cuts that tighten the relaxation before a proof over many
// columns, at most (rounds without progress end it sooner).
constexpr int kCutRounds = 30;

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

double CoinKidneyAlgorithm::MaximisingSign() const { return model_->Sense() == IPObjective::MIN ? -1.0 : 1.0; }

void CoinKidneyAlgorithm::SetLimits(CbcModel& cbc) {
    secondsLimit_ = -1.0;
    const auto timer = GetTimer();
    if (!timer) {
        return;
    }
    if (!timer->IsTimeLeft()) {
        const std::string message = TimeLimitText();
        KRAISE(message);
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
            KRAISE(message);
        }
    }
    ClearResult();
    SetNumUnusedAltruistics(0);
    KLOG(DEBUG) << "No columns to choose from: the answer is empty";
}

std::unique_ptr<CbcModel> CoinKidneyAlgorithm::SolveOver(const std::vector<int>& columns,
                                                          const std::vector<double>& start, bool exhaustive,
                                                          double enough) {
    columns_ = columns;
    const int kept = static_cast<int>(columns.size());
    std::vector<double> lower(kept), upper(kept), objective(kept);
    for (int i = 0; i < kept; ++i) {
        lower[i] = model_->ColumnLower()[columns[i]];
        upper[i] = model_->ColumnUpper()[columns[i]];
        objective[i] = model_->ObjectiveValues()[columns[i]];
    }
    CoinPackedMatrix matrix;
    matrix.submatrixOf(model_->Matrix(), kept, columns.data());
    std::vector<int> integers(kept);
    for (int i = 0; i < kept; ++i) integers[i] = i;

    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    solver.loadProblem(matrix, lower.data(), upper.data(), objective.data(), model_->RowLower().data(),
                       model_->RowUpper().data());
    solver.setInteger(integers.data(), kept);
    solver.setObjSense(-MaximisingSign());

    // A start is used only when every column it chooses is in the solve.
    std::vector<double> startHere;
    if (!start.empty()) {
        startHere.resize(kept);
        double chosen = 0.0;
        double found = 0.0;
        for (double value : start) chosen += value;
        for (int i = 0; i < kept; ++i) {
            startHere[i] = start[columns[i]];
            found += startHere[i];
        }
        if (found != chosen) startHere.clear();
    }

    // Most criteria close at the root without preprocessing.  A search that
    // branches on is stopped after a few hundred nodes and handed, with its
    // best solution, to the driver's full settings (preprocessing on), which
    // close the rest; each setting alone stalls on some pools.
    auto cbc = Solve(solver, {"-preprocess", "off", "-maxNodes", "300"}, startHere);
    const bool reached = cbc->bestSolution() && MaximisingSign() * cbc->getObjValue() >= enough;
    if (exhaustive && !reached && !cbc->isProvenOptimal() && !cbc->isProvenInfeasible() &&
        !cbc->isSecondsLimitReached()) {
        if (cbc->bestSolution()) {
            startHere.assign(cbc->bestSolution(), cbc->bestSolution() + kept);
        }
        cbc = Solve(solver, {}, startHere);
    }
    return cbc;
}

std::unique_ptr<CbcModel> CoinKidneyAlgorithm::SolveReduced(const std::vector<int>& kept,
                                                             const std::vector<double>& start) {
    // The criterion in its maximising form over the kept columns.
    const int all = model_->NumberOfColumns();
    const double sign = MaximisingSign();
    std::vector<double> objective(all, 0.0);
    std::vector<double> upper(all, 0.0);
    bool integral = true;
    for (int j : kept) {
        objective[j] = sign * model_->ObjectiveValues()[j];
        upper[j] = model_->ColumnUpper()[j];
        integral = integral && objective[j] == std::floor(objective[j]);
    }
    std::vector<int> startColumns;
    double startValue = -std::numeric_limits<double>::infinity();
    if (!start.empty()) {
        startValue = 0.0;
        for (int j = 0; j < all; ++j) {
            if (start[j] > 0.0) {
                startColumns.push_back(j);
                startValue += objective[j] * start[j];
            }
        }
    }
    SiftedRelaxation relaxation(model_->Matrix(), objective.data(), upper.data(), model_->RowLower().data(),
                                model_->RowUpper().data());
    if (!relaxation.Solve(startColumns)) {
        return nullptr;
    }
    // Every solution x meets c.x <= bound - sum |d_j| x_j over the columns of
    // negative reduced cost: one of value t or more uses no column with
    // |d_j| > bound - t, so the columns within that gap, R(t), hold every
    // solution of value t or more.  No solution exceeds `top`, the bound
    // (rounded down for an integral objective).
    //   1. A solve over the relaxation's working columns and the columns of
    //      least |d_j| often finds a solution of value top: it is optimal.
    //   2. A solve over R(t), t at most top but low enough for R(t) to hold
    //      those columns of least |d_j|, from the previous criterion's
    //      solution (measured: Cbc closed the search at the root from it and
    //      stalled for minutes from the first solve's better solution, or
    //      none): its optimum v is the answer when no value between v and t
    //      is possible (v >= t - 1 for an integral objective).
    //   3. Otherwise a solve over R(best + step), which holds every solution
    //      better than the best found, from the best, is exact.
    //   Before steps 2 and 3, when a solution is known, cuts tighten the
    //   relaxation for the solutions better than it (see
    //   SiftedRelaxation::Tighten): the bound then holds for those only,
    //   which is all the steps ask, and often proves the best optimal.
    double bound = relaxation.Bound();
    // `margin` widens the reach of the reduced costs; an integral objective's
    // values are compared exactly (solutions are rounded to 0/1), others
    // within the margin.
    const double margin = kReductionMargin * std::max(1.0, std::fabs(bound));
    const double step = integral ? 1.0 : 0.0;
    const double tolerance = integral ? 1e-9 * std::max(1.0, std::fabs(bound)) : margin;
    const auto highest = [&]() { return integral ? std::floor(bound + 1e-6) : bound - margin; };
    double top = highest();
    const std::vector<double>& reducedCost = relaxation.ReducedCosts();
    std::vector<double> best = start;
    double bestValue = startValue;
    // The kept columns within the gap of `target`, of `extra` and of the
    // best solution.
    std::vector<char> taken(all, 0);
    const auto within = [&](double target, const std::vector<int>& extra) {
        std::fill(taken.begin(), taken.end(), 0);
        for (int j = 0; j < static_cast<int>(best.size()); ++j) taken[j] = best[j] > 0.0;
        for (int j : extra) taken[j] = 1;
        std::vector<int> columns;
        const std::vector<double>& possible = relaxation.ColumnUpper();
        for (int j : kept) {
            if (taken[j] || (possible[j] > 0.0 && -reducedCost[j] <= bound - target + margin)) columns.push_back(j);
        }
        return columns;
    };
    // A solve that reaches `top` has found an optimum, proven or not: the
    // search ends there.
    const auto solve = [&](const std::vector<int>& columns, const std::vector<double>& from, const char* what,
                           bool exhaustive) {
        KLOG(DEBUG) << "Solving over " << columns.size() << " of " << kept.size() << " columns: " << what;
        auto cbc = SolveOver(columns, from, exhaustive, top - tolerance);
        // Any solution found meets every row: the columns left out are 0.
        if (cbc->bestSolution()) {
            double value = 0.0;
            for (int i = 0; i < cbc->getNumCols(); ++i) {
                value += objective[columns_[i]] * std::round(cbc->bestSolution()[i]);
            }
            if (best.empty() || value > bestValue) {
                best.assign(all, 0.0);
                for (int i = 0; i < cbc->getNumCols(); ++i) best[columns_[i]] = cbc->bestSolution()[i];
                bestValue = value;
            }
        }
        return cbc;
    };
    KLOG(DEBUG) << "Relaxation bound " << bound << ", previous solution " << bestValue;

    // The `wanted` kept columns of least |d_j| (ties in any order).
    const std::size_t wanted = std::min(
        kept.size(), nearestColumns_ > 0 ? static_cast<std::size_t>(nearestColumns_)
                                         : std::max<std::size_t>(20 * static_cast<std::size_t>(model_->NumberOfRows()),
                                                                 kept.size() / 50));
    std::vector<int> nearest = kept;
    std::nth_element(nearest.begin(), nearest.begin() + (wanted - 1), nearest.end(),
                     [&](int a, int b) { return reducedCost[a] > reducedCost[b]; });
    const double nearestGap = -reducedCost[nearest[wanted - 1]];
    nearest.resize(wanted);
    nearest.insert(nearest.end(), relaxation.Working().begin(), relaxation.Working().end());
    nearest = within(std::numeric_limits<double>::infinity(), nearest);
    if (nearest.size() * 5 >= kept.size() * 4) {
        return nullptr;
    }
    // Only a search for a solution of value `top`: one that branches on is
    // cut short (measured: the full search over 32,000 columns ran for over
    // a quarter of an hour without closing a gap of 1.5, where the next
    // step took seconds).
    std::unique_ptr<CbcModel> cbc;
    if (firstSolve_) {
        cbc = solve(nearest, start, "the relaxation's columns and those nearest to it", false);
        if (cbc->isSecondsLimitReached() || (cbc->isProvenOptimal() && bestValue >= top - tolerance)) {
            return cbc;
        }
    }
    // True when the bound proves the best found optimal.
    const auto tighten = [&]() {
        if (!std::isfinite(bestValue) || top < bestValue + step - tolerance) return top <= bestValue + tolerance;
        const double before = bound;
        // The rounds stop with the run's time; the next solve then reports it.
        const auto timeLeft = [this]() {
            const auto timer = GetTimer();
            return !timer || timer->IsTimeLeft();
        };
        if (relaxation.Tighten(bestValue + step - margin, kCutRounds, timeLeft) > 0) {
            bound = relaxation.Bound();
            top = highest();
            KLOG(DEBUG) << relaxation.Cuts() << " cuts: relaxation bound " << before << " -> " << bound;
        }
        return top <= bestValue + tolerance;
    };
    // The best found, once proven optimal, is the answer of a solve over its
    // own columns (Cbc needs one at least: with none chosen, any other is as
    // good, as nothing beats the best).
    const auto answerBest = [&]() {
        std::vector<int> columns;
        for (int j : kept) {
            if (best[j] > 0.0) columns.push_back(j);
        }
        if (columns.empty()) columns.push_back(kept.front());
        return solve(columns, best, "the best found, proven optimal", true);
    };
    if (tighten()) {
        return answerBest();
    }

    const double target = std::min(top, bound - nearestGap);
    std::vector<int> columns = within(target, startColumns);
    cbc = solve(columns, start, "every solution that reaches the target", true);
    if (cbc->isSecondsLimitReached() || (cbc->isProvenOptimal() && bestValue >= target - step - tolerance)) {
        return cbc;
    }
    if (!std::isfinite(bestValue)) {
        return nullptr;
    }
    if (tighten()) {
        return answerBest();
    }
    relaxation.Release();
    columns = within(bestValue + step, {});
    cbc = solve(columns, best, "every solution better than the best found", true);
    if (!cbc->isProvenOptimal() && !cbc->isSecondsLimitReached() && bestValue >= top - tolerance) {
        return answerBest();
    }
    return cbc;
}

void CoinKidneyAlgorithm::Run() {
    if (!model_) {
        throw KidneyException("You must set the model before calling Run");
    }
    // No time left: the run ends here, before any solving.
    const auto timer = GetTimer();
    if (timer && !timer->IsTimeLeft()) {
        const std::string message = TimeLimitText();
        KRAISE(message);
    }
    // The previous criterion's solution meets every row of this model: it
    // starts the relaxations and becomes Cbc's first incumbent.
    const std::vector<double> previous = StartingSolution();
    std::vector<int> startColumns;
    for (std::size_t j = 0; j < previous.size(); ++j) {
        if (previous[j] > 0.0) startColumns.push_back(static_cast<int>(j));
    }
    // The solve sees only the columns the earlier rows leave possible.
    const std::vector<int> kept = CoinColumnFilter(*model_).KeptColumns(startColumns);
    const int all = model_->NumberOfColumns();
    KLOG(DEBUG) << "Solving over " << kept.size() << " of " << all << " columns";
    if (kept.empty()) {
        columns_.clear();
        SolveWithoutColumns();
        return;
    }
    std::vector<double> start;
    if (!previous.empty()) {
        std::vector<char> inSolve(all, 0);
        for (int column : kept) inSolve[column] = 1;
        bool usable = true;
        for (int j = 0; j < all && usable; ++j) {
            usable = inSolve[j] || previous[j] == 0.0;
        }
        if (usable) start = previous;
    }
    handler_ = std::make_unique<CoinMessageHandler>();
    for (int which = 0; which < 4; ++which) {
        handler_->setLogLevel(which, 0);
    }

    std::unique_ptr<CbcModel> cbc;
    if (static_cast<int>(kept.size()) >= reductionThreshold_) {
        cbc = SolveReduced(kept, start);
    }
    if (!cbc) {
        cbc = SolveOver(kept, start);
    }

    if (cbc->isProvenOptimal()) {
        ExtractSolution(*cbc);
        return;
    }
    const std::string message = StatusText(*cbc);
    KRAISE(message);
}
