#include "LuaScriptWatch.h"

#include <cstdlib>

#include "frame/CommandGroups.h"
#include "frame/CustomTimer.h"
#include "frame/Raise.h"

namespace {

// Instructions between two looks at the clock.
constexpr int kInstructionsPerCheck = 10000;
// The hook once the alarm has rung or the script must stop: at every
// instruction and at every call (a loop that calls C functions from C, such
// as a sort with a C comparison, runs no instruction of its own).
constexpr int kEveryStep = LUA_MASKCALL | LUA_MASKCOUNT;

}  // namespace

LuaScriptWatch* LuaScriptWatch::Of(lua_State* L) {
    void* watch = nullptr;
    lua_getallocf(L, &watch);
    return static_cast<LuaScriptWatch*>(watch);
}

void* LuaScriptWatch::Allocate(void* ud, void* block, size_t, size_t size) {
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

void LuaScriptWatch::NoteOutOfMemory(lua_State* L, const std::bad_alloc&) {
    if (LuaScriptWatch* watch = Of(L)) watch->refused = SIZE_MAX;
    lua_pushliteral(L, "not enough memory");
}

bool LuaScriptWatch::RanOutOfMemory(lua_State* L, int status) { return status == LUA_ERRMEM || Of(L)->refused != 0; }

// From now on every instruction and call of this thread raises the stop.
void LuaScriptWatch::RaiseStop(lua_State* L, const char* text) {
    lua_sethook(
        L, [](lua_State* state, lua_Debug*) { luaL_error(state, "%s", Of(state)->stop); }, kEveryStep, 1);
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
void LuaScriptWatch::CheckTime(lua_State* L, lua_Debug*) {
    LuaScriptWatch* watch = Of(L);
    if (watch->stop == nullptr) {
        if (lua_gethookmask(L) != LUA_MASKCOUNT || lua_gethookcount(L) != kInstructionsPerCheck) {
            lua_sethook(L, CheckTime, LUA_MASKCOUNT, kInstructionsPerCheck);
        }
        if (!watch->deadline.Expired()) return;
        watch->stop = watch->timeText.c_str();
    }
    RaiseStop(L, watch->stop);
}

void LuaScriptWatch::WatchTime(lua_State* L) { lua_sethook(L, CheckTime, LUA_MASKCOUNT, kInstructionsPerCheck); }

// The alarm's ring, in a signal handler (see ScriptAlarm): the commands the
// scripts started are ended, so that a script waiting for one goes on, and
// the thread that runs script code stops at its next instruction or call.
void LuaScriptWatch::RingAlarm(void* context) {
    CommandGroups::EndAll();
    lua_State* L = static_cast<LuaScriptWatch*>(context)->running.load();
    if (L != nullptr) lua_sethook(L, CheckTime, kEveryStep, 1);
}

int LuaScriptWatch::Exit(lua_State* L) {
    LuaScriptWatch* watch = Of(L);
    watch->stop = watch->exitText.c_str();
    RaiseStop(L, watch->stop);
    return 0;
}

// Runs the work of the protected call under way.  A C++ exception is caught
// here, with no Lua frame between, and carried out of the call.  A script
// that finds this function (debug.getinfo) finds no work to run.
int LuaScriptWatch::RunWork(lua_State* L) {
    LuaScriptWatch* watch = Of(L);
    Work* work = watch->work;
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

const Deadline& LuaScriptWatch::CurrentDeadline() {
    const CustomTimer* current = timer.get();
    const int64_t limit = current != nullptr ? current->limit : 0;
    const int64_t start = current != nullptr ? current->start : 0;
    if (stop == nullptr && (limit != deadlineLimit || start != deadlineStart)) {
        deadline = current->GetDeadline();
        deadlineLimit = limit;
        deadlineStart = start;
        timeText = deadline.ReachedIn("the constraint file " + path);
    }
    return deadline;
}

// Resumes co with the narg values at the top of L's stack, as Lua's
// coroutine library does, with the watch following the thread that runs.
// Returns the number of results moved to L, or -1 with the error on top.
int LuaScriptWatch::ResumeWatched(lua_State* L, lua_State* co, int narg) {
    if (!lua_checkstack(co, narg)) {
        lua_pushliteral(L, "too many arguments to resume");
        return -1;
    }
    if (lua_status(co) == LUA_OK && lua_gettop(co) == 0) {
        lua_pushliteral(L, "cannot resume dead coroutine");
        return -1;
    }
    lua_xmove(L, co, narg);
    LuaScriptWatch* watch = Of(L);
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

int LuaScriptWatch::Resume(lua_State* L) {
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
int LuaScriptWatch::ResumeWrapped(lua_State* L) {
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

int LuaScriptWatch::Wrap(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, ResumeWrapped, 1);
    return 1;
}

void LuaScriptWatch::ThrowIfStopped(lua_State* L) {
    const LuaScriptWatch* watch = Of(L);
    if (watch != nullptr && watch->stop != nullptr) {
        KRAISE(std::string(watch->stop));
    }
}
