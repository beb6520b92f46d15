#include "coin/RowCheckedSolve.h"

#include <cmath>
#include <cstddef>

#include "CoinPackedMatrix.hpp"
#include "coin/RowScaling.h"
#include "coin/ValueTolerances.h"

bool RowCheckedSolve::Holds(const std::vector<double>& values) const {
    if (values.empty()) return false;
    for (int j : integers_) {
        const double value = values[static_cast<std::size_t>(j)];
        if (value != std::round(value)) return false;
    }
    return RowScaling::RowsHold(scaled_, rowLower_.data(), rowUpper_.data(), values.data());
}

RowCheckedSolve::Answer RowCheckedSolve::Run(const Steps& steps) const {
    const Answer timeUp{Step::None, {{}, SolveOutcome::TimeLimit}};
    const Found first = steps.search(kPrimalFeasibility);
    if (Holds(first.values)) return {Step::First, first};
    if (first.outcome == SolveOutcome::TimeLimit || steps.expired()) return timeUp;
    // Only a solution that breaks a row, or a verdict that there is none,
    // may rest on the usual tolerance; a search that stopped without either
    // (its node limit) says nothing the strict one would change.
    if (first.values.empty() && first.outcome != SolveOutcome::Infeasible) return {Step::First, first};

    const Found strict = steps.search(kStrictPrimalFeasibility);
    if (Holds(strict.values)) return {Step::Strict, strict};
    if (strict.outcome == SolveOutcome::TimeLimit || steps.expired()) return timeUp;

    const ExactRowSearch::Answer exact = steps.exact ? steps.exact() : ExactRowSearch::Answer();
    if (steps.expired()) return timeUp;
    if (exact.verdict == ExactRowSearch::Verdict::Infeasible) {
        return {Step::None, {{}, SolveOutcome::Infeasible}};
    }
    if (exact.verdict == ExactRowSearch::Verdict::Solved) {
        const Found adopted = steps.adopt(exact.values);
        if (Holds(adopted.values)) return {Step::Exact, adopted};
        if (adopted.outcome == SolveOutcome::TimeLimit || steps.expired()) return timeUp;
    }
    // Undecided: the strict search's verdict stands where it found nothing;
    // a solution that breaks a row is none, and no verdict.
    if (strict.values.empty()) return {Step::Strict, strict};
    return {Step::None, {{}, SolveOutcome::Unknown}};
}
