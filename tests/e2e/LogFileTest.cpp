// A log file that cannot be written: the run says so on standard error, once,
// and goes on; the reason of an error it could not record reaches standard
// error all the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <string>

#include "E2eHarness.h"

namespace {

using ::testing::HasSubstr;

// The shipped configuration with its log file replaced.
void SetLogFile(E2eHarness& run, const std::string& file) {
    run.EditFile("config/app_config.json", {{"\"log_file\"\\s*:\\s*\"[^\"]*\"", "\"log_file\": \"" + file + "\""}});
}

TEST(LogFile, ALogThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn) {
    const struct {
        const char* name;
        const char* logFile;
        bool directory;  // the log file is a folder
        const char* reason;
    } cases[] = {
        {"a folder", "kidney_log.txt", true, "Is a directory"},
        {"a full device", "/dev/full", false, "No space left on device"},
        {"in a missing folder", "missing/kidney_log.txt", false, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.CopyFromSource("examples/example_pool.json");
        SetLogFile(run, c.logFile);
        if (c.directory) run.WriteFile(std::string(c.logFile) + "/other", "");
        const RunResult result = run.Run({"-i", "examples/example_pool.json", "-t", "json", "-o", "report.json"});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "Cannot write the log file " + std::string(c.logFile) + ": " + c.reason + "\n");
        EXPECT_THAT(run.ReadFile("report.json"), HasSubstr("\"total_transplants\""));
    }
}

// With the log out of reach, the reason an output file cannot be opened is
// on standard error: the message carries it.
TEST(LogFile, TheReasonOfAnErrorReachesStandardErrorWhenTheLogCannotBeWritten) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.CopyFromSource("examples/example_pool.json");
    SetLogFile(run, "missing/kidney_log.txt");
    const RunResult result = run.Run({"-i", "examples/example_pool.json", "-o", "missing/report.xml"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "Cannot write the log file missing/kidney_log.txt: No such file or directory\n"
              "The application encountered a problem: \n"
              "\tCannot open the output file missing/report.xml: No such file or directory\n");
}

// A run folder the program may not write to: neither the log nor the report
// can be made there.  The super user writes anywhere by its capability to
// override permissions: under it the program runs without that capability
// (setpriv), and the folder is read-only for it as for anyone else.
TEST(LogFile, AReadOnlyRunFolderReportsTheLogAndTheReasonOfTheReport) {
    E2eHarness run;
    for (const char* folder : {"config", "constraints", "templates"}) {
        run.CopyFromSource(folder);
    }
    run.CopyFromSource("examples/example_pool.json");
    // The harness keeps what the run writes in its own folder: the run
    // folder is one inside it.
    run.WriteFile("folder/.keep", "");
    for (const char* item : {"config", "constraints", "templates", "examples"}) {
        ASSERT_EQ(rename((run.Dir() + "/" + item).c_str(), (run.Dir() + "/folder/" + item).c_str()), 0) << item;
    }
    std::string executable = KIDNEY_EXECUTABLE;
    if (geteuid() == 0) {
        executable = run.Dir() + "/no-override.sh";
        run.WriteFile("no-override.sh", std::string("#!/bin/sh\nexec setpriv --bounding-set -dac_override '") +
                                            KIDNEY_EXECUTABLE + "' \"$@\"\n");
        ASSERT_EQ(chmod(executable.c_str(), 0755), 0);
    }
    const std::string folder = run.Dir() + "/folder";
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const RunResult result = run.Run({"-i", "examples/example_pool.json", "-o", "report.xml"}, "cd folder", executable);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "Cannot write the log file kidney_log.txt: Permission denied\n"
              "The application encountered a problem: \n"
              "\tCannot open the output file report.xml: Permission denied\n");
}

}  // namespace
