// Files that open but cannot be read end the run with an error naming the
// file, never with a report of what was read before the failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "E2eHarness.h"

namespace {

namespace fs = std::filesystem;

// The prefix that the program puts before an error it reports on standard error; the app config
// case expects its own message on standard output and nothing on standard error instead.
const char* const kProblem = "The application encountered a problem: \n\t";
// Opens, then fails every read with EIO.
const char* const kUnreadable = "/proc/self/mem";

TEST(ReadFailure, EndsTheRunWithStatusOneNamingTheFile) {
    // Every case needs this file, either as the pool itself or as the target of a symbolic link,
    // so without it the whole test is skipped.
    if (!fs::exists(kUnreadable)) GTEST_SKIP() << kUnreadable << " is not there";
    const std::string io = ": Input/output error";
    const struct {
        const char* name;
        std::function<void(const fs::path& dir)> setUp;
        std::string input;
        std::string out;
        std::string err;
    } cases[] = {
        {"pool", [](const fs::path&) {}, kUnreadable, "",
         kProblem + std::string("Cannot read file ") + kUnreadable + io + "\n"},
        {"app config file",
         [](const fs::path& dir) {
             // A directory in the config file's place can still be opened but not read, so this
             // case fails with "Is a directory" rather than the input/output error.
             fs::remove(dir / "config/app_config.json");
             fs::create_directory(dir / "config/app_config.json");
         },
         "pool.json", "ERROR: Problem reading app config file config/app_config.json: Is a directory\n", ""},
        {"weight file",
         [](const fs::path& dir) {
             fs::remove(dir / "config/weight.json");
             // The link makes the run open the unreadable file under the weight file's name, so
             // the message names config/weight.json and carries the input/output error text.
             fs::create_symlink(kUnreadable, dir / "config/weight.json");
         },
         "pool.json", "", kProblem + std::string("Problem reading weight config file config/weight.json") + io + "\n"},
        {"template",
         [](const fs::path& dir) {
             fs::remove(dir / "templates/peltov1/result.xml.tpl");
             fs::create_symlink(kUnreadable, dir / "templates/peltov1/result.xml.tpl");
         },
         "pool.json", "",
         kProblem + std::string("Cannot read template file templates/peltov1/result.xml.tpl") + io + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh directory, so a file replaced by one case's setUp is back to
        // normal for the next.
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.WriteFile("pool.json", R"({"data": {
          "1": {"dage": 45, "sources": [11], "matches": [{"recipient": 12, "score": 10}]},
          "2": {"dage": 50, "sources": [12], "matches": [{"recipient": 11, "score": 5}]}}})");
        run.WriteFile("report.xml", "the report of an earlier run");
        c.setUp(run.Dir());
        // Only the pool case changes the input, passing the unreadable path itself to -i.
        const RunResult result = run.Run({"-i", c.input, "-o", "report.xml"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        // Every failing read ends the run before the report is written, so the earlier report must
        // still be there, unchanged.
        EXPECT_EQ(run.ReadFile("report.xml"), "the report of an earlier run");
    }
}

}  // namespace
