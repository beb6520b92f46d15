// Solving models with IloCplex: bounds, senses, columns, infeasibility, the
// time limit and silence, checked against known optima and brute force.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ConcertLayer.h"

namespace {

// The processor time the process has used since `since`: what a solve the
// limit did not stop would use in full, and what a busy machine does not
// stretch as it stretches the wall-clock time.
double CpuSecondsSince(std::clock_t since) { return static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC; }

std::string MessageOf(void (*call)(const IloCplex&, const IloNumVar&), const IloCplex& cplex, const IloNumVar& var) {
    try {
        call(cplex, var);
    } catch (const IloException& e) {
        return e.getMessage();
    }
    return "no exception";
}

// A market-split problem (Cornuejols and Dawande): rows sum_j a_ij x_j = d_i
// with random a_ij in [0, 99] and d_i half the row sum.  Branch and bound
// needs far more than a second for 5 rows and 40 variables.  With `slacks`,
// every row gets two nonnegative slack columns whose sum is minimised, so
// that solutions are easy to find and the optimum is hard to prove.
IloModel MarketSplit(const IloEnv& env, bool slacks) {
    const int m = 5;
    const int n = 40;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coefficient(0, 99);
    std::vector<std::vector<int>> a(m, std::vector<int>(n));
    IloRangeArray rows(env);
    for (int i = 0; i < m; ++i) {
        long sum = 0;
        for (int j = 0; j < n; ++j) {
            a[i][j] = coefficient(random);
            sum += a[i][j];
        }
        rows.add(IloRange(env, static_cast<double>(sum / 2), static_cast<double>(sum / 2)));
    }
    IloObjective objective(env, 0.0, IloObjective::Minimize);
    for (int j = 0; j < n; ++j) {
        IloNumColumn column = objective(0.0);
        for (int i = 0; i < m; ++i) {
            column += rows[i](a[i][j]);
        }
        IloBoolVar x(column);
        column.end();
    }
    if (slacks) {
        for (int i = 0; i < m; ++i) {
            IloNumVar above(objective(1.0) + rows[i](-1.0));
            IloNumVar below(objective(1.0) + rows[i](1.0));
        }
    }
    IloModel model(env);
    model.add(rows);
    model.add(objective);
    return model;
}

}  // namespace

