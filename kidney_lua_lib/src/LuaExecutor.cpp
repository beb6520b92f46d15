#include "LuaExecutor.h"

#include <cmath>
#include <limits>
#include <utility>

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/std_shared_ptr_converter.hpp>

#include "cycles/AllCyclesList.h"
#include "frame/CustomTimer.h"
#include "cycles/CycleEntry.h"
#include "matching/DataStore.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "LuaClassBinder.h"
#include "model/ProblemInfo.h"
#include "ResultHolder.h"

// What stops a running script wherever it is.  The interpreter reaches it
// through its allocator's user data, which no script can see or change;
// once stop is set, every instruction raises it again, so a script cannot
// catch it with pcall and go on.
struct LuaScriptWatch {
    std::shared_ptr<CustomTimer> timer;
    std::string path;
    std::string stop;  // the error text once the script must stop
};

namespace {

// Instructions between two looks at the run's timer.
constexpr int kInstructionsPerCheck = 10000;

LuaScriptWatch* WatchOf(lua_State* L) {
    void* watch = nullptr;
    lua_getallocf(L, &watch);
    return static_cast<LuaScriptWatch*>(watch);
}

void RaiseStop(lua_State* L, const LuaScriptWatch& watch) {
    // From now on every instruction raises the stop.
    lua_sethook(
        L, [](lua_State* state, lua_Debug*) { luaL_error(state, "%s", WatchOf(state)->stop.c_str()); }, LUA_MASKCOUNT,
        1);
    luaL_error(L, "%s", watch.stop.c_str());
}

void CheckTime(lua_State* L, lua_Debug*) {
    LuaScriptWatch* watch = WatchOf(L);
    if (watch != nullptr && watch->timer && !watch->timer->IsTimeLeft()) {
        watch->stop =
            "Time limit of " + std::to_string(watch->timer->limit) + "s reached in the constraint file " + watch->path;
        RaiseStop(L, *watch);
    }
}

// In place of os.exit, which would end the process without a report.
int Exit(lua_State* L) {
    LuaScriptWatch* watch = WatchOf(L);
    watch->stop = "The constraint file " + watch->path + " called os.exit";
    RaiseStop(L, *watch);
    return 0;
}

// In place of debug.sethook: the hook belongs to the watch, which a script
// must not remove or replace (on its own thread or on a coroutine).
int RefuseSetHook(lua_State* L) {
    return luaL_error(L, "debug.sethook is not available to a constraint file: the hook watches the run's time");
}

// Finalizers (__gc, and luabind's __finalize, which its __gc calls) run with
// the hook switched off, where the watch cannot stop them.  A script may
// therefore neither give an object a finalizer nor reach the finalizers of
// the objects the libraries and the binding make: the functions below
// refuse what would, each naming itself in its error.
constexpr const char* kUnwatched = "finalizers run where the run's time limit cannot stop them";

// A C function that refuses with the message in its upvalue.
int Refuse(lua_State* L) { return luaL_error(L, "%s", lua_tostring(L, lua_upvalueindex(1))); }

void PushRefusal(lua_State* L, const std::string& what, const char* why) {
    lua_pushstring(L, (what + " is not available to a constraint file: " + why).c_str());
    lua_pushcclosure(L, Refuse, 1);
}

bool HasRawField(lua_State* L, int index, const char* field) {
    index = lua_absindex(L, index);
    if (!lua_istable(L, index)) return false;
    lua_pushstring(L, field);
    lua_rawget(L, index);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return present;
}

void RefuseFinalizerIn(lua_State* L, int metatable) {
    if (HasRawField(L, metatable, "__gc")) {
        luaL_error(L, "a __gc finalizer is not available to a constraint file: %s", kUnwatched);
    }
}

// setmetatable (table, metatable): as Lua's, refusing a metatable with __gc.
int SetMetatable(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable")) {
        return luaL_error(L, "cannot change a protected metatable");
    }
    RefuseFinalizerIn(L, 2);
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

// debug.setmetatable (value, metatable): refuses a metatable with __gc, and
// any change of a userdata's metatable (the object may already be marked
// for finalization, whose finalizer Lua looks up only when it runs it).
int DebugSetMetatable(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        return luaL_error(L, "debug.setmetatable of a userdata is not available to a constraint file: %s", kUnwatched);
    }
    RefuseFinalizerIn(L, 2);
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

// debug.getmetatable (value): as getmetatable, it answers a protected
// metatable's __metatable field.
int DebugGetMetatable(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    luaL_getmetafield(L, 1, "__metatable");
    return 1;
}

// debug.getupvalue and debug.setupvalue (f, n): as Lua's for a Lua function;
// the upvalues of a C function (a library's or the binding's, such as the
// object behind a luabind iterator, whose metatable holds a finalizer) are
// refused.
int AccessUpvalue(lua_State* L, bool get) {
    const int n = luaL_checkint(L, 2);
    luaL_checktype(L, 1, LUA_TFUNCTION);
    if (lua_iscfunction(L, 1)) {
        return luaL_error(L, "the upvalues of a C function are not available to a constraint file: %s", kUnwatched);
    }
    const char* name = get ? lua_getupvalue(L, 1, n) : lua_setupvalue(L, 1, n);
    if (name == nullptr) return 0;
    lua_pushstring(L, name);
    lua_insert(L, get ? -2 : -1);
    return get ? 2 : 1;
}

int DebugGetUpvalue(lua_State* L) { return AccessUpvalue(L, true); }

int DebugSetUpvalue(lua_State* L) {
    luaL_checkany(L, 3);
    return AccessUpvalue(L, false);
}

// In place of a metatable's __newindex from the binding: an instance or a
// class of the binding takes no __finalize.  Upvalue: the original.
int NewIndexWithoutFinalize(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING && std::string(lua_tostring(L, 2)) == "__finalize") {
        return luaL_error(L, "__finalize is not available to a constraint file: %s", kUnwatched);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

// Hides a metatable with a finalizer from the script: getmetatable answers
// its __metatable, an __index that is the metatable itself (io's file
// handles) becomes a table of its methods, and a __newindex refuses
// __finalize.  The table is at the top of the stack.
void ProtectFinalizer(lua_State* L) {
    const int table = lua_gettop(L);
    if (!HasRawField(L, table, "__gc")) return;
    if (!HasRawField(L, table, "__metatable")) {
        lua_pushboolean(L, 0);
        lua_setfield(L, table, "__metatable");
    }
    lua_getfield(L, table, "__index");
    const bool selfIndex = lua_rawequal(L, -1, table) != 0;
    lua_pop(L, 1);
    if (selfIndex) {
        lua_newtable(L);
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            const bool metamethod = lua_type(L, -2) == LUA_TSTRING &&
                                    std::string(lua_tostring(L, -2)).rfind("__", 0) == 0;
            if (metamethod) {
                lua_pop(L, 1);
            } else {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -4);
            }
        }
        lua_setfield(L, table, "__index");
    }
    lua_getfield(L, table, "__newindex");
    if (lua_isfunction(L, -1)) {
        lua_pushcclosure(L, NewIndexWithoutFinalize, 1);
        lua_setfield(L, table, "__newindex");
    } else {
        lua_pop(L, 1);
    }
}

