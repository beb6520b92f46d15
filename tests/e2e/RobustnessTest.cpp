// Inputs, settings, criterion scripts and output files that once aborted,
// hung or lost a report: each now ends in a reported error (exit status 1).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "E2eHarness.h"

namespace {

using ::testing::HasSubstr;
using Edits = FileEdits;

// A run in a fresh directory with the shipped run-time files; each edit of
// a file is (pattern, replacement).
struct Case {
    Case() { run.CopyRunTimeFiles(); }
    void Edit(const std::string& file, const Edits& edits) { run.EditFile(file, edits); }
    E2eHarness run;
};

// A script or a solver gone wrong must not keep a regression from ending:
// every run gets a CPU-time limit far above what it needs.
const char* const kCpuLimit = "ulimit -t 60";

// One two-way exchange whose first arc has the score S.
std::string TwoWayPool(const std::string& form, const std::string& score) {
    if (form == "json") {
        return R"({"data": {"1": {"sources": [1], "dage": 40, "matches": [{"recipient": 2, "score": )" + score +
               R"(}]}, "2": {"sources": [2], "dage": 45, "matches": [{"recipient": 1, "score": 20}]}}})";
    }
    if (form == "xml") {
        return "<data><entry donor_id=\"1\"><dage>40</dage><sources><source>1</source></sources><matches><match>"
               "<recipient>2</recipient><score>" +
               score +
               "</score></match></matches></entry>"
               "<entry donor_id=\"2\"><dage>45</dage><sources><source>2</source></sources><matches><match>"
               "<recipient>1</recipient><score>20</score></match></matches></entry></data>";
    }
    return "1 2 " + score + " 40\n2 1 20 45\n";
}

TEST(Robustness, HugeScoresOfEveryInputFormAreReportedNotAborted) {
    for (const char* form : {"json", "xml", "txt"}) {
        SCOPED_TRACE(form);
        Case c;
        c.run.WriteFile(std::string("pool.") + form, TwoWayPool(form, "1e22"));
        const RunResult result = c.run.Run({"-i", std::string("pool.") + form}, kCpuLimit);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, HasSubstr("The objective MaxWeightObjective gives the solver the coefficient of "
                                          "column 0 = 1e+25: a solver takes only finite numbers below 1e+14"));
        EXPECT_EQ(result.out, "");
    }
}