TEST(IloCplexTest, RowBoundsAndSenseDecideTheOptimum) {
    // x, y, z with objective coefficients 3, 2, 4 in one row x + y + z.
    struct Case {
        const char* name;
        IloObjective::Sense sense;
        double lower, upper;
        bool solved;
        double optimum;
    };
    const Case cases[] = {
        {"at most two", IloObjective::Maximize, 0.0, 2.0, true, 7.0},
        {"at most one", IloObjective::Maximize, 0.0, 1.0, true, 4.0},
        {"at most none", IloObjective::Maximize, 0.0, 0.0, true, 0.0},
        {"at least two", IloObjective::Minimize, 2.0, IloInfinity, true, 5.0},
        {"unbounded below", IloObjective::Minimize, -IloInfinity, 3.0, true, 0.0},
        {"exactly three", IloObjective::Minimize, 3.0, 3.0, true, 9.0},
        {"negative upper bound", IloObjective::Maximize, 0.0, -1.0, false, 0.0},
        {"at least four", IloObjective::Minimize, 4.0, IloInfinity, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IloEnv env;
        IloModel model(env);
        IloRangeArray rows(env);
        rows.add(IloRange(env, c.lower, c.upper, "c0"));
        IloObjective objective(env, 0.0, c.sense);
        IloNumVarArray vars(env);
        for (double weight : {3.0, 2.0, 4.0}) {
            IloNumColumn column = objective(weight);
            column += rows[0](1.0);
            vars.add(IloBoolVar(column));
            column.end();
        }
        model.add(rows);
        model.add(objective);
        IloCplex cplex(model);
        cplex.setOut(env.getNullStream());
        ASSERT_EQ(cplex.solve(), c.solved);
        if (c.solved) {
            EXPECT_EQ(cplex.getStatus(), IloCplex::Optimal);
            EXPECT_NEAR(cplex.getObjValue(), c.optimum, 1e-9);
            double sum = 0.0;
            for (IloInt j = 0; j < vars.getSize(); ++j) {
                sum += cplex.getValue(vars[j]) * std::vector<double>{3.0, 2.0, 4.0}[j];
            }
            EXPECT_EQ(sum, c.optimum);  // integer values come back exact
        } else {
            EXPECT_EQ(cplex.getStatus(), IloCplex::Infeasible);
        }
        env.end();
    }
}

TEST(IloCplexTest, AnInfeasibleModelRaisesWhenItsSolutionIsAskedFor) {
    IloEnv env;
    IloModel model(env);
    IloRangeArray rows(env);
    rows.add(IloRange(env, 2.0, IloInfinity));
    rows.add(IloRange(env, 0.0, 1.0));
    IloObjective objective(env, 0.0, IloObjective::Maximize);
    IloBoolVar x(objective(1.0) + rows[0](1.0) + rows[1](1.0));
    IloBoolVar y(objective(1.0) + rows[0](1.0) + rows[1](1.0));
    model.add(rows);
    model.add(objective);
    IloCplex cplex(model);
    cplex.setOut(env.getNullStream());

    EXPECT_FALSE(cplex.solve());
    EXPECT_EQ(cplex.getStatus(), IloCplex::Infeasible);
    EXPECT_EQ(MessageOf([](const IloCplex& s, const IloNumVar& v) { s.getValue(v); }, cplex, x),
              "IloCplex::getValue: no solution, the model is proven to be infeasible");
    EXPECT_THROW(cplex.getObjValue(), IloException);

    IloCplex unsolved(model);
    EXPECT_EQ(MessageOf([](const IloCplex& s, const IloNumVar& v) { s.getValue(v); }, unsolved, y),
              "IloCplex::getValue: no solution, solve() has not been called");
}

TEST(IloCplexTest, ColumnsSumRepeatsAndKeepOnlyTheModelsRowsAndObjective) {
    IloEnv env;
    IloRange packing(env, 0.0, 1.0);
    IloRange ended(env, 0.0, 0.0);
    IloRange outside(env, 0.0, 0.0);  // never added to the model
    IloObjective objective(env, 10.0, IloObjective::Maximize);
    IloObjective unused(env, 0.0, IloObjective::Maximize);

    // 1 + 1 in the packing row: x cannot be chosen whatever it is worth.
    IloBoolVar x(objective(5.0) + packing(1.0) + packing(1.0));
    IloNumColumn yColumn = objective(1.0);
    yColumn += packing(1.0);
    yColumn += ended(1.0);    // this row is ended before the solve
    yColumn += outside(1.0);  // and this one is not in the model
    IloBoolVar y(yColumn);
    IloBoolVar zero(objective(0.0));  // in the model through its objective only
    IloBoolVar stranger(unused(1.0) + outside(1.0));

    IloModel model(env);
    model.add(packing);
    model.add(packing);  // counts once
    model.add(ended);
    model.add(objective);
    ended.end();
    IloCplex cplex(model);
    ASSERT_TRUE(cplex.solve());
    EXPECT_EQ(cplex.getNrows(), 1);
    EXPECT_EQ(cplex.getNcols(), 3);
    EXPECT_EQ(cplex.getValue(x), 0.0);
    EXPECT_EQ(cplex.getValue(y), 1.0);
    EXPECT_NO_THROW(cplex.getValue(zero));
    EXPECT_EQ(cplex.getObjValue(), 11.0);  // the constant counts
    EXPECT_THROW(cplex.getValue(stranger), IloException);
}

// The shape of a kidney-exchange programme: participant rows [0, 1], an
// altruistic donor's pair of rows [0, 1] and [1, inf], cycle and chain
// columns, and a column for the donor left unused.  Unique optimum 5.5:
// cycles {1, 2} and {0, 4} and the chain to 3.
TEST(IloCplexTest, SolvesASmallExchangeToItsKnownOptimum) {
    IloEnv env;
    IloModel model(env);
    IloRangeArray rows(env);
    for (int p = 0; p < 5; ++p) {
        rows.add(IloRange(env, 0.0, 1.0, ("c" + std::to_string(p)).c_str()));
    }
    rows.add(IloRange(env, 0.0, 1.0, "c_a_0_leq"));
    rows.add(IloRange(env, 1.0, IloInfinity, "c_a_0_geq"));
    IloObjective objective(env, 0.0, IloObjective::Maximize);
    struct Column {
        double weight;
        std::vector<int> rows;
    };
    const std::vector<Column> columns = {
        {2.0, {0, 1}}, {2.0, {1, 2}}, {3.0, {2, 3, 4}}, {2.0, {0, 4}}, {1.5, {3, 5, 6}},  // the chain
        {0.0, {5, 6}},                                                                    // the donor unused
    };
    IloNumVarArray vars(env);
    for (const Column& c : columns) {
        IloNumColumn column = objective(c.weight);
        for (int row : c.rows) {
            column += rows[row](1.0);
        }
        vars.add(IloBoolVar(column));
        column.end();
    }
    model.add(rows);
    model.add(objective);
    IloCplex cplex(model);
    cplex.setOut(env.getNullStream());

    testing::internal::CaptureStdout();
    const bool solved = cplex.solve();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(solved);
    EXPECT_EQ(cplex.getStatus(), IloCplex::Optimal);
    EXPECT_NEAR(cplex.getObjValue(), 5.5, 1e-9);
    const std::vector<double> expected = {0, 1, 0, 1, 1, 0};
    for (IloInt j = 0; j < vars.getSize(); ++j) {
        EXPECT_EQ(cplex.getValue(vars[j]), expected[static_cast<std::size_t>(j)]) << "column " << j;
    }
}

// Random small 0/1 programmes against enumeration of every assignment:
// the status, the optimum, and a solution that meets every row.
TEST(IloCplexTest, MatchesBruteForceOnRandomSmallProgrammes) {
    std::mt19937 random(20240611);
    auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int infeasible = 0;
    for (int instance = 0; instance < 40; ++instance) {
        SCOPED_TRACE("instance " + std::to_string(instance));
        const int n = uniform(4, 11);
        const int m = uniform(1, 5);
        const bool maximise = uniform(0, 1) == 1;
        std::vector<double> weight(n);
        std::vector<std::vector<double>> a(m, std::vector<double>(n, 0.0));
        std::vector<double> lower(m), upper(m);
        for (int j = 0; j < n; ++j) {
            weight[j] = uniform(-5, 9);
        }
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < n; ++j) {
                if (uniform(0, 9) < 4) {
                    a[i][j] = std::vector<double>{-2, -1, 1, 2, 3}[uniform(0, 4)];
                }
            }
            lower[i] = uniform(0, 4) == 0 ? -IloInfinity : uniform(-2, 3);
            upper[i] = uniform(0, 4) == 0 ? IloInfinity : std::max(lower[i], -2.0) + uniform(0, 3);
        }

        bool feasible = false;
        double best = 0.0;
        for (unsigned mask = 0; mask < (1u << n); ++mask) {
            bool ok = true;
            for (int i = 0; i < m && ok; ++i) {
                double activity = 0.0;
                for (int j = 0; j < n; ++j) {
                    activity += (mask >> j & 1u) ? a[i][j] : 0.0;
                }
                ok = activity >= lower[i] && activity <= upper[i];
            }
            if (!ok) {
                continue;
            }
            double value = 0.0;
            for (int j = 0; j < n; ++j) {
                value += (mask >> j & 1u) ? weight[j] : 0.0;
            }
            if (!feasible || (maximise ? value > best : value < best)) {
                best = value;
            }
            feasible = true;
        }

        IloEnv env;
        IloRangeArray rows(env);
        for (int i = 0; i < m; ++i) {
            rows.add(IloRange(env, lower[i], upper[i]));
        }
        IloObjective objective(env, 0.0, maximise ? IloObjective::Maximize : IloObjective::Minimize);
        IloNumVarArray vars(env);
        for (int j = 0; j < n; ++j) {
            IloNumColumn column = objective(weight[j]);
            for (int i = 0; i < m; ++i) {
                if (a[i][j] != 0.0) {
                    column += rows[i](a[i][j]);
                }
            }
            vars.add(IloBoolVar(column));
            column.end();
        }
        IloModel model(env);
        model.add(rows);
        model.add(objective);
        IloCplex cplex(model);
        cplex.setOut(env.getNullStream());
        ASSERT_EQ(cplex.solve(), feasible);
        if (!feasible) {
            ++infeasible;
            EXPECT_EQ(cplex.getStatus(), IloCplex::Infeasible);
            continue;
        }
        EXPECT_NEAR(cplex.getObjValue(), best, 1e-9);
        std::vector<double> x(n);
        double value = 0.0;
        for (int j = 0; j < n; ++j) {
            x[j] = cplex.getValue(vars[j]);
            ASSERT_TRUE(x[j] == 0.0 || x[j] == 1.0) << x[j];
            value += weight[j] * x[j];
        }
        EXPECT_NEAR(value, best, 1e-9);
        for (int i = 0; i < m; ++i) {
            double activity = 0.0;
            for (int j = 0; j < n; ++j) {
                activity += a[i][j] * x[j];
            }
            EXPECT_GE(activity, lower[i]) << "row " << i;
            EXPECT_LE(activity, upper[i]) << "row " << i;
        }
    }
    EXPECT_GT(infeasible, 0);  // the draw covers both outcomes
    EXPECT_LT(infeasible, 40);
}

