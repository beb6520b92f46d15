// Whole runs of the default criteria list with the COIN-OR back-end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eHarness.h"

namespace {

// The example pool with the shipped run-time files; `config` edits
// config/app_config.json: each pair is (pattern, replacement).
using ConfigEdits = FileEdits;

// Each Example works in its own harness folder: the run-time files are copied first, then the
// example pool, and the config edits come last so that their patterns meet the shipped
// config/app_config.json.
struct Example {
    explicit Example(const ConfigEdits& config = {}) {
        run.CopyRunTimeFiles();
        run.CopyFromSource("examples/example_pool.json");
        run.EditFile("config/app_config.json", config);
    }
    // The arguments are taken by value, so putting "-i examples/example_pool.json" in front leaves
    // the caller's vector alone; callers pass only the extra options.
    RunResult Run(std::vector<std::string> args = {}) const {
        args.insert(args.begin(), {"-i", "examples/example_pool.json"});
        return run.Run(args);
    }
    E2eHarness run;
};

// The descriptions of the default criteria in order, joined by ", ", as the report's description
// and the last log record show them.
const char* const kCriteria =
    "iteration to maximise the number of effective pairwise exchanges using lemon, Maximise the number of "
    "transplants, Maximise the number of two-way exchanges, Maximise the number of back-arcs, Maximise the overall "
    "weight";

// Keeps the message after the first tab of each record, and only when it starts with one of the
// two loop phrases; rfind with position 0 is a prefix test, and records without a tab are skipped.
std::vector<std::string> LoopRecords(const std::vector<std::string>& records) {
    std::vector<std::string> loop;
    for (const auto& record : records) {
        const auto tab = record.find('\t');
        if (tab == std::string::npos) continue;
        const std::string message = record.substr(tab + 1);
        if (message.rfind("Running algorithm", 0) == 0 || message.rfind("Finished running algorithm", 0) == 0) {
            loop.push_back(message);
        }
    }
    return loop;
}

TEST(Optimisation, TheDefaultListRunsInFullOnTheExamplePool) {
    Example example;
    const RunResult xml = example.Run();
    ASSERT_EQ(xml.exitStatus, 0) << xml.err;
    EXPECT_EQ(xml.err, "");
    EXPECT_EQ(xml.out.rfind("<?xml", 0), 0u);
    EXPECT_NE(xml.out.find(std::string("<description>(COIN) ") + kCriteria + "</description>"), std::string::npos);
    EXPECT_NE(xml.out.find("<total_transplants>12</total_transplants>"), std::string::npos);

    // One pair of records per criterion; each solver is named after the
    // criteria solved so far.
    const auto loop = LoopRecords(example.run.LogRecords());
    // Five criteria, each with a start and a finish record, give 10; loop[9] closes the last.
    ASSERT_EQ(loop.size(), 10u);
    EXPECT_EQ(loop[0], "Running algorithm");
    EXPECT_EQ(loop[1], "Finished running algorithm (LEMON) Pairwise Exchanges");
    EXPECT_EQ(loop[3],
              "Finished running algorithm (COIN) iteration to maximise the number of effective pairwise exchanges "
              "using lemon, Maximise the number of transplants");
    EXPECT_EQ(loop[9], std::string("Finished running algorithm (COIN) ") + kCriteria);

    // A second run in the same folder: the format is given in capitals and the output must still
    // open as JSON.
    const RunResult json = example.Run({"-t", "JSON", "-f", "peltov2"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{", 0), 0u);
}

TEST(Optimisation, WithAnOutputFileNothingGoesToStandardOutput) {
    Example example;
    const RunResult result = example.Run({"-o", "report.xml"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(example.run.ReadFile("report.xml").rfind("<?xml", 0), 0u);
}

TEST(Optimisation, RunsThatCannotBeSolvedAreReported) {
    // Each pattern is a regular expression; "[^\"]*" spans the whole value of "optimal". In
    // "quick_effective::size" the name between the two colons is empty, so the message ends right
    // after "name ".
    const struct {
        ConfigEdits config;
        const char* message;
    } cases[] = {
        {{{"\"solver\": \"coin\"", "\"solver\": \"gurobi\""}},
         "There is no back-end for the solver gurobi; the solvers that can run are: coin, cplex"},
        {{{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective::size\""}},
         "Cannot find a valid iteration corresponding to the name "},
        {{{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:Size\""}},
         "Cannot find a valid iteration corresponding to the name Size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Example example(c.config);
        const RunResult result = example.Run();
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        // The failure text is a fixed prefix, a newline and a tab, then the message and a newline;
        // nothing reaches standard output.
        EXPECT_EQ(result.err, std::string("The application encountered a problem: \n\t") + c.message + "\n");
    }
}

TEST(Optimisation, OnlyTheNamedScriptsRun) {
    // A script that fails as soon as it runs is harmless when not named.
    Example example(ConfigEdits{{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:size\""}});
    // Only quick_effective and size are named, so this script raising a Lua error is never run and
    // the run still reaches 12 transplants.
    example.run.WriteFile("constraints/broken.lua", "error('this script must not run')\n");
    const RunResult result = example.Run();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("<total_transplants>12</total_transplants>"), std::string::npos);
}

}  // namespace
