#include "LuaExecutor.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include <lua.hpp>
#include <luabind/exception_handler.hpp>
#include <luabind/luabind.hpp>
#include <luabind/std_shared_ptr_converter.hpp>

#include "cycles/AllCyclesList.h"
#include "frame/CommandGroups.h"
#include "frame/CustomTimer.h"
#include "cycles/CycleEntry.h"
#include "matching/DataStore.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "LuaClassBinder.h"
#include "model/ProblemInfo.h"
#include "ResultHolder.h"
#include "ScriptAlarm.h"
#include "ScriptCommands.h"

// What stops a running script wherever it is, and what the engine learns
// while script code runs.  The interpreter reaches it through its
// allocator's user data, which no script can see or change.
struct LuaScriptWatch {
    // C++ work run inside a protected call (see Protect).
    struct Work {
        void (*run)(lua_State*, void*);
        void* closure;
        std::exception_ptr thrown;  // what the work threw, carried out of the call
    };

    std::shared_ptr<CustomTimer> timer;  // the run's; none without a limit
    std::string path;
    // The timer's deadline and the error of a script it stops, made again
    // whenever the timer's limit or start has changed (DeadlineOf).
    Deadline deadline;
    int64_t deadlineLimit = 0;
    int64_t deadlineStart = 0;
    std::string timeText;
    std::string exitText;  // the error of a script that called os.exit
    // The error text once the script must stop (one of the two above), null
    // before.  From then on every instruction raises it again, so a script
    // cannot catch it with pcall and go on.
    const char* stop = nullptr;
    // The thread that runs script code now: the alarm arms its hook.
    std::atomic<lua_State*> running{nullptr};
    static_assert(std::atomic<lua_State*>::is_always_lock_free, "read in a signal handler");
    // During a protected call: the size of the last allocation refused, 0
    // when none was or when one as large has succeeded since; SIZE_MAX after
    // a registered function failed with std::bad_alloc.
    size_t refused = 0;
    Work* work = nullptr;  // the work of the protected call under way
};