TEST(IloCplexTest, TheTimeLimitStopsTheSearchWithTheBestSolutionFound) {
    IloEnv env;
    IloModel model = MarketSplit(env, true);
    IloCplex cplex(model);
    cplex.setOut(env.getNullStream());
    EXPECT_EQ(cplex.getParam(IloCplex::TiLim), 1e75);
    EXPECT_THROW(cplex.setParam(IloCplex::TiLim, -1.0), IloException);
    cplex.setParam(IloCplex::TiLim, 1.0);

    testing::internal::CaptureStdout();
    const std::clock_t start = std::clock();
    const bool solved = cplex.solve();
    const double used = CpuSecondsSince(start);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_LT(used, 3.0);
    ASSERT_TRUE(solved);
    EXPECT_EQ(cplex.getStatus(), IloCplex::Feasible);
    EXPECT_GE(cplex.getObjValue(), 0.0);
}

TEST(IloCplexTest, TheTimeLimitWithoutAnySolutionLeavesNone) {
    IloEnv env;
    IloModel model = MarketSplit(env, false);
    IloCplex cplex(model);
    cplex.setOut(env.getNullStream());
    cplex.setParam(IloCplex::TiLim, 0.5);

    const std::clock_t start = std::clock();
    EXPECT_FALSE(cplex.solve());
    EXPECT_LT(CpuSecondsSince(start), 2.5);
    EXPECT_EQ(cplex.getStatus(), IloCplex::Unknown);
    try {
        cplex.getObjValue();
        FAIL() << "no exception";
    } catch (const IloException& e) {
        EXPECT_STREQ(e.getMessage(),
                     "IloCplex::getObjValue: no solution, the time limit was reached before any "
                     "solution was found");
    }
}

