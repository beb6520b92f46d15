#include "SiftedRelaxation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "GomoryCutBuilder.h"
#include "coin/CoinQuiet.h"
#include "coin/CoinStatus.h"
#include "coin/CoinTimeLimit.h"
#include "coin/CoinValues.h"
#include "coin/StdoutSilencer.h"
#include "coin/ValueTolerances.h"
#include "frame/Log.h"

namespace {

// A row bound at least this large is no bound.
constexpr double kInfinite = CoinValues::kInfinity;
// Sifting stops here, with the bound of the last duals (still a bound).
constexpr int kMostRounds = 500;
// Cuts per round of Tighten.
constexpr int kCutsPerRound = 20;
// A round that closes less than this share of the gap between the bound and
// the goal makes no progress; so many such rounds in a row end Tighten, more
// when many columns are still within reach: Cbc over hundreds of thousands
// of columns takes minutes, a round of cuts seconds.
constexpr double kLeastProgress = 0.01;
constexpr int kMostStalledRounds = 3;
constexpr int kManyColumns = 500000;
constexpr int kMostStalledRoundsOverMany = 10;
// Simplex iterations a round of cuts may take, per row.
constexpr int kIterationsPerRow = 5;
// The cuts' coefficients held at most (about half a gigabyte): a cut over a
// million columns has nearly a million.
constexpr std::size_t kMostCoefficients = 40000000;

// Keeps the `most` columns that come first by `better` (all when there are
// fewer), ascending.
template <class Better>
void KeepBest(std::vector<int>& columns, std::size_t most, Better better) {
    if (columns.size() > most) {
        std::nth_element(columns.begin(), columns.begin() + most, columns.end(), better);
        columns.resize(most);
    }
    std::sort(columns.begin(), columns.end());
}

}  // namespace

double SiftedRelaxation::Cut::At(int j) const {
    const auto found = std::lower_bound(index.begin(), index.end(), j);
    return found != index.end() && *found == j ? value[found - index.begin()] : 0.0;
}

SiftedRelaxation::SiftedRelaxation(const CoinPackedMatrix& matrix, const double* objective, const double* columnUpper,
                                   const double* rowLower, const double* rowUpper, Deadline deadline)
    : matrix_(matrix),
      objective_(objective),
      columnUpper_(columnUpper, columnUpper + matrix.getNumCols()),
      rowLower_(rowLower),
      rowUpper_(rowUpper),
      deadline_(deadline) {}

SiftedRelaxation::~SiftedRelaxation() = default;

double SiftedRelaxation::RowLower(int i) const {
    const int rows = matrix_.getNumRows();
    return i < rows ? rowLower_[i] : cuts_[i - rows].lower;
}

double SiftedRelaxation::RowUpper(int i) const {
    const int rows = matrix_.getNumRows();
    return i < rows ? rowUpper_[i] : kInfinite;
}

void SiftedRelaxation::Combine(const std::vector<double>& multiplier, std::vector<double>& dense) const {
    const int columns = matrix_.getNumCols();
    const int rows = matrix_.getNumRows();
    const CoinBigIndex* starts = matrix_.getVectorStarts();
    const int* lengths = matrix_.getVectorLengths();
    const int* indices = matrix_.getIndices();
    const double* elements = matrix_.getElements();
    for (int j = 0; j < columns; ++j) {
        double sum = dense[j];
        const CoinBigIndex end = starts[j] + lengths[j];
        for (CoinBigIndex k = starts[j]; k < end; ++k) {
            sum += multiplier[indices[k]] * elements[k];
        }
        dense[j] = sum;
    }
    for (std::size_t c = 0; c < cuts_.size(); ++c) {
        const double y = multiplier[rows + c];
        if (y == 0.0) continue;
        const Cut& cut = cuts_[c];
        for (std::size_t k = 0; k < cut.index.size(); ++k) {
            dense[cut.index[k]] += y * cut.value[k];
        }
    }
}

