#include "coin/ExactRowSearch.h"

#include <cmath>
#include <cstddef>

#include "CoinFinite.hpp"
#include "CoinPackedVector.hpp"
#include "coin/RowScaling.h"
#include "coin/ValueTolerances.h"

namespace {

using Programme = ExactRowSearch::Programme;

// Each relaxation bounds the criterion one whole value lower; a criterion
// that counts has few values between its relaxation's optimum and its own.
constexpr int kRounds = 50;

bool Finite(double bound) { return std::fabs(bound) < COIN_DBL_MAX; }

// Whole numbers up to this are told apart by Clp's tolerances with room to
// spare.
constexpr double kLargestCount = 1e6;

bool Count(double value) { return value == std::round(value) && std::fabs(value) <= kLargestCount; }

bool Holds(const Programme& programme, const std::vector<double>& values) {
    return !values.empty() &&
           RowScaling::RowsHold(programme.matrix, programme.rowLower.data(), programme.rowUpper.data(), values.data());
}

double Value(const Programme& programme, const std::vector<double>& values) {
    double value = 0.0;
    for (std::size_t j = 0; j < values.size(); ++j) value += programme.objective[j] * values[j];
    return std::round(value);
}

// The objective as one more row, lower <= objective <= upper.
void AddObjectiveRow(Programme& programme, double lower, double upper) {
    CoinPackedVector row;
    for (std::size_t j = 0; j < programme.objective.size(); ++j) {
        if (programme.objective[j] != 0.0) row.insert(static_cast<int>(j), programme.objective[j]);
    }
    programme.matrix.appendRow(row);
    programme.rowLower.push_back(lower);
    programme.rowUpper.push_back(upper);
    programme.shift.push_back(0);
}

// The programme with its fine row widened, bounded to `cap` at most.
Programme Relaxation(const Programme& programme, int fine, double cap) {
    Programme relaxed = programme;
    double& lower = relaxed.rowLower[static_cast<std::size_t>(fine)];
    double& upper = relaxed.rowUpper[static_cast<std::size_t>(fine)];
    if (Finite(lower)) lower -= kWidenedRow.relative(lower);
    if (Finite(upper)) upper += kWidenedRow.relative(upper);
    if (Finite(cap)) AddObjectiveRow(relaxed, -COIN_DBL_MAX, cap + 0.5);
    return relaxed;
}

// The programme's solutions of value `value` or more, the fine row's sum in
// its own units their objective (its negation for an at-most row), the row
// itself left free.
Programme Exchange(const Programme& programme, int fine, double value) {
    Programme exchange = programme;
    AddObjectiveRow(exchange, value - 0.5, COIN_DBL_MAX);
    const auto r = static_cast<std::size_t>(fine);
    const double sign = Finite(programme.rowLower[r]) ? 1.0 : -1.0;
    exchange.rowLower[r] = -COIN_DBL_MAX;
    exchange.rowUpper[r] = COIN_DBL_MAX;
    const CoinPackedMatrix& matrix = programme.matrix;
    for (int j = 0; j < matrix.getNumCols(); ++j) {
        double coefficient = 0.0;
        const CoinBigIndex start = matrix.getVectorStarts()[j];
        for (CoinBigIndex k = start; k < start + matrix.getVectorLengths()[j]; ++k) {
            if (matrix.getIndices()[k] == fine) coefficient = std::ldexp(matrix.getElements()[k], -programme.shift[r]);
        }
        exchange.objective[static_cast<std::size_t>(j)] = sign * coefficient;
    }
    return exchange;
}

}  // namespace

int ExactRowSearch::FineRow(const Programme& programme) {
    const auto rows = static_cast<std::size_t>(programme.matrix.getNumRows());
    std::vector<bool> fine(rows, false);
    for (std::size_t r = 0; r < rows; ++r) {
        for (double bound : {programme.rowLower[r], programme.rowUpper[r]}) {
            if (Finite(bound) && !Count(std::ldexp(bound, -programme.shift[r]))) fine[r] = true;
        }
    }
    const CoinPackedMatrix& matrix = programme.matrix;
    for (CoinBigIndex k = 0; k < matrix.getNumElements(); ++k) {
        const auto r = static_cast<std::size_t>(matrix.getIndices()[k]);
        if (!Count(std::ldexp(matrix.getElements()[k], -programme.shift[r]))) fine[r] = true;
    }
    int found = -1;
    for (std::size_t r = 0; r < rows; ++r) {
        if (!fine[r]) continue;
        if (found >= 0) return -1;
        found = static_cast<int>(r);
    }
    return found;
}

bool ExactRowSearch::Counts(const Programme& programme) {
    for (double coefficient : programme.objective) {
        if (!Count(coefficient)) return false;
    }
    return true;
}

ExactRowSearch::Answer ExactRowSearch::Run(const Programme& programme, const Solve& solve) {
    const int fine = FineRow(programme);
    if (fine < 0 || !Counts(programme)) return {};
    const auto r = static_cast<std::size_t>(fine);
    // a range row has no one direction to search in
    if (Finite(programme.rowLower[r]) == Finite(programme.rowUpper[r])) return {};
    double cap = COIN_DBL_MAX;
    for (int round = 0; round < kRounds; ++round) {
        const Outcome relaxed = solve(Relaxation(programme, fine, cap));
        if (!relaxed.proven) return {};
        if (relaxed.values.empty()) return {Verdict::Infeasible, {}};
        if (Holds(programme, relaxed.values)) return {Verdict::Solved, relaxed.values};
        const double value = Value(programme, relaxed.values);
        const Programme exchange = Exchange(programme, fine, value);
        const Outcome best = solve(exchange);
        if (!best.proven || !Holds(exchange, best.values)) return {};
        if (Holds(programme, best.values)) return {Verdict::Solved, best.values};
        cap = value - 1.0;
    }
    return {};
}
