// Where the report goes with -o: never over a file the run reads or writes;
// through a descriptor as the shell opened it; and how the run ends around
// the writing (a signal while it is written, a signal just after the report
// is in place).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "E2eHarness.h"
#include "RouteComparison.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

// Far beyond what any machine needs: only a run that never gets there fails.
constexpr double kBoundSecs = 300.0;

const char* const kPool = R"({"data": {
  "1": {"sources": [1], "dage": 40, "matches": [{"recipient": 2, "score": 10}]},
  "2": {"sources": [2], "dage": 41, "matches": [{"recipient": 1, "score": 10}]},
  "3": {"sources": [3], "dage": 50, "matches": [{"recipient": 4, "score": 5}]},
  "4": {"sources": [4], "dage": 51, "matches": [{"recipient": 3, "score": 5}]}
}})";

// A whole JSON report.
bool IsReport(const std::string& text) {
    return text.rfind("{\n\"version\"", 0) == 0 && text.find("\"total_transplants\"") != std::string::npos &&
           text.back() == '}';
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The files beside the report whose names begin with its name and ".": a
// temporary report left behind.
std::vector<std::string> TemporaryFiles(const E2eHarness& run, const std::string& report) {
    const std::string::size_type slash = report.rfind('/');
    const std::string dir = run.Dir() + "/" + (slash == std::string::npos ? "" : report.substr(0, slash));
    const std::string name = slash == std::string::npos ? report : report.substr(slash + 1);
    std::vector<std::string> found;
    if (DIR* listing = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            if (std::string(entry->d_name).rfind(name + ".", 0) == 0) found.push_back(entry->d_name);
        }
        closedir(listing);
    }
    return found;
}

TEST(OutputTarget, AFileTheRunReadsOrWritesIsRefusedBeforeTheRun) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.WriteFile("pool.json", kPool);
    run.WriteFile("kidney_log.txt", "\n- earlier records");
    ASSERT_EQ(symlink("pool.json", (run.Dir() + "/linked.json").c_str()), 0);
    ASSERT_EQ(link((run.Dir() + "/pool.json").c_str(), (run.Dir() + "/hard.json").c_str()), 0);
    const struct {
        std::vector<std::string> args;
        const char* message;
        const char* file;  // must stay as it was
    } cases[] = {
        {{"-o", "pool.json"}, "pool.json: it is the pool pool.json", "pool.json"},
        {{"-o", "./pool.json"}, "./pool.json: it is the pool pool.json", "pool.json"},
        {{"-o", "linked.json"}, "linked.json: it is the pool pool.json", "pool.json"},
        {{"-o", "hard.json"}, "hard.json: it is the pool pool.json", "pool.json"},
        {{"-o", "config/app_config.json"},
         "config/app_config.json: it is the configuration file config/app_config.json",
         "config/app_config.json"},
        {{"-o", "config/weight.json"},
         "config/weight.json: it is the weight file config/weight.json",
         "config/weight.json"},
        {{"-o", "constraints/size.lua"},
         "constraints/size.lua: it is the script constraints/size.lua",
         "constraints/size.lua"},
        {{"-t", "json", "-o", "templates/peltov1/main.json.tpl"},
         "templates/peltov1/main.json.tpl: it is the template templates/peltov1/main.json.tpl",
         "templates/peltov1/main.json.tpl"},
        {{"-f", "peltov2", "-o", "templates/peltov2/result.xml.tpl"},
         "templates/peltov2/result.xml.tpl: it is the template templates/peltov2/result.xml.tpl",
         "templates/peltov2/result.xml.tpl"},
        {{"-o", "kidney_log.txt"}, "kidney_log.txt: it is the log file kidney_log.txt", nullptr},
    };
    for (const auto& c : cases) {
        const std::string output = c.args.back();
        SCOPED_TRACE(output);
        const std::string log = run.ReadFile("kidney_log.txt");
        const std::string kept = c.file != nullptr ? run.ReadFile(c.file) : std::string();
        std::vector<std::string> args = {"-i", "pool.json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult result = run.Run(args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("The application encountered a problem: \n\tCannot write the report to ") +
                                  c.message + "\n");
        if (c.file != nullptr) {
            EXPECT_EQ(run.ReadFile(c.file), kept);
        }
        // The log only gets its records, the refusal among them.
        const std::string after = run.ReadFile("kidney_log.txt");
        EXPECT_EQ(after.substr(0, log.size()), log);
        EXPECT_THAT(after, HasSubstr(std::string("ERROR : [RunFiles.cpp:")));
        EXPECT_THAT(after, Not(HasSubstr("<kidney_exchange")));
        EXPECT_THAT(TemporaryFiles(run, output), IsEmpty());
    }

    // A log not made yet: the report would become the log.
    run.EditFile("config/app_config.json", {{"\"log_file\": \"[^\"]*\"", "\"log_file\": \"logs/run.log\""},
                                            {"\"log_level\": \"[^\"]*\"", "\"log_level\": \"error\""}});
    run.WriteFile("logs/.keep", "");
    const RunResult result = run.Run({"-i", "pool.json", "-o", "logs/../logs/run.log"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err,
                HasSubstr("Cannot write the report to logs/../logs/run.log: it is the log file logs/run.log"));
    EXPECT_THAT(run.LogRecords("logs/run.log"),
                ElementsAre(HasSubstr("Cannot write the report to logs/../logs/run.log: it is the log file")));
}

