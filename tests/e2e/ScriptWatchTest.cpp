// A criterion script cannot outlive the run's time limit: neither by taking
// the watch away, nor by looping where the watch's hook does not run
// (finalizers, message handlers), nor by long calls between two looks at the
// clock, nor by waiting for a command.  What cannot be watched is refused.  A script that runs out of
// memory ends the run as running out of memory anywhere does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "E2eHarness.h"
#include "test_support/ProcessGroups.h"

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;

constexpr int kLimitSecs = 2;
// The most a run may take: a few tenths of a second past the limit on an
// idle machine; the bound leaves a busy machine and the sanitizer's build
// (Debug, every allocation watched, over a second to start) far more, and
// is still below what a script that escaped the watch runs (the CPU limit).
#if defined(__SANITIZE_ADDRESS__)
constexpr double kBoundSecs = kLimitSecs + 15.0;
#else
constexpr double kBoundSecs = kLimitSecs + 5.0;
#endif
// A script that escapes the watch must fail the case, not hang it.
const char* const kCpuLimit = "ulimit -t 30";

const char* const kTimeLimit = "Time limit of 2s reached in the constraint file constraints/watched.lua";

// The example pool with the criteria quick_effective and "watched": the
// shipped size criterion followed by one line of script.
void WatchScript(E2eHarness& run, const std::string& line) {
    run.CopyRunTimeFiles();
    run.CopyFromSource("examples/example_pool.json");
    run.WriteFile("constraints/watched.lua", run.ReadFile("constraints/size.lua") + line + "\n");
    run.EditFile("config/app_config.json", {{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:watched\""}});
}

// Runs the example pool with the watched script under the limit of
// kLimitSecs; the run must end within kBoundSecs.
RunResult RunUnderTheLimit(E2eHarness& run, const std::string& line) {
    WatchScript(run, line);
    run.EditFile("config/app_config.json", {{"\"max_run_time_secs\": 0", "\"max_run_time_secs\": 2"}});
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = run.Run({"-i", "examples/example_pool.json"}, kCpuLimit);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LE(elapsed.count(), kBoundSecs);
    return result;
}

