#ifndef KIDNEY_LUA_EXECUTOR_H
#define KIDNEY_LUA_EXECUTOR_H

#include <memory>
#include <string>

#include "ScriptExecutor.h"

struct lua_State;
struct LuaScriptWatch;

// The Lua implementation of ScriptExecutor (Lua 5.2 through luabind).
//
// Load opens every standard library and registers the script-visible
// classes (LuaClassBinder) before it runs the chunk.  Each question calls
// one global function of the script in protected mode with the arguments
// of the criterion-script protocol and converts its one result:
//   double: a number (a numeric string is refused);
//   string: a string (a number is refused);
//   bool:   a boolean;
//   op and sense: a number, or a string Lua converts to one, truncated
//           toward zero (not checked against the enumerators).
// A missing function, an error raised by the script and a result of the
// wrong type are all reported the same way: one "ERROR" record with the
// script file and the engine's message, and a KidneyException.
//
// Two things stop a script wherever it is, pcall or coroutine or not: the
// run's time running out and a call of os.exit, which would otherwise end
// the process without a report.  Either raises its own KidneyException
// ("Time limit of ..." or the os.exit text) from the operation that ran the
// script.  While the timer has a limit, a hook looks at the clock every few
// thousand instructions, and an alarm (ScriptAlarm) arms it at every
// instruction and call when the deadline comes, on the thread that runs,
// coroutine or not: a script is stopped within moments of the deadline
// unless one library call outlasts it.  The watch behind the hook is kept
// where no script reaches it (the allocator's user data).  The commands the
// scripts started (os.execute, io.popen) are ended when the alarm rings, so
// that a script waiting for one is stopped as well.  Closing a state does not
// wait for the commands of the streams its script left open.
//
// The debug library holds traceback and getinfo only (getinfo without its
// option '>', which pops the stack of the thread it looks at): the other
// functions could rewrite the locals and upvalues of C functions' frames and
// crash the interpreter, or replace the hook, or reach the finalizers.
//
// Lua runs finalizers, and the message handler of an error raised by the
// hook, with the hook switched off.  So a script may not give an object a
// finalizer (a metatable with __gc, luabind's __finalize, luabind's classes
// written in Lua) nor reach the finalizers of the objects the libraries and
// the binding make (getmetatable of such an object answers false); xpcall
// does not run its message handler for the stop.  Native code is not loaded
// (package.loadlib, the native searchers of require): it runs unwatched and
// could open Lua's libraries again without these guards.  Each refusal is an
// error of the script that names what it refused.
//
// The script file must be a regular file: it is read again by every Load,
// which a named pipe (its text given once) or a device cannot answer; any
// other file is refused with a KidneyException naming it.
//
// Only Lua source is loaded, as the script file and by the script (load,
// loadstring, loadfile, dofile, require): Lua does not verify precompiled
// chunks.  A precompiled script file is refused with a KidneyException
// naming it; a precompiled chunk loaded by the script fails as Lua's
// loaders fail.
//
// Every use of the interpreter state that can raise an error of Lua runs in
// protected mode, the set-up of a new state (the binding, the libraries, the
// classes) included.  Memory running out in the engine (an allocation Lua
// or a registered function could not get, and none as large got since, when
// the script fails) raises std::bad_alloc, after an "ERROR" record, as
// everywhere else in the program; a script that catches the failure and
// goes on is not stopped.
//
// The interpreter state is closed by Close, by the next Load and by the
// destructor.
class LuaExecutor : public ScriptExecutor {
public:
    LuaExecutor();
    ~LuaExecutor() override;

    void Load(const std::string& path) override;
    void Close() override;
    [[nodiscard]] double CycleCoeff(std::shared_ptr<CycleEntry> entry) override;
    [[nodiscard]] double AltCoeff(int index) override;
    [[nodiscard]] std::unique_ptr<double[]> Objective(const AllCyclesList* cycles, int numAltruistic,
                                                      int* numNonZeros) override;
    [[nodiscard]] KidneyConstraint::ConstraintOp Op() override;
    [[nodiscard]] double Bound(const ResultHolder& holder) override;
    [[nodiscard]] std::string Description() override;
    [[nodiscard]] IPObjective::ObjectiveSense Sense() override;
    [[nodiscard]] std::string Extension() const override { return "lua"; }
    [[nodiscard]] double Limit(const ProblemInfo& info) override;
    [[nodiscard]] double Primal(std::shared_ptr<DataStore> store) override;
    [[nodiscard]] double Dual(std::shared_ptr<DataStore> store) override;
    [[nodiscard]] bool AllIntegers() override;
    [[nodiscard]] std::shared_ptr<ScriptExecutor> Clone() const override;

    // The path given to the last Load; empty before.
    const std::string& Path() const { return path_; }

private:
    lua_State* state_ = nullptr;
    std::string path_;
    // What stops the running script (src/LuaScriptWatch.h); one per state.
    std::unique_ptr<LuaScriptWatch> watch_;
};

#endif
