// A criterion that counts, under an earlier criterion's row of weights of
// 2e12 whose solutions differ by a hundred: decided exactly where Cbc alone
// takes a solution short of the row.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "CbcModel.hpp"
#include "CoinFinite.hpp"
#include "OsiClpSolverInterface.hpp"
#include "coin/CoinQuiet.h"
#include "coin/ExactRowSearch.h"
#include "coin/RowScaling.h"

namespace {

using Programme = ExactRowSearch::Programme;
using Outcome = ExactRowSearch::Outcome;
using Verdict = ExactRowSearch::Verdict;

// Three columns: at most two chosen (row 0), their weights at least
// 2e12 + 400 (row 1), which only columns 0 and 1 together reach; columns
// 0 and 2 fall short by 100, columns 1 and 2 by 300.  The criterion: 1, 0
// and 2 for the three columns, so that the best sets of the widened row are
// the short ones.
// unit: the weights' common part (0 leaves weights that count).
Programme ThreeColumns(double unit = 1e12) {
    std::vector<double> elements = {1.0, unit + 300, 1.0, unit + 100, 1.0, unit};
    std::vector<int> indices = {0, 1, 0, 1, 0, 1};
    Programme programme;
    programme.rowLower = {-COIN_DBL_MAX, 2 * unit + 400};
    programme.rowUpper = {2.0, COIN_DBL_MAX};
    programme.shift =
        RowScaling::Apply(2, 6, indices.data(), elements.data(), programme.rowLower.data(), programme.rowUpper.data());
    const std::vector<CoinBigIndex> starts = {0, 2, 4, 6};
    const std::vector<int> lengths = {2, 2, 2};
    programme.matrix = CoinPackedMatrix(true, 2, 3, 6, elements.data(), indices.data(), starts.data(), lengths.data());
    programme.colLower = {0.0, 0.0, 0.0};
    programme.colUpper = {1.0, 1.0, 1.0};
    programme.objective = {1.0, 0.0, 2.0};
    return programme;
}

Outcome SolveWithCbc(const Programme& programme) {
    OsiClpSolverInterface clp;
    clp.loadProblem(programme.matrix, programme.colLower.data(), programme.colUpper.data(), programme.objective.data(),
                    programme.rowLower.data(), programme.rowUpper.data());
    for (int j = 0; j < clp.getNumCols(); ++j) clp.setInteger(j);
    clp.setObjSense(-1.0);
    CoinQuiet::Silence(clp);
    CbcModel cbc(clp);
    CoinQuiet::Silence(cbc);
    cbc.branchAndBound();
    Outcome outcome;
    if (const double* best = cbc.bestSolution()) {
        for (int j = 0; j < clp.getNumCols(); ++j) outcome.values.push_back(std::round(best[j]));
    }
    outcome.proven = cbc.isProvenOptimal() || cbc.isProvenInfeasible();
    return outcome;
}

TEST(ExactRowSearchTest, FindsTheBestSolutionThatMeetsAFineRowWhereCbcTakesAShortOne) {
    const Programme programme = ThreeColumns();
    // the fault the search is for: Cbc alone takes columns 0 and 2
    EXPECT_EQ(SolveWithCbc(programme).values, (std::vector<double>{1.0, 0.0, 1.0}));

    std::vector<Programme> asked;
    const ExactRowSearch::Answer answer = ExactRowSearch::Run(programme, [&asked](const Programme& each) {
        asked.push_back(each);
        return SolveWithCbc(each);
    });
    EXPECT_EQ(answer.verdict, Verdict::Solved);
    EXPECT_EQ(answer.values, (std::vector<double>{1.0, 1.0, 0.0}));
    // value 3 (short), value 2 (short), then value 1: a widened relaxation
    // and an exchange for each value that falls short, bounded one lower
    // each time
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_LT(asked[0].rowLower[1], programme.rowLower[1]);
    EXPECT_EQ(asked[0].matrix.getNumRows(), 2);
    EXPECT_EQ(asked[1].rowLower[2], 2.5);  // the exchange keeps value 3
    EXPECT_EQ(asked[1].rowLower[1], -COIN_DBL_MAX);
    EXPECT_EQ(asked[1].objective[0], 1e12 + 300);  // the weights in their own units
    EXPECT_EQ(asked[2].rowUpper[2], 2.5);          // then at most 2
    EXPECT_EQ(asked[4].rowUpper[2], 1.5);
}

// Where the search does not apply it answers Undecided without solving; a
// widened relaxation without a solution is a proof, one without a proof is
// not.
TEST(ExactRowSearchTest, AnswersOnlyWhatItsRelaxationsProve) {
    const auto programmeWith = [](double unit, double objective0) {
        Programme programme = ThreeColumns(unit);
        programme.objective[0] = objective0;
        return programme;
    };
    struct Case {
        const char* what;
        Programme programme;
        Outcome relaxation;
        Verdict verdict;
        int solves;
    };
    const std::vector<Case> cases = {
        {"weights that count", programmeWith(0.0, 1.0), {}, Verdict::Undecided, 0},
        {"an objective that does not count", programmeWith(1e12, 0.5), {}, Verdict::Undecided, 0},
        {"a relaxation without a solution, proven", programmeWith(1e12, 1.0), {{}, true}, Verdict::Infeasible, 1},
        {"a relaxation without a proof", programmeWith(1e12, 1.0), {{1.0, 0.0, 1.0}, false}, Verdict::Undecided, 1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        int solves = 0;
        const auto answer = ExactRowSearch::Run(each.programme, [&](const Programme&) {
            ++solves;
            return each.relaxation;
        });
        EXPECT_EQ(answer.verdict, each.verdict);
        EXPECT_EQ(solves, each.solves);
    }
}

}  // namespace
