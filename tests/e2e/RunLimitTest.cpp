// The run's limit ("max_run_time_secs") holds on every route, whatever the
// cycle and chain lengths: counting for the column-generation check, the
// full enumeration and its Cbc solves, and branch and price with its pool
// count, seeding, pricing and the root's exact solves, also where parallel
// matches make one exchange stand for billions of donor choices.  Each run
// ends with exit 1, the time-limit error naming the step it stopped in, and
// no report, within a second of its limit.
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

// How late a stop may come, past the limit counted from the start of the
// process: a second (the deadline itself falls up to a second before that,
// as the run counts from a whole second).  The sanitizer's build (Debug,
// every allocation watched) takes longer to wind up, and reaches each step
// later: there the limit may fall in a step before the one a case names.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kLatenessSecs = 3.0;
constexpr bool kStepsOnTime = false;
#else
constexpr double kLatenessSecs = 1.0;
constexpr bool kStepsOnTime = true;
#endif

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
    // Listed in a fraction of a second, with cycles of three and chains of
    // three: Cbc's search for the most transplants, and the root's exact
    // solve under branch and price, each take many seconds.
    const std::string sparse = GeneratePool(300, 30, 0.04, random);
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
    } cases[] = {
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
         sparse,
         2,
         kNoColumnGeneration,
         "coin",
         {"-a", "3"},
         kStepsOnTime ? "(COIN)" : ""},
        // The count ends at the deadline; the next step to look at the clock
        // (the master, or a script it calls) names itself.
        {"branch and price counts the pool",
         dense,
         2,
         kForcedColumnGeneration,
         "coin",
         {"-c", "8"},
         "",
         kStepsOnTime ? "The search for cycles stopped with the run's time" : nullptr},
        {"branch and price at any length", dense, 3, kForcedColumnGeneration, "coin", {"-c", huge, "-a", "5"}, ""},
        {"branch and price in the root's exact solve",
         sparse,
         2,
         kForcedColumnGeneration,
         "coin",
         {"-a", "2"},
         kStepsOnTime ? "(ABACUS)" : ""},
        // The check multiplies the entry counts and chooses branch and price
        // at once; the two-way exchanges' matching makes the donor choices
        // until the deadline.
        {"the check over parallel matches",
         twoWay,
         2,
         kCountingDetection,
         "coin",
         {},
         kStepsOnTime ? "(LEMON) Direct Pairwise Exchanges" : "",
         kStepsOnTime ? "Using column generation to solve this problem" : nullptr},
        {"full enumeration of parallel matches", threeWay, 2, kNoColumnGeneration, "coin", {}, "Cycles"},
        // Seeding and pricing each make the choices of the three-way exchange.
        {"branch and price over parallel matches",
         threeWay,
         2,
         kForcedColumnGeneration,
         "coin",
         {},
         kStepsOnTime ? "(ABACUS)" : ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.WriteFile("pool", c.pool);
        run.EditFile("config/app_config.json",
                     {{"\"max_run_time_secs\": 0", "\"max_run_time_secs\": " + std::to_string(c.limitSecs)},
                      {"\"col_gen_detect\": \\{[^}]*\\}", std::string("\"col_gen_detect\": ") + c.colGenDetect},
                      {"\"solver\": \"coin\"", std::string("\"solver\": \"") + c.solver + "\""}});
        std::vector<std::string> args = {"-i", "pool"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto start = std::chrono::steady_clock::now();
        // A run that outlives its limit is stopped well before CI's own.
        const RunResult result = run.Run(args, "ulimit -t " + std::to_string(c.limitSecs + 20));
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
