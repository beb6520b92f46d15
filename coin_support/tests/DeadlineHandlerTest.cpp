// The deadline's event handlers: Cbc and Clp stop at the first event past
// the deadline, wherever they are, and a solve they cut short reads as
// stopped by the clock, never as a proof.
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "ClpSimplex.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"
#include "coin/ClpDeadlineHandler.h"
#include "coin/CoinQuiet.h"
#include "coin/CoinStatus.h"
#include "coin/CoinTimeLimit.h"
#include "coin/StdoutSilencer.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a search stopped at half a second may take in all: the
// sanitizer's build (Debug, every allocation watched) is several times
// slower at every step between two events.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kStoppedWithinSecs = 4.0;
#else
constexpr double kStoppedWithinSecs = 1.5;
#endif

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A random packing of exchanges of two to four pairs over `rows` pairs, the
// larger exchanges worth more: Cbc's standard driver needs several seconds
// for 500 pairs and 10,000 exchanges.
OsiClpSolverInterface Packing(int rows, int columns) {
    std::mt19937 random(7);
    std::vector<CoinBigIndex> starts{0};
    std::vector<int> indices;
    std::vector<double> objective;
    for (int j = 0; j < columns; ++j) {
        const int size = 2 + static_cast<int>(random() % 3);
        std::vector<int> members;
        while (static_cast<int>(members.size()) < size) {
            const int row = static_cast<int>(random() % static_cast<unsigned>(rows));
            if (std::find(members.begin(), members.end(), row) == members.end()) members.push_back(row);
        }
        std::sort(members.begin(), members.end());
        indices.insert(indices.end(), members.begin(), members.end());
        starts.push_back(static_cast<CoinBigIndex>(indices.size()));
        objective.push_back(100.0 * size + static_cast<double>(random() % 100));
    }
    const std::vector<double> ones(indices.size(), 1.0);
    const CoinPackedMatrix matrix(true, rows, columns, starts.back(), ones.data(), indices.data(), starts.data(),
                                  nullptr);
    const std::vector<double> lower(columns, 0.0), upper(columns, 1.0), rowLower(rows, 0.0), rowUpper(rows, 1.0);
    OsiClpSolverInterface solver;
    CoinQuiet::Silence(solver);
    solver.loadProblem(matrix, lower.data(), upper.data(), objective.data(), rowLower.data(), rowUpper.data());
    for (int j = 0; j < columns; ++j) solver.setInteger(j);
    solver.setObjSense(-1.0);
    return solver;
}

// Cbc's standard driver with its full settings, as the project runs it.
void RunDriver(CbcModel& cbc, const CoinTimeLimit& limit) {
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    std::vector<std::string> arguments = {"test", "-log", "0", "-slog", "0"};
    const std::vector<std::string> time = limit.DriverArguments();
    arguments.insert(arguments.end(), time.begin(), time.end());
    arguments.insert(arguments.end(), {"-solve", "-quit"});
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    StdoutSilencer quiet;
    CbcMain0(cbc, data);
    CoinQuiet::Silence(cbc);
    CbcMain1(static_cast<int>(argv.size()), argv.data(), cbc, nullptr, data);
}

TEST(DeadlineHandlerTest, ClpStopsAtTheFirstIterationPastTheDeadline) {
    OsiClpSolverInterface clp = Packing(500, 10000);
    CoinTimeLimit(Deadline::In(0.0)).Bound(clp);
    {
        StdoutSilencer quiet;
        clp.initialSolve();
    }
    EXPECT_EQ(CoinStatus::Of(clp), SolveOutcome::Stopped);
    const int stoppedAfter = clp.getIterationCount();
    // No limit takes the earlier one away: the same solve ends, after many
    // more iterations.
    CoinTimeLimit().Bound(clp);
    {
        StdoutSilencer quiet;
        clp.initialSolve();
    }
    EXPECT_EQ(CoinStatus::Of(clp), SolveOutcome::Optimal);
    EXPECT_LT(stoppedAfter * 20, clp.getIterationCount()) << stoppedAfter;
}

// The driver needs seconds on this problem: stopped after half a second, by
// the handlers wherever it is, it reads as stopped by the clock, never as
// optimal or infeasible.  With the simplex handler alone Cbc takes each
// solve cut short for an infeasible node and ends calling a worse solution
// optimal: the record of the stop still makes it a time limit.
TEST(DeadlineHandlerTest, ASearchCutShortReadsAsTheTimeLimit) {
    const OsiClpSolverInterface packing = Packing(500, 10000);
    for (const bool simplexOnly : {false, true}) {
        SCOPED_TRACE(simplexOnly ? "the simplex handler alone" : "the time limit's handlers");
        CbcModel cbc(packing);
        const auto start = Clock::now();
        const CoinTimeLimit limit(Deadline::In(0.5));
        if (simplexOnly) {
            const ClpDeadlineHandler handler(Deadline::In(0.5), std::make_shared<bool>(false));
            dynamic_cast<OsiClpSolverInterface&>(*cbc.solver()).getModelPtr()->passInEventHandler(&handler);
            RunDriver(cbc, CoinTimeLimit());
        } else {
            limit.Bound(cbc);
            RunDriver(cbc, limit);
            EXPECT_LT(SecondsSince(start), kStoppedWithinSecs);
        }
        EXPECT_EQ(CoinStatus::Name(CoinStatus::Of(cbc)), std::string(CoinStatus::Name(SolveOutcome::TimeLimit)));
    }
}

}  // namespace