TEST(IloCplexTest, TheLogGoesToTheGivenStreamAndNeverToStandardOutput) {
    IloEnv env;
    IloModel model = MarketSplit(env, true);
    IloCplex cplex(model);
    cplex.setParam(IloCplex::TiLim, 1.0);  // long enough to find a solution on a busy machine
    std::ostringstream log;

    testing::internal::CaptureStdout();
    ASSERT_TRUE(cplex.solve());  // no setOut: silent
    cplex.setOut(log);
    ASSERT_TRUE(cplex.solve());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(log.str(), "");
}

// The limit holds inside the root relaxation too, and a relaxation stopped
// by it proves nothing: a feasible model must not come back infeasible.
TEST(IloCplexTest, TheTimeLimitInsideTheRootRelaxationIsNoProofOfInfeasibility) {
    const int participants = 3000;
    IloEnv env;
    IloRangeArray rows(env);
    for (int p = 0; p < participants; ++p) {
        rows.add(IloRange(env, 0.0, 1.0));
    }
    rows.add(IloRange(env, 100.0, IloInfinity));  // a row left by an earlier criterion
    IloObjective objective(env, 0.0, IloObjective::Maximize);
    std::mt19937 random(1);
    std::uniform_int_distribution<int> participant(0, participants - 1);
    for (int cycle = 0; cycle < 60000; ++cycle) {
        IloNumColumn column = objective(1.0 + cycle % 7 * 0.01);
        for (int k = 0; k < 2 + cycle % 2; ++k) {
            column += rows[participant(random)](1.0);
        }
        column += rows[participants](0.5);
        IloBoolVar x(column);
        column.end();
    }
    IloModel model(env);
    model.add(rows);
    model.add(objective);
    IloCplex cplex(model);
    cplex.setOut(env.getNullStream());
    cplex.setParam(IloCplex::TiLim, 0.1);

    [[maybe_unused]] const std::clock_t start = std::clock();
    EXPECT_FALSE(cplex.solve());
#if !defined(__SANITIZE_ADDRESS__)
    // With the limit the solve takes about a second of processor time in a
    // Release build (mostly reading the model), without it 9 s and more.
    // The sanitizer build is too slow to tell them apart (13 s against up to
    // 5 s); the status below still shows that the limit ended the solve.
    EXPECT_LT(CpuSecondsSince(start), 5.0);
#endif
    EXPECT_EQ(cplex.getStatus(), IloCplex::Unknown);
}