// Protects every metatable with a finalizer that the libraries and the
// binding keep in the registry, directly or as the metatable of a value
// there.
void ProtectFinalizers(lua_State* L) {
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_istable(L, -1)) ProtectFinalizer(L);
        if (lua_getmetatable(L, -1)) {
            ProtectFinalizer(L);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
}

// xpcall (f, msgh, ...): as Lua's, except that a message handler written in
// Lua is not run for the watch's stop.  Lua calls the handler of an error
// raised by a hook with the hooks switched off, so the handler itself could
// not be stopped.
int ErrorHandler(lua_State* L) {
    const LuaScriptWatch* watch = WatchOf(L);
    if (watch != nullptr && !watch->stop.empty()) {
        lua_pushstring(L, watch->stop.c_str());
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int FinishXpcall(lua_State* L, bool ok) {
    if (!lua_checkstack(L, 1)) {
        lua_settop(L, 0);
        lua_pushboolean(L, 0);
        lua_pushstring(L, "stack overflow");
        return 2;
    }
    lua_pushboolean(L, ok ? 1 : 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// Where xpcall goes on after its function yielded and was resumed.
int ContinueXpcall(lua_State* L) { return FinishXpcall(L, lua_getctx(L, nullptr) == LUA_YIELD); }

int Xpcall(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_argcheck(L, n >= 2, 2, "value expected");
    if (lua_type(L, 2) == LUA_TFUNCTION && !lua_iscfunction(L, 2)) {
        lua_pushvalue(L, 2);
        lua_pushcclosure(L, ErrorHandler, 1);
        lua_replace(L, 2);
    }
    // The handler goes to slot 1, the function to slot 2.
    lua_pushvalue(L, 1);
    lua_copy(L, 2, 1);
    lua_replace(L, 2);
    const int status = lua_pcallk(L, n - 2, LUA_MULTRET, 1, 0, ContinueXpcall);
    return FinishXpcall(L, status == LUA_OK);
}

// package.searchers[3] and [4], the searchers of native modules: native code
// runs where the watch cannot stop it, and a native library could open Lua's
// own libraries again without the guards.
int RefuseNativeModule(lua_State* L) {
    lua_pushfstring(L, "\n\tno native module '%s': a constraint file loads no native code", luaL_checkstring(L, 1));
    return 1;
}

// Loaders of Lua source only.  Lua does not verify precompiled (binary)
// chunks, and a damaged one can crash the process: load, loadstring,
// loadfile, dofile and the Lua module searcher of require are replaced by
// these, which load text in every case and keep no way to the originals.
constexpr const char* kTextOnly = "t";
// The stack slot that keeps the last piece of load's reader function alive
// (after load's four arguments).
constexpr int kReaderSlot = 5;

const char* ReadPiece(lua_State* L, void*, size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "reader function must return a string");
    }
    lua_replace(L, kReaderSlot);
    return lua_tolstring(L, kReaderSlot, size);
}

// The results of a load: the function, or nil and the message.  The value
// at envIndex (none when 0) becomes the function's first upvalue.
int LoadResults(lua_State* L, int status, int envIndex) {
    if (status != LUA_OK) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (envIndex != 0) {
        lua_pushvalue(L, envIndex);
        if (lua_setupvalue(L, -2, 1) == nullptr) {
            lua_pop(L, 1);
        }
    }
    return 1;
}

// load (and loadstring) (chunk [, name [, mode [, env]]]): the mode is
// always text.
int LoadText(lua_State* L) {
    const int top = lua_gettop(L);
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    int status;
    if (text != nullptr) {
        const char* name = luaL_optstring(L, 2, text);
        status = luaL_loadbufferx(L, text, length, name, kTextOnly);
    } else {
        const char* name = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, kReaderSlot);
        status = lua_load(L, ReadPiece, nullptr, name, kTextOnly);
    }
    return LoadResults(L, status, top >= 4 ? 4 : 0);
}

// loadfile ([file [, mode [, env]]]).
int LoadFileText(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    const int envIndex = lua_isnone(L, 3) ? 0 : 3;
    return LoadResults(L, luaL_loadfilex(L, name, kTextOnly), envIndex);
}

// dofile ([file]).
int DoFileText(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (luaL_loadfilex(L, name, kTextOnly) != LUA_OK) {
        return lua_error(L);
    }
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// package.searchers[2], the searcher of Lua modules on package.path.
// Upvalues: the package table and package.searchpath.
int SearchLuaText(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    if (!lua_isstring(L, -1)) {
        return luaL_error(L, "'package.path' must be a string");
    }
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2)) {
        return 1;  // where it looked
    }
    const char* file = lua_tostring(L, -2);
    if (luaL_loadfilex(L, file, kTextOnly) != LUA_OK) {
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", module, file, lua_tostring(L, -1));
    }
    lua_pushstring(L, file);
    return 2;
}

