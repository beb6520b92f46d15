// The Cbc driver under an earlier criterion's row of weights too fine for
// Clp: what it hands back meets every row, or is no solution, and a search
// the time limit stopped anywhere ends the solve as the limit.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "CbcModel.hpp"
#include "CoinFinite.hpp"
#include "CoinPackedMatrix.hpp"

#include "CoinCbcDriver.h"
#include "CoinProgramme.h"
#include "coin/CoinStatus.h"
#include "coin/Deadline.h"

namespace {

// Three columns: at most two chosen (row 0), their weights at least
// 2e13 + 400 (row 1), which only columns 0 and 1 together reach; columns 0
// and 2 fall short by 100, a share of 5e-12 that Clp's tolerances let
// pass, even the strict one.  The criterion prefers columns 0 and 2.
class FineRowProgramme : public CoinProgramme {
public:
    explicit FineRowProgramme(std::vector<double> objective) : objective_(std::move(objective)) {
        const double unit = 1e13;
        const std::vector<double> elements = {1.0, unit + 300, 1.0, unit + 100, 1.0, unit};
        const std::vector<int> indices = {0, 1, 0, 1, 0, 1};
        const std::vector<CoinBigIndex> starts = {0, 2, 4, 6};
        const std::vector<int> lengths = {2, 2, 2};
        matrix_ = CoinPackedMatrix(true, 2, 3, 6, elements.data(), indices.data(), starts.data(), lengths.data());
        rowLower_ = {-COIN_DBL_MAX, 2 * unit + 400};
        rowUpper_ = {2.0, COIN_DBL_MAX};
    }
    const CoinPackedMatrix& Matrix() const override { return matrix_; }
    const std::vector<double>& ColumnLower() const override { return columnLower_; }
    const std::vector<double>& ColumnUpper() const override { return columnUpper_; }
    const std::vector<double>& RowLower() const override { return rowLower_; }
    const std::vector<double>& RowUpper() const override { return rowUpper_; }
    const double* ObjectiveValues() const override { return objective_.data(); }
    int32_t NumberOfRows() const override { return 2; }
    int32_t NumberOfColumns() const override { return 3; }

private:
    CoinPackedMatrix matrix_;
    std::vector<double> columnLower_ = {0.0, 0.0, 0.0};
    std::vector<double> columnUpper_ = {1.0, 1.0, 1.0};
    std::vector<double> rowLower_, rowUpper_;
    std::vector<double> objective_;
};

const std::vector<int> kAll = {0, 1, 2};

std::vector<double> Best(const CbcModel& cbc) {
    if (!cbc.bestSolution()) return {};
    return std::vector<double>(cbc.bestSolution(), cbc.bestSolution() + cbc.getNumCols());
}

// Whole-number criteria are decided exactly; fractional ones are not, and
// then the short solution both searches take is no answer.
TEST(CoinCbcDriverTest, HandsBackOnlyASolutionThatMeetsTheFineRow) {
    const auto noLimit = [](CbcModel&) { return CoinTimeLimit(); };
    {
        const FineRowProgramme counts({1.0, 0.0, 2.0});
        CoinCbcDriver driver(counts, 1.0, noLimit);
        const auto cbc = driver.SolveOver(kAll, {});
        EXPECT_EQ(CoinStatus::Of(*cbc), SolveOutcome::Optimal);
        EXPECT_EQ(Best(*cbc), (std::vector<double>{1.0, 1.0, 0.0}));
    }
    {
        const FineRowProgramme fractional({1.5, 0.0, 2.5});
        CoinCbcDriver driver(fractional, 1.0, noLimit);
        const auto cbc = driver.SolveOver(kAll, {});
        EXPECT_EQ(cbc->bestSolution(), nullptr) << Best(*cbc)[0] << Best(*cbc)[1] << Best(*cbc)[2];
        EXPECT_EQ(CoinStatus::Of(*cbc), SolveOutcome::Unknown);
    }
}

// The usual and the strict search run in full; every solve of the exact
// search after them has no time left.
TEST(CoinCbcDriverTest, ASolveOfTheExactSearchThatTheTimeLimitStopsEndsAsTheLimit) {
    const FineRowProgramme counts({1.0, 0.0, 2.0});
    int solves = 0;
    const auto limits = [&solves](CbcModel& cbc) {
        if (++solves <= 2) return CoinTimeLimit();
        const CoinTimeLimit none(Deadline::In(0.0));
        none.Bound(cbc);
        return none;
    };
    CoinCbcDriver driver(counts, 1.0, limits);
    const auto cbc = driver.SolveOver(kAll, {});
    ASSERT_GT(solves, 2);
    EXPECT_EQ(CoinStatus::Of(*cbc), SolveOutcome::TimeLimit);
    EXPECT_EQ(cbc->bestSolution(), nullptr);
}

}  // namespace