void SiftedRelaxation::Price(const std::vector<double>& duals) {
    const int columns = matrix_.getNumCols();
    const int rowsAndCuts = matrix_.getNumRows() + static_cast<int>(cuts_.size());
    double bound = 0.0;
    for (int i = 0; i < rowsAndCuts; ++i) {
        if (duals[i] > 0.0) {
            bound += duals[i] * RowUpper(i);
        } else if (duals[i] < 0.0) {
            bound += duals[i] * RowLower(i);
        }
    }
    std::vector<double> minus(duals.size());
    for (std::size_t i = 0; i < duals.size(); ++i) minus[i] = -duals[i];
    reducedCosts_.assign(objective_, objective_ + columns);
    Combine(minus, reducedCosts_);
    for (int j = 0; j < columns; ++j) {
        if (reducedCosts_[j] > 0.0) {
            bound += reducedCosts_[j] * columnUpper_[j];
        }
    }
    bound_ = bound;
}

std::vector<int> SiftedRelaxation::Candidates() const {
    const int columns = matrix_.getNumCols();
    const int roundSize = std::max(50, matrix_.getNumRows());
    std::vector<int> candidates;
    for (int j = 0; j < columns; ++j) {
        // A column enters when its reduced cost passes the slack of its size.
        if (reducedCosts_[j] > ReducedCostSlack(objective_[j]) && columnUpper_[j] > 0.0 && !inWorking_[j]) {
            candidates.push_back(j);
        }
    }
    KeepBest(candidates, static_cast<std::size_t>(roundSize),
             [&](int a, int b) { return reducedCosts_[a] > reducedCosts_[b]; });
    return candidates;
}

void SiftedRelaxation::AddColumns(const std::vector<int>& added) {
    const int rows = matrix_.getNumRows();
    std::vector<CoinBigIndex> starts(1, 0);
    std::vector<int> indices;
    std::vector<double> elements, lower(added.size(), 0.0), upper, objective;
    for (int j : added) {
        const CoinShallowPackedVector column = matrix_.getVector(j);
        indices.insert(indices.end(), column.getIndices(), column.getIndices() + column.getNumElements());
        elements.insert(elements.end(), column.getElements(), column.getElements() + column.getNumElements());
        for (std::size_t c = 0; c < cuts_.size(); ++c) {
            const double value = cuts_[c].At(j);
            if (value != 0.0) {
                indices.push_back(rows + static_cast<int>(c));
                elements.push_back(value);
            }
        }
        starts.push_back(static_cast<CoinBigIndex>(indices.size()));
        upper.push_back(columnUpper_[j]);
        objective.push_back(objective_[j]);
        inWorking_[j] = 1;
        working_.push_back(j);
    }
    if (!loaded_) {
        // Only Solve loads the LP, before any cut.
        CoinPackedMatrix part(true, rows, static_cast<int>(added.size()), static_cast<CoinBigIndex>(indices.size()),
                              elements.data(), indices.data(), starts.data(), nullptr);
        lp_->loadProblem(part, lower.data(), upper.data(), objective.data(), rowLower_, rowUpper_);
        lp_->setObjSense(-1.0);
        loaded_ = true;
    } else {
        lp_->addCols(static_cast<int>(added.size()), starts.data(), indices.data(), elements.data(), lower.data(),
                     upper.data(), objective.data());
    }
}