// Sets table[field] (the table at the top of the stack) to f when the table
// has the field.
void ReplaceField(lua_State* L, const char* field, lua_CFunction f) {
    lua_getfield(L, -1, field);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (present) {
        lua_pushcfunction(L, f);
        lua_setfield(L, -2, field);
    }
}

// Sets table[field] (the table at the top of the stack) to a function that
// refuses, when the table has the field.
void RefuseField(lua_State* L, const std::string& what, const char* field, const char* why) {
    lua_getfield(L, -1, field);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (present) {
        PushRefusal(L, what, why);
        lua_setfield(L, -2, field);
    }
}

// Puts the loaders of source only, the refusing debug.sethook and the
// guards of the finalizers and of xpcall in place.
void GuardLibraries(lua_State* L) {
    ProtectFinalizers(L);
    lua_pushglobaltable(L);
    ReplaceField(L, "load", LoadText);
    ReplaceField(L, "loadstring", LoadText);
    ReplaceField(L, "loadfile", LoadFileText);
    ReplaceField(L, "dofile", DoFileText);
    ReplaceField(L, "setmetatable", SetMetatable);
    ReplaceField(L, "xpcall", Xpcall);
    // The binding's classes written in Lua, whose __finalize runs unwatched.
    RefuseField(L, "class", "class", kUnwatched);
    lua_pop(L, 1);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        ReplaceField(L, "sethook", RefuseSetHook);
        ReplaceField(L, "setmetatable", DebugSetMetatable);
        ReplaceField(L, "getmetatable", DebugGetMetatable);
        ReplaceField(L, "getupvalue", DebugGetUpvalue);
        ReplaceField(L, "setupvalue", DebugSetUpvalue);
        const char* reach =
            "it reaches the finalizers of the engine's objects, which run where the run's time limit "
            "cannot stop them";
        RefuseField(L, "debug.getregistry", "getregistry", reach);
        RefuseField(L, "debug.getuservalue", "getuservalue", reach);
        RefuseField(L, "debug.setuservalue", "setuservalue", reach);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        RefuseField(L, "package.loadlib", "loadlib", "native code runs where the run's time limit cannot stop it");
        lua_getfield(L, -1, "searchers");
        if (lua_istable(L, -1)) {
            for (int slot : {3, 4}) {
                lua_rawgeti(L, -1, slot);
                const bool present = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (present) {
                    lua_pushcfunction(L, RefuseNativeModule);
                    lua_rawseti(L, -2, slot);
                }
            }
        }
        lua_pop(L, 1);
        lua_getfield(L, -1, "searchers");
        lua_getfield(L, -2, "searchpath");
        if (lua_istable(L, -2) && lua_isfunction(L, -1)) {
            lua_pushvalue(L, -3);
            lua_insert(L, -2);
            lua_pushcclosure(L, SearchLuaText, 2);
            lua_rawseti(L, -2, 2);
        } else {
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// After a failed protected call: raises the stop's KidneyException when the
// script was stopped, with its "ERROR" record.
void ThrowIfStopped(lua_State* L) {
    const LuaScriptWatch* watch = WatchOf(L);
    if (watch != nullptr && !watch->stop.empty()) {
        KRAISE(watch->stop);
    }
}

// The engine's message of an error value: its text when it is a string or a
// number, empty otherwise.
std::string ErrorText(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return std::string();
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

std::string CastFailure(lua_State* L, int index, const char* expected) {
    return std::string("unable to make cast: ") + expected + " expected, got " + luaL_typename(L, index);
}

// Runs inside lua_pcall with the function's name and its arguments on the
// stack: looks the global up and calls it for one result.  The look-up is
// protected too, so a script that guards its globals with a metatable
// (strict mode) raises a script error rather than ending the process.
int CallGlobal(lua_State* L) {
    const int numArgs = lua_gettop(L) - 1;
    lua_getglobal(L, lua_tostring(L, 1));
    lua_replace(L, 1);
    lua_call(L, numArgs, 1);
    return 1;
}

void PushArgument(lua_State* L, int value) { lua_pushinteger(L, value); }

void PushArgument(lua_State* L, const std::shared_ptr<CycleEntry>& entry) { luabind::detail::convert_to_lua(L, entry); }

// The script sees the caller's list (no copy, no ownership).  It is handed
// over as non-const so that the registered methods match; none of them
// changes the list.
void PushArgument(lua_State* L, const AllCyclesList* cycles) {
    luabind::detail::convert_to_lua(L, const_cast<AllCyclesList*>(cycles));
}

// Copies owned by the interpreter.
void PushArgument(lua_State* L, const ResultHolder& holder) { luabind::detail::convert_to_lua(L, holder); }
void PushArgument(lua_State* L, const ProblemInfo& info) { luabind::detail::convert_to_lua(L, info); }

void PushArgument(lua_State* L, const std::shared_ptr<DataStore>& store) { luabind::detail::convert_to_lua(L, store); }

// Calls the script's global function in protected mode and leaves its one
// result on the stack.  On failure returns false with the message in error
// and leaves the stack as it was.
template <typename... Args>
bool CallFunction(lua_State* L, const char* function, std::string& error, const Args&... args) {
    if (L == nullptr) {
        error = "no script is loaded (the interpreter state is closed)";
        return false;
    }
    const int top = lua_gettop(L);
    lua_pushcfunction(L, CallGlobal);
    lua_pushstring(L, function);
    try {
        (PushArgument(L, args), ...);
    } catch (const std::exception& e) {
        lua_settop(L, top);
        error = e.what();
        return false;
    }
    if (lua_pcall(L, 1 + static_cast<int>(sizeof...(Args)), 1, 0) != LUA_OK) {
        error = ErrorText(L, -1);
        lua_settop(L, top);
        ThrowIfStopped(L);
        return false;
    }
    // A stop caught on the way (in a coroutine, which its resume reports as
    // an error the script may ignore) still stops the script.
    if (WatchOf(L) != nullptr && !WatchOf(L)->stop.empty()) {
        lua_settop(L, top);
        ThrowIfStopped(L);
    }
    return true;
}

// Conversions of a script's result (see LuaExecutor.h).  Each returns false
// with a cast-failure message when the value has the wrong type.
bool ToDouble(lua_State* L, int index, double& value, std::string& error) {
    if (lua_type(L, index) != LUA_TNUMBER) {
        error = CastFailure(L, index, "number");
        return false;
    }
    value = lua_tonumber(L, index);
    return true;
}

bool ToText(lua_State* L, int index, std::string& value, std::string& error) {
    if (lua_type(L, index) != LUA_TSTRING) {
        error = CastFailure(L, index, "string");
        return false;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    value.assign(text, length);
    return true;
}

bool ToBool(lua_State* L, int index, bool& value, std::string& error) {
    if (lua_type(L, index) != LUA_TBOOLEAN) {
        error = CastFailure(L, index, "boolean");
        return false;
    }
    value = lua_toboolean(L, index) != 0;
    return true;
}

// A number or a numeric string, truncated toward zero.  A value that no
// 32-bit integer holds (NaN, infinities, huge numbers) is refused.
bool ToEnumNumber(lua_State* L, int index, int32_t& value, std::string& error) {
    if (!lua_isnumber(L, index)) {
        error = CastFailure(L, index, "number");
        return false;
    }
    const double number = std::trunc(lua_tonumber(L, index));
    if (!(number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())) {
        error = "unable to make cast: " + std::to_string(lua_tonumber(L, index)) + " is not an enumerator";
        return false;
    }
    value = static_cast<int32_t>(number);
    return true;
}

// One question to the script: call, convert, and on any failure write the
// record (recordStart() + message) at the caller's place and raise the
// operation's error text.
// The record's text is only built when it is written: coefficients are
// asked for once per column.
template <typename T, typename Convert, typename RecordStart, typename... Args>
T Ask(SourcePlace where, lua_State* L, Convert convert, RecordStart recordStart, const char* failure,
      const char* function, const Args&... args) {
    std::string error;
    T value{};
    if (CallFunction(L, function, error, args...)) {
        const bool converted = convert(L, -1, value, error);
        lua_pop(L, 1);
        if (converted) return value;
    }
    RaiseAt(where, recordStart() + error, failure);
}

// The start of the usual failure record: "Error when getting <what> from
// lua file <path>: ".
auto GettingFrom(const char* what, const std::string& path) {
    return [what, &path] { return std::string("Error when getting ") + what + " from lua file " + path + ": "; };
}

}  // namespace

LuaExecutor::LuaExecutor() = default;

LuaExecutor::~LuaExecutor() { Close(); }

void LuaExecutor::Load(const std::string& path) {
    path_ = path;
    Close();
    const std::string recordStart = "Problems loading/running constraint config file " + path + ". Error: ";
    const char* failure = "Problems loading a constraint configuration file";
    watch_ = std::make_unique<LuaScriptWatch>();
    watch_->timer = GetTimer();
    watch_->path = path;
    state_ = luaL_newstate();
    if (state_ == nullptr) {
        KRAISE(recordStart + "not enough memory", failure);
    }
    // The standard allocator ignores its user data: the watch goes there.
    lua_setallocf(state_, lua_getallocf(state_, nullptr), watch_.get());
    try {
        luabind::open(state_);
        luaL_openlibs(state_);
        LuaClassBinder().Bind(state_);
    } catch (const std::exception& e) {
        KRAISE(recordStart + e.what(), failure);
    }
    lua_getglobal(state_, "os");
    if (lua_istable(state_, -1)) {
        lua_pushcfunction(state_, Exit);
        lua_setfield(state_, -2, "exit");
    }
    lua_pop(state_, 1);
    GuardLibraries(state_);
    if (watch_->timer && watch_->timer->limit > 0) {
        // Coroutines the script makes take the hook over from their maker.
        lua_sethook(state_, CheckTime, LUA_MASKCOUNT, kInstructionsPerCheck);
    }
    const int status = luaL_loadfilex(state_, path.c_str(), kTextOnly);
    if (status != LUA_OK || lua_pcall(state_, 0, 0, 0) != LUA_OK) {
        const std::string message = ErrorText(state_, -1);
        lua_pop(state_, 1);
        ThrowIfStopped(state_);
        if (status == LUA_ERRSYNTAX && message.rfind("attempt to load a binary chunk", 0) == 0) {
            KRAISE("The constraint file " + path + " is a precompiled chunk: only Lua source is loaded");
        }
        KRAISE(recordStart + message, failure);
    }
    ThrowIfStopped(state_);
    loaded_ = true;
}

void LuaExecutor::Close() {
    if (state_ != nullptr) {
        lua_close(state_);
        state_ = nullptr;
    }
}

double LuaExecutor::CycleCoeff(std::shared_ptr<CycleEntry> entry) {
    auto recordStart = [&] {
        return "Error when getting coefficient for cycle " + std::to_string(entry ? entry->Id() : -1) +
               " from lua file " + path_ + ": ";
    };
    return Ask<double>(KHERE, state_, ToDouble, recordStart,
                       "Error when getting cycle coefficient from constraint file. Check the log.", "cycle_coeff",
                       entry);
}

double LuaExecutor::AltCoeff(int index) {
    auto recordStart = [&] {
        return "Error when getting coefficient for altruistic donor " + std::to_string(index) + " from lua file " +
               path_ + ": ";
    };
    return Ask<double>(KHERE, state_, ToDouble, recordStart,
                       "Error when getting altruistic coefficient from constraint file. Check the log.", "alt_coeff",
                       index);
}

std::unique_ptr<double[]> LuaExecutor::Objective(const AllCyclesList* cycles, int numAltruistic, int* numNonZeros) {
    auto fail = [](SourcePlace where, const std::string& message) {
        RaiseAt(where, "Problems calling function 'objective'. \tError: " + message,
                "Problems when calling the function objective in the constraint file. See log for error.");
    };
    if (cycles == nullptr) fail(KHERE, "no list of cycles was given");
    const int64_t columns = static_cast<int64_t>(cycles->TotalNumberOfCycles()) + numAltruistic;
    if (columns < 0 || columns > std::numeric_limits<int>::max()) {
        fail(KHERE, "invalid number of columns " + std::to_string(columns));
    }
    const int n = static_cast<int>(columns);

    std::string error;
    if (!CallFunction(state_, "objective", error, cycles, numAltruistic)) fail(KHERE, error);
    lua_State* L = state_;
    const int table = lua_gettop(L);
    if (!lua_istable(L, table)) {
        error = CastFailure(L, table, "table");
        lua_settop(L, table - 1);
        fail(KHERE, error);
    }

    // Values in the order of the table traversal (next), keys not looked
    // at: a sequence 1..n gives the columns in order.
    auto values = std::make_unique<double[]>(n);  // zeroed
    int count = 0;
    int nonZeros = 0;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        if (count == n) {
            lua_settop(L, table - 1);
            KRAISE("Expected a maximum of " + std::to_string(n) +
                       " in an objective returned from the constraint file " + path_,
                   "There appears one of the constraint files expects there to be more columns than there are.");
        }
        double value = 0.0;
        if (!ToDouble(L, -1, value, error)) {
            lua_settop(L, table - 1);
            fail(KHERE, error);
        }
        values[count++] = value;
        if (value != 0.0) ++nonZeros;  // NaN counts, -0 does not
        lua_pop(L, 1);
    }
    lua_settop(L, table - 1);
    if (numNonZeros != nullptr) *numNonZeros = nonZeros;
    return values;
}

KidneyConstraint::ConstraintOp LuaExecutor::Op() {
    return static_cast<KidneyConstraint::ConstraintOp>(
        Ask<int32_t>(KHERE, state_, ToEnumNumber, GettingFrom("op type", path_),
                     "Error when getting op type from constraint file. Check the log.", "op"));
}

double LuaExecutor::Bound(const ResultHolder& holder) {
    return Ask<double>(KHERE, state_, ToDouble, GettingFrom("bound", path_),
                       "Error when getting bound from constraint file. Check the log.", "bound", holder);
}

std::string LuaExecutor::Description() {
    return Ask<std::string>(KHERE, state_, ToText, GettingFrom("description", path_),
                            "Error when getting description from constraint file. Check the log.", "description");
}

IPObjective::ObjectiveSense LuaExecutor::Sense() {
    return static_cast<IPObjective::ObjectiveSense>(
        Ask<int32_t>(KHERE, state_, ToEnumNumber, GettingFrom("objective sense", path_),
                     "Error when getting objective sense from constraint file. Check the log.", "sense"));
}

double LuaExecutor::Limit(const ProblemInfo& info) {
    return Ask<double>(KHERE, state_, ToDouble, GettingFrom("limit", path_),
                       "Error when getting limit from constraint file. Check the log.", "limit", info);
}

double LuaExecutor::Primal(std::shared_ptr<DataStore> store) {
    auto recordStart = GettingFrom("primal", path_);
    const char* failure = "Error when getting primal from constraint file. Check the log.";
    if (!store) {
        KRAISE(recordStart() + "no data store was given", failure);
    }
    ResultHolder holder;
    holder.SetResult(store->GetLastResult());
    holder.SetNumUnusedAltruistics(store->LastUnusedAltruistics());
    return Ask<double>(KHERE, state_, ToDouble, recordStart, failure, "bound", holder);
}

double LuaExecutor::Dual(std::shared_ptr<DataStore> store) {
    return Ask<double>(KHERE, state_, ToDouble, GettingFrom("dual", path_),
                       "Error when getting dual from constraint file. Check the log.", "dual", store);
}

bool LuaExecutor::AllIntegers() {
    return Ask<bool>(KHERE, state_, ToBool, GettingFrom("all_integers", path_),
                     "Error when getting all_integers from constraint file. Check the log.", "all_integers");
}

std::shared_ptr<ScriptExecutor> LuaExecutor::Clone() const {
    auto clone = std::make_shared<LuaExecutor>();
    clone->SetTimer(GetTimer());
    return clone;
}
