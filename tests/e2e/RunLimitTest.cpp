// The run's limit ("max_run_time_secs") holds on every route, whatever the
// cycle and chain lengths: counting for the column-generation check, the
// full enumeration and its Cbc solves, and branch and price with its pool
// count, seeding, pricing and the root's exact solves, also where parallel
// matches make one exchange stand for billions of donor choices.  Each run
// ends with exit 1, the time-limit error and no report, soon after its
// limit.  A case names the step it stops in only where its fixture makes
// that step last far beyond the limit on any machine, and the steps before
// it that look at the clock, if any, take a small part of the limit
// (kLaterStepsNamed).
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "E2eHarness.h"
#include "RouteComparison.h"

namespace {

using ::testing::HasSubstr;

// The check counts cycles and chains up to the largest threshold, which a
// fast machine would not reach within the limit either.
const char* const kCountingDetection = "{\"coin\": 2147483647, \"cplex\": 2147483647}";

// The run's clock starts from a whole second once the program is up, so its
// deadline falls between limit - 1 and limit seconds into the run.
//
// How late a run may end, past the limit counted from the start of the
// process.  The program stops within a few tenths of a second of its
// deadline on an idle machine; the bound is far above that, so that a
// machine several times overloaded (the program's start, its stop and its
// exit all slowed down) still meets it, and still far below what a step
// that does not look at the clock would take (each fixture's steps last
// minutes or more).  The sanitizer's build (Debug, every allocation watched)
// takes several times longer for everything, its start-up alone more than
// a second.
//
// The limit of a case whose step comes after other steps that look at the
// clock, and whether the case names it.  In the Release build those steps
// take a few tenths of a second, idle or loaded (a quarter of a second here
// before branch and price's exact solve), against a deadline four seconds
// or more into the run: many times what they take even on a machine five
// times overloaded.  In the sanitizer's build they take seconds, which a
// busy machine stretches past any short limit.
constexpr int kLaterStepLimitSecs = 5;
#if defined(__SANITIZE_ADDRESS__)
constexpr double kLatenessSecs = 15.0;
constexpr bool kLaterStepsNamed = false;
#else
constexpr double kLatenessSecs = 5.0;
constexpr bool kLaterStepsNamed = true;
#endif

// The address space of a run, in KB: some hundreds of MB are what a run
// stopped on time takes; a run that missed the deadline while it made one
// path's donor choices would fill the machine's memory.  The address
// sanitizer reserves more address space than any limit leaves: its build
// runs without one.
#if defined(__SANITIZE_ADDRESS__)
const char* const kMemoryLimit = "";
#else
const char* const kMemoryLimit = " && ulimit -v 4000000";
#endif

// A criterion Cbc cannot close for many minutes on the pool below: the
// shipped size criterion with each cycle's value set off by a little noise
// (taken from its weight, so that it does not depend on the order the
// cycles are found in), which leaves many packings almost as good as the
// best.  Values up to 399 (cycles of three), no bound from the data store.
const char* const kHardCriterion =
    "function cycle_coeff(cycle) return 100 * cycle:Size() + cycle:CycleWeight() % 100 end\n"
    "function limit(info) return 100 * info:MaxCycleSize() + 99 end\n"
    "function dual(store) return 1e30 end\n";

// Plain text, every line given `times` times.
std::string Repeated(const std::vector<std::string>& lines, int times) {
    std::string text;
    for (int k = 0; k < times; ++k) {
        for (const std::string& line : lines) {
            text += line + "\n";
        }
    }
    return text;
}

TEST(RunLimit, EndsEveryRouteAtAnyLength) {
    // About as dense as a pool of a quarter of highly sensitised patients:
    // with long cycles its cycles and chains are far too many to list or
    // count within seconds.
    std::mt19937 random(34);
    const std::string dense = GeneratePool(100, 30, 0.22, random);
    // 250 pairs and no altruistic donor: its 2,849 cycles of two and three
    // are listed, and branch and price reaches its root's exact solve over
    // all of them, within a few tenths of a second (the sanitizer's build:
    // two seconds and more); Cbc's search under kHardCriterion, there and
    // under full enumeration, takes minutes.
    std::mt19937 hardRandom(7);
    const std::string hard = GeneratePool(250, 0, 0.08, hardRandom);
    const std::string huge = "2147483647";
    // One two-way exchange of 2.5 x 10^9 donor choices, more than the check
    // counts up to, and one three-way of 10^12.  Counted one by one, the
    // check would take seconds for the one and days for the other; made one
    // by one, the entries would fill any memory.
    const std::string twoWay = Repeated({"1 2 3 40", "2 1 3 40"}, 50000);
    const std::string threeWay = Repeated({"1 2 3 40", "2 3 3 40", "3 1 3 40"}, 10000);
    const struct {
        const char* name;
        const std::string& pool;
        int limitSecs;
        const char* colGenDetect;
        const char* solver;
        std::vector<std::string> args;
        const char* reachedIn;         // the start of the step the error names
        const char* record = nullptr;  // a log record the stop leaves
        bool hardCriterion = false;    // the only criterion is kHardCriterion
    } cases[] = {
        // The first step to look at the clock, whenever the deadline falls.
        {"the check counts at any cycle length",
         dense,
         2,
         kCountingDetection,
         "coin",
         {"-c", huge},
         "the column generation check"},
        {"the check counts chains of five",
         dense,
         2,
         kCountingDetection,
         "coin",
         {"-c", "8", "-a", "5"},
         "the column generation check"},
        {"full enumeration of long cycles", dense, 2, kNoColumnGeneration, "coin", {"-c", "8"}, "Cycles"},
        {"full enumeration for the other solver", dense, 3, kNoColumnGeneration, "cplex", {"-c", "8"}, "Cycles"},
        {"full enumeration in Cbc's search",
         hard,
         kLaterStepLimitSecs,
         kNoColumnGeneration,
         "coin",
         {"-a", "0"},
         kLaterStepsNamed ? "(COIN)" : "",
         nullptr,
         true},
        // The count ends at the deadline; the next step to look at the clock
        // (the master, or a script it calls) names itself.
        {"branch and price counts the pool",
         dense,
         kLaterStepLimitSecs,
         kForcedColumnGeneration,
         "coin",
         {"-c", "8"},
         "",
         kLaterStepsNamed ? "The search for cycles stopped with the run's time" : nullptr},
        // Wherever the deadline falls.
        {"branch and price at any length", dense, 3, kForcedColumnGeneration, "coin", {"-c", huge, "-a", "5"}, ""},
        {"branch and price in the root's exact solve",
         hard,
         kLaterStepLimitSecs,
         kForcedColumnGeneration,
         "coin",
         {"-a", "0"},
         kLaterStepsNamed ? "(ABACUS)" : "",
         nullptr,
         true},
        // The check multiplies the entry counts and chooses branch and price
        // at once; the two-way exchanges' matching makes the donor choices
        // until the deadline.
        {"the check over parallel matches",
         twoWay,
         kLaterStepLimitSecs,
         kCountingDetection,
         "coin",
         {},
         kLaterStepsNamed ? "(LEMON) Direct Pairwise Exchanges" : "",
         kLaterStepsNamed ? "Using column generation to solve this problem" : nullptr},
        {"full enumeration of parallel matches", threeWay, 2, kNoColumnGeneration, "coin", {}, "Cycles"},
        // Seeding and pricing each make the choices of the three-way exchange.
        {"branch and price over parallel matches",
         threeWay,
         kLaterStepLimitSecs,
         kForcedColumnGeneration,
         "coin",
         {},
         kLaterStepsNamed ? "(ABACUS)" : ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.WriteFile("pool", c.pool);
        FileEdits edits = {{"\"max_run_time_secs\": 0", "\"max_run_time_secs\": " + std::to_string(c.limitSecs)},
                           {"\"col_gen_detect\": \\{[^}]*\\}", std::string("\"col_gen_detect\": ") + c.colGenDetect},
                           {"\"solver\": \"coin\"", std::string("\"solver\": \"") + c.solver + "\""}};
        if (c.hardCriterion) {
            run.WriteFile("constraints/hard.lua", run.ReadFile("constraints/size.lua") + kHardCriterion);
            edits.emplace_back("\"optimal\": \"[^\"]*\"", "\"optimal\": \"hard\"");
        }
        run.EditFile("config/app_config.json", edits);
        std::vector<std::string> args = {"-i", "pool"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto start = std::chrono::steady_clock::now();
        // A run that outlives its limit is stopped well before CI's own, and
        // one that makes the choices without end fails at the memory limit.
        const RunResult result = run.Run(args, "ulimit -t " + std::to_string(c.limitSecs + 20) + kMemoryLimit);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err,
                    HasSubstr("Time limit of " + std::to_string(c.limitSecs) + "s reached in " + c.reachedIn));
        EXPECT_EQ(result.out, "");
        EXPECT_LT(seconds, c.limitSecs + kLatenessSecs);
        if (c.record != nullptr) {
            EXPECT_THAT(run.LogRecords(), testing::Contains(HasSubstr(c.record)));
        }
    }
}

}  // namespace