std::vector<int> SiftedRelaxation::RayCandidates(bool* proven) const {
    *proven = false;
    std::vector<double*> rays = lp_->getDualRays(1, false);
    std::vector<double> ray;
    if (!rays.empty() && rays[0] != nullptr) {
        ray.assign(rays[0], rays[0] + lp_->getNumRows());
    }
    for (double* r : rays) delete[] r;
    if (ray.empty()) return {};
    const int columns = matrix_.getNumCols();
    std::vector<double> along(columns, 0.0);
    Combine(ray, along);
    // For multipliers y and any x within the column bounds with A x = r
    // within the row bounds, sum_i y_i r_i = sum_j (y.A_j) x_j, so
    //   sum_i max over [L_i, U_i] of y_i r_i + sum_j max(0, -y.A_j) U_j >= 0.
    // Multipliers that make it negative prove that no such x exists.
    for (double sign : {1.0, -1.0}) {
        double certificate = 0.0, scale = 0.0;
        bool finite = true;
        for (std::size_t i = 0; i < ray.size() && finite; ++i) {
            const double y = sign * ray[i];
            if (y == 0.0) continue;
            const double side = y > 0.0 ? RowUpper(static_cast<int>(i)) : RowLower(static_cast<int>(i));
            finite = std::fabs(side) < kInfinite;
            certificate += y * side;
            scale += std::fabs(y * side);
        }
        if (!finite) continue;
        for (int j = 0; j < columns; ++j) {
            if (columnUpper_[j] > 0.0 && sign * along[j] < 0.0) {
                certificate -= sign * along[j] * columnUpper_[j];
                scale -= sign * along[j] * columnUpper_[j];
            }
        }
        if (certificate < -kCertificate.relative(1.0 + scale)) {
            *proven = true;
            return {};
        }
    }
    // A column whose product with the ray is negative lessens the
    // infeasibility; should the ray come with the other sign, the positive
    // ones do.  Taking a column in never costs the relaxation its
    // correctness, only time.
    std::vector<int> candidates;
    for (double sign : {1.0, -1.0}) {
        for (int j = 0; j < columns; ++j) {
            if (columnUpper_[j] > 0.0 && !inWorking_[j] && kRayProduct.negative(sign * along[j]))
                candidates.push_back(j);
        }
        if (!candidates.empty()) {
            KeepBest(candidates, 4 * static_cast<std::size_t>(std::max(50, matrix_.getNumRows())),
                     [&](int a, int b) { return sign * along[a] < sign * along[b]; });
            break;
        }
    }
    return candidates;
}

void SiftedRelaxation::ReadDuals() {
    const int rowsAndCuts = matrix_.getNumRows() + static_cast<int>(cuts_.size());
    const double* price = lp_->getRowPrice();
    duals_.assign(rowsAndCuts, 0.0);
    for (int i = 0; i < rowsAndCuts; ++i) {
        double y = price[i];
        if ((y > 0.0 && RowUpper(i) >= kInfinite) || (y < 0.0 && RowLower(i) <= -kInfinite)) y = 0.0;
        duals_[i] = y;
    }
}

bool SiftedRelaxation::Sift(bool cold, bool dual) {
    const int columns = matrix_.getNumCols();
    int iterations = 0;
    const CoinTimeLimit limit(deadline_);
    for (int round = 0;; ++round) {
        if (limit.Expired()) {
            KLOG(DEBUG) << "Sifted relaxation stopped by the time limit after round " << rounds_;
            return false;
        }
        limit.Bound(*lp_);
        {
            StdoutSilencer quiet;
            if (cold && round == 0) {
                lp_->initialSolve();
            } else {
                lp_->setHintParam(OsiDoDualInResolve, dual && round == 0, OsiHintDo);
                lp_->resolve();
            }
        }
        iterations += lp_->getIterationCount();
        ++rounds_;
        const SolveOutcome outcome = CoinStatus::Of(*lp_);
        if (outcome != SolveOutcome::Optimal) {
            if (outcome != SolveOutcome::Infeasible && outcome != SolveOutcome::Abandoned) {
                KLOG(DEBUG) << "Sifted relaxation: Clp ended without an answer after round " << rounds_;
                return false;
            }
            // The working columns cannot meet the rows: the columns the
            // infeasibility ray favours, or else every column, join.
            bool proven = false;
            std::vector<int> others = RayCandidates(&proven);
            if (proven) {
                KLOG(DEBUG) << "Sifted relaxation proven infeasible over every column";
                empty_ = true;
                return false;
            }
            if (others.empty()) {
                for (int j = 0; j < columns; ++j) {
                    if (columnUpper_[j] > 0.0 && !inWorking_[j]) others.push_back(j);
                }
            }
            if (others.empty()) return false;
            KLOG(DEBUG) << "Sifted relaxation infeasible over " << working_.size() << " columns: adding "
                        << others.size() << " others";
            AddColumns(others);
            continue;
        }
        ReadDuals();
        Price(duals_);
        if (round + 1 >= kMostRounds) {
            KLOG(DEBUG) << "Sifted relaxation stopped after " << round + 1 << " rounds";
            break;
        }
        const std::vector<int> candidates = Candidates();
        if (candidates.empty()) break;
        AddColumns(candidates);
    }
    KLOG(DEBUG) << "Sifted relaxation: " << rounds_ << " rounds, " << iterations << " iterations, " << working_.size()
                << " of " << columns << " columns, " << cuts_.size() << " cuts, value " << lp_->getObjValue()
                << ", bound " << bound_;
    return std::isfinite(bound_);
}

