#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cycles/AllCyclesList.h"
#include "frame/CommandGroups.h"
#include "frame/CustomTimer.h"
#include "frame/KidneyException.h"
#include "LuaExecutor.h"
#include "model/ProblemInfo.h"
#include "test_support/ProcessGroups.h"
#include "ResultHolder.h"
#include "ScriptTestSupport.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

// Every function of the protocol, answering from its arguments so that the
// test sees what reached the script.
const char* kFullScript = R"(
function op() return KidneyConstraint.LEQ end
function description() return "Keep it short" end
function sense() return IPObjective.MIN end
function all_integers() return true end
function cycle_coeff(c) return c:Id() * 10 + c:Size() end
function alt_coeff(i) return i + 0.5 end
function objective(cycles, n)
  local t = {}
  for i = 0, cycles:TotalNumberOfCycles() - 1 do t[#t + 1] = cycle_coeff(cycles:GetCycle(i)) end
  for i = 1, n do t[#t + 1] = -i end
  return t
end
function bound(h)
  local s = 0
  for c in h:ResultItor() do s = s + c:Size() end
  return s + 100 * h:NumUnusedAltruistics()
end
function limit(info) return info:MaxCycleSize() * 1000 + info:AltruisticChainLength() * 100 + info:MaxCycleWeight() end
function dual(store) return store:LastUnusedAltruistics() + 0.25 end
)";

class LuaExecutorTest : public ScriptTest {
protected:
    // A loaded executor running the given script text.
    LuaExecutor& Loaded(const std::string& text, const std::string& name = "criterion.lua") {
        path_ = WriteFile(name, text);
        executor_.Load(path_);
        return executor_;
    }

    // Expects op to raise the given text and the log to hold the record.
    void ExpectFailure(const std::function<void()>& op, const std::string& error, const std::string& record) {
        try {
            op();
            ADD_FAILURE() << "no error raised; expected: " << error;
        } catch (const KidneyException& e) {
            EXPECT_EQ(error, e.what());
        }
        EXPECT_THAT(LogText(), HasSubstr(" : ERROR : ")) << record;
        EXPECT_THAT(LogText(), HasSubstr(record));
    }

    // Two two-cycles and a three-cycle added before them.
    static void AddThreeCycles(AllCyclesList& cycles) {
        cycles.AddCycle(MakeEntry(3, {{4, 40}, {5, 50}, {6, 60}}));
        cycles.AddCycle(MakeEntry(1, {{1, 10}, {2, 20}}));
        cycles.AddCycle(MakeEntry(2, {{3, 30}, {7, 70}}));
    }

    LuaExecutor executor_;
    std::string path_;
};

TEST_F(LuaExecutorTest, AnswersEveryOperationOfTheProtocol) {
    LuaExecutor& lua = Loaded(kFullScript);
    EXPECT_TRUE(lua.IsLoaded());
    EXPECT_EQ("lua", lua.Extension());
    EXPECT_EQ(KidneyConstraint::LEQ, lua.Op());
    EXPECT_EQ("Keep it short", lua.Description());
    EXPECT_EQ(IPObjective::MIN, lua.Sense());
    EXPECT_TRUE(lua.AllIntegers());
    EXPECT_EQ(73.0, lua.CycleCoeff(MakeEntry(7, {{1, 10}, {2, 20}, {3, 30}})));
    EXPECT_EQ(4.5, lua.AltCoeff(4));

    ProblemInfo info;
    info.SetMaxCycleSize(3);
    info.SetAltruisticChainLength(2);
    info.SetMaxCycleWeight(0.5);
    EXPECT_EQ(3200.5, lua.Limit(info));

    ResultHolder holder;
    holder.SetResult(MakeList({MakeEntry(1, {{1, 10}, {2, 20}}), MakeEntry(2, {{3, 30}, {4, 40}, {5, 50}})}));
    holder.SetNumUnusedAltruistics(4);
    EXPECT_EQ(405.0, lua.Bound(holder));

    auto store = std::make_shared<FakeDataStore>();
    store->SetLastResult(holder.Result());
    store->SetLastUnusedAltruistics(4);
    EXPECT_EQ(405.0, lua.Primal(store));  // "bound" of the store's last result
    EXPECT_EQ(4.25, lua.Dual(store));

    AllCyclesList cycles;
    AddThreeCycles(cycles);
    int nonZeros = -1;
    auto values = lua.Objective(&cycles, 2, &nonZeros);
    // GetCycle order: the two-cycles in the order added, then the three-cycle.
    EXPECT_EQ((std::vector<double>{12, 22, 33, -1, -2}), std::vector<double>(values.get(), values.get() + 5));
    EXPECT_EQ(5, nonZeros);
    EXPECT_EQ("", LogText());
}

// Each result type accepts only its own kind of value (see LuaExecutor.h).
TEST_F(LuaExecutorTest, ConvertsResultsByTheProtocolRules) {
    struct Case {
        const char* script;
        std::function<void(LuaExecutor&)> check;
    };
    const std::string opFailure = "Error when getting op type from constraint file. Check the log.";
    const std::string descriptionFailure = "Error when getting description from constraint file. Check the log.";
    const std::string boundFailure = "Error when getting bound from constraint file. Check the log.";
    const std::string integersFailure = "Error when getting all_integers from constraint file. Check the log.";
    auto raises = [](std::function<void(LuaExecutor&)> call, std::string text) {
        return [call, text](LuaExecutor& lua) {
            try {
                call(lua);
                ADD_FAILURE() << "no error raised; expected: " << text;
            } catch (const KidneyException& e) {
                EXPECT_EQ(text, e.what());
            }
        };
    };
    auto op = [](LuaExecutor& lua) { (void)lua.Op(); };
    auto description = [](LuaExecutor& lua) { (void)lua.Description(); };
    auto bound = [](LuaExecutor& lua) { (void)lua.Bound(ResultHolder()); };
    auto integers = [](LuaExecutor& lua) { (void)lua.AllIntegers(); };
    const std::vector<Case> cases = {
        {"function op() return '1' end", [](LuaExecutor& l) { EXPECT_EQ(KidneyConstraint::LEQ, l.Op()); }},
        {"function op() return 1.9 end", [](LuaExecutor& l) { EXPECT_EQ(KidneyConstraint::LEQ, l.Op()); }},
        {"function op() return -0.7 end", [](LuaExecutor& l) { EXPECT_EQ(KidneyConstraint::GEQ, l.Op()); }},
        {"function op() return 7 end", [](LuaExecutor& l) { EXPECT_EQ(7, static_cast<int>(l.Op())); }},
        {"function sense() return ' 1 ' end", [](LuaExecutor& l) { EXPECT_EQ(IPObjective::MAX, l.Sense()); }},
        {"function op() return true end", raises(op, opFailure)},
        {"function op() return 'GEQ' end", raises(op, opFailure)},
        {"function op() return 0/0 end", raises(op, opFailure)},
        {"function op() return 1e12 end", raises(op, opFailure)},
        {"function description() return '5' end", [](LuaExecutor& l) { EXPECT_EQ("5", l.Description()); }},
        {"function description() return 'a\\0b' end",
         [](LuaExecutor& l) { EXPECT_EQ(std::string("a\0b", 3), l.Description()); }},
        {"function description() return 5 end", raises(description, descriptionFailure)},
        {"function bound() return '3' end", raises(bound, boundFailure)},
        {"function bound() end", raises(bound, boundFailure)},
        {"function bound() return 1, 'ignored' end", [](LuaExecutor& l) { EXPECT_EQ(1.0, l.Bound(ResultHolder())); }},
        {"function all_integers() return false end", [](LuaExecutor& l) { EXPECT_FALSE(l.AllIntegers()); }},
        {"function all_integers() return 1 end", raises(integers, integersFailure)},
        {"function all_integers() return nil end", raises(integers, integersFailure)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        LuaExecutor lua;
        lua.Load(WriteFile("convert.lua", c.script));
        c.check(lua);
    }
    // A cast failure is written like any failing call: file and cause.
    EXPECT_THAT(LogText(), HasSubstr("Error when getting op type from lua file " + (dir_ / "convert.lua").string() +
                                     ": unable to make cast: number expected, got boolean"));
    EXPECT_THAT(LogText(), HasSubstr("Error when getting description from lua file " + (dir_ / "convert.lua").string() +
                                     ": unable to make cast: string expected, got number"));
}

// A script without any function: every operation writes its record and
// raises its text.
TEST_F(LuaExecutorTest, ReportsEveryMissingFunctionWithItsOwnTexts) {
    LuaExecutor& lua = Loaded("-- defines nothing\n", "empty.lua");
    const std::string in = " from lua file " + path_ + ": attempt to call a nil value";
    AllCyclesList cycles;
    struct Case {
        std::function<void()> call;
        std::string error;
        std::string record;
    };
    const std::vector<Case> cases = {
        {[&] { (void)lua.Op(); }, "Error when getting op type from constraint file. Check the log.",
         "Error when getting op type" + in},
        {[&] { (void)lua.Description(); }, "Error when getting description from constraint file. Check the log.",
         "Error when getting description" + in},
        {[&] { (void)lua.Sense(); }, "Error when getting objective sense from constraint file. Check the log.",
         "Error when getting objective sense" + in},
        {[&] { (void)lua.AltCoeff(3); },
         "Error when getting altruistic coefficient from constraint file. Check the log.",
         "Error when getting coefficient for altruistic donor 3" + in},
        {[&] {
             (void)lua.CycleCoeff(MakeEntry(7, {{1, 10}, {2, 20}}));
         },
         "Error when getting cycle coefficient from constraint file. Check the log.",
         "Error when getting coefficient for cycle 7" + in},
        {[&] { (void)lua.Bound(ResultHolder()); }, "Error when getting bound from constraint file. Check the log.",
         "Error when getting bound" + in},
        {[&] { (void)lua.Limit(ProblemInfo()); }, "Error when getting limit from constraint file. Check the log.",
         "Error when getting limit" + in},
        {[&] { (void)lua.AllIntegers(); }, "Error when getting all_integers from constraint file. Check the log.",
         "Error when getting all_integers" + in},
        {[&] { (void)lua.Primal(std::make_shared<FakeDataStore>()); },
         "Error when getting primal from constraint file. Check the log.", "Error when getting primal" + in},
        {[&] { (void)lua.Dual(std::make_shared<FakeDataStore>()); },
         "Error when getting dual from constraint file. Check the log.", "Error when getting dual" + in},
        {[&] { (void)lua.Objective(&cycles, 0, nullptr); },
         "Problems when calling the function objective in the constraint file. See log for error.",
         "Problems calling function 'objective'. \tError: attempt to call a nil value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        ExpectFailure(c.call, c.error, c.record);
    }
}

TEST_F(LuaExecutorTest, ReportsErrorsRaisedByTheScriptAndKeepsTheStateUsable) {
    LuaExecutor& lua = Loaded(R"(
op = 0
function bound() error("no result for me") end
function dual() error({}) end
function cycle_coeff(c) return c:GetDonorFor(99) end
function description() return "still here" end
)");
    ExpectFailure([&] { (void)lua.Op(); }, "Error when getting op type from constraint file. Check the log.",
                  "Error when getting op type from lua file " + path_ + ": attempt to call a number value");
    ExpectFailure([&] { (void)lua.Bound(ResultHolder()); },
                  "Error when getting bound from constraint file. Check the log.", "no result for me");
    // A registered operation's error reaches the record with its text.
    ExpectFailure(
        [&] {
            (void)lua.CycleCoeff(MakeEntry(5, {{1, 10}, {2, 20}}));
        },
        "Error when getting cycle coefficient from constraint file. Check the log.",
        "std::exception: 'Person 99 does not appear in this cycle so has no donor'");
    // An error value that is not text is named by its type.
    ExpectFailure([&] { (void)lua.Dual(std::make_shared<FakeDataStore>()); },
                  "Error when getting dual from constraint file. Check the log.",
                  "Error when getting dual from lua file " + path_ + ": table");
    EXPECT_THAT(LogText(), EndsWith("Error when getting dual from lua file " + path_ + ": table"));
    EXPECT_EQ("still here", lua.Description());
}

// The record's message of an error value that is not a string or a number:
// what its __tostring gives, when that is a string, else its type.  A
// __tostring that fails is not asked again about its own error.
TEST_F(LuaExecutorTest, NamesAnErrorValueByItsTostringOrItsType) {
    const std::string described =
        "local described = setmetatable({}, {__tostring = function() return 'described' end})\n";
    const struct {
        const char* name;
        std::string raise;  // statements of a function that raises
        const char* message;
    } cases[] = {
        {"table", "error({})", "table"},
        {"nil", "error(nil)", "nil"},
        {"nothing", "error()", "nil"},
        {"boolean", "error(false)", "boolean"},
        {"function", "error(print)", "function"},
        {"coroutine", "error(coroutine.create(print))", "thread"},
        {"number", "error(2.5, 0)", "2.5"},
        {"__tostring", described + "error(described)", "described"},
        {"__tostring that raises", "error(setmetatable({}, {__tostring = function() error('again') end}))", "table"},
        {"__tostring that raises a described value",
         described + "error(setmetatable({}, {__tostring = function() error(described) end}))", "table"},
        {"__tostring that gives a number", "error(setmetatable({}, {__tostring = function() return 7 end}))", "table"},
        {"__tostring that gives a table", "error(setmetatable({}, {__tostring = function() return {} end}))", "table"},
        {"__tostring that is no function", "error(setmetatable({}, {__tostring = 'text'}))", "table"},
        {"out of a wrapped coroutine", described + "coroutine.wrap(function() error(described) end)()", "described"},
        {"out of xpcall's handler",
         described + "error(select(2, xpcall(function() error('inner') end, function() return described end)))",
         "described"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LuaExecutor& lua = Loaded("function dual()\n" + c.raise + "\nend\n");
        ExpectFailure([&] { (void)lua.Dual(std::make_shared<FakeDataStore>()); },
                      "Error when getting dual from constraint file. Check the log.",
                      "Error when getting dual from lua file " + path_ + ": " + c.message);
        EXPECT_THAT(LogText(), EndsWith(path_ + ": " + c.message));
        // Loading the chunk and the protocol's other calls name it the same.
        LuaExecutor chunk;
        ExpectFailure([&] { chunk.Load(WriteFile("chunk.lua", c.raise)); },
                      "Problems loading a constraint configuration file",
                      "Problems loading/running constraint config file " + (dir_ / "chunk.lua").string() +
                          ". Error: " + c.message);
        EXPECT_THAT(LogText(), EndsWith(". Error: " + std::string(c.message)));
    }
}

// A script that guards its globals (strict mode) makes a missing function
// an error of the script, not a failure of the process.
TEST_F(LuaExecutorTest, ReportsAMissingFunctionUnderAGlobalsGuard) {
    LuaExecutor& lua = Loaded(R"(
function description() return "strict" end
setmetatable(_G, {__index = function(_, name) error("undefined global " .. name, 2) end})
)");
    EXPECT_EQ("strict", lua.Description());
    ExpectFailure([&] { (void)lua.Dual(std::make_shared<FakeDataStore>()); },
                  "Error when getting dual from constraint file. Check the log.", "undefined global dual");
}

TEST_F(LuaExecutorTest, ReportsFilesThatCannotBeLoadedOrRun) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: the file does not exist
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing.lua", nullptr, "cannot open"},
        {"broken.lua", "function op()\n  return = 1\nend\n", "broken.lua:2:"},
        {"failing.lua", "local x = nil\nerror('chunk failed')\n", "chunk failed"},
        {"calling.lua", "undefined_function()\n", "attempt to call global 'undefined_function'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.text ? WriteFile(c.name, c.text) : (dir_ / c.name).string();
        LuaExecutor lua;
        ExpectFailure([&] { lua.Load(path); }, "Problems loading a constraint configuration file",
                      "Problems loading/running constraint config file " + path + ". Error: ");
        EXPECT_THAT(LogText(), HasSubstr(c.message));
        EXPECT_FALSE(lua.IsLoaded());
    }
}

TEST_F(LuaExecutorTest, ReportsCallsWithoutAnInterpreterState) {
    LuaExecutor never;
    ExpectFailure([&] { (void)never.Op(); }, "Error when getting op type from constraint file. Check the log.",
                  "Error when getting op type from lua file : no script is loaded");

    LuaExecutor& lua = Loaded(kFullScript);
    lua.Close();
    EXPECT_TRUE(lua.IsLoaded());  // the flag survives Close
    lua.Close();                  // a second Close does nothing
    AllCyclesList cycles;
    ExpectFailure([&] { (void)lua.Objective(&cycles, 1, nullptr); },
                  "Problems when calling the function objective in the constraint file. See log for error.",
                  "Problems calling function 'objective'. \tError: no script is loaded");
    ExpectFailure([&] { (void)lua.Description(); },
                  "Error when getting description from constraint file. Check the log.",
                  "Error when getting description from lua file " + path_ + ": no script is loaded");
}

TEST_F(LuaExecutorTest, ClonesAreIndependentExecutors) {
    LuaExecutor& lua = Loaded(R"(
calls = 0
function bound() calls = calls + 1 return calls end
)");
    EXPECT_EQ(1.0, lua.Bound(ResultHolder()));
    EXPECT_EQ(2.0, lua.Bound(ResultHolder()));

    auto clone = lua.Clone();
    ASSERT_TRUE(std::dynamic_pointer_cast<LuaExecutor>(clone));
    EXPECT_FALSE(clone->IsLoaded());
    EXPECT_EQ("", std::dynamic_pointer_cast<LuaExecutor>(clone)->Path());
    EXPECT_THROW((void)clone->Bound(ResultHolder()), KidneyException);

    clone->Load(path_);  // the chunk runs again, in a state of its own
    EXPECT_EQ(1.0, clone->Bound(ResultHolder()));
    lua.Close();
    EXPECT_EQ(2.0, clone->Bound(ResultHolder()));

    lua.Load(path_);  // a new load starts from a fresh state
    EXPECT_EQ(1.0, lua.Bound(ResultHolder()));
    EXPECT_EQ(2.0, lua.Bound(ResultHolder()));
    lua.Load(path_);  // also without Close: the old state is closed
    EXPECT_EQ(1.0, lua.Bound(ResultHolder()));
}

TEST_F(LuaExecutorTest, ObjectiveFillsOneValuePerColumn) {
    struct Case {
        const char* table;
        std::vector<double> values;  // five columns: three cycles, two altruistic donors
        int nonZeros;
    };
    const std::vector<Case> cases = {
        {"{1, 2, 3, 4, 5}", {1, 2, 3, 4, 5}, 5},
        {"{0, 2, 0, -1}", {0, 2, 0, -1, 0}, 2},  // fewer values: the rest stays 0
        {"{}", {0, 0, 0, 0, 0}, 0},
        {"{-0.0, 0/0, 0}", {0, NAN, 0, 0, 0}, 1},  // NaN counts as non-zero, -0 does not
    };
    AllCyclesList cycles;
    AddThreeCycles(cycles);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        LuaExecutor lua;
        lua.Load(WriteFile("objective.lua", std::string("function objective() return ") + c.table + " end"));
        int nonZeros = -1;
        auto values = lua.Objective(&cycles, 2, &nonZeros);
        for (size_t i = 0; i < c.values.size(); ++i) {
            if (std::isnan(c.values[i])) {
                EXPECT_TRUE(std::isnan(values[i])) << i;
            } else {
                EXPECT_EQ(c.values[i], values[i]) << i;
            }
        }
        EXPECT_EQ(c.nonZeros, nonZeros);
    }
}

TEST_F(LuaExecutorTest, ObjectiveRefusesTooManyValuesAndValuesOfTheWrongType) {
    AllCyclesList cycles;
    AddThreeCycles(cycles);
    const std::string objectiveFailure =
        "Problems when calling the function objective in the constraint file. See log for error.";
    const std::string path = WriteFile("objective.lua", R"(
function objective(cycles, n)
  if n == 3 then return {1, 2, 3, 4, 5, 6} end
  if n == 4 then return 17 end
  return {1, "2"}
end)");
    LuaExecutor lua;
    lua.Load(path);
    ExpectFailure([&] { (void)lua.Objective(&cycles, 2, nullptr); }, objectiveFailure,
                  "Problems calling function 'objective'. \tError: unable to make cast: number expected, got string");
    ExpectFailure([&] { (void)lua.Objective(&cycles, 4, nullptr); }, objectiveFailure,
                  "Problems calling function 'objective'. \tError: unable to make cast: table expected, got number");
    // Six values for six columns are fine; the same six for five are not.
    EXPECT_NO_THROW((void)lua.Objective(&cycles, 3, nullptr));
    ExpectFailure(
        [&] {
            AllCyclesList two;
            two.AddCycle(MakeEntry(1, {{1, 10}, {2, 20}}));
            two.AddCycle(MakeEntry(2, {{3, 30}, {4, 40}}));
            (void)lua.Objective(&two, 3, nullptr);
        },
        "There appears one of the constraint files expects there to be more columns than there are.",
        "Expected a maximum of 5 in an objective returned from the constraint file " + path);
}

// Lua does not verify precompiled chunks: the script file and every chunk it
// loads must be source.  The precompiled file is no valid chunk beyond its
// signature, which Lua would trust if it read it.
TEST_F(LuaExecutorTest, LoadsLuaSourceOnly) {
    const std::string binary =
        WriteFile("binary.luac", std::string("\x1bLua\x52\x00\x01\x04\x08\x04\x08\x00") + std::string(64, '\x7f'));
    {
        LuaExecutor lua;
        const std::string refused =
            "The constraint file " + binary + " is a precompiled chunk: only Lua source is loaded";
        ExpectFailure([&] { lua.Load(binary); }, refused, refused);
        EXPECT_FALSE(lua.IsLoaded());
    }
    WriteFile("module.lua", "return {answer = 42}");
    const struct {
        const char* name;
        const char* load;  // an expression whose value the script reports
        const char* expected;
    } cases[] = {
        {"load, mode b", "select(2, load(string.dump(function() end), 'd', 'b'))",
         "attempt to load a binary chunk (mode is 't')"},
        {"load from a reader",
         "select(2, load(coroutine.wrap(function() coroutine.yield(string.dump(function() end)) end)))",
         "attempt to load a binary chunk (mode is 't')"},
        {"loadstring", "select(2, loadstring(string.dump(function() end)))",
         "attempt to load a binary chunk (mode is 't')"},
        {"loadfile, mode b", "select(2, loadfile(binary, 'b'))", "attempt to load a binary chunk (mode is 't')"},
        {"dofile", "select(2, pcall(dofile, binary))", "attempt to load a binary chunk (mode is 't')"},
        {"require", "select(2, pcall(require, 'binary'))", "attempt to load a binary chunk (mode is 't')"},
        // Source still loads, with its environment where one is given.
        {"load source with env", "load('return x', 's', 't', {x = 'from env'})()", "from env"},
        {"loadfile source", "tostring(loadfile(dir .. 'module.lua')().answer)", "42"},
        {"dofile source", "tostring(dofile(dir .. 'module.lua').answer)", "42"},
        {"require source", "tostring(require('module').answer)", "42"},
    };
    const std::string dir = dir_.string() + "/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LuaExecutor& lua = Loaded("binary = '" + binary + "' dir = '" + dir + "'\n" +
                                  "package.path = dir .. '?.lua;' .. dir .. '?.luac'\n" +
                                  "function description() return " + c.load + " end\n");
        EXPECT_THAT(lua.Description(), HasSubstr(c.expected));
    }
}

