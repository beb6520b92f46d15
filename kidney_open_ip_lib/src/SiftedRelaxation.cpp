#include "SiftedRelaxation.h"

#include <algorithm>
#include <cmath>

#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "frame/Log.h"
#include "frame/StdoutSilencer.h"

namespace {

// A column enters when its reduced cost passes this.
constexpr double kPricingTolerance = 1e-7;
// A row bound at least this large is no bound.
constexpr double kInfinite = 1e30;
// Sifting stops here, with the bound of the last duals (still a bound).
constexpr int kMostRounds = 500;

}  // namespace

SiftedRelaxation::SiftedRelaxation(const CoinPackedMatrix& matrix, const double* objective,
                                   const double* columnUpper, const double* rowLower, const double* rowUpper)
    : matrix_(matrix), objective_(objective), columnUpper_(columnUpper), rowLower_(rowLower), rowUpper_(rowUpper) {}

void SiftedRelaxation::Price(const std::vector<double>& duals) {
    const int columns = matrix_.getNumCols();
    const int rows = matrix_.getNumRows();
    const CoinBigIndex* starts = matrix_.getVectorStarts();
    const int* lengths = matrix_.getVectorLengths();
    const int* indices = matrix_.getIndices();
    const double* elements = matrix_.getElements();
    reducedCosts_.resize(columns);
    double bound = 0.0;
    for (int i = 0; i < rows; ++i) {
        if (duals[i] > 0.0) {
            bound += duals[i] * rowUpper_[i];
        } else if (duals[i] < 0.0) {
            bound += duals[i] * rowLower_[i];
        }
    }
    for (int j = 0; j < columns; ++j) {
        double d = objective_[j];
        const CoinBigIndex end = starts[j] + lengths[j];
        for (CoinBigIndex k = starts[j]; k < end; ++k) {
            d -= duals[indices[k]] * elements[k];
        }
        reducedCosts_[j] = d;
        if (d > 0.0) {
            bound += d * columnUpper_[j];
        }
    }
    bound_ = bound;
}

bool SiftedRelaxation::Solve(const std::vector<int>& start) {
    const int columns = matrix_.getNumCols();
    const int rows = matrix_.getNumRows();
    const int roundSize = std::max(50, rows);
    std::vector<char> working(columns, 0);
    working_.clear();
    rounds_ = 0;
    const auto allowed = [&](int j) { return j >= 0 && j < columns && columnUpper_[j] > 0.0 && !working[j]; };
    for (int j : start) {
        if (allowed(j)) {
            working[j] = 1;
            working_.push_back(j);
        }
    }

    // The first candidates price against duals of 0: the best objectives.
    std::vector<double> duals(rows, 0.0);
    std::vector<int> candidates;
    const auto chooseCandidates = [&]() {
        Price(duals);
        candidates.clear();
        for (int j = 0; j < columns; ++j) {
            if (reducedCosts_[j] > kPricingTolerance && allowed(j)) candidates.push_back(j);
        }
        if (static_cast<int>(candidates.size()) > roundSize) {
            std::nth_element(candidates.begin(), candidates.begin() + roundSize, candidates.end(),
                             [&](int a, int b) { return reducedCosts_[a] > reducedCosts_[b]; });
            candidates.resize(roundSize);
        }
        std::sort(candidates.begin(), candidates.end());
    };
    chooseCandidates();

    OsiClpSolverInterface lp;
    lp.messageHandler()->setLogLevel(0);
    lp.setHintParam(OsiDoDualInResolve, false, OsiHintDo);
    bool loaded = false;
    std::vector<CoinBigIndex> starts;
    std::vector<int> indices;
    std::vector<double> elements, lower, upper, objective;
    const auto addColumns = [&](const std::vector<int>& added) {
        starts.assign(1, 0);
        indices.clear();
        elements.clear();
        lower.assign(added.size(), 0.0);
        upper.clear();
        objective.clear();
        for (int j : added) {
            const CoinShallowPackedVector column = matrix_.getVector(j);
            indices.insert(indices.end(), column.getIndices(), column.getIndices() + column.getNumElements());
            elements.insert(elements.end(), column.getElements(), column.getElements() + column.getNumElements());
            starts.push_back(static_cast<CoinBigIndex>(indices.size()));
            upper.push_back(columnUpper_[j]);
            objective.push_back(objective_[j]);
        }
        if (!loaded) {
            CoinPackedMatrix part(true, rows, static_cast<int>(added.size()), static_cast<CoinBigIndex>(indices.size()),
                                  elements.data(), indices.data(), starts.data(), nullptr);
            lp.loadProblem(part, lower.data(), upper.data(), objective.data(), rowLower_, rowUpper_);
            lp.setObjSense(-1.0);
            loaded = true;
        } else {
            lp.addCols(static_cast<int>(added.size()), starts.data(), indices.data(), elements.data(), lower.data(),
                       upper.data(), objective.data());
        }
    };

    for (;;) {
        std::vector<int> added;
        for (int j : candidates) {
            working[j] = 1;
            working_.push_back(j);
        }
        added.swap(candidates);
        if (!loaded) {
            added = working_;
        }
        if (added.empty() && loaded) break;
        if (!added.empty()) addColumns(added);
        if (!loaded) return false;   // nothing to solve over: no column at all
        {
            StdoutSilencer quiet;
            if (rounds_ == 0) {
                lp.initialSolve();
            } else {
                lp.resolve();
            }
        }
        ++rounds_;
        if (!lp.isProvenOptimal()) {
            if (!lp.isProvenPrimalInfeasible() && !lp.isAbandoned()) {
                KLOG(DEBUG) << "Sifted relaxation: Clp ended without an answer after round " << rounds_;
                return false;
            }
            // The working columns cannot meet the rows: take every column.
            candidates.clear();
            for (int j = 0; j < columns; ++j) {
                if (allowed(j)) candidates.push_back(j);
            }
            if (candidates.empty()) return false;
            KLOG(DEBUG) << "Sifted relaxation infeasible over " << working_.size() << " columns: adding all "
                        << candidates.size() << " others";
            continue;
        }
        const double* price = lp.getRowPrice();
        for (int i = 0; i < rows; ++i) {
            double y = price[i];
            if ((y > 0.0 && rowUpper_[i] >= kInfinite) || (y < 0.0 && rowLower_[i] <= -kInfinite)) y = 0.0;
            duals[i] = y;
        }
        if (rounds_ >= kMostRounds) {
            Price(duals);
            KLOG(DEBUG) << "Sifted relaxation stopped after " << rounds_ << " rounds";
            break;
        }
        chooseCandidates();
        if (candidates.empty()) break;
    }
    KLOG(DEBUG) << "Sifted relaxation: " << rounds_ << " rounds, " << working_.size() << " of " << columns
                << " columns, value " << lp.getObjValue() << ", bound " << bound_;
    return std::isfinite(bound_);
}