TEST(ScriptWatch, AScriptEndsWithinTheRunsLimit) {
    const struct {
        const char* name;
        const char* script;  // one line after the shipped size criterion
        const char* error;   // on standard error
        const char* record;  // in the log, nullptr for none to look for
    } cases[] = {
        {"watch's registry entry deleted",
         "pcall(function() local r = debug.getregistry() for k in pairs(r) do r[k] = nil end end) "
         "while true do end",
         kTimeLimit, nullptr},
        {"finalizer that loops", "setmetatable({}, {__gc = function() while true do end end}) collectgarbage()",
         "Problems loading a constraint configuration file", "a __gc finalizer is not available to a constraint file"},
        {"finalizer given under pcall",
         "pcall(setmetatable, {}, {__gc = function() while true do end end}) collectgarbage() while true do end",
         kTimeLimit, nullptr},
        {"finalizer through debug.setmetatable",
         "pcall(debug.setmetatable, {}, {__gc = function() while true do end end}) collectgarbage() "
         "while true do end",
         kTimeLimit, nullptr},
        {"file handle's finalizer replaced",
         "pcall(function() getmetatable(io.stdout).__gc = function() while true do end end end) "
         "pcall(function() io.stdout.__index.__gc = function() while true do end end end) "
         "io.open('/dev/null') collectgarbage() while true do end",
         kTimeLimit, nullptr},
        {"__finalize of a bound class",
         "pcall(function() function CycleEntry:__finalize() while true do end end end) "
         "function objective(c, n) c:GetCycle(0) collectgarbage() while true do end end "
         "function cycle_coeff(e) CycleEntry(e) collectgarbage() while true do end end",
         kTimeLimit, nullptr},
        {"finalizer of a luabind iterator replaced",
         "function objective(c, n) pcall(function() local _, range = debug.getupvalue(c:WhatCycles(), 1) "
         "getmetatable(range).__gc = function() while true do end end end) collectgarbage() while true do end end",
         kTimeLimit, nullptr},
        {"__finalize of a class written in Lua",
         "pcall(function() class 'C' function C:__finalize() while true do end end C() end) collectgarbage() "
         "while true do end",
         kTimeLimit, nullptr},
        {"message handler that loops", "xpcall(function() while true do end end, function() while true do end end)",
         kTimeLimit, nullptr},
        {"Lua's own debug library loaded again",
         "pcall(function() package.loadlib('liblua5.2.so.0', 'luaopen_debug')().sethook() end) while true do end",
         kTimeLimit, nullptr},
        // The debug library holds only what looks: nothing can overwrite a
        // slot of a C function's frame (xpcall's handler, sort's arguments).
        {"xpcall's handler overwritten",
         "xpcall(function() pcall(debug.setlocal, 2, 1, function() while true do end end) while true do end end, "
         "print)",
         kTimeLimit, nullptr},
        {"a local of sort's frame overwritten",
         "table.sort({3, 1, 2}, function(a, b) debug.setlocal(2, 1, 42) return a < b end)",
         "Problems loading a constraint configuration file", "attempt to call field 'setlocal' (a nil value)"},
        // Each step one call of about 50 ms: the clock is looked at every few
        // thousand instructions, and the alarm wakes the watch at the limit.
        {"long library calls", "local s = string.rep('a', 2^23) while true do local u = s:gsub('a', 'b') end",
         kTimeLimit, nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        E2eHarness run;
        const RunResult result = RunUnderTheLimit(run, test.script);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, HasSubstr(test.error));
        if (test.record != nullptr) {
            std::string log;
            for (const auto& record : run.LogRecords()) log += record + "\n";
            EXPECT_THAT(log, HasSubstr(test.record));
        }
    }
}

// A command the script starts ends at the limit, and the script stops with
// the time-limit error; nothing of the command is left.  The command notes
// its process group (its shell's id) first, and lasts far beyond the bound.
TEST(ScriptWatch, ACommandTheScriptStartsEndsAtTheLimit) {
    const std::string command = "echo $$ > group; sleep " + std::to_string(static_cast<int>(kBoundSecs) + 8);
    const struct {
        const char* name;
        std::string script;  // one line after the shipped size criterion
    } cases[] = {
        {"os.execute", "os.execute('" + command + "')"},
        {"io.popen", "io.popen('" + command + "; echo done'):read('*a')"},
        // Blocked on a full pipe: the write fails once the command ends.
        {"io.popen written to", "io.popen('" + command + "', 'w'):write(string.rep('x', 2^20))"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        E2eHarness run;
        const RunResult result = RunUnderTheLimit(run, test.script);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, HasSubstr(kTimeLimit));
        EXPECT_THAT(run.LogRecords(), Contains(AllOf(HasSubstr(" : ERROR : "), HasSubstr(kTimeLimit))));
        ASSERT_TRUE(run.Exists("group")) << "the command did not start";
        const pid_t group = std::stoi(run.ReadFile("group"));
        EXPECT_TRUE(GroupEnds(group)) << LiveInGroup(group) << " process(es) left in group " << group;
        kill(-group, SIGKILL);
    }
}

