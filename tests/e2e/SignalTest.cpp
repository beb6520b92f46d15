// SIGINT and SIGTERM end a run at once, wherever it is: the process is killed
// by the signal, an earlier report at -o stays as it was and no temporary
// file is left.  Libraries take SIGINT with handlers of their own (Clp's
// initial solve stops its simplex and goes on), so the signal comes at many
// points of a branch-and-price run, most of them while the root's exact
// solve is under way.  The commands a script starts get the signals as a
// command usually does, and end with the program.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "E2eHarness.h"
#include "test_support/ProcessGroups.h"
#include "RouteComparison.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a process may take to end after the signal, and to reach the
// record a try waits for: far beyond what any machine needs (a run ends in
// milliseconds), so that only a signal that is not acted on fails a try.
constexpr double kDeathBoundSecs = 60.0;
constexpr double kRecordBoundSecs = 300.0;

// Logged just before the root's exact solve: Clp's initial solves follow at
// once, each under Clp's own SIGINT handler.
const char* const kExactSolve = "Reduced-cost proof at the root: exact solve over";

// The sanitizer's build (Debug, every allocation watched) takes seconds to
// reach the exact solve: there every third try is made, both signals among
// them.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kEveryNthTry = 3;
#else
constexpr std::size_t kEveryNthTry = 1;
#endif

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Starts the program in the run's directory (see E2eHarness::Start).  A
// seed of 0 or more runs the test copy of the program with its random draws
// starting from that seed.
pid_t Start(const E2eHarness& run, const std::vector<std::string>& args, int seed = kNoSeed) {
    if (seed == kNoSeed) return run.Start(args);
    return run.Start(args, KIDNEY_FIXED_SEED_EXECUTABLE, {{"KIDNEY_RANDOM_SEED", std::to_string(seed)}});
}

