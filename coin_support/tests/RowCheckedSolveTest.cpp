// The one sequence of both Cbc settings: a solution that breaks a row, or
// a fractional point, is never the answer, whichever search found it, and
// the time limit ends the sequence wherever it comes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoinFinite.hpp"
#include "CoinPackedMatrix.hpp"
#include "coin/RowCheckedSolve.h"
#include "coin/RowScaling.h"
#include "coin/ValueTolerances.h"

namespace {

using Found = RowCheckedSolve::Found;
using Step = RowCheckedSolve::Step;
using Verdict = ExactRowSearch::Verdict;

// Two columns under one row of weights of 1.5e13 that only both together
// reach: column 0 alone falls short by 61, a share of 2e-12.
struct FineRow {
    // Both entries lie in row 0; RowScaling::Apply in the constructor rewrites these vectors in
    // place, so afterwards they hold the scaled row and not these numbers.
    std::vector<double> elements = {1.5e13 + 61, 1.5e13};
    std::vector<int> indices = {0, 0};
    // The bound equals the sum of both entries, so kMeets reaches it exactly, with no slack at
    // all.
    std::vector<double> lower = {3e13 + 61};
    std::vector<double> upper = {COIN_DBL_MAX};
    CoinPackedMatrix matrix;

    FineRow() {
        // Scaling comes before the matrix is built, so the matrix and the bounds in lower and
        // upper share one scale when Holds compares them.
        RowScaling::Apply(1, 2, indices.data(), elements.data(), lower.data(), upper.data());
        // Column-ordered starts: column 0 is entry 0, column 1 is entry 1, and the last start
        // closes column 1.
        const std::vector<CoinBigIndex> starts = {0, 1, 2};
        const std::vector<int> lengths = {1, 1};
        matrix = CoinPackedMatrix(true, 1, 2, 2, elements.data(), indices.data(), starts.data(), lengths.data());
    }
};

// One of each column gives 3e13 + 61, the bound itself.
const std::vector<double> kMeets = {1.0, 1.0};
// Column 0 alone gives 1.5e13 + 61, far below the bound.
const std::vector<double> kShort = {1.0, 0.0};
// Meets the row, but is no solution of integer columns.
const std::vector<double> kFractional = {1.5, 0.5};
// Both columns are integer, so Holds rejects kFractional although its sum, 3e13 + 91.5, passes the
// bound by 30.5.
const std::vector<int> kIntegers = {0, 1};

// What each step of a setting answers, and what the sequence made of it.
struct Case {
    const char* what;
    // What the search returns under the usual and under the strict tolerance.
    Found first, strict;
    // What the exact step returns; adopt is handed its values.
    ExactRowSearch::Answer exact;
    // What adopt returns for those values, and the sequence then checks against the row.
    Found adopted;
    // the exact search's solves stopped by the time limit
    bool stoppedInExact;
    // The expected step and answer of the sequence.
    Step step;
    Found answer;
    std::vector<double> tolerances;  // of the searches run
};

TEST(RowCheckedSolveTest, NoSearchHandsBackASolutionThatBreaksARow) {
    const double usual = kPrimalFeasibility;
    const double strict = kStrictPrimalFeasibility;
    const Found optimal{kMeets, SolveOutcome::Optimal};
    const Found slipped{kShort, SolveOutcome::Optimal};
    // none and proofOfNone are equal; one is fed to a search, the other is expected from the
    // sequence.
    const Found none{{}, SolveOutcome::Infeasible};
    const Found stopped{{}, SolveOutcome::TimeLimit};
    // A default Found, for steps a case never reaches.
    const Found unused{};
    // The expected answer when no step's solution holds and no step proved that there is none.
    const Found noVerdict{{}, SolveOutcome::Unknown};
    const Found proofOfNone{{}, SolveOutcome::Infeasible};
    const ExactRowSearch::Answer solved{Verdict::Solved, kMeets};
    const ExactRowSearch::Answer undecided{};
    const ExactRowSearch::Answer noSolution{Verdict::Infeasible, {}};
    // Expected tolerance logs: only the usual search, or the usual search and then the strict one.
    const std::vector<double> first = {usual};
    const std::vector<double> both = {usual, strict};
    std::vector<Case> cases;
    const auto add = [&cases](const char* what, const Found& first, const Found& strict,
                              const ExactRowSearch::Answer& exact, const Found& adopted, bool stoppedInExact, Step step,
                              const Found& answer, const std::vector<double>& tolerances) {
        cases.push_back(Case{what, first, strict, exact, adopted, stoppedInExact, step, answer, tolerances});
    };
    add("the first solution holds", optimal, unused, undecided, unused, false, Step::First, optimal, first);
    add("the strict search's holds", slipped, optimal, undecided, unused, false, Step::Strict, optimal, both);
    add("a fractional point called optimal", {kFractional, SolveOutcome::Optimal}, optimal, undecided, unused, false,
        Step::Strict, optimal, both);
    add("a verdict of none is sought again", none, optimal, undecided, unused, false, Step::Strict, optimal, both);
    add("the exact search's holds", slipped, slipped, solved, optimal, false, Step::Exact, optimal, both);
    // The adopted values still break the row, so the sequence gives no solution, with an Unknown
    // outcome.
    add("the exact search's answer, handed back short", slipped, slipped, solved, slipped, false, Step::None, noVerdict,
        both);
    add("undecided after a short strict solution", slipped, slipped, undecided, unused, false, Step::None, noVerdict,
        both);
    // With the exact search undecided, the strict search's verdict of none stands as the answer.
    add("undecided after a strict verdict of none", slipped, none, undecided, unused, false, Step::Strict, none, both);
    add("the exact search's proof of none", slipped, slipped, noSolution, unused, false, Step::None, proofOfNone, both);
    // A time limit ends the sequence at once when its point breaks the row: no strict search runs.
    add("the time limit in the first search", {kShort, SolveOutcome::TimeLimit}, unused, undecided, unused, false,
        Step::None, stopped, first);
    add("the time limit in the strict search", slipped, {kShort, SolveOutcome::TimeLimit}, undecided, unused, false,
        Step::None, stopped, both);
    // The exact step sets expired, so the sequence must look at expired after it and answer
    // TimeLimit rather than Unknown.
    add("the time limit in the exact search", slipped, slipped, undecided, unused, true, Step::None, stopped, both);
    // A solution that holds is kept together with its TimeLimit outcome, unlike the short one
    // three cases above.
    add("a solution that holds, found before the time limit", {kMeets, SolveOutcome::TimeLimit}, unused, undecided,
        unused, false, Step::First, {kMeets, SolveOutcome::TimeLimit}, first);
    const FineRow row;
    const RowCheckedSolve solve(row.matrix, row.lower, row.upper, kIntegers);
    // These checks pin the data the cases rest on, so a failure below points at the sequence and
    // not at the row.
    ASSERT_TRUE(solve.Holds(kMeets));
    ASSERT_FALSE(solve.Holds(kShort));
    ASSERT_FALSE(solve.Holds(kFractional));
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        std::vector<double> tolerances;
        bool expired = false;
        RowCheckedSolve::Steps steps;
        // The stub tells the two searches apart only by the tolerance, and logs each call so the
        // test can check which searches ran.
        steps.search = [&](double tolerance) {
            tolerances.push_back(tolerance);
            return tolerance == usual ? each.first : each.strict;
        };
        // expired turns true only once the exact step has run, putting the time limit inside that
        // step.
        steps.exact = [&] {
            expired = each.stoppedInExact;
            return each.exact;
        };
        // adopt must be handed exactly the values of the exact search's answer.
        steps.adopt = [&](const std::vector<double>& values) {
            EXPECT_EQ(values, each.exact.values);
            return each.adopted;
        };
        steps.expired = [&] { return expired; };
        const RowCheckedSolve::Answer answer = solve.Run(steps);
        EXPECT_EQ(answer.step, each.step);
        EXPECT_EQ(answer.found.values, each.answer.values);
        EXPECT_EQ(answer.found.outcome, each.answer.outcome);
        EXPECT_EQ(tolerances, each.tolerances);
    }
}

// A setting without the exact search's form (not every column 0/1) ends on
// its strict search.
TEST(RowCheckedSolveTest, WithoutTheExactSearchTheStrictSearchDecides) {
    const FineRow row;
    RowCheckedSolve::Steps steps;
    // Both searches return a point that breaks the row.
    steps.search = [](double) { return Found{kShort, SolveOutcome::Optimal}; };
    steps.adopt = [](const std::vector<double>&) -> Found {
        ADD_FAILURE() << "nothing to adopt";
        return {};
    };
    steps.expired = [] { return false; };
    // steps.exact is left empty, so after the strict search nothing remains to try.
    const RowCheckedSolve::Answer answer = RowCheckedSolve(row.matrix, row.lower, row.upper, kIntegers).Run(steps);
    EXPECT_EQ(answer.step, Step::None);
    EXPECT_TRUE(answer.found.values.empty());
}

}  // namespace