namespace {

// Instructions between two looks at the clock.
constexpr int kInstructionsPerCheck = 10000;
// The hook once the alarm has rung or the script must stop: at every
// instruction and at every call (a loop that calls C functions from C, such
// as a sort with a C comparison, runs no instruction of its own).
constexpr int kEveryStep = LUA_MASKCALL | LUA_MASKCOUNT;

// Interpreter states open in the process; the alarm is cleared when the
// last one closes.  The engine is used by one thread.
int openStates = 0;

LuaScriptWatch* WatchOf(lua_State* L) {
    void* watch = nullptr;
    lua_getallocf(L, &watch);
    return static_cast<LuaScriptWatch*>(watch);
}

// The interpreter's allocator: the C library's, with every refusal noted in
// the watch.  After a refusal Lua collects all garbage and asks once more.
void* Allocate(void* ud, void* block, size_t, size_t size) {
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    void* resized = std::realloc(block, size);
    auto* watch = static_cast<LuaScriptWatch*>(ud);
    if (resized == nullptr) {
        watch->refused = size;
    } else if (watch->refused != 0 && size >= watch->refused) {
        watch->refused = 0;  // memory was found again
    }
    return resized;
}

// The binding's handler of a std::bad_alloc thrown by a registered function
// (the error the script then gets is Lua's memory error).
void NoteOutOfMemory(lua_State* L, const std::bad_alloc&) {
    if (LuaScriptWatch* watch = WatchOf(L)) watch->refused = SIZE_MAX;
    lua_pushliteral(L, "not enough memory");
}

// A protected call failed because memory ran out: Lua's memory error, or an
// allocation refused during the call and none as large granted since (the
// script may have caught the memory error and raised its own).
bool RanOutOfMemory(lua_State* L, int status) { return status == LUA_ERRMEM || WatchOf(L)->refused != 0; }

// Writes the record at the caller's place and ends the run as every other
// allocation failure does.
[[noreturn]] void RaiseOutOfMemory(SourcePlace where, const std::string& record) {
    if (LogEnabled(LogLevel::ERROR)) {
        Log().Get(LogLevel::ERROR, where.file, where.line) << record;
    }
    throw std::bad_alloc();
}

// From now on every instruction and call of this thread raises the stop.
void RaiseStop(lua_State* L, const char* text) {
    lua_sethook(
        L, [](lua_State* state, lua_Debug*) { luaL_error(state, "%s", WatchOf(state)->stop); }, kEveryStep, 1);
    luaL_error(L, "%s", text);
}

// The hook: every few thousand instructions, and at every step once the
// alarm has rung.  Stops the script once its deadline has come.
//
// The alarm sets its hook from a signal handler, which may run between any
// two steps here.  So the hook goes back to the usual pace (after a ring for
// another state's deadline) before the look at the clock, never after it:
// an alarm that rings before the look has found the deadline come, and the
// look sees it too; one that rings after it sets its own hook over this one.
// Setting the pace after a look that saw time left could overwrite the hook
// of an alarm that rang in between, and the script would run on until the
// next look, however many long library calls away.
void CheckTime(lua_State* L, lua_Debug*) {
    LuaScriptWatch* watch = WatchOf(L);
    if (watch->stop == nullptr) {
        if (lua_gethookmask(L) != LUA_MASKCOUNT || lua_gethookcount(L) != kInstructionsPerCheck) {
            lua_sethook(L, CheckTime, LUA_MASKCOUNT, kInstructionsPerCheck);
        }
        if (!watch->deadline.Expired()) return;
        watch->stop = watch->timeText.c_str();
    }
    RaiseStop(L, watch->stop);
}

// The alarm's ring, in a signal handler (see ScriptAlarm): the commands the
// scripts started are ended, so that a script waiting for one goes on, and
// the thread that runs script code stops at its next instruction or call.
void RingAlarm(void* context) {
    CommandGroups::EndAll();
    lua_State* L = static_cast<LuaScriptWatch*>(context)->running.load();
    if (L != nullptr) lua_sethook(L, CheckTime, kEveryStep, 1);
}

// In place of os.exit, which would end the process without a report.
int Exit(lua_State* L) {
    LuaScriptWatch* watch = WatchOf(L);
    watch->stop = watch->exitText.c_str();
    RaiseStop(L, watch->stop);
    return 0;
}

// Runs the work of the protected call under way.  A C++ exception is caught
// here, with no Lua frame between, and carried out of the call.  A script
// that finds this function (debug.getinfo) finds no work to run.
int RunWork(lua_State* L) {
    LuaScriptWatch* watch = WatchOf(L);
    LuaScriptWatch::Work* work = watch->work;
    watch->work = nullptr;
    if (work == nullptr) return 0;
    try {
        work->run(L, work->closure);
    } catch (...) {
        work->thrown = std::current_exception();
    }
    if (work->thrown) {
        lua_settop(L, 0);
        lua_pushnil(L);
        return lua_error(L);
    }
    return lua_gettop(L);
}

// The deadline of the run's timer, as the hook and the alarm read it; made
// anew only when the timer was changed since, and kept once the script was
// stopped.
const Deadline& DeadlineOf(LuaScriptWatch& watch) {
    const CustomTimer* timer = watch.timer.get();
    const int64_t limit = timer != nullptr ? timer->limit : 0;
    const int64_t start = timer != nullptr ? timer->start : 0;
    if (watch.stop == nullptr && (limit != watch.deadlineLimit || start != watch.deadlineStart)) {
        watch.deadline = timer->GetDeadline();
        watch.deadlineLimit = limit;
        watch.deadlineStart = start;
        watch.timeText = watch.deadline.ReachedIn("the constraint file " + watch.path);
    }
    return watch.deadline;
}

// Runs work(L) in protected mode, so that no error of Lua (the script's, the
// stop, running out of memory) escapes unprotected: every use of the
// interpreter state that can raise one goes through here.  The nargs values
// at the top of the stack are moved to the work's stack (from index 1).
// When the work runs script code (runsScript), the alarm is set for the
// timer's deadline and the main thread is the one that runs.  Returns the
// status of lua_pcall, the error on the stack on failure (nil when the work
// threw: its exception comes back in thrown).  An error of Lua leaves the
// work's frames without running destructors: the work keeps no object that
// needs one across a call into Lua.
template <typename Work>
int Protect(lua_State* L, int nargs, int nresults, Work& work, std::exception_ptr& thrown, bool runsScript = true) {
    LuaScriptWatch* watch = WatchOf(L);
    LuaScriptWatch::Work task{[](lua_State* S, void* closure) { (*static_cast<Work*>(closure))(S); }, &work, nullptr};
    watch->work = &task;
    watch->refused = 0;
    std::optional<ScriptAlarm> alarm;
    if (runsScript) {
        watch->running.store(L);
        alarm.emplace(DeadlineOf(*watch), RingAlarm, watch);
    }
    lua_pushcfunction(L, RunWork);
    lua_insert(L, -(nargs + 1));
    const int status = lua_pcall(L, nargs, nresults, 0);
    alarm.reset();
    watch->work = nullptr;
    thrown = task.thrown;
    return status;
}

// Resumes co with the narg values at the top of L's stack, as Lua's
// coroutine library does, with the watch following the thread that runs.
// Returns the number of results moved to L, or -1 with the error on top.
int ResumeWatched(lua_State* L, lua_State* co, int narg) {
    if (!lua_checkstack(co, narg)) {
        lua_pushliteral(L, "too many arguments to resume");
        return -1;
    }
    if (lua_status(co) == LUA_OK && lua_gettop(co) == 0) {
        lua_pushliteral(L, "cannot resume dead coroutine");
        return -1;
    }
    lua_xmove(L, co, narg);
    LuaScriptWatch* watch = WatchOf(L);
    watch->running.store(co);
    const int status = lua_resume(co, L, narg);
    watch->running.store(L);
    // The alarm may have rung while co ran, or co was stopped: so is L.
    if (watch->stop != nullptr || watch->deadline.Expired()) {
        lua_sethook(L, CheckTime, kEveryStep, 1);
    }
    if (status == LUA_OK || status == LUA_YIELD) {
        const int results = lua_gettop(co);
        if (!lua_checkstack(L, results + 1)) {
            lua_pop(co, results);
            lua_pushliteral(L, "too many results to resume");
            return -1;
        }
        lua_xmove(co, L, results);
        return results;
    }
    lua_xmove(co, L, 1);
    return -1;
}

// coroutine.resume (co, ...).
int Resume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
    const int results = ResumeWatched(L, co, lua_gettop(L) - 1);
    if (results < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(results + 1));
    return results + 1;
}