// The child's status once it has ended, or nothing within the bound.
bool Ended(pid_t child, double boundSecs, int& status) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return true;
        if (ended < 0 || Since(start) > boundSecs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Waits until the log holds the record; false when the child ended first
// (its status in status) or the bound passed.
bool Reached(const E2eHarness& run, pid_t child, const char* record, int& status, bool& ended) {
    const Clock::time_point start = Clock::now();
    while (Since(start) < kRecordBoundSecs) {
        if (run.Exists("kidney_log.txt") && run.ReadFile("kidney_log.txt").find(record) != std::string::npos) {
            return true;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<std::string> TemporaryFiles(const E2eHarness& run, const std::string& report) {
    std::vector<std::string> found;
    if (DIR* listing = opendir(run.Dir().c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.rfind(report + ".", 0) == 0) found.push_back(name);
        }
        closedir(listing);
    }
    return found;
}

// A pipe of one page: a report of a few kilobytes fills it.
struct SmallPipe {
    SmallPipe() {
        if (pipe2(ends, O_CLOEXEC) == 0) capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
    }
    ~SmallPipe() {
        for (const int end : ends) {
            if (end >= 0) close(end);
        }
    }
    SmallPipe(const SmallPipe&) = delete;
    SmallPipe& operator=(const SmallPipe&) = delete;
    void CloseWriteEnd() {
        close(ends[1]);
        ends[1] = -1;
    }
    int Held() const {
        int held = 0;
        return ioctl(ends[0], FIONREAD, &held) == 0 ? held : -1;
    }
    // Full, so that a write to it waits for a reader.
    void Fill() const {
        const int flags = fcntl(ends[1], F_GETFL);
        fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        const std::string page(4096, 'f');
        while (write(ends[1], page.data(), page.size()) > 0) {
        }
        fcntl(ends[1], F_SETFL, flags);
    }
    // Reads until the text holds size bytes, the pipe ends or the bound
    // passes.
    void ReadUntil(std::string& text, std::size_t size) const {
        const Clock::time_point start = Clock::now();
        char buffer[4096];
        while (text.size() < size && Since(start) < kRecordBoundSecs) {
            pollfd readable{ends[0], POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            const ssize_t got = read(ends[0], buffer, sizeof buffer);
            if (got <= 0) return;
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }

    int ends[2] = {-1, -1};
    int capacity = -1;
};

// A report through a pipe (standard output, -o /dev/stdout, -o
// /proc/self/fd/3) is in place once its last byte has gone: a signal while
// the pipe holds part of it, its reader stopped, ends the run by the signal;
// one sent as soon as the reader has it whole ends the run with status 0.
// The run cannot end by itself meanwhile: a script left text for its
// standard error, a full pipe, which the process's end must flush.
TEST(EndingSignals, EndWithStatusZeroOnceTheReportWentThroughAPipeWhole) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.CopyFromSource("examples/example_pool.json");
    run.WriteFile("constraints/held.lua", "io.stderr:setvbuf('full')\nio.stderr:write('flushed at the end')\n" +
                                              run.ReadFile("constraints/size.lua"));
    run.EditFile("config/app_config.json", {{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:held\""}});
    const std::vector<std::string> args = {"-i", "examples/example_pool.json", "-t", "json"};
    const RunResult reference = run.Run(args);
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    ASSERT_THAT(reference.err, ::testing::HasSubstr("flushed at the end"));
    const struct {
        std::vector<std::string> output;
        int descriptor;  // the report's
    } forms[] = {{{}, 1}, {{"-o", "/dev/stdout"}, 1}, {{"-o", "/proc/self/fd/3"}, 3}};
    const int signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    std::size_t next = 0;
    for (const auto& form : forms) {
        for (const bool whole : {false, true}) {
            const int signal = signals[next++ % 4];
            SCOPED_TRACE(std::string(whole ? "whole, " : "part, ") + strsignal(signal) + ", report on descriptor " +
                         std::to_string(form.descriptor) + (form.output.empty() ? "" : " -o " + form.output[1]));
            SmallPipe report;
            SmallPipe err;
            ASSERT_GT(report.capacity, 0) << std::strerror(errno);
            ASSERT_GT(err.capacity, 0) << std::strerror(errno);
            ASSERT_GT(reference.out.size(), static_cast<std::size_t>(report.capacity));
            err.Fill();
            std::vector<std::string> all = args;
            all.insert(all.end(), form.output.begin(), form.output.end());
            const pid_t child =
                run.Start(all, KIDNEY_EXECUTABLE, {}, {{form.descriptor, report.ends[1]}, {2, err.ends[1]}});
            ASSERT_GT(child, 0);
            report.CloseWriteEnd();
            err.CloseWriteEnd();
            std::string got;
            if (whole) {
                report.ReadUntil(got, reference.out.size());
            } else {
                const Clock::time_point start = Clock::now();
                while (report.Held() != report.capacity && Since(start) < kRecordBoundSecs &&
                       waitpid(child, nullptr, WNOHANG) == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            int status = 0;
            if (waitpid(child, &status, WNOHANG) != 0) {
                ADD_FAILURE() << "ended before the signal, status " << status;
                continue;
            }
            kill(child, signal);
            if (!Ended(child, kDeathBoundSecs, status)) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                ADD_FAILURE() << "still running " << kDeathBoundSecs << " s after the signal";
                continue;
            }
            if (whole) {
                EXPECT_EQ(got, reference.out);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            } else {
                report.ReadUntil(got, reference.out.size());
                EXPECT_LT(got.size(), reference.out.size());
                EXPECT_EQ(got, reference.out.substr(0, got.size()));
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
            }
        }
    }
}

// The process ends at once when the run is over, yet flushes every stream
// first: a file a script left open keeps all it was given.  Each run of the
// script notes itself in a file it closes, and gives the open one a line.
TEST(ProcessEnd, AFileAScriptLeftOpenKeepsWhatItWasGiven) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.CopyFromSource("examples/example_pool.json");
    run.WriteFile("constraints/kept.lua",
                  "io.open('runs.txt', 'a'):write('a run\\n'):close()\n"
                  "kept = io.open('kept.txt', 'a')\n"
                  "kept:write('a run\\n')\n" +
                      run.ReadFile("constraints/size.lua"));
    run.EditFile("config/app_config.json", {{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:kept\""}});
    const RunResult result = run.Run({"-i", "examples/example_pool.json"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    ASSERT_THAT(run.ReadFile("runs.txt"), ::testing::StartsWith("a run\n"));
    EXPECT_EQ(run.ReadFile("kept.txt"), run.ReadFile("runs.txt"));
}

TEST(EndingSignals, EndABranchAndPriceRunAtOnceWhereverTheyCome) {
    // Solved in tens of seconds, and every signal comes within a second of
    // the start or of the root's exact solve: no try ends on its own.  The
    // exact solve comes after about half a second, and Clp's initial solves
    // take most of the next half second.  The seed keeps the search's path.
    std::mt19937 random(7);
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.WriteFile("pool.json", GeneratePool(500, 10, 0.036, random));
    run.EditFile("config/app_config.json", {{"\"col_gen_detect\"\\s*:\\s*\\{[^}]*\\}",
                                             std::string("\"col_gen_detect\": ") + kForcedColumnGeneration},
                                            {"\"max_run_time_secs\"\\s*:\\s*[0-9]+", "\"max_run_time_secs\": 0"}});
    const std::string report = "report.json";
    const std::string earlier = "{\"an earlier\": \"report\"}\n";

    const struct {
        int signal;
        const char* after;  // a log record the delay counts from, nullptr: the start
        double delaySecs;
    } tries[] = {
        {SIGINT, nullptr, 0.0},       {SIGTERM, nullptr, 0.05},    {SIGINT, nullptr, 0.1},
        {SIGINT, nullptr, 0.2},       {SIGTERM, nullptr, 0.3},     {SIGINT, nullptr, 0.4},
        {SIGINT, kExactSolve, 0.0},   {SIGINT, kExactSolve, 0.02}, {SIGINT, kExactSolve, 0.04},
        {SIGTERM, kExactSolve, 0.06}, {SIGINT, kExactSolve, 0.08}, {SIGINT, kExactSolve, 0.11},
        {SIGINT, kExactSolve, 0.14},  {SIGINT, kExactSolve, 0.17}, {SIGINT, kExactSolve, 0.2},
        {SIGINT, kExactSolve, 0.24},  {SIGINT, kExactSolve, 0.28}, {SIGINT, kExactSolve, 0.33},
    };
    for (std::size_t i = 0; i < sizeof tries / sizeof tries[0]; i += kEveryNthTry) {
        const auto& t = tries[i];
        SCOPED_TRACE(std::string(t.signal == SIGINT ? "SIGINT " : "SIGTERM ") + std::to_string(t.delaySecs) +
                     " s after " + (t.after != nullptr ? t.after : "the start"));
        run.Remove("kidney_log.txt");
        run.WriteFile(report, earlier);
        const Clock::time_point begun = Clock::now();
        const pid_t child = Start(run, {"-i", "pool.json", "-t", "json", "-o", report}, 1);
        ASSERT_GT(child, 0);
        int status = 0;
        bool ended = false;
        if (t.after != nullptr && !Reached(run, child, t.after, status, ended)) {
            if (!ended) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
            }
            ADD_FAILURE() << "the run did not reach \"" << t.after << "\"";
            continue;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(t.delaySecs));
        const double sentAt = Since(begun);
        kill(child, t.signal);
        const Clock::time_point sent = Clock::now();
        if (!Ended(child, kDeathBoundSecs, status)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "still running " << kDeathBoundSecs << " s after the signal, sent " << sentAt
                          << " s after the start";
            continue;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == t.signal)
            << "status " << status << " " << Since(sent) << " s after the signal, sent " << sentAt
            << " s after the start";
        EXPECT_EQ(run.ReadFile(report), earlier);
        EXPECT_THAT(TemporaryFiles(run, report), ::testing::IsEmpty());
    }
}

// The commands a script starts receive SIGINT and SIGTERM as usual, though
// the program blocks both in its own threads: a command that sends itself
// the signal ends by it ("exec": the shell hands its own mask on).
TEST(EndingSignals, ReachTheCommandsAScriptStarts) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.CopyFromSource("examples/example_pool.json");
    const std::string check =
        "for _, signal in ipairs({{'INT', 2}, {'TERM', 15}}) do\n"
        "  local command = 'exec kill -' .. signal[1] .. ' $$'\n"
        "  local _, how, code = os.execute(command)\n"
        "  assert(how == 'signal' and code == signal[2], 'os.execute: ' .. how .. ' ' .. code)\n"
        "  local f = io.popen(command)\n"
        "  f:read('*a')\n"
        "  _, how, code = f:close()\n"
        "  assert(how == 'signal' and code == signal[2], 'io.popen: ' .. how .. ' ' .. code)\n"
        "end\n";
    run.WriteFile("constraints/commands.lua", check + run.ReadFile("constraints/size.lua"));
    run.EditFile("config/app_config.json", {{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:commands\""}});
    const pid_t child = Start(run, {"-i", "examples/example_pool.json", "-o", "report.xml"});
    ASSERT_GT(child, 0);
    int status = 0;
    if (!Ended(child, kDeathBoundSecs, status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "still running after " << kDeathBoundSecs << " s";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << run.ReadFile("kidney_log.txt");
}

// The commands a script starts end with the program, the children of a
// shell too, whatever the script does with them: waits for one, reads from
// it, is blocked writing to it, or has left its stream open.  Each command
// notes its shell's id and those of the shell's two children, which last far
// beyond the bounds: all three are seen running before the signal, and gone
// after it.
TEST(EndingSignals, EndTheCommandsAScriptStarts) {
    const std::string command =
        "sleep 600 & a=$!; sleep 600 & b=$!; echo $$ $a $b > pids.tmp && mv pids.tmp pids; wait";
    const struct {
        int signal;
        std::string script;
    } tries[] = {
        {SIGINT, "os.execute('" + command + "')\n"},
        {SIGTERM, "io.popen('" + command + "'):read('*a')\n"},
        {SIGQUIT, "io.popen('" + command + "', 'w'):write(string.rep('x', 2^20))\n"},
        {SIGHUP, "left = io.popen('" + command + "') while true do end\n"},
    };
    for (const auto& t : tries) {
        SCOPED_TRACE(t.script);
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.CopyFromSource("examples/example_pool.json");
        run.WriteFile("constraints/commands.lua", t.script + run.ReadFile("constraints/size.lua"));
        run.EditFile("config/app_config.json",
                     {{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:commands\""}});
        const pid_t child = Start(run, {"-i", "examples/example_pool.json", "-o", "report.xml"});
        ASSERT_GT(child, 0);
        int status = 0;
        const Clock::time_point start = Clock::now();
        while (!run.Exists("pids") && Since(start) < kRecordBoundSecs && waitpid(child, &status, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!run.Exists("pids")) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the command did not start";
        }
        const std::vector<pid_t> pids = PidsIn(run.ReadFile("pids"));
        EXPECT_EQ(pids.size(), 3u);
        EXPECT_EQ(RunningOf(pids), 3) << "before the signal";
        kill(child, t.signal);
        if (!Ended(child, kDeathBoundSecs, status)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "still running " << kDeathBoundSecs << " s after the signal";
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == t.signal) << "status " << status;
        EXPECT_TRUE(ProcessesEnd(pids)) << RunningOf(pids) << " of the command's processes left running";
        EndProcesses(pids);
    }
}

}  // namespace
