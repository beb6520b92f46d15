/*
 * Builds Gomory mixed-integer cuts from the working LP's optimal basis for the enclosing
 * relaxation. Cuts() first marks rows with integral slacks, then reads the solution and row
 * activities, then takes basis-inverse rows from the LP's factorization. Each chosen inverse row
 * gives multipliers u, and CutOff turns u into one cut. The per-cut buffers in the builder are
 * reused from one row to the next, and the marks go into the relaxation, so they are made only
 * once.
 */
#include "GomoryCutBuilder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "coin/CoinValues.h"
#include "coin/ValueTolerances.h"
#include "frame/Log.h"

namespace {

// A row bound at least this large is no bound.
constexpr double kInfinite = CoinValues::kInfinity;
// A cut with a coefficient beyond this is numerically unsafe: dropped.
constexpr double kLargestCoefficient = 1e5;

// The Gomory mixed-integer function: the coefficient in the cut
// sum G(a_v) v >= 1 of a non-negative variable v whose coefficient is a in
// an equation with right-hand side of fraction f0.
double Gomory(double a, double f0, bool integral) {
    // Example: a=2.3 and f0=0.4 give f=0.3, which is at most f0, so the result is 0.75; a=2.7
    // gives f=0.7, so the result is 0.3/0.6=0.5.
    if (integral) {
        const double f = a - std::floor(a);
        return f <= f0 ? f / f0 : (1.0 - f) / (1.0 - f0);
    }
    // For a continuous variable only the sign of a matters: a=-0.2 with f0=0.4 gives 0.2/0.6.
    return a >= 0.0 ? a / f0 : -a / (1.0 - f0);
}

bool IsIntegral(double value) { return value == std::floor(value); }

}  // namespace

SiftedRelaxation::GomoryCutBuilder::GomoryCutBuilder(SiftedRelaxation& relaxation)
    : relaxation_(relaxation),
      columns_(relaxation.matrix_.getNumCols()),
      rows_(relaxation.matrix_.getNumRows()),
      rowsAndCuts_(rows_ + static_cast<int>(relaxation.cuts_.size())),
      lpColumns_(static_cast<int>(relaxation.working_.size())),
      atUpper_(rowsAndCuts_, 0),
      a_(columns_),
      w_(rowsAndCuts_),
      wa_(columns_) {}

std::vector<SiftedRelaxation::Cut> SiftedRelaxation::GomoryCutBuilder::Cuts(int most) {
    // The order matters: ReadFractionalRows reads the integral-row marks and the activities that
    // the first two calls fill in.
    MarkIntegralRows();
    ReadSolution();
    ReadFractionalRows(most);
    std::vector<Cut> found;
    for (std::size_t row = 0; row < multipliers_.size(); ++row) {
        Cut cut;
        if (CutOff(row, cut) == Outcome::Cut) found.push_back(std::move(cut));
    }
    return found;
}

void SiftedRelaxation::GomoryCutBuilder::MarkIntegralRows() {
    std::vector<char>& integralRow = relaxation_.integralRow_;
    if (!integralRow.empty()) return;
    integralRow.assign(rows_, 1);
    const CoinPackedMatrix& matrix = relaxation_.matrix_;
    const CoinBigIndex* starts = matrix.getVectorStarts();
    const int* lengths = matrix.getVectorLengths();
    const int* indices = matrix.getIndices();
    const double* elements = matrix.getElements();
    for (int j = 0; j < columns_; ++j) {
        // A column whose upper bound is 0 or below stays at 0, so its elements cannot affect
        // whether a row's slack is integral.
        if (relaxation_.columnUpper_[j] <= 0.0) continue;
        for (CoinBigIndex k = starts[j]; k < starts[j] + lengths[j]; ++k) {
            if (!IsIntegral(elements[k])) integralRow[indices[k]] = 0;
        }
    }
}

