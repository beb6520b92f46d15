// The solver plumbing: the status mapping, the chosen rule and the bounds,
// the stdout guard, silencing, the time left and the root guard, and
// Tolerance.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
#include "CoinFinite.hpp"
#include "CoinMessageHandler.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"
#include "coin/CbcDeadlineHandler.h"
#include "coin/ClpDeadlineHandler.h"
#include "coin/CoinQuiet.h"
#include "coin/CoinStatus.h"
#include "coin/CoinTimeLimit.h"
#include "coin/CoinValues.h"
#include "coin/StdoutSilencer.h"
#include "coin/Tolerance.h"

namespace {

// max sum c_j x_j over columns given by their rows (all coefficients 1),
// rows lower <= a.x <= upper, columns in [0, upper], integer when asked.
OsiClpSolverInterface Problem(const std::vector<std::vector<int>>& columns, const std::vector<double>& rowLower,
                              const std::vector<double>& rowUpper, double columnUpper, bool integer) {
    // Builds column-ordered offsets: starts ends with n + 1 entries, the last being the element
    // count, so column c's rows are indices[starts[c]] up to indices[starts[c+1]].
    const int n = static_cast<int>(columns.size());
    std::vector<CoinBigIndex> starts(1, 0);
    std::vector<int> indices;
    for (const auto& rows : columns) {
        indices.insert(indices.end(), rows.begin(), rows.end());
        starts.push_back(static_cast<CoinBigIndex>(indices.size()));
    }
    const std::vector<double> ones(indices.size(), 1.0);
    // The row count is taken from rowLower.size(), so rowUpper must match it, and every row index
    // in columns must be below it.
    const CoinPackedMatrix matrix(true, static_cast<int>(rowLower.size()), n, starts.back(), ones.data(),
                                  indices.data(), starts.data(), nullptr);
    std::vector<double> lower(n, 0.0), upper(n, columnUpper), objective(n);
    // Objective weights step through 1.00 to 1.06 by column index modulo 7; for example, column 9
    // gets 1.02.
    for (int j = 0; j < n; ++j) objective[j] = 1.0 + 0.01 * (j % 7);
    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    solver.loadProblem(matrix, lower.data(), upper.data(), objective.data(), rowLower.data(), rowUpper.data());
    if (integer) {
        for (int j = 0; j < n; ++j) solver.setInteger(j);
    }
    solver.setObjSense(-1.0);
    return solver;
}

// Three pairs on a cycle of three: at most one, and the relaxation takes
// one half of each.
OsiClpSolverInterface OddCycle(bool infeasible = false) {
    // Column 0 lies in rows 0 and 1, column 1 in rows 1 and 2, column 2 in rows 0 and 2. With
    // infeasible set, row 2 needs x1 + x2 >= 3, which two 0/1 columns cannot reach.
    return Problem({{0, 1}, {1, 2}, {0, 2}}, {0.0, 0.0, infeasible ? 3.0 : 0.0}, {1.0, 1.0, 3.0}, 1.0, true);
}

// Many cycles over many pairs: a root relaxation of many iterations.
OsiClpSolverInterface Large() {
    const int rows = 2000;
    // A fixed seed gives the same instance on every run. Each column draws 2 or 3 rows,
    // alternating by index.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> row(0, rows - 1);
    std::vector<std::vector<int>> columns(20000);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (std::size_t k = 0; k < 2 + c % 2; ++k) columns[c].push_back(row(random));
        // Sorting first lets unique remove every repeated row, since it drops only adjacent
        // duplicates. A column can therefore end up in a single row.
        std::sort(columns[c].begin(), columns[c].end());
        columns[c].erase(std::unique(columns[c].begin(), columns[c].end()), columns[c].end());
    }
    // Every row lies within [0, 1], so each row admits at most one chosen column.
    return Problem(columns, std::vector<double>(rows, 0.0), std::vector<double>(rows, 1.0), 1.0, true);
}

// What `run` writes to the process's standard output.
std::string StandardOutputOf(const std::function<void()>& run) {
    // mkstemp overwrites the XXXXXX in place, so path then names the created file for the unlink
    // below.
    char path[] = "/tmp/coin-quiet-XXXXXX";
    const int file = ::mkstemp(path);
    EXPECT_GE(file, 0);
    // Flushing before the redirect keeps already buffered text out of the capture. The flush after
    // run pushes run's own buffered output into the file before fd 1 is restored.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file, STDOUT_FILENO);
    run();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::string text(1 << 16, '\0');
    // pread reads from offset 0 regardless of where the writes left the file position. A failed
    // read returns -1, which is clamped to an empty string, and only the first 64 KiB are kept.
    text.resize(static_cast<std::size_t>(std::max<ssize_t>(::pread(file, &text[0], text.size(), 0), 0)));
    ::close(file);
    ::unlink(path);
    return text;
}