bool SiftedRelaxation::Solve(const std::vector<int>& start) {
    const int columns = matrix_.getNumCols();
    const int rows = matrix_.getNumRows();
    inWorking_.assign(columns, 0);
    working_.clear();
    cuts_.clear();
    rounds_ = 0;
    lp_ = std::make_unique<OsiClpSolverInterface>();
    CoinQuiet::Silence(*lp_);
    loaded_ = false;
    empty_ = false;
    std::vector<int> first;
    for (int j : start) {
        if (j >= 0 && j < columns && columnUpper_[j] > 0.0 && !inWorking_[j]) {
            inWorking_[j] = 1;
            first.push_back(j);
        }
    }
    // The first candidates price against duals of 0: the best objectives.
    duals_.assign(rows, 0.0);
    Price(duals_);
    for (int j : Candidates()) {
        inWorking_[j] = 1;
        first.push_back(j);
    }
    if (first.empty()) return false;  // nothing to solve over: no column at all
    std::fill(inWorking_.begin(), inWorking_.end(), 0);
    AddColumns(first);
    return Sift(true, false);
}

std::vector<SiftedRelaxation::Cut> SiftedRelaxation::GomoryCuts(int most) { return GomoryCutBuilder(*this).Cuts(most); }

void SiftedRelaxation::Release() {
    lp_.reset();
    std::vector<Cut>().swap(cuts_);
    std::vector<double>().swap(duals_);
}

void SiftedRelaxation::DropSlackCuts() {
    // A cut the relaxation's solution meets with room to spare and whose
    // dual is 0 only makes the LP larger; the bound and reduced costs,
    // found with its dual of 0, stay as they are.
    const int rows = matrix_.getNumRows();
    const double* activity = lp_->getRowActivity();
    std::vector<int> dropped;
    std::size_t kept = 0;
    for (std::size_t c = 0; c < cuts_.size(); ++c) {
        const int row = rows + static_cast<int>(c);
        const bool slack = duals_[row] == 0.0 &&
                           activity[row] > cuts_[c].lower + kCutSlack.relative(1.0 + std::fabs(cuts_[c].lower));
        if (slack) {
            dropped.push_back(row);
            continue;
        }
        duals_[rows + kept] = duals_[row];
        if (kept != c) cuts_[kept] = std::move(cuts_[c]);
        ++kept;
    }
    if (dropped.empty()) return;
    cuts_.resize(kept);
    duals_.resize(rows + kept);
    lp_->deleteRows(static_cast<int>(dropped.size()), dropped.data());
}