void SiftedRelaxation::GomoryCutBuilder::ReadSolution() {
    const OsiClpSolverInterface& lp = *relaxation_.lp_;
    const double* solution = lp.getColSolution();
    activity_.assign(lp.getRowActivity(), lp.getRowActivity() + rowsAndCuts_);
    value_.assign(columns_, 0.0);
    complemented_.assign(columns_, 0);
    for (int p = 0; p < lpColumns_; ++p) {
        const int j = relaxation_.working_[p];
        value_[j] = solution[p];
        // Such a column is written as U_j - xbar_j, so its value is measured from the nearer
        // bound.
        complemented_[j] = solution[p] > 0.5 * relaxation_.columnUpper_[j];
    }
}

void SiftedRelaxation::GomoryCutBuilder::ReadFractionalRows(int most) {
    OsiClpSolverInterface& lp = *relaxation_.lp_;
    const double* solution = lp.getColSolution();
    std::vector<int> basics(rowsAndCuts_);
    // getBasics and getBInvRow need the factorization, which is turned off again once the inverse
    // rows have been read.
    lp.enableFactorization();
    lp.getBasics(basics.data());
    std::vector<std::pair<double, int>> fractional;
    // The basis rows of the most fractional basic columns, and of basic
    // rows with an integral slack whose activity is fractional.
    for (int r = 0; r < rowsAndCuts_; ++r) {
        double x;
        // A basic index past the LP's columns is a row slack; cut rows and rows without an
        // integral slack give no Gomory row.
        if (basics[r] < lpColumns_) {
            x = solution[basics[r]];
        } else {
            const int i = basics[r] - lpColumns_;
            if (i >= rows_ || !relaxation_.integralRow_[i]) continue;
            x = activity_[i];
        }
        const double f = x - std::floor(x);
        // The key is the distance from one half, so sorting ascending puts the most fractional
        // first: x=2.45 has key 0.05.
        if (f >= kGomoryFractional && f <= 1.0 - kGomoryFractional) fractional.emplace_back(std::fabs(f - 0.5), r);
    }
    std::sort(fractional.begin(), fractional.end());
    if (static_cast<int>(fractional.size()) > most) fractional.resize(most);
    for (const auto& row : fractional) {
        multipliers_.emplace_back(rowsAndCuts_);
        lp.getBInvRow(row.second, multipliers_.back().data());
        // -1 marks a row whose basic variable is a slack, which has no model column to check.
        basicColumn_.push_back(basics[row.second] < lpColumns_ ? relaxation_.working_[basics[row.second]] : -1);
    }
    lp.disableFactorization();
}

SiftedRelaxation::GomoryCutBuilder::Outcome SiftedRelaxation::GomoryCutBuilder::CutOff(std::size_t row, Cut& cut) {
    std::vector<double>& u = multipliers_[row];
    WriteRowsFromNearerBounds(u);
    std::fill(a_.begin(), a_.end(), 0.0);
    relaxation_.Combine(u, a_);
    const int basic = basicColumn_[row];
    // In an exact basis-inverse row the basic column's coefficient is 1, so any other value means
    // the row is inaccurate.
    if (basic >= 0 && kBasicCoefficient.different(a_[basic], 1.0)) {
        KLOG(DEBUG) << "Gomory cut skipped: its basic column's coefficient is " << a_[basic];
        return Outcome::BasicCoefficientOff;
    }
    const double beta = RightHandSide(u);
    const double f0 = beta - std::floor(beta);
    // An f0 near 0 or 1 would put a tiny f0 or 1-f0 in Gomory's denominators.
    if (f0 < kGomoryFractional || f0 > 1.0 - kGomoryFractional) return Outcome::RightHandSideIntegral;
    AddSlackTerms(u, f0);
    AddColumnTerms(f0, cut);
    if (largest_ > kLargestCoefficient) return Outcome::Unsafe;
    if (cut.index.empty()) return Outcome::Empty;
    AllowForRounding();
    if (gamma_ - lhs_ < kCutViolation) return Outcome::NotViolated;
    cut.lower = gamma_;
    return Outcome::Cut;
}

