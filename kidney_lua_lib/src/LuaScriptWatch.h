#ifndef KIDNEY_LUA_SCRIPT_WATCH_H
#define KIDNEY_LUA_SCRIPT_WATCH_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include <lua.hpp>

#include "coin/Deadline.h"
#include "ScriptAlarm.h"

class CustomTimer;

// What stops a running script wherever it is, and what the engine learns
// while script code runs.  The interpreter reaches it through its
// allocator's user data, which no script can see or change.
//
// The watch's functions: the interpreter's allocator, the hook that looks at
// the clock and the alarm that arms it at the deadline, the protected calls
// every use of the state goes through, and the functions put in place of
// os.exit and of the coroutine functions that run another thread (resume,
// wrap), which the watch follows.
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
    // whenever the timer's limit or start has changed (CurrentDeadline).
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

    // The watch of the state (its allocator's user data).
    static LuaScriptWatch* Of(lua_State* L);

    // The interpreter's allocator: the C library's, with every refusal noted
    // in the watch.  After a refusal Lua collects all garbage and asks once
    // more.
    static void* Allocate(void* ud, void* block, size_t, size_t size);
    // The binding's handler of a std::bad_alloc thrown by a registered
    // function (the error the script then gets is Lua's memory error).
    static void NoteOutOfMemory(lua_State* L, const std::bad_alloc&);
    // A protected call failed because memory ran out: Lua's memory error, or
    // an allocation refused during the call and none as large granted since
    // (the script may have caught the memory error and raised its own).
    static bool RanOutOfMemory(lua_State* L, int status);

    // The deadline of the run's timer, as the hook and the alarm read it;
    // made anew only when the timer was changed since, and kept once the
    // script was stopped.
    const Deadline& CurrentDeadline();
    // Sets the hook that looks at the clock every few thousand instructions.
    static void WatchTime(lua_State* L);
    // The alarm's ring (see the source).
    static void RingAlarm(void* context);
    // Raises the stop's KidneyException, with its "ERROR" record, when the
    // script was stopped.
    static void ThrowIfStopped(lua_State* L);

    // In place of os.exit, which would end the process without a report.
    static int Exit(lua_State* L);
    // coroutine.resume (co, ...) and coroutine.wrap (f), as Lua's, with the
    // watch following the thread that runs.
    static int Resume(lua_State* L);
    static int Wrap(lua_State* L);

    // Runs work(L) in protected mode, so that no error of Lua (the script's,
    // the stop, running out of memory) escapes unprotected: every use of the
    // interpreter state that can raise one goes through here.  The nargs
    // values at the top of the stack are moved to the work's stack (from
    // index 1).  When the work runs script code (runsScript), the alarm is
    // set for the timer's deadline and the main thread is the one that runs.
    // Returns the status of lua_pcall, the error on the stack on failure
    // (nil when the work threw: its exception comes back in thrown).  An
    // error of Lua leaves the work's frames without running destructors: the
    // work keeps no object that needs one across a call into Lua.
    template <typename W>
    static int Protect(lua_State* L, int nargs, int nresults, W& work, std::exception_ptr& thrown,
                       bool runsScript = true) {
        LuaScriptWatch* watch = Of(L);
        Work task{[](lua_State* S, void* closure) { (*static_cast<W*>(closure))(S); }, &work, nullptr};
        watch->work = &task;
        watch->refused = 0;
        std::optional<ScriptAlarm> alarm;
        if (runsScript) {
            watch->running.store(L);
            alarm.emplace(watch->CurrentDeadline(), RingAlarm, watch);
        }
        lua_pushcfunction(L, RunWork);
        lua_insert(L, -(nargs + 1));
        const int status = lua_pcall(L, nargs, nresults, 0);
        alarm.reset();
        watch->work = nullptr;
        thrown = task.thrown;
        return status;
    }

private:
    static void RaiseStop(lua_State* L, const char* text);
    static void CheckTime(lua_State* L, lua_Debug*);
    static int RunWork(lua_State* L);
    static int ResumeWatched(lua_State* L, lua_State* co, int narg);
    static int ResumeWrapped(lua_State* L);
};

#endif
