/*
 * Checks that the classes LuaClassBinder registers answer from Lua as their C++ objects do. Each
 * test builds a state through LuaState, puts C++ values in globals with Set, runs a chunk that
 * writes the global "result", and compares its tostring text. The cases cover CycleEntry's methods
 * and iterators, walking an AllCyclesList by size and by index, the enumerations' numbers,
 * ResultHolder measured through CycleListUtils, ProblemInfo, and a DataStore's lists. They also
 * cover how errors of the bound operations reach the script as text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/std_shared_ptr_converter.hpp>

#include <memory>
#include <string>

#include "cycles/AllCyclesList.h"
#include "LuaClassBinder.h"
#include "model/ProblemInfo.h"
#include "ResultHolder.h"
#include "ScriptTestSupport.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// An interpreter state prepared as the executor prepares it, where a test
// sets globals, runs a chunk and reads the global "result".
class LuaState {
public:
    // luabind::open has to run on the state before anything registers classes through luabind, so
    // it comes before the binder's Bind.
    LuaState() : L(luaL_newstate()) {
        luabind::open(L);
        luaL_openlibs(L);
        LuaClassBinder().Bind(L);
    }
    // Closing the state frees every value the test set in it; copying is deleted so that two
    // LuaState objects never close the same state.
    ~LuaState() { lua_close(L); }
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    template <typename T>
    void Set(const char* name, const T& value) {
        // luabind converts the value through its registered class; std::shared_ptr values go
        // through the std_shared_ptr_converter included above.
        luabind::globals(L)[name] = value;
    }

    // Runs the chunk; empty on success, else the error message.
    std::string Run(const std::string& code) {
        // Loading and running share one error path: either failure leaves its message on top of
        // the stack, which is popped so that the stack stays balanced from one Run to the next. An
        // error value that lua_tostring cannot turn into text gives the placeholder instead of a
        // null pointer.
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
            lua_pop(L, 1);
            return message;
        }
        return std::string();
    }

    // The global "result" as text (tostring of the value).
    std::string Result() {
        // tostring runs in Lua, so that nil, booleans and userdata give text too; lua_tostring on
        // the value itself would give a null pointer for them.
        Run("result_text = tostring(result)");
        lua_getglobal(L, "result_text");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    // Runs the chunk, which must succeed, and returns tostring(result).
    std::string Eval(const std::string& code) {
        const std::string error = Run(code);
        // A failing chunk is reported with its code, and Result still runs, so the comparison
        // shows whatever "result" held before.
        EXPECT_EQ("", error) << code;
        return Result();
    }

    lua_State* L;
};

// A three-cycle 1 -> 4 -> 7 with back arcs under (1, 4) and (7, 1).
std::shared_ptr<CycleEntry> ThreeCycle() {
    // Id 5, weight 12.5, pairs 1, 4 and 7 with donors 10, 40 and 70. The two CountEmbedded(2)
    // calls make EmbeddedCount and EmbeddedNCount(2) read 2 in the test below.
    auto entry = MakeEntry(5, {{1, 10}, {4, 40}, {7, 70}}, 12.5);
    entry->AddBackArc(1, 4, -1);
    entry->AddBackArc(7, 1, 9);
    entry->CountEmbedded(2);
    entry->CountEmbedded(2);
    return entry;
}

TEST(LuaClassBinderTest, CycleEntryAnswersEveryRegisteredMethod) {
    LuaState lua;
    auto entry = ThreeCycle();
    auto two = MakeEntry(9, {{1, 10}, {4, 40}});
    auto four = MakeEntry(12, {{1, 10}, {4, 40}, {7, 70}, {8, 80}});
    four->AddEmbeddedCycle(two);
    four->AddEmbeddedCycle(entry);
    entry->AddAlternative(two);
    entry->AddAlternative(MakeEntry(11, {{1, 11}, {4, 40}, {7, 70}}));
    lua.Set("e", entry);
    lua.Set("four", four);
    // Traced: id 5, three pairs, not altruistic, donor -1, weight 12.5, holds 4 but not 5, and the
    // donor for 7 is 70. Then two back arcs, one from 4 to 1, BackArcId(1, 7) is 9, BackArcId(4,
    // 7) is -1, two embedded two-ways, and no embedded three-ways.
    EXPECT_EQ("5 3 false -1 12.5 true false 70 2 true 9 -1 true 2 2 0",
              lua.Eval(R"(result = table.concat({tostring(e:Id()), e:Size(), tostring(e:AltruisticCycle()),
                e:AltruisticDonor(), e:CycleWeight(), tostring(e:Contains(4)), tostring(e:Contains(5)),
                e:GetDonorFor(7), e:BackArcCount(), tostring(e:BackArcExists(4, 1)), e:BackArcId(1, 7),
                e:BackArcId(4, 7), tostring(e:ContainsEmbeddedNWays(2)), e:EmbeddedCount(), e:EmbeddedNCount(2),
                e:EmbeddedNCount(3)}, " "))"));
    // Iterators over stored embedded cycles and alternatives.
    EXPECT_EQ("9,5", lua.Eval(R"(local ids = {}
        for size = 2, 3 do for c in four:GetEmbeddedNWays(size) do ids[#ids + 1] = c:Id() end end
        result = table.concat(ids, ","))"));
    EXPECT_EQ("9,11", lua.Eval(R"(local ids = {}
        for c in e:GetAlternatives() do ids[#ids + 1] = c:Id() end
        result = table.concat(ids, ","))"));
    // The one constructor copies an entry.
    EXPECT_EQ("5 3 12.5 2", lua.Eval("local c = CycleEntry(e) result = c:Id() .. ' ' .. c:Size() .. ' ' .. "
                                     "c:CycleWeight() .. ' ' .. c:BackArcCount()"));
    // Errors of the operations behind the names reach the script.
    EXPECT_EQ("std::exception: 'Person 3 does not appear in this cycle so has no donor'", lua.Run("e:GetDonorFor(3)"));
    // A string argument matches no registered overload of Contains, so luabind's own overload
    // error reaches the script.
    EXPECT_THAT(lua.Run("e:Contains('x')"), StartsWith("No matching overload found, candidates:"));
}

TEST(LuaClassBinderTest, AllCyclesListIsWalkedBySizeAndByIndex) {
    LuaState lua;
    AllCyclesList cycles;
    // The cycles are added out of size order. WhatCycles gives the sizes ascending and GetNCycles
    // gives each size's ids in the order they were added, so the walk reads "2:1,2:2,3:3,4:4".
    cycles.AddCycle(MakeEntry(3, {{4, 40}, {5, 50}, {6, 60}}));  // a three-cycle before the two-cycles
    cycles.AddCycle(MakeEntry(1, {{1, 10}, {2, 20}}));
    cycles.AddCycle(MakeEntry(2, {{3, 30}, {7, 70}}));
    cycles.AddCycle(MakeEntry(4, {{8, 80}, {9, 90}, {10, 100}, {11, 110}}));
    lua.Set("cycles", &cycles);
    EXPECT_EQ("2:1,2:2,3:3,4:4", lua.Eval(R"(local seen = {}
        for size in cycles:WhatCycles() do
          for c in cycles:GetNCycles(size) do seen[#seen + 1] = size .. ":" .. c:Id() end
        end
        result = table.concat(seen, ","))"));
    // GetCycle numbers the cycles in the same order; an index past the end or below 0 gives nil
    // rather than an error.
    EXPECT_EQ("4 1 2 3 4 nil nil", lua.Eval(R"(result = cycles:TotalNumberOfCycles()
        for i = 0, 3 do result = result .. " " .. cycles:GetCycle(i):Id() end
        result = result .. " " .. tostring(cycles:GetCycle(cycles:TotalNumberOfCycles()))
                        .. " " .. tostring(cycles:GetCycle(-1)))"));
    EXPECT_EQ("true false", lua.Eval("result = tostring(cycles:ContainsCycleSize(3)) .. ' ' .. "
                                     "tostring(cycles:ContainsCycleSize(5))"));
    // A size that WhatCycles does not report raises from GetNCycles, and the exception's text
    // reaches the script.
    EXPECT_EQ(
        "std::exception: 'You need to call WhatCycles first to find if the cycles exist before call "
        "GetNCycles in Lua or GetNCyclesAsRef in C++'",
        lua.Run("for c in cycles:GetNCycles(5) do end"));
}

TEST(LuaClassBinderTest, EnumerationsHaveTheirFixedNumbers) {
    LuaState lua;
    // The scripts compare against these numbers, so GEQ/LEQ, MIN/MAX and CYCLE/ALTRUISTIC stay 0
    // and 1.
    EXPECT_EQ("0 1 0 1 0 1", lua.Eval(R"(result = table.concat({KidneyConstraint.GEQ, KidneyConstraint.LEQ,
        IPObjective.MIN, IPObjective.MAX, KidneyVariableType.CYCLE, KidneyVariableType.ALTRUISTIC}, " "))"));
}

TEST(LuaClassBinderTest, ResultsAreMeasuredThroughCycleListUtils) {
    LuaState lua;
    auto chain = MakeChain(3, {{20, 200}, {1, 10}, {2, 20}}, 5.0);
    auto threeWithBackArc = ThreeCycle();
    ResultHolder holder;
    holder.SetResult(MakeList({MakeEntry(1, {{3, 30}, {4, 40}}, 1.5), chain, threeWithBackArc}));
    holder.SetNumUnusedAltruistics(2);
    lua.Set("holder", holder);
    EXPECT_EQ("3 3 2", lua.Eval(R"(local n = 0
        for c in holder:ResultItor() do n = n + 1 end
        result = holder:Result():size() .. " " .. n .. " " .. holder:NumUnusedAltruistics())"));
    // Traced: weight 1.5 + 5 + 12.5 = 19; one two-cycle; transplants 2 + 3 + 3 = 8 (the chain
    // counts its altruistic donor); the three-cycle's two back arcs; and one altruistic chain.
    EXPECT_EQ("19 2 1 8 2 1", lua.Eval(R"(local r = holder:Result()
        result = table.concat({CycleListUtils.CalculateWeight(r), CycleListUtils.GetNumberOfPotentialTwoCycles(r),
          CycleListUtils.GetNumberOfNCycles(2, r), CycleListUtils.CountTotalTransplants(r),
          CycleListUtils.CountTotalBackarcs(r), CycleListUtils.CountTotalAltruisticCycles(r)}, " "))"));
    // The size goes first: with the arguments swapped, no overload matches.
    EXPECT_THAT(lua.Run("CycleListUtils.GetNumberOfNCycles(holder:Result(), 2)"),
                StartsWith("No matching overload found, candidates:"));

    // The holder was copied into the state: the script's copy shares the list.
    ResultHolder empty;
    // A default holder has no list, so Result() gives nil and ResultItor yields nothing instead of
    // failing.
    lua.Set("empty", empty);
    EXPECT_EQ("nil 0", lua.Eval(R"(local n = 0
        for c in empty:ResultItor() do n = n + 1 end
        result = tostring(empty:Result()) .. " " .. n)"));
}

// An iterator shares its list: it stays valid when the script drops the
// object it came from.
TEST(LuaClassBinderTest, IteratorsOutliveTheirSource) {
    LuaState lua;
    {
        ResultHolder holder;
        holder.SetResult(MakeList({MakeEntry(1, {{3, 30}, {4, 40}}), MakeEntry(2, {{5, 50}, {6, 60}})}));
        lua.Set("holder", holder);
    }
    // Two collections make sure the holder's userdata is gone; the iterator still yields both ids
    // because it keeps the list alive itself.
    EXPECT_EQ("1,2", lua.Eval(R"(local next_entry = holder:ResultItor()
        holder = nil
        collectgarbage() collectgarbage()
        local ids = {}
        for c in next_entry do ids[#ids + 1] = c:Id() end
        result = table.concat(ids, ","))"));
}

TEST(LuaClassBinderTest, ProblemInfoAnswersItsLimits) {
    LuaState lua;
    ProblemInfo info;
    info.SetMaxCycleSize(3);
    info.SetAltruisticChainLength(2);
    info.SetMaxCycleWeight(14859.5);
    lua.Set("info", info);
    EXPECT_EQ("2 3 14859.5", lua.Eval("result = info:AltruisticChainLength() .. ' ' .. info:MaxCycleSize() .. ' ' "
                                      ".. info:MaxCycleWeight()"));
}

TEST(LuaClassBinderTest, DataStoreListsThatDoNotExistAreNil) {
    LuaState lua;
    auto store = std::make_shared<FakeDataStore>();
    // The store is handed over as its base class, so the script calls DataStore's registered
    // methods and FakeDataStore's overrides answer them.
    lua.Set("store", std::shared_ptr<DataStore>(store));
    const char* lists = R"(local function count(itor) local n = 0 for c in itor do n = n + 1 end return n end
        result = table.concat({tostring(store:LastResult() == nil), count(store:LastResultItor()),
          tostring(store:AllTwoCycles() == nil), count(store:AllTwoCyclesItor()),
          tostring(store:PairwiseResult() == nil), count(store:PairwiseResultItor())}, " "))";
    // An iterator over a list the store does not have yields nothing (count 0) rather than
    // raising.
    EXPECT_EQ("true 0 true 0 true 0", lua.Eval(lists));

    store->SetLastResult(MakeList({MakeEntry(1, {{3, 30}, {4, 40}})}));
    store->twoCycles = MakeList({MakeEntry(1, {{3, 30}, {4, 40}}), MakeEntry(2, {{5, 50}, {6, 60}})});
    // An empty list is not nil: its check reads false and its iterator yields nothing.
    store->pairwise = MakeList({});
    EXPECT_EQ("false 1 false 2 false 0", lua.Eval(lists));
    EXPECT_EQ("1 2 0", lua.Eval("result = store:LastResult():size() .. ' ' .. store:AllTwoCycles():size() .. ' ' "
                                ".. store:PairwiseResult():size()"));

    store->SetLastUnusedAltruistics(3);
    store->unboundedSize = 11;
    store->unboundedWeight = 12;
    store->unboundedUnused = 1;
    EXPECT_EQ("3 11 12 1", lua.Eval(R"(result = table.concat({store:LastUnusedAltruistics(), store:UnboundedSize(),
        store:UnboundedWeight(), store:UnboundedUnusedAltruistics()}, " "))"));
}

}  // namespace
