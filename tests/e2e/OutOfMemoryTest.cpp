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

// One large allocation failing, at points spread over the whole run: each
// run ends normally or with the message (a text stream swallows a failure of
// its own), never aborts, and a run cut short leaves the old report.
TEST(OutOfMemory, AnAllocationFailingAnywhereEndsTheRunWithTheMessage) {
    Case c(Pool(150, 5, 0.04));
    const std::string size = "export KIDNEY_FAIL_ALLOCATION_SIZE=4096 && ";
    const RunResult counting =
        c.Run(size + "export KIDNEY_FAIL_ALLOCATION=count", KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
    ASSERT_EQ(counting.exitStatus, 0) << counting.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(counting.err, m, std::regex("allocations: ([0-9]+)")));
    const long allocations = std::stol(m[1].str());
    ASSERT_GT(allocations, 100);
    ASSERT_THAT(c.run.LogRecords(), testing::Contains(HasSubstr("Using column generation")));

    const int points = 16;
    int outOfMemory = 0;
    for (int point = 1; point <= points; ++point) {
        const long failing = allocations * point / (points + 1);
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations));
        c.run.WriteFile("out/report.json", kOldReport);
        const RunResult result = c.Run(size + "export KIDNEY_FAIL_ALLOCATION=" + std::to_string(failing),
                                       KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
        ASSERT_TRUE(result.exitStatus == 0 || result.exitStatus == 1) << result.exitStatus << "\n" << result.err;
        EXPECT_EQ(c.OutputFiles(), std::vector<std::string>{"report.json"});
        if (result.exitStatus == 1) {
            EXPECT_THAT(result.err, HasSubstr("The application encountered a problem: \n\t"));
            EXPECT_EQ(c.run.ReadFile("out/report.json"), kOldReport);
            if (result.err == kOutOfMemory) ++outOfMemory;
        } else {
            EXPECT_EQ(result.err, "");
            EXPECT_NE(c.run.ReadFile("out/report.json"), kOldReport);
        }
    }
    EXPECT_GE(outOfMemory, points / 2);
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
