// Rows scaled by powers of two, and a solution judged against them in the
// rows' own units.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "CoinFinite.hpp"
#include "CoinPackedMatrix.hpp"
#include "coin/RowScaling.h"

namespace {

// Two columns over a row of weights of about 1e13 (at least its bound) and
// a row of counts (at most 1), column-ordered as the solvers get them.
struct Rows {
    std::vector<double> elements = {3.0000000000123e13, 1.0, 1.7000000000456e13, 1.0};
    std::vector<int> indices = {0, 1, 0, 1};
    std::vector<double> lower;
    std::vector<double> upper = {COIN_DBL_MAX, 1.0};
    std::vector<int> shift;
    CoinPackedMatrix matrix;

    explicit Rows(double weightBound) : lower({weightBound, -COIN_DBL_MAX}) {
        shift = RowScaling::Apply(2, 4, indices.data(), elements.data(), lower.data(), upper.data());
        const std::vector<CoinBigIndex> starts = {0, 2, 4};
        const std::vector<int> lengths = {2, 2};
        matrix = CoinPackedMatrix(true, 2, 2, 4, elements.data(), indices.data(), starts.data(), lengths.data());
    }
    bool Holds(const std::vector<double>& values) const {
        return RowScaling::RowsHold(matrix, lower.data(), upper.data(), values.data());
    }
};

TEST(RowScalingTest, BringsEachRowsLargestCoefficientIntoOneToTwoChangingNoDigit) {
    const Rows rows(3.0000000000123e13);
    EXPECT_EQ(rows.shift[1], 0);
    EXPECT_GE(rows.elements[0], 1.0);
    EXPECT_LT(rows.elements[0], 2.0);
    EXPECT_EQ(std::ldexp(rows.elements[0], -rows.shift[0]), 3.0000000000123e13);
    EXPECT_EQ(std::ldexp(rows.elements[2], -rows.shift[0]), 1.7000000000456e13);
    EXPECT_EQ(std::ldexp(rows.lower[0], -rows.shift[0]), 3.0000000000123e13);
    EXPECT_EQ(rows.upper[0], COIN_DBL_MAX);
    EXPECT_EQ(rows.lower[1], -COIN_DBL_MAX);
    EXPECT_EQ(rows.upper[1], 1.0);
}

// A weight's row misses its bound by one or by a thousand: far within Clp's
// primal tolerance of the scaled row (1e-7 of 3e13), and beyond the
// round-off of its sum, whatever share of the row that is.  A miss of one
// unit in the last place is round-off.
TEST(RowScalingTest, ASolutionHoldsOnlyWithinTheRoundOffOfTheRowsSum) {
    struct Case {
        double bound;
        std::vector<double> values;
        bool holds;
    };
    const double weight = 3.0000000000123e13;
    const std::vector<Case> cases = {
        {weight, {1.0, 0.0}, true},
        {std::nextafter(weight, COIN_DBL_MAX), {1.0, 0.0}, true},
        {weight + 1.0, {1.0, 0.0}, false},
        {weight + 1e3, {1.0, 0.0}, false},
        {1.7000000000456e13, {0.0, 1.0}, true},
        {1.7000000000456e13, {1.0, 1.0}, false},  // the count row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        EXPECT_EQ(Rows(c.bound).Holds(c.values), c.holds);
    }
}

}  // namespace