// A descriptor's name writes the report through the descriptor as the shell
// opened it: appended after what the file held.  Such a name that leads to a
// file the run reads is refused like the file's own name.
TEST(OutputTarget, ADescriptorsNameWritesThroughItAsTheShellOpenedIt) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.WriteFile("pool.json", kPool);
    const RunResult toStdout = run.Run({"-i", "pool.json", "-t", "json"});
    ASSERT_EQ(toStdout.exitStatus, 0) << toStdout.err;
    ASSERT_TRUE(IsReport(toStdout.out)) << toStdout.out;
    const struct {
        const char* output;
        const char* redirection;
    } cases[] = {{"/dev/stdout", ">>"}, {"/dev/stderr", "2>>"}, {"/dev/fd/3", "3>>"}, {"/proc/self/fd/3", "3>>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + c.redirection);
        run.WriteFile("f", "PREVIOUS\n");
        const std::string command = "cd " + Quote(run.Dir()) + " && " + Quote(KIDNEY_EXECUTABLE) +
                                    " -i pool.json -t json -o " + c.output + " " + c.redirection + " f";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(run.ReadFile("f"), "PREVIOUS\n" + toStdout.out);
        EXPECT_THAT(TemporaryFiles(run, "f"), IsEmpty());
    }

    const std::string pool = run.ReadFile("pool.json");
    const std::string command = "cd " + Quote(run.Dir()) + " && " + Quote(KIDNEY_EXECUTABLE) +
                                " -i pool.json -o /dev/stdout >> pool.json 2> err";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_THAT(run.ReadFile("err"), HasSubstr("Cannot write the report to /dev/stdout: it is the pool pool.json"));
    EXPECT_EQ(run.ReadFile("pool.json"), pool);
}