// A loop whose every step is one long library call (about 50 ms here).
#define LONG_CALLS "local s = string.rep('a', 2^23) while true do local u = s:gsub('a', 'b') end"

// How late a stopped script may end, past its deadline.  The watch stops it
// within a second on an idle machine (one library call that outlasts the
// deadline runs to its end); the bound is far above that, so that a busy
// machine and the sanitizer's build (many times slower at the long string
// calls below) meet it, and far below the time an unwatched script runs.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds kLateness{30};
#else
constexpr std::chrono::seconds kLateness{5};
#endif

// A script is stopped soon after the deadline, wherever it is and whatever
// it calls: the hook that looks at the clock every few thousand
// instructions is woken by an alarm when the deadline comes.  Neither a
// coroutine nor a message handler (which Lua runs with the hook off) takes
// it out of the watch.
TEST_F(LuaExecutorTest, StopsSoonAfterTheDeadlineWhateverTheScriptCalls) {
    const struct {
        const char* name;
        const char* body;
        const char* setUp = "";  // run by the chunk, before the time counts
    } cases[] = {
        {"long calls", LONG_CALLS},
        {"long calls in a coroutine", "coroutine.wrap(function() " LONG_CALLS " end)()"},
        {"long calls in a coroutine's coroutine", "local inner = coroutine.create(function() " LONG_CALLS " end) "
                                                  "coroutine.wrap(function() coroutine.resume(inner) end)()"},
        // One long instruction: two strings equal but for their address.
        {"long comparisons", "while true do local e = a == b end",
         "a, b = string.rep('a', 2^25 - 1) .. 'a', string.rep('a', 2^25)"},
        // The debug functions that could overwrite the handler in xpcall's
        // frame are not there: the setlocal is refused, the loop runs.
        {"xpcall's handler overwritten",
         "xpcall(function() pcall(debug.setlocal, 2, 1, function() while true do end end) while true do end end, "
         "print)"},
        {"loop in the __tostring that a C message handler calls",
         "getmetatable('').__tostring = function() while true do end end "
         "xpcall(function() while true do end end, print)"},
        // Run by the engine for the record of the error.
        {"loop in the __tostring of an error value",
         "error(setmetatable({}, {__tostring = function() while true do end end}))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chunk has time to spare: one long call (the set-up's) runs to
        // its end, however slow the machine.
        auto timer = std::make_shared<CustomTimer>(1000, static_cast<int64_t>(std::time(nullptr)));
        executor_.SetTimer(timer);
        LuaExecutor& lua = Loaded(std::string(c.setUp) + "\nfunction description() " + c.body + " end\n");
        // The call's time is up at the next whole second of the system
        // clock, which time() may show a few milliseconds late.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        timer->limit = 1;
        timer->start = std::chrono::duration_cast<std::chrono::seconds>(now).count();
        const Deadline deadline = timer->GetDeadline();
        try {
            (void)lua.Description();
            ADD_FAILURE() << "the script was not stopped";
        } catch (const KidneyException& e) {
            EXPECT_EQ("Time limit of 1s reached in the constraint file " + path_, e.what());
        }
        EXPECT_LT(Deadline::Clock::now() - deadline.When(), kLateness);
    }
}

// os.exit in a coroutine stops its resumer at once; time that is up before
// the chunk runs stops the chunk.
TEST_F(LuaExecutorTest, NoScriptGetsOutOfTheWatch) {
    executor_.SetTimer(std::make_shared<CustomTimer>(1000, static_cast<int64_t>(std::time(nullptr))));
    LuaExecutor& exiting =
        Loaded("function description() coroutine.resume(coroutine.create(os.exit)) " LONG_CALLS " end\n");
    const auto start = std::chrono::steady_clock::now();
    try {
        (void)exiting.Description();
        ADD_FAILURE() << "the script was not stopped";
    } catch (const KidneyException& e) {
        EXPECT_EQ("The constraint file " + path_ + " called os.exit", e.what());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, kLateness);

    executor_.SetTimer(std::make_shared<CustomTimer>(1, static_cast<int64_t>(std::time(nullptr)) - 10));
    try {
        Loaded("function description() return 'loaded' end\n");
        ADD_FAILURE() << "the chunk was not stopped";
    } catch (const KidneyException& e) {
        EXPECT_EQ("Time limit of 1s reached in the constraint file " + path_, e.what());
    }
}

// How late a script waiting for a command may end, past its deadline: the
// alarm ends the command at once, and nothing slow runs after it (the
// sanitizer's build too).  The commands of the cases last far longer than
// the deadline and this bound together.
constexpr double kCommandLatenessSecs = 4.0;
#define LONG_COMMAND "sleep 8"

// Every place of the CommandGroups is free: no command is noted after it
// was waited for, or after it ended when the script left its stream open
// (the next closing of a state collects those).  emptyScript: a script
// without statements.
void ExpectEveryPlaceFree(const std::string& emptyScript) {
    LuaExecutor collecting;
    collecting.Load(emptyScript);
    collecting.Close();
    std::vector<int> taken;
    for (int place = CommandGroups::Reserve(); place >= 0; place = CommandGroups::Reserve()) taken.push_back(place);
    EXPECT_EQ(static_cast<std::size_t>(CommandGroups::kPlaces), taken.size());
    for (const int place : taken) CommandGroups::Free(place);
}

// A command a script starts ends at the run's deadline, the children of its
// shell with it, and the script stops with the time-limit error: whether it
// waits for the command or reads from it.  Each command first notes its
// process group (its shell's id) in a file.
TEST_F(LuaExecutorTest, EndsTheCommandsAScriptStartsAtTheDeadline) {
    const std::string groupFile = (dir_ / "group").string();
    const std::string noteGroup = "'echo $$ > " + groupFile + "; ";
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"os.execute", "os.execute(" + noteGroup + LONG_COMMAND "')"},
        {"os.execute of a shell with children",
         "os.execute(" + noteGroup + LONG_COMMAND " & " LONG_COMMAND " & wait')"},
        {"io.popen read", "io.popen(" + noteGroup + LONG_COMMAND "; echo done'):read('*a')"},
        {"io.popen closed", "io.popen(" + noteGroup + LONG_COMMAND "', 'w'):close()"},
        {"io.popen in a coroutine",
         "coroutine.wrap(function() io.popen(" + noteGroup + LONG_COMMAND "'):read('*a') end)()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(groupFile);
        auto timer = std::make_shared<CustomTimer>(1000, static_cast<int64_t>(std::time(nullptr)));
        executor_.SetTimer(timer);
        LuaExecutor& lua = Loaded("function description() " + c.body + " end\n");
        // Up at the second next whole second of the system clock: the shell
        // has more than a second to note its group.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        timer->limit = 2;
        timer->start = std::chrono::duration_cast<std::chrono::seconds>(now).count();
        const Deadline deadline = timer->GetDeadline();
        try {
            const std::string answer = lua.Description();
            ADD_FAILURE() << "not stopped; answered " << answer;
        } catch (const KidneyException& e) {
            EXPECT_EQ("Time limit of 2s reached in the constraint file " + path_, e.what());
        }
        EXPECT_LT(std::chrono::duration<double>(Deadline::Clock::now() - deadline.When()).count(),
                  kCommandLatenessSecs);
        executor_.Close();
        pid_t group = 0;
        ASSERT_TRUE(std::ifstream(groupFile) >> group) << "the command did not start";
        EXPECT_TRUE(GroupEnds(group)) << LiveInGroup(group) << " process(es) left in group " << group;
        ExpectEveryPlaceFree(WriteFile("empty.lua", ""));
    }
}

