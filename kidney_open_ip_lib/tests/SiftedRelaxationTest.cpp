#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "SiftedRelaxation.h"

namespace {

const double kInfinite = std::numeric_limits<double>::max();

// `wanted` different rows drawn from `row`, ascending.
std::vector<int> DistinctRows(std::mt19937& random, std::uniform_int_distribution<int>& row, int wanted) {
    std::vector<int> rows;
    while (static_cast<int>(rows.size()) < wanted) {
        const int r = row(random);
        if (std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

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
            const int wanted = size(random);
            const std::vector<int> rows = DistinctRows(random, row, wanted);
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
        SiftedRelaxation relaxation(p.matrix, p.objective.data(), p.upper.data(), p.rowLower.data(), p.rowUpper.data());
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
    SiftedRelaxation relaxation(p.matrix, p.objective.data(), p.upper.data(), p.rowLower.data(), p.rowUpper.data());
    EXPECT_FALSE(relaxation.Solve({0, 1, 2}));
}

// Small packing programmes (every 0/1 solution can be listed) with a last
// row like an earlier criterion's: at least `least` of e.x, e the number of
// rows a column covers (an integral slack) or a fractional weight (a
// continuous one).
struct SmallProgramme {
    SmallProgramme(unsigned seed, bool fractionalRow) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> row(0, kRows - 1), value(1, 10), size(2, 3);
        std::vector<CoinBigIndex> starts(1, 0);
        std::vector<int> indices;
        std::vector<double> elements;
        for (int j = 0; j < kColumns; ++j) {
            const int wanted = size(random);
            const std::vector<int> rows = DistinctRows(random, row, wanted);
            objective.push_back(value(random));
            covers.push_back(rows);
            for (int r : rows) {
                indices.push_back(r);
                elements.push_back(1.0);
            }
            criterion.push_back(fractionalRow ? 0.25 * value(random) + 0.1 : static_cast<double>(wanted));
            indices.push_back(kRows);
            elements.push_back(criterion.back());
            starts.push_back(static_cast<CoinBigIndex>(indices.size()));
            upper.push_back(j % 9 == 8 ? 0.0 : 1.0);
        }
        matrix = CoinPackedMatrix(true, kRows + 1, kColumns, static_cast<CoinBigIndex>(indices.size()), elements.data(),
                                  indices.data(), starts.data(), nullptr);
        rowLower.assign(kRows, 0.0);
        rowUpper.assign(kRows, 1.0);
        rowLower.push_back(fractionalRow ? 3.0 : 6.0);
        rowUpper.push_back(kInfinite);
    }

    // Calls `visit` with every 0/1 solution that meets every row.
    template <class Visit>
    void EverySolution(Visit visit) const {
        std::vector<char> used(kRows, 0), chosen(kColumns, 0);
        const std::function<void(int, double)> walk = [&](int j, double reached) {
            if (j == kColumns) {
                if (reached >= rowLower[kRows] - 1e-9) visit(chosen);
                return;
            }
            walk(j + 1, reached);
            if (upper[j] == 0.0) return;
            for (int r : covers[j]) {
                if (used[r]) return;
            }
            for (int r : covers[j]) used[r] = 1;
            chosen[j] = 1;
            walk(j + 1, reached + criterion[j]);
            chosen[j] = 0;
            for (int r : covers[j]) used[r] = 0;
        };
        walk(0, 0.0);
    }

    static constexpr int kRows = 12;
    static constexpr int kColumns = 36;
    CoinPackedMatrix matrix;
    std::vector<std::vector<int>> covers;
    std::vector<double> objective, criterion, upper, rowLower, rowUpper;
};

TEST(SiftedRelaxationTest, CutsKeepEverySolutionOfTheGoalWithinTheBound) {
    int tightened = 0, proofs = 0;
    for (bool fractionalRow : {false, true}) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (fractionalRow ? ", fractional row" : ""));
            const SmallProgramme p(seed, fractionalRow);
            double optimum = -1.0;
            p.EverySolution([&](const std::vector<char>& x) {
                double value = 0.0;
                for (int j = 0; j < SmallProgramme::kColumns; ++j) value += x[j] * p.objective[j];
                optimum = std::max(optimum, value);
            });
            // No goal (every solution stays), the optimum, one above it.
            for (double goal : {-1e9, optimum, optimum + 1.0}) {
                SiftedRelaxation relaxation(p.matrix, p.objective.data(), p.upper.data(), p.rowLower.data(),
                                            p.rowUpper.data());
                if (!relaxation.Solve({})) {
                    EXPECT_LT(optimum, 0.0);
                    break;
                }
                const double before = relaxation.Bound();
                relaxation.Tighten(goal, 8);
                EXPECT_LE(relaxation.Bound(), before + 1e-9);
                if (goal < 0.0 && relaxation.Bound() < before - 1e-3) ++tightened;
                if (goal > optimum && relaxation.Bound() < goal) ++proofs;
                // Every solution of the goal or more: c.x <= bound - sum of
                // |d_j| x_j.
                const std::vector<double>& d = relaxation.ReducedCosts();
                p.EverySolution([&](const std::vector<char>& x) {
                    double value = 0.0, slack = 0.0;
                    for (int j = 0; j < SmallProgramme::kColumns; ++j) {
                        value += x[j] * p.objective[j];
                        if (x[j] && d[j] < 0.0) slack -= d[j];
                    }
                    if (value >= goal) {
                        EXPECT_LE(value, relaxation.Bound() - slack + 1e-6);
                    }
                });
            }
        }
    }
    // The cuts are not idle: most relaxations here are fractional, and
    // most optima are proven by the bound alone.
    EXPECT_GT(tightened, 10);
    EXPECT_GT(proofs, 20);
}

TEST(SiftedRelaxationTest, PastItsDeadlineTheRelaxationIsNotSolved) {
    const SmallProgramme p(5, false);
    SiftedRelaxation late(p.matrix, p.objective.data(), p.upper.data(), p.rowLower.data(), p.rowUpper.data(),
                          Deadline::In(0.0));
    EXPECT_FALSE(late.Solve({}));
    SiftedRelaxation timely(p.matrix, p.objective.data(), p.upper.data(), p.rowLower.data(), p.rowUpper.data(),
                            Deadline::In(3600.0));
    EXPECT_TRUE(timely.Solve({}));
}

TEST(SiftedRelaxationTest, NoRoundOfCutsStartsOnceTheCallerStopsThem) {
    // Seed 5's relaxation is fractional: the cuts lower its bound when let.
    const SmallProgramme p(5, false);
    SiftedRelaxation relaxation(p.matrix, p.objective.data(), p.upper.data(), p.rowLower.data(), p.rowUpper.data());
    ASSERT_TRUE(relaxation.Solve({}));
    const double before = relaxation.Bound();
    int asked = 0;
    const int added = relaxation.Tighten(-1e9, 8, [&]() { return ++asked <= 1; });
    EXPECT_GT(added, 0);
    EXPECT_LE(asked, 2);
    EXPECT_EQ(relaxation.Tighten(-1e9, 8, []() { return false; }), 0);
    EXPECT_LT(relaxation.Bound(), before);
}

}  // namespace
