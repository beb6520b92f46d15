#include "ReducedSolve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CbcModel.hpp"

#include "CoinCbcDriver.h"
#include "CoinProgramme.h"
#include "CoinPackedMatrix.hpp"
#include "SiftedRelaxation.h"
#include "coin/CoinStatus.h"
#include "coin/ValueTolerances.h"
#include "frame/Log.h"

namespace {

// Rounds of cuts that tighten the relaxation before a proof over many
// columns, at most (rounds without progress end it sooner).
constexpr int kCutRounds = 30;

bool Proven(const CbcModel& cbc) { return CoinStatus::Of(cbc) == SolveOutcome::Optimal; }
bool OutOfTime(const CbcModel& cbc) { return CoinStatus::Of(cbc) == SolveOutcome::TimeLimit; }

}  // namespace

ReducedSolve::ReducedSolve(const CoinProgramme& model, double sign, CoinCbcDriver& driver, const std::vector<int>& kept,
                           const std::vector<double>& start, int nearest, bool firstSolve, Deadline deadline)
    : model_(model),
      sign_(sign),
      driver_(driver),
      kept_(kept),
      start_(start),
      nearestColumns_(nearest),
      firstSolve_(firstSolve),
      deadline_(deadline),
      all_(model.NumberOfColumns()),
      bestValue_(-std::numeric_limits<double>::infinity()) {}

ReducedSolve::~ReducedSolve() = default;

void ReducedSolve::MaximisingForm() {
    objective_.assign(all_, 0.0);
    upper_.assign(all_, 0.0);
    for (int j : kept_) {
        objective_[j] = sign_ * model_.ObjectiveValues()[j];
        upper_[j] = model_.ColumnUpper()[j];
        integral_ = integral_ && objective_[j] == std::floor(objective_[j]);
    }
    if (!start_.empty()) {
        bestValue_ = 0.0;
        for (int j = 0; j < all_; ++j) {
            if (start_[j] > 0.0) {
                startColumns_.push_back(j);
                bestValue_ += objective_[j] * start_[j];
            }
        }
    }
    best_ = start_;
}

bool ReducedSolve::SolveRelaxation() {
    relaxation_ = std::make_unique<SiftedRelaxation>(model_.Matrix(), objective_.data(), upper_.data(),
                                                     model_.RowLower().data(), model_.RowUpper().data(), deadline_);
    if (!relaxation_->Solve(startColumns_)) {
        return false;
    }
    bound_ = relaxation_->Bound();
    // The solver's tolerances must never cost a column a better solution
    // needs: the bound and the reduced costs are given this slack.
    margin_ = kSums.relative(bound_);
    step_ = integral_ ? 1.0 : 0.0;
    tolerance_ = integral_ ? kValues.relative(bound_) : margin_;
    top_ = Highest();
    return true;
}

double ReducedSolve::Highest() const {
    // A bound this close below an integer reaches it: of the bound's own
    // size, as for every bound rounded down.
    return integral_ ? std::floor(bound_ + kSums.relative(bound_)) : bound_ - margin_;
}

std::vector<int> ReducedSolve::Within(double target, const std::vector<int>& extra) {
    taken_.assign(all_, 0);
    for (int j = 0; j < static_cast<int>(best_.size()); ++j) taken_[j] = best_[j] > 0.0;
    for (int j : extra) taken_[j] = 1;
    std::vector<int> columns;
    const std::vector<double>& possible = relaxation_->ColumnUpper();
    const std::vector<double>& reducedCost = relaxation_->ReducedCosts();
    for (int j : kept_) {
        if (taken_[j] || (possible[j] > 0.0 && -reducedCost[j] <= bound_ - target + margin_)) columns.push_back(j);
    }
    return columns;
}

std::vector<int> ReducedSolve::NearestColumns(double& nearestGap) const {
    // The `wanted` kept columns of least |d_j| (ties in any order).
    const std::vector<double>& reducedCost = relaxation_->ReducedCosts();
    const std::size_t wanted = std::min(
        kept_.size(), nearestColumns_ > 0 ? static_cast<std::size_t>(nearestColumns_)
                                          : std::max<std::size_t>(20 * static_cast<std::size_t>(model_.NumberOfRows()),
                                                                  kept_.size() / 50));
    std::vector<int> nearest = kept_;
    std::nth_element(nearest.begin(), nearest.begin() + (wanted - 1), nearest.end(),
                     [&](int a, int b) { return reducedCost[a] > reducedCost[b]; });
    nearestGap = -reducedCost[nearest[wanted - 1]];
    nearest.resize(wanted);
    nearest.insert(nearest.end(), relaxation_->Working().begin(), relaxation_->Working().end());
    return nearest;
}