// Waits, within the bound, until the child has ended (its status in status)
// or until reached() holds; answers whether reached() held first.
template <class Condition>
bool Await(pid_t child, int& status, bool& ended, Condition reached) {
    const Clock::time_point start = Clock::now();
    while (Since(start) < kBoundSecs) {
        if (reached()) return true;
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

bool Ended(pid_t child, int& status) {
    bool ended = false;
    Await(child, status, ended, [] { return false; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return ended;
}

// A pool whose report takes a while to write (about 10 MB in JSON with
// cycles of four).
struct LargeReport {
    LargeReport() {
        std::mt19937 random(3);
        run.CopyRunTimeFiles();
        run.WriteFile("pool.json", GeneratePool(120, 0, 0.15, random));
        run.EditFile("config/app_config.json", {{"\"col_gen_detect\"\\s*:\\s*\\{[^}]*\\}",
                                                 std::string("\"col_gen_detect\": ") + kNoColumnGeneration},
                                                {"\"max_run_time_secs\"\\s*:\\s*[0-9]+", "\"max_run_time_secs\": 0"}});
    }
    std::vector<std::string> Args() const { return {"-i", "pool.json", "-c", "4", "-t", "json", "-o", kReport}; }

    static constexpr const char* kReport = "report.json";
    static constexpr const char* kEarlier = "{\"an earlier\": \"report\"}\n";
    E2eHarness run;
};

// An ending signal while the report is written: the run ends by it, the
// earlier report stays, no temporary file is left.  (A signal that comes
// only once the report is in place ends the run with status 0 and the new
// report: the status tells which.)
TEST(OutputTarget, AnEndingSignalWhileTheReportIsWrittenKeepsTheEarlierReport) {
    LargeReport large;
    E2eHarness& run = large.run;
    for (const int signal : {SIGHUP, SIGQUIT, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        run.WriteFile(LargeReport::kReport, LargeReport::kEarlier);
        const pid_t child = run.Start(large.Args());
        ASSERT_GT(child, 0);
        int status = 0;
        bool ended = false;
        const bool writing =
            Await(child, status, ended, [&] { return !TemporaryFiles(run, LargeReport::kReport).empty(); });
        if (!writing) {
            if (!ended) Ended(child, status);
            ADD_FAILURE() << "the report was never written, status " << status;
            continue;
        }
        kill(child, signal);
        ASSERT_TRUE(Ended(child, status)) << "still running " << kBoundSecs << " s after the signal";
        const std::vector<std::string> left = TemporaryFiles(run, LargeReport::kReport);
        EXPECT_THAT(left, IsEmpty());
        for (const std::string& name : left) run.Remove(name);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            // Too late: the report was in place already.
            EXPECT_TRUE(IsReport(run.ReadFile(LargeReport::kReport)));
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
            EXPECT_EQ(run.ReadFile(LargeReport::kReport), LargeReport::kEarlier);
        }
    }
}

// A signal just after the new report is renamed into place ends the run
// with status 0: it has its report.
TEST(OutputTarget, ASignalJustAfterTheReportIsInPlaceEndsTheRunWithStatusZero) {
    LargeReport large;
    E2eHarness& run = large.run;
    const std::string report = run.Dir() + "/" + LargeReport::kReport;
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        run.WriteFile(LargeReport::kReport, LargeReport::kEarlier);
        struct stat earlier {};
        ASSERT_EQ(stat(report.c_str(), &earlier), 0);
        const pid_t child = run.Start(large.Args());
        ASSERT_GT(child, 0);
        int status = 0;
        bool ended = false;
        const bool placed = Await(child, status, ended, [&] {
            struct stat now {};
            return stat(report.c_str(), &now) == 0 && now.st_ino != earlier.st_ino;
        });
        if (placed) kill(child, SIGTERM);
        ASSERT_TRUE(ended || Ended(child, status)) << "still running " << kBoundSecs << " s after the signal";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_TRUE(IsReport(run.ReadFile(LargeReport::kReport)));
    }
}

// The number of blocks the process still held when it ended ("held: N" of
// the test copy of the program), or -1.
long Held(const RunResult& result) {
    std::smatch m;
    return std::regex_search(result.err, m, std::regex("held: ([0-9]+)")) ? std::stol(m[1]) : -1;
}

// When the run is over (its report written, or an error) the process ends
// without freeing the run's data block by block, which takes seconds for
// millions of cycles: it still holds them when it ends, the cycles of an
// enumeration that an error cut short among them.
TEST(OutputTarget, TheProcessEndsWithoutFreeingTheRunsData) {
    LargeReport large;
    E2eHarness& run = large.run;
    const std::string counting = "export KIDNEY_COUNT_HELD=1 KIDNEY_FAIL_ALLOCATION=";

    const RunResult whole = run.Run(large.Args(), counting + "count", KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
    ASSERT_EQ(whole.exitStatus, 0) << whole.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(whole.err, m, std::regex("allocations: ([0-9]+)"))) << whole.err;
    const long allocations = std::stol(m[1]);
    const std::string log = run.ReadFile("kidney_log.txt");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(log, found, std::regex("Found ([0-9]+) cycles in total"))) << log;
    const long cycles = std::stol(found[1]);
    EXPECT_GE(Held(whole), cycles) << whole.err;

    // Allocations that fail one after the other further into the run: the
    // last before the enumeration of every cycle, and the last within it,
    // when most of its cycles are made.
    long before = -1;
    long within = -1;
    for (long k = allocations / 128; k < allocations; k += allocations / 128) {
        run.Remove("kidney_log.txt");
        const RunResult failed =
            run.Run(large.Args(), counting + std::to_string(k), KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
        // A few allocations may fail without harm: a sort's temporary
        // buffer, asked for without exceptions, falls back to sorting in
        // place.  The run then ends normally, and the allocation after it
        // is failed instead.
        if (failed.exitStatus == 0 && failed.err.find("ran out of memory") == std::string::npos) {
            k -= allocations / 128 - 1;
            continue;
        }
        ASSERT_EQ(failed.exitStatus, 1) << failed.err;
        ASSERT_THAT(failed.err, HasSubstr("The run ran out of memory"));
        const std::string reached = run.ReadFile("kidney_log.txt");
        if (reached.find("cycles in total") != std::string::npos) break;
        (reached.find("Finding all cycles of size less than") == std::string::npos ? before : within) = Held(failed);
    }
    ASSERT_GE(before, 0);
    ASSERT_GE(within, 0);
    EXPECT_GE(within - before, cycles / 2) << "held before the enumeration " << before << ", within it " << within;
}

}  // namespace