// Keeps the messages it is handed instead of printing them.
class RecordingHandler : public CoinMessageHandler {
public:
    int print() override {
        // Each finished message is stored from messageBuffer() instead of being printed.
        lines.emplace_back(messageBuffer());
        return 0;
    }
    std::vector<std::string> lines;
};

// The deadline's handler of a Clp model, if it has one.
const ClpDeadlineHandler* SimplexHandler(OsiClpSolverInterface& clp) {
    // Null when the Clp model has no event handler or has one of another type.
    return dynamic_cast<const ClpDeadlineHandler*>(clp.getModelPtr()->eventHandler());
}

SolveOutcome BranchAndBound(CbcModel& cbc) {
    // The silencer covers both the root solve and the search, so text either one prints to
    // standard output is dropped.
    StdoutSilencer quiet;
    cbc.setLogLevel(0);
    cbc.initialSolve();
    cbc.branchAndBound();
    return CoinStatus::Of(cbc);
}

}  // namespace

TEST(CoinStatusTest, ReadsHowCbcEnded) {
    struct Case {
        const char* name;
        OsiClpSolverInterface solver;
        int maxNodes;
        int maxSolutions;
        SolveOutcome outcome;
    };
    const double inf = COIN_DBL_MAX;
    std::vector<Case> cases;
    // Node and solution limits of one million leave these three-column problems unconstrained.
    cases.push_back({"optimal", OddCycle(), 1000000, 1000000, SolveOutcome::Optimal});
    cases.push_back({"infeasible", OddCycle(true), 1000000, 1000000, SolveOutcome::Infeasible});
    // Cbc's branch and bound reads an unbounded integer programme as
    // infeasible: the mapping must not call it solved.
    cases.push_back({"unbounded", Problem({{0}}, {0.0}, {inf}, inf, true), 1000000, 1000000, SolveOutcome::Infeasible});
    // A node limit of 0 stops the search before it can finish, so the outcome is expected to read
    // NodeLimit.
    cases.push_back({"node limit", OddCycle(), 0, 1000000, SolveOutcome::NodeLimit});
    for (auto& c : cases) {
        CbcModel cbc(c.solver);
        cbc.setMaximumNodes(c.maxNodes);
        cbc.setMaximumSolutions(c.maxSolutions);
        // Outcomes are compared by name, so a mismatch prints readable text.
        EXPECT_EQ(CoinStatus::Name(BranchAndBound(cbc)), std::string(CoinStatus::Name(c.outcome))) << c.name;
    }
    // Nothing run yet: no answer either way.
    CbcModel unsolved(OddCycle());
    EXPECT_EQ(CoinStatus::Of(unsolved), SolveOutcome::Unknown);
}

TEST(CoinStatusTest, ReadsHowClpEnded) {
    const double inf = COIN_DBL_MAX;
    struct Case {
        const char* name;
        OsiClpSolverInterface solver;
        int maxIterations;
        SolveOutcome outcome;
    };
    std::vector<Case> cases;
    cases.push_back({"optimal", OddCycle(), 1000000, SolveOutcome::Optimal});
    // One column in [0, 1] against a row that needs at least 2: the LP relaxation itself has no
    // point.
    cases.push_back({"infeasible", Problem({{0}}, {2.0}, {inf}, 1.0, false), 1000000, SolveOutcome::Infeasible});
    // A column with no upper bound, a positive objective under maximisation and a row with no
    // upper bound: the LP is unbounded.
    cases.push_back({"unbounded", Problem({{0}}, {0.0}, {inf}, inf, false), 1000000, SolveOutcome::Unbounded});
    // One iteration cannot solve the 20000-column instance, so Clp stops at its iteration limit.
    cases.push_back({"stopped", Large(), 1, SolveOutcome::Stopped});
    for (auto& c : cases) {
        // The iteration limit is set on the underlying ClpSimplex before the solve.
        c.solver.getModelPtr()->setMaximumIterations(c.maxIterations);
        {
            StdoutSilencer quiet;
            c.solver.initialSolve();
        }
        EXPECT_EQ(CoinStatus::Name(CoinStatus::Of(c.solver)), std::string(CoinStatus::Name(c.outcome))) << c.name;
    }
}