void SiftedRelaxation::GomoryCutBuilder::WriteRowsFromNearerBounds(std::vector<double>& u) {
    for (int i = 0; i < rowsAndCuts_; ++i) {
        // Multipliers of about 0 are zeroed, so RightHandSide and AddSlackTerms skip those rows.
        if (!kZeroMultiplier.nonZero(u[i])) u[i] = 0.0;
        const double lower = relaxation_.RowLower(i), upper = relaxation_.RowUpper(i);
        const bool lowerFinite = lower > -kInfinite, upperFinite = upper < kInfinite;
        if (!lowerFinite && !upperFinite) u[i] = 0.0;
        // Example: with bounds [0,1] and activity 0.8, the upper bound is 0.2 away and the lower
        // 0.8, so the row is written from 1.
        atUpper_[i] = upperFinite && (!lowerFinite || upper - activity_[i] < activity_[i] - lower);
    }
}

double SiftedRelaxation::GomoryCutBuilder::RightHandSide(const std::vector<double>& u) const {
    double beta = 0.0;
    for (int i = 0; i < rowsAndCuts_; ++i) {
        if (u[i] != 0.0) beta += u[i] * (atUpper_[i] ? relaxation_.RowUpper(i) : relaxation_.RowLower(i));
    }
    for (int p = 0; p < lpColumns_; ++p) {
        const int j = relaxation_.working_[p];
        // a_j x_j = a_j U_j - a_j xbar_j, and the constant a_j U_j moves to the right-hand side.
        if (complemented_[j]) beta -= a_[j] * relaxation_.columnUpper_[j];
    }
    return beta;
}

void SiftedRelaxation::GomoryCutBuilder::AddSlackTerms(const std::vector<double>& u, double f0) {
    // The cut starts as sum G(a_v) v >= 1; the slack and bound terms are then moved onto this
    // side.
    gamma_ = 1.0;
    for (int i = 0; i < rowsAndCuts_; ++i) {
        const double bound = atUpper_[i] ? relaxation_.RowUpper(i) : relaxation_.RowLower(i);
        // Only model rows can have an integral slack, and only when the bound they are written
        // from is also integral.
        const bool integral = i < rows_ && relaxation_.integralRow_[i] && IsIntegral(bound);
        // The slack's coefficient in the equation: -u_i from below, u_i
        // from above.
        const double g = u[i] == 0.0 ? 0.0 : Gomory(atUpper_[i] ? u[i] : -u[i], f0, integral);
        w_[i] = atUpper_[i] ? -g : g;
        // g(r_i - L_i) puts +g on r_i and g L_i on the right; g(U_i - r_i) puts -g on r_i and -g
        // U_i on the right.
        gamma_ += atUpper_[i] ? -g * relaxation_.RowUpper(i) : g * relaxation_.RowLower(i);
    }
    std::fill(wa_.begin(), wa_.end(), 0.0);
    relaxation_.Combine(w_, wa_);
}

void SiftedRelaxation::GomoryCutBuilder::AddColumnTerms(double f0, Cut& cut) {
    const std::vector<double>& columnUpper = relaxation_.columnUpper_;
    largest_ = 0.0;
    lhs_ = 0.0;
    for (int j = 0; j < columns_; ++j) {
        if (columnUpper[j] <= 0.0) continue;
        const bool integral = IsIntegral(columnUpper[j]);
        double alpha;
        if (complemented_[j]) {
            const double g = Gomory(-a_[j], f0, integral);
            alpha = -g + wa_[j];
            // g*xbar_j = g U_j - g x_j: the column's coefficient is -g, and g U_j leaves the
            // right-hand side.
            gamma_ -= g * columnUpper[j];
        } else {
            alpha = Gomory(a_[j], f0, true) + wa_[j];
        }
        if (!kCutCoefficient.nonZero(alpha)) {
            // Dropping a positive coefficient of a >= row strengthens
            // it: the right-hand side gives way instead.
            if (alpha > 0.0) gamma_ -= alpha * columnUpper[j];
            continue;
        }
        cut.index.push_back(j);
        cut.value.push_back(alpha);
        largest_ = std::max(largest_, std::fabs(alpha));
        // Columns outside the working set have value 0, so they add nothing to the solution's
        // left-hand side.
        lhs_ += alpha * value_[j];
    }
}

void SiftedRelaxation::GomoryCutBuilder::AllowForRounding() {
    // The allowance grows with the size of the right-hand side and with the row count times the
    // largest coefficient.
    gamma_ -= kCutRounding.relative(1.0 + std::fabs(gamma_)) + kCutRoundingPerRow * rows_ * largest_;
}