// The second criterion (size) of a pool of nine donors, two of them
// altruistic, after its first (weight): row 11 keeps the best weight.  Two
// exchanges of the same size, columns 6 and 7, differ in weight by 231,
// far below what the solvers' tolerances let a point miss such a row by
// once Clp has scaled it; only column 7 with column 8 meets the row.  The
// solve must neither call the model infeasible nor hand back column 6.
// The weights grow to 1e13 with the scale; their difference stays.
TEST(IloCplexTest, ARowOfLargeWeightsHoldsExactlyAtItsBound) {
    struct Column {
        double size;
        std::vector<int> rows;
        double scoreWeight, ageWeight;  // the weight: scoreWeight * scale + ageWeight
    };
    const std::vector<Column> columns = {
        {2, {1, 4}, 10086000000, 14712},
        {2, {2, 6, 7, 8}, 5070000000, 2025},
        {2, {2, 6, 7, 8}, 5070000000, 6481},
        {2, {3, 4, 9, 10}, 4273000000, 6844},
        {3, {0, 2, 6, 7, 8}, 9396000000, 9121},
        {3, {1, 3, 4, 9, 10}, 13296000000, 14200},
        {3, {3, 4, 5, 9, 10}, 11234000000, 8213},
        {3, {3, 4, 5, 9, 10}, 11234000000, 8444},
        {4, {0, 1, 2, 6, 7, 8}, 16697000000, 16882},
        {4, {3, 4, 5, 6, 9, 10}, 18305000000, 9965},
        {4, {3, 4, 5, 6, 9, 10}, 18305000000, 14253},
        {0, {7, 8}, 0, 0},
        {0, {9, 10}, 0, 0},
    };
    for (const double scale : {1.0, 1e2, 1e3}) {
        SCOPED_TRACE("scores times " + std::to_string(scale));
        const auto weight = [scale](const Column& c) { return c.scoreWeight * scale + c.ageWeight; };
        IloEnv env;
        IloRangeArray rows(env);
        for (int r = 0; r < 11; ++r) {
            rows.add(r == 8 || r == 10 ? IloRange(env, 1.0, IloInfinity) : IloRange(env, 0.0, 1.0));
        }
        rows.add(IloRange(env, weight(columns[7]) + weight(columns[8]), IloInfinity));
        IloObjective size(env, 0.0, IloObjective::Maximize);
        IloNumVarArray x(env);
        for (const Column& c : columns) {
            IloNumColumn column = size(c.size);
            for (int r : c.rows) column += rows[r](1.0);
            if (weight(c) != 0.0) column += rows[11](weight(c));
            x.add(IloBoolVar(column));
            column.end();
        }
        IloModel model(env);
        model.add(rows);
        model.add(size);
        IloCplex cplex(model);
        ASSERT_TRUE(cplex.solve()) << cplex.getStatus();
        EXPECT_EQ(cplex.getStatus(), IloCplex::Optimal);
        EXPECT_EQ(cplex.getObjValue(), 7.0);
        EXPECT_EQ(cplex.getValue(x[6]), 0.0);
        EXPECT_EQ(cplex.getValue(x[7]), 1.0);
        EXPECT_EQ(cplex.getValue(x[8]), 1.0);
        env.end();
    }
}

// Three columns, at most two chosen, whose weights reach 2e13 + 400 only
// with columns 0 and 1 together; columns 0 and 2, which the criterion
// prefers, fall short by 100, a share of 5e-12 that Clp's tolerances let
// pass, even the strict one.  A criterion that counts is decided exactly;
// a fractional one is not, and the short solution is no answer either.
TEST(IloCplexTest, ASolutionShortOfAFineRowIsNeverTheAnswer) {
    const double unit = 1e13;
    const std::vector<double> weights = {unit + 300, unit + 100, unit};
    for (const std::vector<double>& objective : {std::vector<double>{1.0, 0.0, 2.0}, {1.5, 0.0, 2.5}}) {
        SCOPED_TRACE(objective[0]);
        IloEnv env;
        IloRangeArray rows(env);
        rows.add(IloRange(env, 0.0, 2.0));
        rows.add(IloRange(env, 2 * unit + 400, IloInfinity));
        IloObjective criterion(env, 0.0, IloObjective::Maximize);
        IloNumVarArray x(env);
        for (std::size_t j = 0; j < weights.size(); ++j) {
            IloNumColumn column = criterion(objective[j]) + rows[0](1.0) + rows[1](weights[j]);
            x.add(IloBoolVar(column));
            column.end();
        }
        IloModel model(env);
        model.add(rows);
        model.add(criterion);
        IloCplex cplex(model);
        if (objective[0] == 1.0) {
            ASSERT_TRUE(cplex.solve()) << cplex.getStatus();
            EXPECT_EQ(cplex.getStatus(), IloCplex::Optimal);
            EXPECT_EQ(cplex.getValue(x[0]), 1.0);
            EXPECT_EQ(cplex.getValue(x[1]), 1.0);
            EXPECT_EQ(cplex.getValue(x[2]), 0.0);
        } else {
            EXPECT_FALSE(cplex.solve());
            EXPECT_EQ(cplex.getStatus(), IloCplex::Error);
        }
        env.end();
    }
}