int SiftedRelaxation::Restrict(double goal) {
    // Every solution of value goal or more has sum |d_j| x_j <= bound - goal
    // over the negative reduced costs: a column beyond that is 0 in it.
    const int columns = matrix_.getNumCols();
    // The reach of the reduced costs, widened by the bound's own tolerance.
    const double reach = bound_ - goal + kValues.relative(bound_);
    int left = 0;
    for (int j = 0; j < columns; ++j) {
        if (columnUpper_[j] <= 0.0) continue;
        if (-reducedCosts_[j] > reach) {
            columnUpper_[j] = 0.0;
        } else {
            ++left;
        }
    }
    for (std::size_t p = 0; p < working_.size(); ++p) {
        if (columnUpper_[working_[p]] <= 0.0) lp_->setColUpper(static_cast<int>(p), 0.0);
    }
    return left;
}

int SiftedRelaxation::Tighten(double goal, int rounds, const std::function<bool()>& goOn) {
    if (!lp_ || CoinStatus::Of(*lp_) != SolveOutcome::Optimal) return 0;
    if (bound_ >= goal) Restrict(goal);
    int added = 0;
    int stalled = 0;
    for (int round = 0; round < rounds && bound_ >= goal; ++round) {
        if (deadline_.Expired() || (goOn && !goOn())) break;
        std::vector<Cut> cuts = GomoryCuts(kCutsPerRound);
        if (cuts.empty()) break;
        const double before = bound_;
        const std::vector<double> reducedBefore = reducedCosts_;
        std::vector<int> lpIndex;
        std::vector<double> lpValue;
        for (Cut& cut : cuts) {
            lpIndex.clear();
            lpValue.clear();
            for (std::size_t p = 0; p < working_.size(); ++p) {
                const double value = cut.At(working_[p]);
                if (value != 0.0) {
                    lpIndex.push_back(static_cast<int>(p));
                    lpValue.push_back(value);
                }
            }
            lp_->addRow(static_cast<int>(lpIndex.size()), lpIndex.data(), lpValue.data(), cut.lower, COIN_DBL_MAX);
            cuts_.push_back(std::move(cut));
            ++added;
        }
        // Dense cut rows can make a degenerate LP very slow to resolve (over
        // 50,000 iterations seen, where a round takes hundreds): such a
        // round ends the cuts.
        int iterationLimit = 0;
        lp_->getIntParam(OsiMaxNumIteration, iterationLimit);
        lp_->setIntParam(OsiMaxNumIteration, kIterationsPerRow * matrix_.getNumRows());
        const bool solved = Sift(false, true);
        if (!solved && empty_) {
            // No solution reaches the goal: any bound holds for none.
            bound_ = -std::numeric_limits<double>::infinity();
            lp_.reset();
            break;
        }
        if (!solved) {
            // The earlier bound and reduced costs still hold.
            bound_ = before;
            reducedCosts_ = reducedBefore;
            lp_.reset();
            break;
        }
        lp_->setIntParam(OsiMaxNumIteration, iterationLimit);
        DropSlackCuts();
        const int left = bound_ >= goal ? Restrict(goal) : 0;
        std::size_t coefficients = 0;
        for (const Cut& cut : cuts_) coefficients += cut.index.size();
        KLOG(DEBUG) << "Cut round " << round + 1 << ": " << cuts.size() << " cuts, bound " << before << " -> " << bound_
                    << ", " << left << " columns within reach of " << goal << ", " << cuts_.size() << " cuts of "
                    << coefficients << " coefficients";
        if (bound_ > before) {
            bound_ = before;
            reducedCosts_ = reducedBefore;
        }
        // A degenerate relaxation often keeps its value for a round or two
        // while the cuts move it to another optimal vertex.
        stalled = before - bound_ < kLeastProgress * (before - goal) ? stalled + 1 : 0;
        if (stalled >= (left >= kManyColumns ? kMostStalledRoundsOverMany : kMostStalledRounds)) break;
        if (coefficients > kMostCoefficients) break;
    }
    return added;
}
