#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "SiftedRelaxation.h"

namespace {

const double kInfinite = std::numeric_limits<double>::max();

// A packing programme like a criterion's: columns of two or three of the
// first `packing` rows (at most 1 each), objective 1 to 10, and a last row
// asking at least `least` of a.x, where a is 1 only on columns of objective
// 3 or less, so that the best columns alone cannot meet it.  Every seventh
// column has an upper bound of 0 (left out).
struct Programme {
    Programme(unsigned seed, int packing, int columns, double least) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> row(0, packing - 1), value(1, 10), size(2, 3);
        std::vector<CoinBigIndex> starts(1, 0);
        std::vector<int> indices;
        std::vector<double> elements;
        for (int j = 0; j < columns; ++j) {
            std::vector<int> rows;
            const int wanted = size(random);
            while (static_cast<int>(rows.size()) < wanted) {
                const int r = row(random);
                if (std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
            }
            std::sort(rows.begin(), rows.end());
            objective.push_back(value(random));
            for (int r : rows) {
                indices.push_back(r);
                elements.push_back(1.0);
            }
            if (objective.back() <= 3) {
                indices.push_back(packing);
                elements.push_back(1.0);
            }
            starts.push_back(static_cast<CoinBigIndex>(indices.size()));
            upper.push_back(j % 7 == 6 ? 0.0 : 1.0);
        }
        matrix = CoinPackedMatrix(true, packing + 1, columns, static_cast<CoinBigIndex>(indices.size()),
                                  elements.data(), indices.data(), starts.data(), nullptr);
        rowLower.assign(packing, 0.0);
        rowUpper.assign(packing, 1.0);
        rowLower.push_back(least);
        rowUpper.push_back(kInfinite);
    }

    // The relaxation's optimum over every column, by Clp.
    double Optimum(bool* solved) const {
        OsiClpSolverInterface lp;
        lp.messageHandler()->setLogLevel(0);
        std::vector<double> lower(objective.size(), 0.0);
        lp.loadProblem(matrix, lower.data(), upper.data(), objective.data(), rowLower.data(), rowUpper.data());
        lp.setObjSense(-1.0);
        lp.initialSolve();
        *solved = lp.isProvenOptimal();
        return lp.getObjValue();
    }

    CoinPackedMatrix matrix;
    std::vector<double> objective, upper, rowLower, rowUpper;
};

TEST(SiftedRelaxationTest, ReachesTheRelaxationsOptimumAndBoundsEverySolution) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Seeds 4 to 6 start from no column: the first working set holds
        // the best objectives only, which cannot meet the last row.
        const Programme p(seed, 40, 4000, 4.0);
        bool solved = false;
        const double optimum = p.Optimum(&solved);
        ASSERT_TRUE(solved);
        // Seeds 1 to 3 start from a solution that meets every row.
        std::vector<int> start;
        if (seed <= 3) {
            std::vector<double> used(41, 0.0);
            for (int j = 0; j < 4000; ++j) {
                const CoinShallowPackedVector column = p.matrix.getVector(j);
                bool fits = p.upper[j] > 0.0;
                for (int k = 0; k < column.getNumElements(); ++k) {
                    fits = fits && (column.getIndices()[k] == 40 || used[column.getIndices()[k]] < 1.0);
                }
                if (!fits || p.objective[j] > 3) continue;
                for (int k = 0; k < column.getNumElements(); ++k) used[column.getIndices()[k]] += 1.0;
                start.push_back(j);
            }
            ASSERT_GE(start.size(), 4u);
        }
        SiftedRelaxation relaxation(p.matrix, p.objective.data(), p.upper.data(), p.rowLower.data(),
                                    p.rowUpper.data());
        ASSERT_TRUE(relaxation.Solve(start));
        EXPECT_NEAR(relaxation.Bound(), optimum, 1e-6 * optimum);
        // From a feasible start only a part of the columns is ever loaded.
        if (!start.empty()) {
            EXPECT_LT(relaxation.WorkingColumns(), 4000 / 2);
        }

        // Random 0/1 solutions that meet every row: c.x <= bound - sum of
        // |d_j| x_j over the negative reduced costs.
        const std::vector<double>& d = relaxation.ReducedCosts();
        std::mt19937 random(seed);
        int checked = 0;
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<int> order(4000);
            for (int j = 0; j < 4000; ++j) order[j] = j;
            std::shuffle(order.begin(), order.end(), random);
            std::vector<double> used(41, 0.0);
            double value = 0.0, slack = 0.0;
            for (int j : order) {
                if (p.upper[j] == 0.0) continue;
                const CoinShallowPackedVector column = p.matrix.getVector(j);
                bool fits = true;
                for (int k = 0; k < column.getNumElements(); ++k) {
                    fits = fits && (column.getIndices()[k] == 40 || used[column.getIndices()[k]] < 1.0);
                }
                if (!fits) continue;
                for (int k = 0; k < column.getNumElements(); ++k) used[column.getIndices()[k]] += 1.0;
                value += p.objective[j];
                if (d[j] < 0.0) slack -= d[j];
            }
            if (used[40] < 4.0) continue;
            ++checked;
            EXPECT_LE(value, relaxation.Bound() - slack + 1e-6);
        }
        EXPECT_GT(checked, 0);
    }
}

TEST(SiftedRelaxationTest, AnInfeasibleRelaxationAnswersFalse) {
    // The last row asks more than the packing rows allow.
    const Programme p(3, 20, 500, 1000.0);
    SiftedRelaxation relaxation(p.matrix, p.objective.data(), p.upper.data(), p.rowLower.data(),
                                p.rowUpper.data());
    EXPECT_FALSE(relaxation.Solve({0, 1, 2}));
}

}  // namespace