// A command that ends by itself answers as Lua's own, under a limit as well,
// and gives its place back.
TEST_F(LuaExecutorTest, CommandsThatEndInTimeAnswerAsLuasOwn) {
    executor_.SetTimer(std::make_shared<CustomTimer>(1000, static_cast<int64_t>(std::time(nullptr))));
    LuaExecutor& lua = Loaded(R"(
function description()
  local results = {}
  local function note(...) for i = 1, select('#', ...) do results[#results + 1] = tostring(select(i, ...)) end end
  note(os.execute('exit 3'))
  local f = io.popen('echo out; exit 4')
  note(f:read('*l'))
  note(f:close())
  local w = io.popen('cat > /dev/null', 'w')
  w:write('in')
  note(w:close())
  return table.concat(results, ' ')
end
)");
    EXPECT_EQ("nil exit 3 out nil exit 4 true exit 0", lua.Description());
    ExpectEveryPlaceFree(WriteFile("empty.lua", ""));
}

// The id a command noted in the file, once it is there (0 when it is not
// within the bound).
pid_t NotedPid(const std::filesystem::path& file) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        pid_t pid = 0;
        if (std::ifstream(file) >> pid) return pid;
        if (std::chrono::steady_clock::now() > until) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A stream the script leaves open, collected or closed with its state, is
// closed without waiting for its command, which runs on until it ends or the
// run ends it (CommandGroups::EndAll, as the program does once its run is
// over).  Each command notes its id (exec: the shell becomes the command)
// and lasts far longer than a closing that does not wait for it.
TEST_F(LuaExecutorTest, AStreamLeftOpenIsClosedWithoutWaitingForItsCommand) {
    const std::filesystem::path pidFile = dir_ / "pid";
    const std::string command = "'echo $$ > " + pidFile.string() + "; exec sleep 10'";
    const struct {
        const char* name;
        std::string script;
        bool described;  // whether description() is asked for before the close
    } cases[] = {
        {"at chunk level", "left = io.popen(" + command + ")\n", false},
        {"in a function", "function description() left = io.popen(" + command + ") return 'x' end\n", true},
        {"collected",
         "function description() local f = io.popen(" + command + ") f = nil collectgarbage() return 'x' end\n", true},
        // The pipe filled (64 KB), and one byte more in the stream's buffer:
        // closing writes what the pipe takes, and drops the rest.
        {"written to", "left = io.popen(" + command + ", 'w') left:write(string.rep('x', 2^16)) left:write('y')\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(pidFile);
        LuaExecutor& lua = Loaded(c.script);
        if (c.described) {
            EXPECT_EQ("x", lua.Description());
        }
        executor_.Close();
        const pid_t pid = NotedPid(pidFile);
        ASSERT_GT(pid, 0) << "the command did not start";
        EXPECT_TRUE(ProcessRunning(pid)) << "the command was waited for";
        CommandGroups::EndAll();
        EXPECT_TRUE(ProcessesEnd({pid})) << "the command was not ended";
        EndProcesses({pid});
        ExpectEveryPlaceFree(WriteFile("empty.lua", ""));
    }
}

// Once the process is ending by a signal (CommandGroups::EndAllForExit, which
// the signal's thread calls before it ends the process), a script gets no
// answer from its commands, which the ending ended, nor a new command: its
// thread waits for the end.  Each case runs in a child process, whose script
// runs on its main thread while another thread ends the commands as the
// signal's thread does, and ends the process a second later: far longer than
// a script takes to go on with a wrong answer, which would end the child.
TEST_F(LuaExecutorTest, OnceTheProcessIsEndingAScriptGetsNoAnswerFromItsCommands) {
    enum Outcome { kWaitedForTheEnd = 10, kAnswered, kFailed, kNoCommand, kNotLoaded };
    const struct {
        const char* name;
        std::string body;  // of description(); COMMAND notes that it runs, then lasts
        bool endingFirst;  // the process is ending before the script runs
    } cases[] = {
        {"io.popen read", "local f = io.popen(COMMAND) return 'read ' .. f:read('*a')", false},
        {"io.popen closed", "return 'closed ' .. tostring(io.popen(COMMAND, 'w'):close())", false},
        {"io.popen written to", "return 'written ' .. tostring(io.popen(COMMAND, 'w'):write(string.rep('x', 2^20)))",
         false},
        {"os.execute", "return 'executed ' .. tostring(os.execute(COMMAND))", false},
        {"io.popen started", "return 'started ' .. tostring(io.popen('true'))", true},
        {"os.execute started", "return 'started ' .. tostring(os.execute('true'))", true},
    };
    std::vector<pid_t> children;
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        const std::filesystem::path started = dir_ / ("started" + std::to_string(i));
        std::string body = c.body;
        const std::string noted = "'echo $$ > " + started.string() + "; exec sleep 20'";
        for (std::size_t at = body.find("COMMAND"); at != std::string::npos; at = body.find("COMMAND")) {
            body.replace(at, 7, noted);
        }
        const std::string path =
            WriteFile("ending" + std::to_string(i) + ".lua", "function description() " + body + " end\n");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child > 0) {
            children.push_back(child);
            continue;
        }
        // The child: ends by _exit only.
        LuaExecutor lua;
        try {
            lua.Load(path);
        } catch (...) {
            _exit(kNotLoaded);
        }
        if (c.endingFirst) CommandGroups::EndAllForExit();
        std::thread ending([&] {
            if (!c.endingFirst) {
                if (NotedPid(started) == 0) _exit(kNoCommand);
                CommandGroups::EndAllForExit();
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
            _exit(kWaitedForTheEnd);
        });
        try {
            (void)lua.Description();
            _exit(kAnswered);
        } catch (...) {
            _exit(kFailed);
        }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(children[i], &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(children[i], SIGKILL);
                waitpid(children[i], &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (WIFSIGNALED(status)) {
            ADD_FAILURE() << "the child was killed by signal " << WTERMSIG(status);
            continue;
        }
        const int outcome = WEXITSTATUS(status);
        EXPECT_EQ(outcome, kWaitedForTheEnd) << (outcome == kAnswered    ? "the script got an answer"
                                                 : outcome == kFailed    ? "the script failed"
                                                 : outcome == kNoCommand ? "the command did not start"
                                                                         : "the script did not load");
    }
}

// What the watch cannot stop is refused with an error naming it, the debug
// library holds only what looks, and the functions put in place of Lua's
// keep every other use as it was.
TEST_F(LuaExecutorTest, RefusesWhatRunsUnwatchedAndKeepsOrdinaryUses) {
    const struct {
        const char* name;
        const char* body;      // of a function whose result, or error, is text
        const char* expected;  // part of that text
    } cases[] = {
        {"finalizer", "setmetatable({}, {__gc = print})", "a __gc finalizer is not available to a constraint file"},
        {"native library", "package.loadlib('liblua5.2.so.0', 'luaopen_debug')",
         "package.loadlib is not available to a constraint file"},
        {"native module", "require('lfs')", "no native module 'lfs': a constraint file loads no native code"},
        {"class in Lua", "class 'C'", "class is not available to a constraint file"},
        {"__finalize of a bound class", "function CycleEntry:__finalize() end",
         "__finalize is not available to a constraint file"},
        {"file handle's metatable", "return tostring(getmetatable(io.stdout)) .. tostring(io.stdout.__index)",
         "falsenil"},
        {"file handle's methods",
         "local f = io.tmpfile() f:write('written') f:seek('set') local s = f:read('*a') f:close() "
         "return s .. ' ' .. io.type(f)",
         "written closed file"},
        {"debug library",
         "local names = {} for name in pairs(debug) do names[#names + 1] = name end table.sort(names) "
         "return table.concat(names, ',') .. ' ' .. tostring(require('debug') == debug)",
         "getinfo,traceback true"},
        {"getinfo", "local i = debug.getinfo(1, 'Sl') return i.what .. i.currentline .. debug.getinfo(print).what",
         "Lua1C"},
        {"getinfo of a suspended coroutine",
         "local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) "
         "return debug.getinfo(co, 1, 'l').currentline .. tostring(debug.getinfo(co, 1, 'f').func ~= nil)",
         "1true"},
        {"getinfo's option '>'", "debug.getinfo(1, '>f')", "bad argument #2 to 'getinfo' (invalid option)"},
        {"the engine's functions on the stack",
         "for level = 4, 8 do local i = debug.getinfo(level, 'Sf') "
         "if i and i.what == 'C' then i.func() i.func('x', 2) end end return 'still here'",
         "still here"},
        {"metatable", "return setmetatable({}, {__index = function(_, k) return k .. '?' end}).x", "x?"},
        {"protected metatable", "setmetatable(setmetatable({}, {__metatable = 'locked'}), {})",
         "cannot change a protected metatable"},
        {"message handler",
         "return select(2, xpcall(function() error('boom', 0) end, function(m) return 'got ' .. m end))", "got boom"},
        {"xpcall's arguments and results",
         "return table.concat({select(2, xpcall(function(a, b) return a, b end, print, 'x', 'y'))}, ',')", "x,y"},
        {"traceback as handler", "return select(2, xpcall(error, debug.traceback, 'tb'))", "tb\nstack traceback:"},
        {"yield across xpcall",
         "local co = coroutine.wrap(function() local ok, v = xpcall(function() return coroutine.yield() .. '!' end, "
         "print) return tostring(ok) .. ' ' .. v end) co() return co('resumed')",
         "true resumed!"},
        {"coroutines",
         "local co = coroutine.create(function(a) return coroutine.yield(a + 1) * 2 end) "
         "local _, first = coroutine.resume(co, 1) local _, second = coroutine.resume(co, 5) "
         "return first .. ',' .. second .. ',' .. coroutine.status(co) .. ',' .. select(2, coroutine.resume(co))",
         "2,10,dead,cannot resume dead coroutine"},
        {"error in a wrapped coroutine", "coroutine.wrap(function() error('inside') end)()", ":1: inside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LuaExecutor& lua = Loaded(std::string("function description() local ok, text = pcall(function() ") + c.body +
                                  " end) return tostring(text) end\n");
        EXPECT_THAT(lua.Description(), HasSubstr(c.expected));
    }
}

// A store whose reference results cannot be made for want of memory.
class StoreOutOfMemory : public FakeDataStore {
public:
    int32_t UnboundedSize() override { throw std::bad_alloc(); }
};

// Memory that runs out in a script, in Lua or in a registered function, ends
// the operation with std::bad_alloc, as everywhere else, and a record; a
// script that catches the failure and goes on is not stopped.
TEST_F(LuaExecutorTest, RunningOutOfMemoryIsOutOfMemory) {
    auto store = std::make_shared<StoreOutOfMemory>();
    LuaExecutor& lua = Loaded("function dual(store) return store:UnboundedSize() end\n");
    EXPECT_THROW((void)lua.Dual(store), std::bad_alloc);
    EXPECT_THAT(LogText(), EndsWith("Error when getting dual from lua file " + path_ + ": not enough memory"));
    LuaExecutor caught;
    caught.Load(WriteFile("caught.lua", R"(
function dual(store)
  local ok, message = pcall(store.UnboundedSize, store)
  return message == "not enough memory" and 7 or 0
end)"));
    EXPECT_EQ(7.0, caught.Dual(store));
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the process on an allocation of 256 TB";
#else
    // 256 TB: more than the address space holds.
    const char* const tooLarge = "string.rep(string.rep('x', 2^20), 2^28)";
    const struct {
        const char* name;
        std::string body;
        const char* record;  // nullptr: the script goes on
    } cases[] = {
        {"not caught", std::string("return ") + tooLarge, ": not enough memory"},
        {"caught, then another error",
         std::string("if not pcall(function() return ") + tooLarge + " end) then error('gave up') end", ":2: gave up"},
        // Its __tostring runs after the call, and changes nothing of it.
        {"caught, then an error value with a __tostring",
         std::string("if not pcall(function() return ") + tooLarge +
             " end) then error(setmetatable({}, {__tostring = function() return 'gave up' end})) end",
         ": gave up"},
        {"caught, and went on",
         std::string("local ok, e = pcall(function() return ") + tooLarge + " end) return tostring(ok) .. ' ' .. e",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LuaExecutor& script = Loaded("function description()\n" + c.body + "\nend\n");
        if (c.record == nullptr) {
            EXPECT_EQ("false not enough memory", script.Description());
            continue;
        }
        EXPECT_THROW((void)script.Description(), std::bad_alloc);
        EXPECT_THAT(LogText(), HasSubstr("Error when getting description from lua file " + path_));
        EXPECT_THAT(LogText(), EndsWith(c.record));
    }
    EXPECT_THROW(Loaded(std::string("x = ") + tooLarge + "\n"), std::bad_alloc);
    EXPECT_THAT(LogText(),
                EndsWith("Problems loading/running constraint config file " + path_ + ". Error: not enough memory"));
#endif
}

TEST_F(LuaExecutorTest, OpensEveryStandardLibrary) {
    LuaExecutor& lua = Loaded(R"(
assert(io.open and os.time and string.format and math.floor and table.concat and debug.traceback
       and package.path and coroutine.wrap and unpack and loadstring)
function description() return string.format("%s-%d", table.concat({"a", "b"}, ","), math.floor(2.5)) end
)");
    EXPECT_EQ("a,b-2", lua.Description());
}

}  // namespace