TEST(CoinValuesTest, ChoosesAboveOneHalfAndRoundsWithinTheTolerance) {
    struct Case {
        double value;
        bool chosen;
        double integral;  // within 1e-6
    };
    // Chosen holds only strictly above one half: 0.5 fails and 0.5000001 passes. Integral snaps a
    // value within 1e-6 of an integer, so 1 - 5e-7 becomes 1 while 1 - 1e-5 is kept. Because 0.0
    // == -0.0, the -1e-7 case passes whichever sign Integral gives zero.
    const Case cases[] = {
        {0.0, false, 0.0},
        {1e-12, false, 0.0},
        {1e-6, false, 0.0},
        {0.5, false, 0.5},
        {0.5000001, true, 0.5000001},
        {1.0 - 5e-7, true, 1.0},
        {1.0, true, 1.0},
        {1.0 - 1e-5, true, 1.0 - 1e-5},
        {-1e-7, false, 0.0},
        {2.0000001, true, 2.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoinValues::Chosen(c.value), c.chosen) << c.value;
        EXPECT_EQ(CoinValues::Integral(c.value, 1e-6), c.integral) << c.value;
    }
}

TEST(CoinValuesTest, BoundsFromTheInfinityOnAreTheSolversOwn) {
    // 1e20 and -1e20 become the solver's infinities, while 9.9e19 and -3 pass through unchanged.
    EXPECT_EQ(CoinValues::SolverBound(1e20), COIN_DBL_MAX);
    EXPECT_EQ(CoinValues::SolverBound(-1e20), -COIN_DBL_MAX);
    EXPECT_EQ(CoinValues::SolverBound(9.9e19), 9.9e19);
    EXPECT_EQ(CoinValues::SolverBound(-3.0), -3.0);
}

TEST(CoinValuesTest, AProblemWithoutColumnsHoldsWhenEveryRowAdmitsZero) {
    struct Case {
        std::vector<double> lower, upper;
        bool holds;
    };
    // Without columns every row's activity is 0, so a row holds when its lower bound is at most 0
    // and its upper bound at least 0. The tolerance accepts 1e-7 of violation but not 2e-7, and
    // the last case fails on its second row, whose lower bound is 1.
    const Case cases[] = {
        {{}, {}, true},
        {{0.0, -1.0}, {1.0, 0.0}, true},
        {{1e-7, -COIN_DBL_MAX}, {COIN_DBL_MAX, -1e-7}, true},  // within the tolerance
        {{2e-7}, {1.0}, false},
        {{-1.0}, {-2e-7}, false},
        {{0.0, 1.0}, {1.0, 1.0}, false},
    };
    for (const Case& c : cases) {
        // With empty vectors data() may be null, but the count 0 means nothing is read.
        EXPECT_EQ(CoinValues::ZeroMeetsRows(c.lower.data(), c.upper.data(), static_cast<int>(c.lower.size())), c.holds);
    }
}

TEST(StdoutSilencerTest, HidesStandardOutputWhileItLivesAndRestoresIt) {
    char path[] = "/tmp/stdout-silencer-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    std::fflush(stdout);
    // The test redirects fd 1 to a file itself, so the silencer's dup2 calls act on a descriptor
    // whose output can be read back.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file, STDOUT_FILENO);
    std::printf("before ");
    {
        StdoutSilencer quiet;
        std::printf("hidden ");
        {
            // The inner silencer saves the already silenced fd 1, so its destructor restores
            // /dev/null. Text stays hidden until the outer one ends.
            StdoutSilencer nested;
            std::printf("hidden too ");
        }
        std::printf("still hidden ");
    }
    std::printf("after");
    // printf is buffered. The silencers' own flushes send each piece to whatever fd 1 was at that
    // moment, and this flush writes "after" before fd 1 is restored.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::string text(64, '\0');
    // 64 bytes is enough for the expected 12-character text.
    text.resize(static_cast<std::size_t>(::pread(file, &text[0], text.size(), 0)));
    ::close(file);
    ::unlink(path);
    EXPECT_EQ(text, "before after");
}