// A function made by coroutine.wrap.  Upvalue: its coroutine.
int ResumeWrapped(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int results = ResumeWatched(L, co, lua_gettop(L));
    if (results < 0) {
        if (lua_isstring(L, -1)) {  // the place of the call first, as Lua's
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }
    return results;
}

// coroutine.wrap (f).
int Wrap(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, ResumeWrapped, 1);
    return 1;
}

// debug.getinfo ([thread,] f [, what]): Lua's, without the option '>'
// (with a level it takes its function from the top of the stack of the
// thread asked about: each call takes a value off a suspended coroutine's
// stack) and with room for what it pushes on another thread's stack.
// Upvalue: Lua's debug.getinfo, called in this frame, so that levels count
// as in Lua's.
int GetInfo(lua_State* L) {
    lua_State* thread = L;
    int arg = 1;
    if (lua_type(L, 1) == LUA_TTHREAD) {
        thread = lua_tothread(L, 1);
        arg = 2;
    }
    const char* options = luaL_optstring(L, arg + 1, "flnStu");
    luaL_argcheck(L, options[0] != '>', arg + 1, "invalid option");
    if (thread != L && !lua_checkstack(thread, 3)) {
        return luaL_error(L, "stack overflow");
    }
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// Finalizers (__gc, and luabind's __finalize, which its __gc calls) run with
// the hook switched off, where the watch cannot stop them.  A script may
// therefore neither give an object a finalizer nor reach the finalizers of
// the objects the libraries and the binding make: the functions below
// refuse what would, each naming itself in its error.
constexpr const char* kUnwatched = "finalizers run where the run's time limit cannot stop them";

// A C function that refuses with the message in its upvalue.
int Refuse(lua_State* L) { return luaL_error(L, "%s", lua_tostring(L, lua_upvalueindex(1))); }

void PushRefusal(lua_State* L, const char* what, const char* why) {
    lua_pushfstring(L, "%s is not available to a constraint file: %s", what, why);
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

// In place of a metatable's __newindex from the binding: an instance or a
// class of the binding takes no __finalize.  Upvalue: the original.
int NewIndexWithoutFinalize(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "__finalize") == 0) {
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
            const bool metamethod = lua_type(L, -2) == LUA_TSTRING && std::strncmp(lua_tostring(L, -2), "__", 2) == 0;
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

// xpcall (f, msgh, ...): as Lua's, except that the message handler is not
// run for the watch's stop.  Lua calls the handler of an error raised by a
// hook with the hooks switched off, so neither the handler nor what it
// calls (a __tostring that print calls) could be stopped.
int ErrorHandler(lua_State* L) {
    const LuaScriptWatch* watch = WatchOf(L);
    if (watch->stop != nullptr) {
        lua_pushstring(L, watch->stop);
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
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, ErrorHandler, 1);
    lua_replace(L, 2);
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
void RefuseField(lua_State* L, const char* what, const char* field, const char* why) {
    lua_getfield(L, -1, field);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (present) {
        PushRefusal(L, what, why);
        lua_setfield(L, -2, field);
    }
}

// Cuts the debug library down to the functions that only look: what a
// traceback and getinfo show changes nothing.  The others could rewrite the
// locals and upvalues of the engine's and the libraries' C functions (and
// crash the interpreter), replace the hook, or reach the finalizers.  The
// table is cut in place, so require("debug") gives the same.
void KeepDebugInspection(lua_State* L) {
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        lua_pop(L, 1);
        const bool kept = lua_type(L, -1) == LUA_TSTRING && (std::strcmp(lua_tostring(L, -1), "traceback") == 0 ||
                                                             std::strcmp(lua_tostring(L, -1), "getinfo") == 0);
        if (!kept) {
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, table);  // clearing a field while traversing is allowed
        }
    }
    lua_getfield(L, table, "getinfo");
    if (lua_tocfunction(L, -1) != nullptr) {
        lua_pushcclosure(L, GetInfo, 1);
        lua_setfield(L, table, "getinfo");
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Puts the guards in place: the loaders of source only, the cut-down debug
// library, the refusals of finalizers and native code, xpcall, os.exit, the
// coroutine functions the watch follows, and the commands started with the
// process's own signal mask (os.execute, io.popen).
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
    KeepDebugInspection(L);
    lua_getglobal(L, "coroutine");
    if (lua_istable(L, -1)) {
        ReplaceField(L, "resume", Resume);
        ReplaceField(L, "wrap", Wrap);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        ReplaceField(L, "exit", Exit);
        ReplaceField(L, "execute", ScriptCommands::Execute);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "io");
    if (lua_istable(L, -1)) {
        ReplaceField(L, "popen", ScriptCommands::Popen);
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

// Raises the stop's KidneyException, with its "ERROR" record, when the
// script was stopped.
void ThrowIfStopped(lua_State* L) {
    const LuaScriptWatch* watch = WatchOf(L);
    if (watch != nullptr && watch->stop != nullptr) {
        KRAISE(std::string(watch->stop));
    }
}

// The text the __tostring of an error value's metatable gives, run as
// script code (protected and watched) when the script has not been stopped.
// False when there is none, or it fails or gives anything but a string: its
// own error is not looked at.  What the call notes of refused memory is
// dropped: it concerns the text, not the call that raised the value.
bool TextOfToString(lua_State* L, int index, std::string& text) {
    LuaScriptWatch* watch = WatchOf(L);
    if (watch == nullptr || watch->stop != nullptr || !lua_checkstack(L, 2)) return false;
    if (!lua_getmetatable(L, index)) return false;
    lua_pop(L, 1);
    bool found = false;
    auto describe = [&text, &found](lua_State* S) {
        if (luaL_callmeta(S, 1, "__tostring") && lua_type(S, -1) == LUA_TSTRING) {
            size_t length = 0;
            const char* described = lua_tolstring(S, -1, &length);
            text.assign(described, length);
            found = true;
        }
    };
    const size_t refused = watch->refused;
    std::exception_ptr thrown;
    lua_pushvalue(L, index);
    if (Protect(L, 1, 0, describe, thrown) != LUA_OK) lua_pop(L, 1);
    watch->refused = refused;
    return found;
}

// The engine's message of an error value: its text when it is a string or a
// number, else what its __tostring gives (TextOfToString), else the name of
// its type ("table", "nil", "boolean", ...).  A string or number is read
// without converting it (which would need memory outside a protected call).
std::string ErrorText(lua_State* L, int index) {
    index = lua_absindex(L, index);
    const int type = lua_type(L, index);
    if (type == LUA_TNUMBER) {
        char text[64];
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, static_cast<LUAI_UACNUMBER>(lua_tonumber(L, index)));
        return text;
    }
    if (type == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    std::string text;
    if (TextOfToString(L, index, text)) return text;
    return lua_typename(L, type);
}

std::string CastFailure(lua_State* L, int index, const char* expected) {
    return std::string("unable to make cast: ") + expected + " expected, got " + luaL_typename(L, index);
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

// Calls the script's global function with the arguments, in protected mode
// (the look-up too: a script that guards its globals with a metatable,
// strict mode, raises a script error), and leaves its one result on the
// stack.  On failure returns false with the message in error, outOfMemory
// telling whether memory ran out, and the stack as it was.
template <typename... Args>
bool CallFunction(lua_State* L, const char* function, std::string& error, bool& outOfMemory, const Args&... args) {
    outOfMemory = false;
    if (L == nullptr) {
        error = "no script is loaded (the interpreter state is closed)";
        return false;
    }
    const int top = lua_gettop(L);
    auto call = [&](lua_State* S) {
        lua_getglobal(S, function);
        (PushArgument(S, args), ...);
        lua_call(S, static_cast<int>(sizeof...(Args)), 1);
    };
    std::exception_ptr thrown;
    const int status = Protect(L, 0, 1, call, thrown);
    if (status != LUA_OK) {
        error = ErrorText(L, -1);
        lua_settop(L, top);
        ThrowIfStopped(L);
        if (thrown) {
            try {
                std::rethrow_exception(thrown);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
                error = "not enough memory";
            } catch (const std::exception& e) {
                error = e.what();
            }
        } else {
            outOfMemory = RanOutOfMemory(L, status);
        }
        return false;
    }
    // A stop caught on the way (in a coroutine, which its resume reports as
    // an error the script may ignore) still stops the script.
    if (WatchOf(L)->stop != nullptr) {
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
// operation's error text, or std::bad_alloc when memory ran out.
// The record's text is only built when it is written: coefficients are
// asked for once per column.
template <typename T, typename Convert, typename RecordStart, typename... Args>
T Ask(SourcePlace where, lua_State* L, Convert convert, RecordStart recordStart, const char* failure,
      const char* function, const Args&... args) {
    std::string error;
    bool outOfMemory = false;
    T value{};
    if (CallFunction(L, function, error, outOfMemory, args...)) {
        const bool converted = convert(L, -1, value, error);
        lua_pop(L, 1);
        if (converted) return value;
    }
    if (outOfMemory) RaiseOutOfMemory(where, recordStart() + error);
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
    // Once per process: the binding's handlers are global.
    static const bool noted = (luabind::register_exception_handler<std::bad_alloc>(&NoteOutOfMemory), true);
    (void)noted;
    watch_ = std::make_unique<LuaScriptWatch>();
    watch_->timer = GetTimer();
    watch_->path = path;
    watch_->exitText = "The constraint file " + path + " called os.exit";
    state_ = luaL_newstate();
    if (state_ == nullptr) {
        RaiseOutOfMemory(KHERE, recordStart + "not enough memory");
    }
    ++openStates;
    // The standard allocator's blocks are the C library's, as Allocate's.
    lua_setallocf(state_, Allocate, watch_.get());

    // The set-up allocates as well: it runs protected, like the script.
    std::exception_ptr thrown;
    auto setUp = [](lua_State* L) {
        luabind::open(L);
        luaL_openlibs(L);
        LuaClassBinder().Bind(L);
        GuardLibraries(L);
    };
    int status = Protect(state_, 0, 0, setUp, thrown, false);
    if (status != LUA_OK) {
        const std::string message = ErrorText(state_, -1);
        const bool outOfMemory = RanOutOfMemory(state_, status);
        Close();
        if (thrown) {
            try {
                std::rethrow_exception(thrown);
            } catch (const std::bad_alloc&) {
                RaiseOutOfMemory(KHERE, recordStart + "not enough memory");
            } catch (const std::exception& e) {
                KRAISE(recordStart + e.what(), failure);
            }
        }
        if (outOfMemory) RaiseOutOfMemory(KHERE, recordStart + message);
        KRAISE(recordStart + message, failure);
    }
    if (!DeadlineOf(*watch_).IsNone()) {
        // Coroutines the script makes take the hook over from their maker.
        lua_sethook(state_, CheckTime, LUA_MASKCOUNT, kInstructionsPerCheck);
    }

    int loadStatus = LUA_OK;
    auto run = [&path, &loadStatus](lua_State* L) {
        loadStatus = luaL_loadfilex(L, path.c_str(), kTextOnly);
        if (loadStatus != LUA_OK) lua_error(L);
        lua_call(L, 0, 0);
    };
    status = Protect(state_, 0, 0, run, thrown);
    if (status != LUA_OK) {
        const std::string message = ErrorText(state_, -1);
        lua_pop(state_, 1);
        ThrowIfStopped(state_);
        if (thrown) std::rethrow_exception(thrown);
        if (loadStatus == LUA_ERRMEM || RanOutOfMemory(state_, status)) {
            RaiseOutOfMemory(KHERE, recordStart + message);
        }
        if (loadStatus == LUA_ERRSYNTAX && message.rfind("attempt to load a binary chunk", 0) == 0) {
            KRAISE("The constraint file " + path + " is a precompiled chunk: only Lua source is loaded");
        }
        KRAISE(recordStart + message, failure);
    }
    ThrowIfStopped(state_);
    loaded_ = true;
}

void LuaExecutor::Close() {
    if (state_ != nullptr) {
        // Closing the state closes the command streams the script left
        // open, each waiting for its command: these are ended at the deadline
        // as well.
        watch_->running.store(nullptr);
        {
            const ScriptAlarm alarm(DeadlineOf(*watch_), RingAlarm, watch_.get());
            lua_close(state_);
        }
        state_ = nullptr;
        if (--openStates == 0) ScriptAlarm::Disarm();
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
    bool outOfMemory = false;
    if (!CallFunction(state_, "objective", error, outOfMemory, cycles, numAltruistic)) {
        if (outOfMemory) RaiseOutOfMemory(KHERE, "Problems calling function 'objective'. \tError: " + error);
        fail(KHERE, error);
    }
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