TEST(Robustness, SettingsThatOverflowTheWeightsAreReportedNotAborted) {
    const struct {
        const char* name;
        Edits app;
        Edits weight;
    } cases[] = {
        {"coin", {}, {{"\"overall_factor\": 1000", "\"overall_factor\": 1e308"}}},
        {"cplex",
         {{"\"solver\": \"coin\"", "\"solver\": \"cplex\""}},
         {{"\"overall_factor\": 1000", "\"overall_factor\": 1e308"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Case c;
        c.run.CopyFromSource("examples/example_pool.json");
        c.Edit("config/app_config.json", test.app);
        c.Edit("config/weight.json", test.weight);
        const RunResult result = c.run.Run({"-i", "examples/example_pool.json"}, kCpuLimit);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, HasSubstr("The objective MaxWeightObjective gives the solver the coefficient of "
                                          "column 0 = inf"));
    }
}

// Weights beyond what the solvers answer correctly: refused on every route
// (they once ended in a false infeasibility or a failure of the solver),
// while weights just below still solve.
TEST(Robustness, WeightsTheSolversCannotTakeAreRefusedOnEveryRoute) {
    const struct {
        const char* name;
        Edits app;
    } routes[] = {
        {"coin", {}},
        {"coin, column generation", {{"\"coin\": 3000000", "\"coin\": 0"}}},
        {"cplex", {{"\"solver\": \"coin\"", "\"solver\": \"cplex\""}}},
        {"cplex, column generation",
         {{"\"solver\": \"coin\"", "\"solver\": \"cplex\""}, {"\"cplex\": 400000", "\"cplex\": 0"}}},
    };
    for (const auto& route : routes) {
        for (const char* ageWeight : {"1e16", "1e12", "3e10"}) {
            SCOPED_TRACE(std::string(route.name) + ", age_weight " + ageWeight);
            Case c;
            c.run.CopyFromSource("examples/example_pool.json");
            c.Edit("config/app_config.json", route.app);
            c.Edit("config/weight.json", {{"\"age_weight\": 3", std::string("\"age_weight\": ") + ageWeight}});
            const RunResult result = c.run.Run({"-i", "examples/example_pool.json"}, kCpuLimit);
            if (std::string(ageWeight) == "3e10") {
                EXPECT_EQ(result.exitStatus, 0) << result.err;
                continue;
            }
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_THAT(result.err, HasSubstr("The objective MaxWeightObjective gives the solver the coefficient of "));
            EXPECT_THAT(result.err, HasSubstr("a solver takes only finite numbers below 1e+14 in magnitude"));
        }
    }
    // Donor ages whose difference no 32-bit integer holds give weights of
    // about 3.7e19.
    Case c;
    c.run.WriteFile("pool.txt", "1\t2\t40\t2147483647\n2\t1\t30\t-2147483647\n");
    const RunResult result = c.run.Run({"-i", "pool.txt"}, kCpuLimit);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, HasSubstr("column 0 = 3.68935e+19: a solver takes only finite numbers below 1e+14"));
}

// The run's limit of the cases about it: enough for a loaded machine to
// reach "bad" (a few tenths of a second, over half a second in the
// sanitizer's build, which a busy machine stretches several times) before
// the deadline, which falls at least limit - 1 seconds into the run.
#if defined(__SANITIZE_ADDRESS__)
#define TIMED_LIMIT "8"
#else
#define TIMED_LIMIT "3"
#endif

// A criterion "bad" between "size" and "weight"; each case redefines some
// of its functions.
const char* const kBadScript = R"(
function description() return "bad" end
function sense() return IPObjective.MAX end
function op() return KidneyConstraint.GEQ end
function all_integers() return true end
function cycle_coeff(cycle) return 1 end
function alt_coeff(index) return 0 end
function objective(cycles, altruistics)
  local values = {}
  for i = 1, cycles:TotalNumberOfCycles() + altruistics do values[i] = 1 end
  return values
end
function bound(holder) return 0 end
)";

TEST(Robustness, CriterionScriptsThatBreakTheSolverOrTheRunAreReported) {
    const struct {
        const char* name;
        const char* solver;
        const char* script;
        const char* error;
    } cases[] = {
        {"objective NaN", "coin",
         "function objective(c, a) local v = {} for i = 1, c:TotalNumberOfCycles() + a do v[i] = 0/0 end "
         "return v end",
         "The objective MaxBadObjective gives the solver the coefficient of column 0 = nan"},
        {"objective infinite", "coin",
         "function objective(c, a) local v = {} for i = 1, c:TotalNumberOfCycles() + a do v[i] = math.huge end "
         "return v end",
         "The objective MaxBadObjective gives the solver the coefficient of column 0 = inf"},
        {"cycle_coeff NaN in a later model's row", "cplex", "function cycle_coeff(cycle) return 0/0 end",
         "The row of criterion bad gives the solver the coefficient of column 0 = nan"},
        {"bound infinite", "coin", "function bound(holder) return 1/0 end",
         "The row of criterion bad gives the solver the bound = inf"},
        {"objective never returns", "coin", "function objective(c, a) while true do end end",
         "Time limit of " TIMED_LIMIT "s reached in the constraint file constraints/bad.lua"},
        {"cycle_coeff never returns, inside pcall", "cplex",
         "function cycle_coeff(cycle) while true do pcall(function() while true do end end) end end",
         "Time limit of " TIMED_LIMIT "s reached in the constraint file constraints/bad.lua"},
        {"chunk never returns", "coin", "while true do end",
         "Time limit of " TIMED_LIMIT "s reached in the constraint file constraints/bad.lua"},
        {"objective calls os.exit", "coin", "function objective(c, a) os.exit(0) end",
         "The constraint file constraints/bad.lua called os.exit"},
        {"chunk calls os.exit under pcall", "coin", "pcall(os.exit, 0) while true do end",
         "The constraint file constraints/bad.lua called os.exit"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Case c;
        c.run.CopyFromSource("examples/example_pool.json");
        c.run.WriteFile("constraints/bad.lua", std::string(kBadScript) + test.script + "\n");
        // Only the cases about the time limit run under a short one.
        const bool timed = std::string(test.error).find("Time limit") != std::string::npos;
        c.Edit(
            "config/app_config.json",
            {{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:size:bad:weight\""},
             {"\"max_run_time_secs\": 0", timed ? "\"max_run_time_secs\": " TIMED_LIMIT : "\"max_run_time_secs\": 60"},
             {"\"solver\": \"coin\"", std::string("\"solver\": \"") + test.solver + "\""}});
        const RunResult result = c.run.Run({"-i", "examples/example_pool.json"}, kCpuLimit);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, HasSubstr(test.error));
        EXPECT_EQ(result.out, "");
    }
}