// The solvers' usual log (level 1) reaches standard output, so that the
// check sees it; silenced, Clp and Cbc write nothing there.
TEST(CoinQuietTest, SilencedSolversWriteNothing) {
    // The unsilenced pass shows that level 1 logs do reach the captured output, so an empty
    // capture in the silenced pass comes from silencing.
    for (const bool silenced : {false, true}) {
        OsiClpSolverInterface clp = OddCycle();
        // Clp logs through both the Osi message handler and the ClpSimplex's own log level, so
        // both are raised.
        CoinQuiet::SetLevels(*clp.messageHandler(), 1);
        clp.getModelPtr()->setLogLevel(1);
        if (silenced) CoinQuiet::Silence(clp);
        const std::string clpText = StandardOutputOf([&] { clp.initialSolve(); });
        EXPECT_EQ(clpText.empty(), silenced) << clpText;

        OsiClpSolverInterface solver = OddCycle();
        CoinQuiet::SetLevels(*solver.messageHandler(), 1);
        CbcModel cbc(solver);
        cbc.setLogLevel(1);
        if (silenced) CoinQuiet::Silence(cbc);
        const std::string cbcText = StandardOutputOf([&] {
            cbc.initialSolve();
            cbc.branchAndBound();
        });
        EXPECT_EQ(cbcText.empty(), silenced) << cbcText;
        // Silencing must not change the answer: both passes end optimal.
        EXPECT_EQ(CoinStatus::Of(cbc), SolveOutcome::Optimal);
    }
}

// A caller that keeps the solver's log gets it through its handler alone;
// silencing the model afterwards (as after Cbc's driver raised its level)
// quiets that handler too.
TEST(CoinQuietTest, ARoutedLogGoesThroughTheGivenHandlerOnly) {
    // Either way nothing reaches standard output. The handler records lines only when Silence did
    // not follow Route.
    for (const bool silencedAfter : {false, true}) {
        RecordingHandler handler;
        CoinQuiet::SetLevels(handler, 1);
        OsiClpSolverInterface solver = OddCycle();
        CbcModel cbc(solver);
        CoinQuiet::Route(cbc, handler);
        if (silencedAfter) CoinQuiet::Silence(cbc);
        const std::string text = StandardOutputOf([&] {
            cbc.initialSolve();
            cbc.branchAndBound();
        });
        EXPECT_EQ(text, "");
        EXPECT_EQ(handler.lines.empty(), silencedAfter) << handler.lines.size();
    }

    // The same for Clp alone: its log lands in the handler, and the solve still ends proven
    // optimal.
    RecordingHandler handler;
    CoinQuiet::SetLevels(handler, 1);
    OsiClpSolverInterface clp = OddCycle();
    CoinQuiet::Route(clp, handler);
    const std::string text = StandardOutputOf([&] { clp.initialSolve(); });
    EXPECT_EQ(text, "");
    EXPECT_FALSE(handler.lines.empty());
    EXPECT_TRUE(clp.isProvenOptimal());
}

TEST(CoinTimeLimitTest, HandsTheTimeLeftToTheSolvers) {
    // A default limit is unlimited, gives no driver arguments and never expires. A deadline 1e75
    // seconds away counts as unlimited too.
    const CoinTimeLimit none;
    EXPECT_FALSE(none.Limited());
    EXPECT_FALSE(none.Expired());
    EXPECT_TRUE(none.DriverArguments().empty());
    EXPECT_FALSE(CoinTimeLimit(Deadline::In(1e75)).Limited());

    // Half a minute, of which half at least is still left, however busy
    // the machine.
    const CoinTimeLimit limit(Deadline::In(30.0));
    ASSERT_TRUE(limit.Limited());
    EXPECT_LE(limit.SecondsLeft(), 30.0);
    EXPECT_GT(limit.SecondsLeft(), 15.0);
    // Four driver arguments: wall-clock time mode and the seconds left, which must be over 15
    // here.
    const std::vector<std::string> arguments = limit.DriverArguments();
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[0], "-timeMode");
    EXPECT_EQ(arguments[1], "elapsed");
    EXPECT_EQ(arguments[2], "-seconds");
    EXPECT_GT(std::stod(arguments[3]), 15.0);
    // A deadline already passed gives 0 seconds left rather than a negative count, and reads as
    // expired.
    EXPECT_EQ(CoinTimeLimit(Deadline::In(-5.0)).SecondsLeft(), 0.0);
    EXPECT_TRUE(CoinTimeLimit(Deadline::In(-5.0)).Expired());

    // Cbc gets its own clock and the handlers, on its search and on its
    // simplex solves.
    CbcModel cbc(OddCycle());
    limit.Bound(cbc);
    EXPECT_LE(cbc.getMaximumSeconds(), 30.0);
    EXPECT_GT(cbc.getMaximumSeconds(), 15.0);
    EXPECT_NE(dynamic_cast<CbcDeadlineHandler*>(cbc.getEventHandler()), nullptr);
    EXPECT_NE(SimplexHandler(dynamic_cast<OsiClpSolverInterface&>(*cbc.solver())), nullptr);
    CbcModel unlimited(OddCycle());
    // Without a limit, Bound installs no Cbc event handler.
    none.Bound(unlimited);
    EXPECT_EQ(dynamic_cast<CbcDeadlineHandler*>(unlimited.getEventHandler()), nullptr);

    // Clp alone: the handler (no limit takes it away: DeadlineHandlerTest).
    OsiClpSolverInterface clp = OddCycle();
    limit.Bound(clp);
    EXPECT_NE(SimplexHandler(clp), nullptr);
}