// A command whose stream the script leaves open is not waited for: the run
// goes on, and the commands still running end with it, however it ends.
// Each command notes its shell's id and its child's, and says so on its
// output, which the script reads before it goes on; it would note its own
// end when it ended by itself, long after any run of these has ended.
TEST(ScriptWatch, TheCommandsAScriptLeavesOpenEndWithTheRun) {
    const std::string command = "sleep " + std::to_string(static_cast<int>(kBoundSecs) + 8) +
                                " & echo $$ $! >> pids; echo noted; wait; echo $$ >> ended";
    const std::string open = "local f = io.popen('" + command + "') f:read('*l') ";
    const std::string inObjective = "local o = objective function objective(c, n) " + open;
    const struct {
        const char* name;
        std::string script;  // one line after the shipped size criterion
        bool limit;          // under the limit of kLimitSecs
        int exitStatus;
        const char* error;  // on standard error; nullptr: none
    } cases[] = {
        {"in objective", inObjective + "return o(c, n) end", false, 0, nullptr},
        {"at chunk level", open, false, 0, nullptr},
        {"in description", "function description() " + open + "return 'left open' end", false, 0, nullptr},
        {"the run ends by an error", inObjective + "error('the objective fails') end", false, 1,
         "Problems when calling the function objective"},
        {"the run ends by os.exit", inObjective + "os.exit(3) end", false, 1, "called os.exit"},
        {"the run ends at the limit", inObjective + "while true do end end", true, 1, kTimeLimit},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        E2eHarness run;
        RunResult result;
        if (test.limit) {
            result = RunUnderTheLimit(run, test.script);
        } else {
            WatchScript(run, test.script);
            result = run.Run({"-i", "examples/example_pool.json"}, kCpuLimit);
        }
        EXPECT_EQ(result.exitStatus, test.exitStatus) << result.err;
        if (test.error != nullptr) {
            EXPECT_THAT(result.err, HasSubstr(test.error));
        } else {
            EXPECT_THAT(result.out, HasSubstr("</kidney_exchange>"));  // the report, whole
        }
        ASSERT_TRUE(run.Exists("pids")) << "no command started";
        const std::vector<pid_t> pids = PidsIn(run.ReadFile("pids"));
        EXPECT_FALSE(run.Exists("ended")) << "the run waited for a command: " << run.ReadFile("ended");
        EXPECT_TRUE(ProcessesEnd(pids)) << RunningOf(pids) << " of the commands' " << pids.size()
                                        << " processes left running";
        EndProcesses(pids);
    }
}

// A write to a command that has ended is an error the script sees, as Lua
// gives it with SIGPIPE ignored, and the run goes on: the command ends at
// once, and the write, more than a pipe holds, fails once it has.
TEST(ScriptWatch, AWriteToACommandThatEndedIsAnErrorTheScriptSees) {
    E2eHarness run;
    WatchScript(run,
                "local f = io.popen('exit 0', 'w') local ok, message, code = f:write(string.rep('x', 2^20)) "
                "assert(ok == nil and message == 'Broken pipe' and code == 32, tostring(message)) "
                "assert(f:close())");
    const RunResult result = run.Run({"-i", "examples/example_pool.json"}, kCpuLimit);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("</kidney_exchange>"));
}

// Memory capped for the process: a script that fills it ends the run with
// the message, whether it fails itself or catches every failure and leaves
// the next interpreter state without memory to be set up.
TEST(ScriptWatch, AScriptThatFillsTheMemoryEndsTheRunAsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
    const struct {
        const char* name;
        const char* script;  // one line after the shipped size criterion
    } cases[] = {
        {"a table of 10 MB strings",
         "local piece = string.rep('x', 2^20) local t = {} for i = 1, 1e6 do t[i] = string.rep(piece, 10) .. i end"},
        // Down to 4 KB pieces: what is left is too little for the next state.
        {"failures caught",
         "filled = {} local size = 2^24 while size >= 4096 do local ok = pcall(function() "
         "filled[#filled + 1] = string.rep('x', size - 8) .. #filled end) if not ok then size = size / 2 end end"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        E2eHarness run;
        WatchScript(run, test.script);
        const RunResult result = run.Run({"-i", "examples/example_pool.json"}, "ulimit -v 400000 && ulimit -t 60");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "The application encountered a problem: \n\tThe run ran out of memory\n");
    }
#endif
}

}  // namespace