TEST(Robustness, AReportWriteThatFailsPartWayLeavesTheFileAsItWas) {
    const struct {
        const char* name;
        const char* previous;  // nullptr: no file before the run
    } cases[] = {
        {"existing file", "previous report"},
        {"new file", nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Case c;
        c.run.CopyFromSource("examples/example_pool.json");
        c.Edit("config/app_config.json", {{"\"log_level\": \"info\"", "\"log_level\": \"error\""}});
        if (test.previous != nullptr) c.run.WriteFile("out/report.xml", test.previous);
        std::filesystem::create_directories(c.run.Dir() + "/out");
        // The report (several KB) outgrows the limit of a few blocks.
        const RunResult result = c.run.Run({"-i", "examples/example_pool.json", "-o", "out/report.xml"}, "ulimit -f 4");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, HasSubstr("Cannot write the report to the output file out/report.xml"));
        std::vector<std::string> left;
        for (const auto& file : std::filesystem::directory_iterator(c.run.Dir() + "/out")) {
            left.push_back(file.path().filename().string());
        }
        if (test.previous != nullptr) {
            EXPECT_EQ(left, std::vector<std::string>{"report.xml"});
            EXPECT_EQ(c.run.ReadFile("out/report.xml"), test.previous);
        } else {
            EXPECT_TRUE(left.empty());
        }
    }
}

TEST(Robustness, SeedingEndsWithTheRunsTime) {
    Case c;
    c.run.CopyFromSource("examples/example_pool.json");
    c.Edit("config/app_config.json",
           {{"\"max_run_time_secs\": 0", "\"max_run_time_secs\": 3"},
            {"\"random_seed_limits\": \\[\\[.*\\]\\]", "\"random_seed_limits\": [[2147483647, 2147483647]]"},
            {"\"coin\": 3000000", "\"coin\": 0"}});
    ASSERT_THAT(c.run.ReadFile("config/app_config.json"), HasSubstr("[[2147483647, 2147483647]]"));
    const RunResult result = c.run.Run({"-i", "examples/example_pool.json"}, kCpuLimit);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, HasSubstr("Time limit of 3s reached in"));
}

// A report to standard output that does not arrive whole is a reported
// error, as it is for an output file.
TEST(Robustness, AReportThatStandardOutputCannotTakeIsReported) {
    const struct {
        const char* name;
        const char* setup;
        const char* redirect;
    } cases[] = {
        {"full device", "", "> /dev/full"},
        {"closed standard output", "", ">&-"},
        // The report (several KB) outgrows the limit of one block.
        {"file-size limit", "ulimit -f 1 && ", "> report.xml"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Case c;
        c.run.CopyFromSource("examples/example_pool.json");
        c.Edit("config/app_config.json", {{"\"log_level\": \"info\"", "\"log_level\": \"error\""}});
        const std::string command = "cd '" + c.run.Dir() + "' && " + test.setup + "'" + KIDNEY_EXECUTABLE +
                                    "' -i examples/example_pool.json " + test.redirect + " 2> stderr.txt < /dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_THAT(c.run.ReadFile("stderr.txt"), HasSubstr("Cannot write the report to standard output"));
    }
}

TEST(Robustness, AHugeCycleLimitIsBoundedByThePool) {
    Case c;
    c.run.CopyFromSource("examples/example_pool.json");
    // Records, report lines and buffers per size up to the limit would take
    // gigabytes and far longer than the limit on CPU time.
    const RunResult result =
        c.run.Run({"-i", "examples/example_pool.json", "-t", "json", "-c", "2147483647"}, kCpuLimit);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_LT(c.run.ReadFile("kidney_log.txt").size(), 100000u);
    EXPECT_THAT(result.out, HasSubstr("{\"ways\": \"sixteen\", \"count\": 0}]"));
}

}  // namespace
