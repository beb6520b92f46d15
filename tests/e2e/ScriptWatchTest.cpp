// A criterion script cannot outlive the run's time limit: neither by taking
// the watch away nor by looping where the watch's hook does not run
// (finalizers, message handlers).  What cannot be watched is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "E2eHarness.h"

namespace {

using ::testing::HasSubstr;

constexpr int kLimitSecs = 2;
// The limit holds within 2 s (10% of so short a limit is less).
constexpr double kBoundSecs = kLimitSecs + 2.0;
// A script that escapes the watch must fail the case, not hang it.
const char* const kCpuLimit = "ulimit -t 30";

const char* const kTimeLimit = "Time limit of 2s reached in the constraint file constraints/watched.lua";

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
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.CopyFromSource("examples/example_pool.json");
        run.WriteFile("constraints/watched.lua", run.ReadFile("constraints/size.lua") + test.script + "\n");
        run.EditFile("config/app_config.json", {{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:watched\""},
                                                {"\"max_run_time_secs\": 0", "\"max_run_time_secs\": 2"}});
        const auto start = std::chrono::steady_clock::now();
        const RunResult result = run.Run({"-i", "examples/example_pool.json"}, kCpuLimit);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, HasSubstr(test.error));
        EXPECT_LE(elapsed.count(), kBoundSecs);
        if (test.record != nullptr) {
            std::string log;
            for (const auto& record : run.LogRecords()) log += record + "\n";
            EXPECT_THAT(log, HasSubstr(test.record));
        }
    }
}

}  // namespace
