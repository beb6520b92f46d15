// The program's frame end to end: command line, configuration and exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "E2eHarness.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// Each case pairs arguments with a text that standard error must contain. A repeated "-i" and a
// non-numeric cycle limit give the same message as an unknown option.
TEST(RejectedCommandLine, EndsWithStatusOneAndAMessageOnStandardError) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "Allowed options"},
        {{"-i", "pool.json", "-h"}, "--altruistic"},
        {{"-i", "pool.json", "-t", "html"}, "Unknown input type (html) this must be one of xml or json\n"},
        {{"-i", "pool.json", "-c", "1"}, "Invalid value for the maximum number of cycles, it must be greater than 1\n"},
        {{"-i", "pool.json", "--bogus"}, "Unknown option \n"},
        {{"-i", "pool.json", "-c", "three"}, "Unknown option \n"},
        {{"-i", "a.json", "-i", "b.json"}, "Unknown option \n"},
    };
    // One harness serves every case: a rejected command line writes nothing to standard output,
    // which each case checks.
    E2eHarness run;
    run.CopyRunTimeFiles();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.second);
        RunResult result = run.Run(testCase.first);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, HasSubstr(testCase.second));
        EXPECT_THAT(result.out, IsEmpty());
    }
}

// Without the run-time files, the configuration is either missing or written by the case. Its
// errors go to standard output, not standard error, and each ends the run with status 1.
TEST(ConfigurationError, IsShownOnStandardOutputAndEndsWithStatusOne) {
    E2eHarness run;
    RunResult missing = run.Run({"-i", "pool.json"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.out, "ERROR: Problem finding app config file config/app_config.json\n");

    run.WriteFile("config/app_config.json", "{\"log_level\": \"loud\"}");
    RunResult badLevel = run.Run({"-i", "pool.json"});
    EXPECT_EQ(badLevel.exitStatus, 1);
    EXPECT_EQ(badLevel.out, "ERROR: The log level specified does not correspond to a valid log level\n");

    // A string where an integer setting is expected fails conversion; only the start of that
    // message is fixed.
    run.WriteFile("config/app_config.json", "{\"pricing_steps\": \"many\"}");
    RunResult badType = run.Run({"-i", "pool.json"});
    EXPECT_EQ(badType.exitStatus, 1);
    EXPECT_THAT(badType.out, StartsWith("ERROR: Type is not convertible to int"));
}

// The configuration is checked before the options: "-c 1", rejected on its own in the cases above,
// goes unreported here, and standard error stays empty.
TEST(ConfigurationError, IsFoundBeforeTheCommandLineIsChecked) {
    E2eHarness run;
    RunResult result = run.Run({"-c", "1"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.out, StartsWith("ERROR: Problem finding app config file"));
    EXPECT_THAT(result.err, IsEmpty());
}

// With the configuration in place, a pool file that cannot be found fails during the run, so its
// message goes to standard error after a fixed prefix and names the file.
TEST(RunError, IsReportedOnStandardErrorWithStatusOne) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    RunResult result = run.Run({"-i", "no_such_pool.json"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, StartsWith("The application encountered a problem: \n\t"));
    EXPECT_THAT(result.err, HasSubstr("no_such_pool.json"));
}

}  // namespace
