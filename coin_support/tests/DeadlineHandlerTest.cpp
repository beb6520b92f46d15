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
#include "coin/CbcDeadlineHandler.h"
#include "coin/ClpDeadlineHandler.h"
#include "coin/CoinQuiet.h"
#include "coin/CoinStatus.h"
#include "coin/CoinTimeLimit.h"
#include "coin/StdoutSilencer.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a search stopped at half a second may take in all: a bound far
// above the stop (a few tenths of a second past the deadline here, idle or
// loaded), that the slowest machine meets in the sanitizer's build (Debug,
// every allocation watched, several times slower between two events).
// What tells the handlers from their absence is the status: Cbc has no
// clock of its own in these tests.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kStoppedWithinSecs = 30.0;
#else
constexpr double kStoppedWithinSecs = 10.0;
#endif

// Where the driver stops when nothing else does: without the handlers its
// search on Hard() would go on for many minutes, and ends here after some
// seconds (a minute in the sanitizer's build) as a node limit.  The
// handlers stop it long before: at half a second the driver is still at the
// root, even on a machine several times faster.
const char* const kNodeBackstop = "2000";

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A random packing of exchanges of `smallest` to `largest` pairs over `rows`
// pairs, the larger exchanges worth more.
OsiClpSolverInterface Packing(int rows, int columns, int smallest, int largest) {
    std::mt19937 random(7);
    std::vector<CoinBigIndex> starts{0};
    std::vector<int> indices;
    std::vector<double> objective;
    for (int j = 0; j < columns; ++j) {
        const int size = smallest + static_cast<int>(random() % static_cast<unsigned>(largest - smallest + 1));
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

// 3,000 three-way exchanges over 150 pairs: Cbc's root takes seconds (its
// feasibility pump most of them), and its search stays far from closing the
// gap for many minutes.
OsiClpSolverInterface Hard() { return Packing(150, 3000, 3, 3); }

// Cbc's standard driver with its full settings, as the project runs it,
// but without the seconds the project gives it as well: only the
// deadline's handlers stop it on time (the node limit is a backstop).
void RunDriver(CbcModel& cbc) {
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    const char* argv[] = {"test", "-log", "0", "-slog", "0", "-maxNodes", kNodeBackstop, "-solve", "-quit"};
    StdoutSilencer quiet;
    CbcMain0(cbc, data);
    CoinQuiet::Silence(cbc);
    CbcMain1(static_cast<int>(sizeof argv / sizeof argv[0]), argv, cbc, nullptr, data);
}

TEST(DeadlineHandlerTest, ClpStopsAtTheFirstIterationPastTheDeadline) {
    OsiClpSolverInterface clp = Packing(500, 10000, 2, 4);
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

// Stopped after half a second, by the handlers wherever it is, the driver's
// search reads as stopped by the clock, never as optimal or infeasible (nor
// as the node limit, which it is far from).  With the simplex handler alone
// Cbc takes each solve cut short for an infeasible node and ends calling a
// worse solution optimal: the record of the stop still makes it a time
// limit.
TEST(DeadlineHandlerTest, ASearchCutShortReadsAsTheTimeLimit) {
    const OsiClpSolverInterface hard = Hard();
    for (const bool simplexOnly : {false, true}) {
        SCOPED_TRACE(simplexOnly ? "the simplex handler alone" : "the time limit's handlers");
        CbcModel cbc(hard);
        const auto start = Clock::now();
        if (simplexOnly) {
            const ClpDeadlineHandler handler(Deadline::In(0.5), std::make_shared<bool>(false));
            dynamic_cast<OsiClpSolverInterface&>(*cbc.solver()).getModelPtr()->passInEventHandler(&handler);
        } else {
            CoinTimeLimit(Deadline::In(0.5)).Bound(cbc);
            cbc.setMaximumSeconds(COIN_DBL_MAX);  // Cbc's own clock, which Bound sets as well, off
        }
        RunDriver(cbc);
        EXPECT_LT(SecondsSince(start), kStoppedWithinSecs);
        EXPECT_EQ(CoinStatus::Name(CoinStatus::Of(cbc)), std::string(CoinStatus::Name(SolveOutcome::TimeLimit)));
    }
}

// Past its deadline, Cbc's handler stops the search at every event it acts
// on and records the stop; one made without a record stops nothing and
// records nothing, nor do its clones, and a search under it ends as it
// would without it.
TEST(DeadlineHandlerTest, CbcsHandlerWithoutAStopRecordStopsNothing) {
    using Handler = CbcEventHandler;
    const Handler::CbcEvent stopping[] = {Handler::node,           Handler::treeStatus,
                                          Handler::solution,       Handler::heuristicSolution,
                                          Handler::afterHeuristic, Handler::heuristicPass};
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "with a record" : "without a record");
        CbcDeadlineHandler handler(Deadline::In(0.0), recorded ? std::make_shared<bool>(false) : nullptr);
        const std::unique_ptr<Handler> clone(handler.clone());
        for (Handler* h : {static_cast<Handler*>(&handler), clone.get()}) {
            for (const Handler::CbcEvent event : stopping) {
                EXPECT_EQ(h->event(event), recorded ? Handler::stop : Handler::noAction) << "event " << event;
            }
            EXPECT_EQ(h->event(Handler::smallBranchAndBound, nullptr),
                      recorded ? Handler::killSolution : Handler::noAction);
        }
        EXPECT_EQ(handler.Stopped(), recorded);
    }
    // A packing small enough to solve at once, under the handler without a
    // record and a deadline long past: Cbc proves its optimum.
    CbcModel cbc(Packing(20, 60, 2, 3));
    CoinQuiet::Silence(cbc);
    const CbcDeadlineHandler unrecorded(Deadline::In(0.0), nullptr);
    cbc.passInEventHandler(&unrecorded);
    {
        StdoutSilencer quiet;
        cbc.branchAndBound();
    }
    EXPECT_TRUE(cbc.isProvenOptimal());
    EXPECT_EQ(CoinStatus::Of(cbc), SolveOutcome::Optimal);
}

}  // namespace