std::unique_ptr<CbcModel> ReducedSolve::SolveOver(const std::vector<int>& columns, const std::vector<double>& from,
                                                  const char* what, bool exhaustive) {
    KLOG(DEBUG) << "Solving over " << columns.size() << " of " << kept_.size() << " columns: " << what;
    auto cbc = driver_.SolveOver(columns, from, exhaustive, top_ - tolerance_);
    // Any solution found meets every row: the columns left out are 0.
    const std::vector<int>& solved = driver_.Columns();
    if (cbc->bestSolution()) {
        double value = 0.0;
        for (int i = 0; i < cbc->getNumCols(); ++i) {
            value += objective_[solved[i]] * std::round(cbc->bestSolution()[i]);
        }
        if (best_.empty() || value > bestValue_) {
            best_.assign(all_, 0.0);
            for (int i = 0; i < cbc->getNumCols(); ++i) best_[solved[i]] = cbc->bestSolution()[i];
            bestValue_ = value;
        }
    }
    return cbc;
}

bool ReducedSolve::BoundProvesBest() {
    if (!std::isfinite(bestValue_) || top_ < bestValue_ + step_ - tolerance_) return top_ <= bestValue_ + tolerance_;
    const double before = bound_;
    // The rounds stop with the run's time; the next solve then reports it.
    if (relaxation_->Tighten(bestValue_ + step_ - margin_, kCutRounds) > 0) {
        bound_ = relaxation_->Bound();
        top_ = Highest();
        KLOG(DEBUG) << relaxation_->Cuts() << " cuts: relaxation bound " << before << " -> " << bound_;
    }
    return top_ <= bestValue_ + tolerance_;
}

std::unique_ptr<CbcModel> ReducedSolve::AnswerBest() {
    std::vector<int> columns;
    for (int j : kept_) {
        if (best_[j] > 0.0) columns.push_back(j);
    }
    if (columns.empty()) columns.push_back(kept_.front());
    return SolveOver(columns, best_, "the best found, proven optimal", true);
}

ReducedSolve::Outcome ReducedSolve::Solve() {
    using Ending = Outcome::Ending;
    MaximisingForm();
    if (!SolveRelaxation()) {
        return {Ending::RelaxationUnsolved, nullptr};
    }
    KLOG(DEBUG) << "Relaxation bound " << bound_ << ", previous solution " << bestValue_;

    double nearestGap = 0.0;
    const std::vector<int> nearest = Within(std::numeric_limits<double>::infinity(), NearestColumns(nearestGap));
    if (nearest.size() * 5 >= kept_.size() * 4) {
        return {Ending::MostColumnsInReach, nullptr};
    }
    // Step 1, only a search for a solution of value `top`: one that
    // branches on is cut short (measured: the full search over 32,000
    // columns ran for over a quarter of an hour without closing a gap of
    // 1.5, where the next step took seconds).
    std::unique_ptr<CbcModel> cbc;
    if (firstSolve_) {
        cbc = SolveOver(nearest, start_, "the relaxation's columns and those nearest to it", false);
        if (OutOfTime(*cbc) || (Proven(*cbc) && bestValue_ >= top_ - tolerance_)) {
            return {Ending::Solved, std::move(cbc)};
        }
    }
    if (BoundProvesBest()) {
        return {Ending::Solved, AnswerBest()};
    }

    // Step 2: every solution that reaches the target.
    const double target = std::min(top_, bound_ - nearestGap);
    cbc = SolveOver(Within(target, startColumns_), start_, "every solution that reaches the target", true);
    if (OutOfTime(*cbc) || (Proven(*cbc) && bestValue_ >= target - step_ - tolerance_)) {
        return {Ending::Solved, std::move(cbc)};
    }
    if (!std::isfinite(bestValue_)) {
        return {Ending::NothingFound, nullptr};
    }
    if (BoundProvesBest()) {
        return {Ending::Solved, AnswerBest()};
    }

    // Step 3: every solution better than the best found.
    relaxation_->Release();
    const std::vector<int> better = Within(bestValue_ + step_, {});
    cbc = SolveOver(better, best_, "every solution better than the best found", true);
    if (!Proven(*cbc) && !OutOfTime(*cbc) && bestValue_ >= top_ - tolerance_) {
        return {Ending::Solved, AnswerBest()};
    }
    return {Ending::Solved, std::move(cbc)};
}
