// Memory running out during column generation ends the run with exit status
// 1 and a message saying so; an existing report stays as it was and no
// temporary file is left beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "E2eHarness.h"
#include "RouteComparison.h"

namespace {

using ::testing::HasSubstr;

const char* const kOutOfMemory = "The application encountered a problem: \n\tThe run ran out of memory\n";
const char* const kOldReport = "the report of an earlier run";

// A run of the pool under forced column generation, writing its report
// over an existing one.
struct Case {
    explicit Case(const std::string& pool) {
        run.CopyRunTimeFiles();
        run.EditFile("config/app_config.json", {{"\"col_gen_detect\"\\s*:\\s*\\{[^}]*\\}",
                                                 std::string("\"col_gen_detect\": ") + kForcedColumnGeneration}});
        run.WriteFile("pool.json", pool);
        run.WriteFile("out/report.json", kOldReport);
    }
    RunResult Run(const std::string& shellSetup, const std::string& executable = KIDNEY_EXECUTABLE) const {
        return run.Run({"-i", "pool.json", "-c", "3", "-a", "2", "-t", "json", "-o", "out/report.json"}, shellSetup,
                       executable);
    }
    // The report's folder holds the report and nothing else.
    std::vector<std::string> OutputFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(run.Dir() + "/out")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    E2eHarness run;
};

std::string Pool(int pairs, int altruists, double density) {
    std::mt19937 random(20261213);
    return GeneratePool(pairs, altruists, density, random);
}

// One large allocation failing, at points spread over the whole run.
// Branch and price's random draws are fixed, so that every run makes the
// allocations of the counting run and the points are where they are meant to
// be.  Each run meets its failure and ends with the message and no other,
// leaving the old report, or, where a library catches the failure and
// recovers, ends normally with the report of the run without a failure; it
// never aborts.  A sanitizer build keeps its leak checker on: memory that a
// failure path of the program loses is a report on standard error, which
// fails the run.
TEST(OutOfMemory, AnAllocationFailingAnywhereEndsTheRunWithTheMessage) {
    Case c(Pool(150, 5, 0.04));
    const std::string setup = "export KIDNEY_RANDOM_SEED=1 KIDNEY_FAIL_ALLOCATION_SIZE=4096 && ";
    const RunResult counting =
        c.Run(setup + "export KIDNEY_FAIL_ALLOCATION=count", KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
    ASSERT_EQ(counting.exitStatus, 0) << counting.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(counting.err, m, std::regex("allocations: ([0-9]+)\n"))) << counting.err;
    const long allocations = std::stol(m[1].str());
    ASSERT_GT(allocations, 100);
    ASSERT_THAT(c.run.LogRecords(), testing::Contains(HasSubstr("Using column generation")));
    const std::string report = c.run.ReadFile("out/report.json");
    ASSERT_NE(report, kOldReport);

    const int points = 16;
    for (int point = 1; point <= points; ++point) {
        const long failing = allocations * point / (points + 1);
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations));
        c.run.WriteFile("out/report.json", kOldReport);
        const RunResult result = c.Run(setup + "export KIDNEY_FAIL_ALLOCATION=" + std::to_string(failing),
                                       KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
        EXPECT_EQ(c.OutputFiles(), std::vector<std::string>{"report.json"});
        if (result.exitStatus == 0) {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(c.run.ReadFile("out/report.json"), report);
        } else {
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.err, kOutOfMemory);
            EXPECT_EQ(c.run.ReadFile("out/report.json"), kOldReport);
        }
    }
}

// Every allocation, small ones too, from the opening of the pool to the end
// of the weight file: JsonCpp converts a real number through a string
// stream, which swallows a failed allocation, and reports the number as "is
// not a number"; the run must say what happened.  The weight file ends the
// run with its own fault, right after it is read.
TEST(OutOfMemory, AnAllocationFailingWhileTheJsonFilesAreReadEndsTheRunWithTheMessage) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    // Logged records build their text in a stream that swallows a failure:
    // only errors are logged, and none before the end.
    run.EditFile("config/app_config.json", {{"\"log_level\"\\s*:\\s*\"[a-z]*\"", "\"log_level\": \"error\""}});
    run.WriteFile("config/weight.json", R"({"age_weight": 3.5, "overall_factor": 1000.25,
                                           "age_formula_factor": "not a number"})");
    run.WriteFile("pool.json", R"({"data": {
      "1": {"dage": 45.5, "sources": [11], "matches": [{"recipient": 12, "score": 10.25}]},
      "2": {"dage": 50.5, "sources": [12], "matches": [{"recipient": 11, "score": 5.75}]}}})");
    const std::string weightFault =
        "The application encountered a problem: \n\tThe value of age_formula_factor in the weight config file must "
        "be a number\n";
    auto allocations = [&run](const std::string& pool) {
        const RunResult counting =
            run.Run({"-i", pool}, "export KIDNEY_FAIL_ALLOCATION=count", KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(counting.err, m, std::regex("allocations: ([0-9]+)"))) << counting.err;
        return m.empty() ? 0L : std::stol(m[1].str());
    };
    const long first = allocations("missing.json");
    const long last = allocations("pool.json");
    ASSERT_GT(last, first);
    const RunResult normal = run.Run({"-i", "pool.json"}, "", KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
    ASSERT_EQ(normal.err, weightFault);

    for (long failing = first; failing <= last; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(last));
        const RunResult result = run.Run({"-i", "pool.json"},
                                         "export KIDNEY_FAIL_ALLOCATION=" + std::to_string(failing),
                                         KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, kOutOfMemory);
    }
}

// A plain-text pool with a line longer than the memory left: the reader stops
// with the failure, not at it as if the file had ended there (which gave a
// report of the exchanges before the line).
TEST(OutOfMemory, ALineOfThePoolBeyondTheMemoryLimitEndsTheRunWithTheMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.WriteFile("pool.txt", "1 2 10 40\n2 1 10 40\n" + std::string(40 << 20, ' ') + "\n3 4 10 40\n4 3 10 40\n");
    const RunResult result = run.Run({"-i", "pool.txt", "-t", "json"}, "ulimit -v 150000");
    if (result.exitStatus == 0) {
        // The line fitted after all: then the whole pool is read.
        EXPECT_THAT(result.out, HasSubstr("\"two_ways\": 2,"));
    } else {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, kOutOfMemory);
        EXPECT_EQ(result.out, "");
    }
#endif
}

// A real limit on the process's memory, met inside column generation.
TEST(OutOfMemory, AMemoryLimitMetInColumnGenerationEndsTheRunWithTheMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
    Case c(Pool(1000, 20, 0.02));
    const RunResult result = c.Run("ulimit -v 80000");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, kOutOfMemory);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(c.run.LogRecords(), testing::Contains(HasSubstr("Using column generation")));
    EXPECT_EQ(c.run.ReadFile("out/report.json"), kOldReport);
    EXPECT_EQ(c.OutputFiles(), std::vector<std::string>{"report.json"});
#endif
}

}  // namespace
