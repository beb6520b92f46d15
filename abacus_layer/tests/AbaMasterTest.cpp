#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "AbaTestProblem.h"
#include "CbcModel.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

namespace {

using Status = AbaMaster::Status;

// The optimum over every hidden column, by Cbc; NaN when infeasible.
double cbcOptimum(const TestMaster& m) {
    const int rowsN = static_cast<int>(m.rowBounds.size());
    CoinPackedMatrix matrix(true, rowsN, 0, 0, nullptr, nullptr, nullptr, nullptr);
    matrix.setDimensions(rowsN, 0);
    std::vector<double> obj, lo, up, rlo, rup;
    for (const auto& c : m.hidden) {
        matrix.appendCol(static_cast<int>(c.rows.size()), c.rows.data(), c.values.data());
        obj.push_back(c.obj);
        lo.push_back(0.0);
        up.push_back(1.0);
    }
    for (const auto& r : m.rowBounds) {
        rlo.push_back(r.sense == AbaCSense::Less ? -COIN_DBL_MAX : r.rhs);
        rup.push_back(r.sense == AbaCSense::Greater ? COIN_DBL_MAX : r.rhs);
    }
    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    solver.loadProblem(matrix, lo.data(), up.data(), obj.data(), rlo.data(), rup.data());
    for (int j = 0; j < solver.getNumCols(); ++j) solver.setInteger(j);
    solver.setObjSense(m.maximize() ? -1.0 : 1.0);
    CbcModel model(solver);
    model.setLogLevel(0);
    model.branchAndBound();
    if (!model.bestSolution()) return std::nan("");
    return model.getObjValue();
}

// Three pairwise-overlapping columns: the programme sits at x = 0.5 each.
TestMaster triangle() {
    return TestMaster({{AbaCSense::Less, 1}, {AbaCSense::Less, 1}, {AbaCSense::Less, 1}, {AbaCSense::Greater, 1}},
                      {{1, {0, 2, 3}, {1, 1, 1}}, {1, {0, 1, 3}, {1, 1, 1}}, {1, {1, 2, 3}, {1, 1, 1}}, {2, {0}, {1}}},
                      {0, 1, 2});
}

TEST(AbaMasterTest, DualsReducedCostsAndBoundsOfSmallProgrammes) {
    TestMaster m = triangle();
    m.pricer = PricerKind::None;
    std::vector<double> y;
    double value = 0, rcOfSingle = 0;
    m.onPricing = [&](AbaSub& sub) {
        if (sub.father()) return;
        value = sub.lpValue();
        for (int i = 0; i < sub.nCon(); ++i) y.push_back(sub.yVal(i));
        TestVar single(&m, 3, m.hidden[3]);
        rcOfSingle = sub.redCost(single);
    };
    std::string log;
    m.logSink([&](const std::string& text) { log += text + "\n"; });
    m.outLevel(AbaMaster::OutLevel::Statistics);
    m.printLP(true);
    testing::internal::CaptureStdout();
    ASSERT_EQ(m.optimize(), Status::Optimal);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(log.find("Maximize"), std::string::npos);
    EXPECT_NE(log.find("ended: Optimal"), std::string::npos);
    EXPECT_NEAR(value, 1.5, 1e-9);
    ASSERT_EQ(y.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(y[static_cast<std::size_t>(i)], 0.5, 1e-9);  // binding <= rows
    EXPECT_NEAR(y[3], 0.0, 1e-9);                                                        // slack >= row
    EXPECT_NEAR(rcOfSingle, 2.0 - 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(m.primalBound(), 1.0);
    EXPECT_DOUBLE_EQ(m.dualBound(), 1.0);
    EXPECT_GE(m.nSub(), 3);  // the fractional root branched

    // A binding >= row of a maximisation has a non-positive dual.
    TestMaster pushDown({{AbaCSense::Greater, 0.5}}, {{-1, {0}, {1}}}, {0});
    pushDown.pricer = PricerKind::None;
    double dual = 1;
    pushDown.onPricing = [&](AbaSub& sub) {
        if (!sub.father()) dual = sub.yVal(0);
    };
    pushDown.optimize();
    EXPECT_NEAR(dual, -1.0, 1e-9);
}

TEST(AbaMasterTest, FarkasColumnsRepairAnInfeasibleRootAndAnUnmeetableRowEndsInfeasible) {
    // x0 + x1 + x2 >= 2 with only x0 at the start: the ray asks for more.
    TestMaster m({{AbaCSense::Greater, 2}, {AbaCSense::Less, 1}},
                 {{3, {0, 1}, {1, 1}}, {1, {0}, {1}}, {2, {0}, {1}}, {5, {1}, {1}}}, {0});
    std::vector<double> ray;
    m.onPricing = [&](AbaSub& sub) {
        if (sub.lpInfeasible() && ray.empty()) ray = sub.dualRay();
    };
    ASSERT_EQ(m.optimize(), Status::Optimal);
    ASSERT_EQ(ray.size(), 2u);
    EXPECT_LT(ray[0], 0.0);  // >= row: non-positive
    EXPECT_GE(ray[1], 0.0);  // <= row: non-negative
    EXPECT_NEAR(m.primalBound(), cbcOptimum(m), 1e-9);

    TestMaster never({{AbaCSense::Greater, 3}, {AbaCSense::Less, 1}}, {{1, {0, 1}, {1, 1}}, {1, {0}, {1}}}, {0});
    EXPECT_EQ(never.optimize(), Status::Infeasible);
    EXPECT_FALSE(never.primalBoundAvailable());
}

// A row of large coefficients (an earlier criterion's weights) missed by a
// little: the proof of infeasibility rests on that row's tiny multiplier.
TEST(AbaMasterTest, AProofOfInfeasibilityMayRestOnATinyMultiplierOfALargeRow) {
    const double w = 4e9;
    const std::vector<TestRowBounds> rows = {{AbaCSense::Less, 1}, {AbaCSense::Greater, w + 6000}};
    TestMaster never(rows, {{2, {0, 1}, {1, w}}, {1, {0, 1}, {1, w}}}, {0, 1});
    EXPECT_EQ(never.optimize(), Status::Infeasible);
    // Farkas pricing from that ray finds the column that meets the row.
    TestMaster repaired(rows, {{2, {0, 1}, {1, w}}, {1, {0, 1}, {1, w}}, {1, {1}, {w + 7000}}}, {0, 1});
    ASSERT_EQ(repaired.optimize(), Status::Optimal);
    EXPECT_DOUBLE_EQ(repaired.primalBound(), 3.0);
}

// Solutions exactly integral only, as a problem whose rows have large
// coefficients judges them rounded.
bool exactlyIntegral(AbaSub& sub) {
    for (int i = 0; i < sub.nVar(); ++i) {
        if (sub.xVal(i) != 0.0 && sub.xVal(i) != 1.0) return false;
    }
    if (sub.master()->betterPrimal(sub.lpValue())) sub.master()->primalBound(sub.lpValue());
    return true;
}

TEST(AbaMasterTest, ASolutionRefusedWithinTheIntegralityToleranceIsBranchedOn) {
    // x0 + x1 <= 1 + 1e-8: the programme takes x1 = 1e-8, integral within
    // tolerance; refused, the search branches on that fraction.
    TestMaster m({{AbaCSense::Less, 1 + 1e-8}}, {{2, {0}, {1}}, {1, {0}, {1}}}, {0, 1});
    m.pricer = PricerKind::None;
    m.judge = exactlyIntegral;
    ASSERT_EQ(m.optimize(), Status::Optimal);
    EXPECT_DOUBLE_EQ(m.primalBound(), 2.0);
    EXPECT_EQ(m.nUndecided(), 0);
}

TEST(AbaMasterTest, ANodeThatCannotBeDecidedLeavesTheBestSolutionStanding) {
    // Every solution refused, none with a fraction to branch on.
    const auto refuseAll = [](AbaSub&) { return false; };
    TestMaster m({{AbaCSense::Less, 1}}, {{2, {0}, {1}}, {1, {0}, {1}}}, {0, 1});
    m.pricer = PricerKind::None;
    m.judge = refuseAll;
    m.hasGivenPrimal = true;
    m.givenPrimal = 0.5;
    EXPECT_EQ(m.optimize(), Status::Undecided);
    EXPECT_GE(m.nUndecided(), 1);
    EXPECT_DOUBLE_EQ(m.primalBound(), 0.5);
    EXPECT_DOUBLE_EQ(m.dualBound(), 2.0);

    // Without a solution the search fails.
    TestMaster none({{AbaCSense::Less, 1}}, {{2, {0}, {1}}, {1, {0}, {1}}}, {0, 1});
    none.pricer = PricerKind::None;
    none.judge = refuseAll;
    EXPECT_EQ(none.optimize(), Status::Error);
    EXPECT_FALSE(none.primalBoundAvailable());
}

TEST(AbaMasterTest, RandomSetPackingMatchesCbcOnTheFullColumnList) {
    std::mt19937 random(20261212);
    int branched = 0;
    for (int instance = 0; instance < 300; ++instance) {
        const int rows = 6 + static_cast<int>(random() % 8);
        const int cols = 15 + static_cast<int>(random() % 30);
        std::vector<TestRowBounds> rowBounds(static_cast<std::size_t>(rows), {AbaCSense::Less, 1});
        const bool cover = instance % 5 == 0;  // a >= row the start columns cannot meet
        if (cover) rowBounds.push_back({AbaCSense::Greater, 2});
        std::vector<TestColumn> hidden;
        for (int j = 0; j < cols; ++j) {
            TestColumn c{static_cast<double>(1 + random() % 9), {}, {}};
            const int size = 2 + static_cast<int>(random() % 2);
            while (static_cast<int>(c.rows.size()) < size) {
                const int r = static_cast<int>(random() % static_cast<unsigned>(rows));
                if (std::find(c.rows.begin(), c.rows.end(), r) == c.rows.end()) c.rows.push_back(r);
            }
            std::sort(c.rows.begin(), c.rows.end());
            c.values.assign(c.rows.size(), 1.0);
            if (cover) {
                c.rows.push_back(rows);
                c.values.push_back(1.0);
            }
            if (instance % 7 == 3) c.obj += 0.25 * static_cast<double>(random() % 4);
            hidden.push_back(c);
        }
        TestMaster m(rowBounds, hidden, {0});
        m.candidates = instance % 2 == 0 ? 1 : 3;
        m.pricer = instance % 3 == 0 ? PricerKind::Reckless : PricerKind::Careful;
        m.integerObjective = instance % 7 != 3;
        const double expected = cbcOptimum(m);
        const Status status = m.optimize();
        SCOPED_TRACE("instance " + std::to_string(instance));
        if (std::isnan(expected)) {
            EXPECT_EQ(status, Status::Infeasible);
            continue;
        }
        ASSERT_EQ(status, Status::Optimal);
        EXPECT_NEAR(m.primalBound(), expected, 1e-6);
        if (m.nSub() > 1) ++branched;
    }
    EXPECT_GT(branched, 30);
}

TEST(AbaMasterTest, APricerOfferingColumnsFixedToZeroDoesNotUndoTheBranch) {
    TestMaster m = triangle();
    m.pricer = PricerKind::Reckless;
    m.hidden.pop_back();  // the three triangle columns only
    m.start = {0};
    ASSERT_EQ(m.optimize(), Status::Optimal);
    EXPECT_GT(m.offersOfFixedColumns, 0);
    EXPECT_DOUBLE_EQ(m.primalBound(), 1.0);
    EXPECT_LT(m.nSub(), 20);
}

// Each limit ends the search with the incumbent and the bounds as they
// stand, and no programme is solved once it has passed.  The run's deadline
// ends in TimeLimit whenever it has passed, the wall-clock limit alone in
// MaxCowTime.
TEST(AbaMasterTest, TimeLimitsEndWithTheIncumbentAndNameTheLimitThatPassed) {
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        const char* cowTime;  // "00:00:00": none
        int deadlineMs;       // from the start; -1: none
        int sleepMs;          // at the first pricing; 0: none
        Status status;
        int lps;  // programmes solved
    } cases[] = {
        {"deadline passed before the root", "00:00:00", 0, 0, Status::TimeLimit, 0},
        {"deadline passes while pricing", "01:00:00", 1000, 1100, Status::TimeLimit, 1},
        {"wall-clock limit passes while pricing", "00:00:01", 3600000, 1100, Status::MaxCowTime, 1},
        {"both pass while pricing", "00:00:01", 1000, 1100, Status::TimeLimit, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMaster m = triangle();
        m.hasGivenPrimal = true;
        m.givenPrimal = 1.0;
        m.maxCowTime(c.cowTime);
        if (c.deadlineMs >= 0) m.deadline(Deadline::At(std::chrono::steady_clock::now() + milliseconds(c.deadlineMs)));
        int lpsAtTheLimit = -1;
        m.onPricing = [&](AbaSub&) {
            if (c.sleepMs == 0 || lpsAtTheLimit >= 0) return;
            std::this_thread::sleep_for(milliseconds(c.sleepMs));
            lpsAtTheLimit = m.nLp();
        };
        EXPECT_EQ(m.optimize(), c.status);
        EXPECT_TRUE(m.timeUp());
        EXPECT_DOUBLE_EQ(m.primalBound(), 1.0);
        EXPECT_GE(m.dualBound(), 1.0);
        EXPECT_EQ(m.nLp(), c.lps);
        if (c.sleepMs > 0) {
            EXPECT_EQ(lpsAtTheLimit, c.lps);
        }
    }
}

// Clp stopped by the time left leaves a programme that is neither optimal
// nor a bound: nothing of it is kept.
TEST(AbaMasterTest, AProgrammeCutShortByTheClockGivesNoSolutionAndNoBound) {
    // 2,000 rows and 20,000 start columns: a root programme of many
    // iterations, given 10 ms from the moment its solve starts.
    class TimedRoot : public TestSub {
    public:
        using TestSub::TestSub;

    protected:
        AbaLpMethod chooseLpMethod(int nVarAdded, int nBoundChanges) override {
            master()->deadline(Deadline::In(0.01));
            return TestSub::chooseLpMethod(nVarAdded, nBoundChanges);
        }
    };
    class Timed : public TestMaster {
    public:
        using TestMaster::TestMaster;

    protected:
        AbaSub* firstSub() override { return new TimedRoot(this); }
    };
    const int rows = 2000;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> row(0, rows - 1);
    std::vector<TestColumn> columns;
    std::vector<int> start;
    for (int j = 0; j < 20000; ++j) {
        std::set<int> in;
        while (static_cast<int>(in.size()) < 2 + j % 2) in.insert(row(random));
        columns.push_back({1.0 + j % 7, std::vector<int>(in.begin(), in.end()), std::vector<double>(in.size(), 1.0)});
        start.push_back(j);
    }
    // The root's solve to its end, for comparison.
    TestMaster whole(std::vector<TestRowBounds>(rows, {AbaCSense::Less, 1}), columns, start);
    whole.pricer = PricerKind::None;
    whole.onPricing = [&](AbaSub&) { whole.deadline(Deadline::In(0.0)); };
    ASSERT_EQ(whole.optimize(), Status::TimeLimit);
    ASSERT_EQ(whole.nLp(), 1);

    Timed m(std::vector<TestRowBounds>(rows, {AbaCSense::Less, 1}), columns, start);
    m.pricer = PricerKind::None;
    EXPECT_EQ(m.optimize(), Status::TimeLimit);
    EXPECT_EQ(m.nLp(), 1);
    // Counted in iterations, not seconds: a busy machine may hold the stopped
    // solve up longer than the whole one.
    EXPECT_LT(m.lpIterations() * 100, whole.lpIterations()) << "Clp was not stopped";
    EXPECT_FALSE(m.primalBoundAvailable());
    EXPECT_FALSE(m.dualBoundAvailable());
}

TEST(AbaMasterTest, TimeTextsAndGuarantee) {
    TestMaster m = triangle();
    const std::pair<const char*, double> good[] = {
        {"00:00:00", 0}, {"01:02:03", 3723}, {"100:00:30", 360030}, {"999999:59:59", 3599999999}, {"1:2:3", 3723}};
    for (const auto& [text, seconds] : good) {
        m.maxCowTime(text);
        EXPECT_DOUBLE_EQ(m.maxCowTimeSeconds(), seconds) << text;
    }
    // A long run of digits in any field is refused, never a crash (a regular
    // expression's matcher recursed once per character and overflowed the
    // stack).
    const std::string digits(1000000, '1');
    for (const std::string& bad :
         {std::string(), std::string("30"), std::string("1:2"), std::string("00:60:00"), std::string("00:00:61"),
          std::string("aa:bb:cc"), std::string("-1:00:00"), std::string("00:00:01 "), std::string("1000000:00:00"),
          std::string("00:001:00"), std::string("00:00:001"), std::string("00:00:00:00"), digits, digits + ":00:00",
          "00:" + digits + ":00", "00:00:" + digits}) {
        EXPECT_THROW(m.maxCowTime(bad), std::invalid_argument) << bad.substr(0, 20);
    }
    EXPECT_THROW(m.nBranchingVariableCandidates(0), std::invalid_argument);

    struct Case {
        double primal, dual, expected;
    };
    const Case cases[] = {{100, 110, 10}, {0, 0, 0}, {0, 5, 1e30}, {-1e30, 5, 1e30}, {-50, -40, 20}};
    for (const Case& c : cases) {
        m.primalBound(c.primal);
        m.dualBound(c.dual);
        EXPECT_DOUBLE_EQ(m.guarantee(), c.expected) << c.primal << " " << c.dual;
    }
}

}  // namespace