// The root relaxation counts against the limit, and one stopped by the
// clock ends the solve before Cbc takes it for infeasibility.
TEST(CoinTimeLimitTest, ARootStoppedByTheClockEndsTheSolve) {
    {
        CbcModel cbc(Large());
        cbc.setLogLevel(0);
        StdoutSilencer quiet;
        // A zero deadline makes SolveRoot report failure on the large instance. The solver must
        // not then claim both proven infeasibility and optimality.
        EXPECT_FALSE(CoinTimeLimit(Deadline::In(0.0)).SolveRoot(cbc));
        EXPECT_FALSE(cbc.solver()->isProvenPrimalInfeasible() && cbc.solver()->isProvenOptimal());
    }
    // Two deadlines: effectively none (1e75) and one minute. The odd cycle's root solves well
    // within either.
    for (const double seconds : {1e75, 60.0}) {
        CbcModel cbc(OddCycle());
        cbc.setLogLevel(0);
        StdoutSilencer quiet;
        EXPECT_TRUE(CoinTimeLimit(Deadline::In(seconds)).SolveRoot(cbc)) << seconds;
        EXPECT_TRUE(cbc.solver()->isProvenOptimal());
        // The search gets what the root left, its simplex solves included.
        const bool limited = seconds < 1e75;
        if (limited) {
            // Only an upper bound is checked: the time the root used is already spent, so the
            // search gets at most the full minute.
            EXPECT_LE(cbc.getMaximumSeconds(), seconds);
        }
        // Handlers on the Cbc search and its Clp solves are present only with a real limit.
        EXPECT_EQ(dynamic_cast<CbcDeadlineHandler*>(cbc.getEventHandler()) != nullptr, limited) << seconds;
        EXPECT_EQ(SimplexHandler(dynamic_cast<OsiClpSolverInterface&>(*cbc.solver())) != nullptr, limited) << seconds;
    }
}

TEST(ToleranceTest, ComparesWithinEpsilon) {
    const Tolerance tolerance(1e-6);
    EXPECT_EQ(tolerance.epsilon(), 1e-6);
    struct Case {
        double a, b;
        bool less, different;
    };
    // less(a, b) needs b to exceed a by more than epsilon: 1e-7 apart counts as equal, 2e-6 apart
    // as less. Different holds in both orders.
    const Case cases[] = {
        {1.0, 1.0, false, false},
        {1.0, 1.0 + 1e-7, false, false},
        {1.0, 1.0 + 2e-6, true, true},
        {1.0 + 2e-6, 1.0, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tolerance.less(c.a, c.b), c.less) << c.a << " " << c.b;
        EXPECT_EQ(tolerance.different(c.a, c.b), c.different) << c.a << " " << c.b;
    }
    // The tests are strict: exactly epsilon (1e-6) is not positive, and -1e-7 is not nonzero.
    EXPECT_TRUE(tolerance.positive(2e-6));
    EXPECT_FALSE(tolerance.positive(1e-6));
    EXPECT_TRUE(tolerance.negative(-2e-6));
    EXPECT_FALSE(tolerance.nonZero(-1e-7));
    EXPECT_TRUE(tolerance.nonZero(-2e-6));
    // For 0.5 the relative tolerance stays at epsilon, and for -1000 it is epsilon times 1000, so
    // the sign is dropped.
    EXPECT_EQ(tolerance.relative(0.5), 1e-6);
    EXPECT_EQ(tolerance.relative(-1000.0), 1e-6 * 1000.0);
}
