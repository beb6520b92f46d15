#include "LuaExecutor.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <utility>

#include <lua.hpp>
#include <luabind/exception_handler.hpp>
#include <luabind/luabind.hpp>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "frame/CustomTimer.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "LuaClassBinder.h"
#include "LuaConversions.h"
#include "LuaLibraryGuards.h"
#include "LuaScriptWatch.h"
#include "matching/DataStore.h"
#include "ResultHolder.h"
#include "ScriptAlarm.h"
#include "ScriptCommands.h"

namespace {

// Interpreter states open in the process; the alarm is cleared when the
// last one closes.  The engine is used by one thread.
int openStates = 0;

// Writes the record at the caller's place and ends the run as every other
// allocation failure does.
[[noreturn]] void RaiseOutOfMemory(SourcePlace where, const std::string& record) {
    if (LogEnabled(LogLevel::ERROR)) {
        Log().Get(LogLevel::ERROR, where.file, where.line) << record;
    }
    throw std::bad_alloc();
}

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
        (LuaConversions::PushArgument(S, args), ...);
        lua_call(S, static_cast<int>(sizeof...(Args)), 1);
    };
    std::exception_ptr thrown;
    const int status = LuaScriptWatch::Protect(L, 0, 1, call, thrown);
    if (status != LUA_OK) {
        error = LuaConversions::ErrorText(L, -1);
        lua_settop(L, top);
        LuaScriptWatch::ThrowIfStopped(L);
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
            outOfMemory = LuaScriptWatch::RanOutOfMemory(L, status);
        }
        return false;
    }
    // A stop caught on the way (in a coroutine, which its resume reports as
    // an error the script may ignore) still stops the script.
    if (LuaScriptWatch::Of(L)->stop != nullptr) {
        lua_settop(L, top);
        LuaScriptWatch::ThrowIfStopped(L);
    }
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
    // A script is read for every model that uses it: a named pipe would give
    // its text once and then wait for a writer, a device might never end.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        KRAISE("The constraint file " + path + " is not a regular file");
    }
    const std::string recordStart = "Problems loading/running constraint config file " + path + ". Error: ";
    const char* failure = "Problems loading a constraint configuration file";
    // Once per process: the binding's handlers are global.
    static const bool noted =
        (luabind::register_exception_handler<std::bad_alloc>(&LuaScriptWatch::NoteOutOfMemory), true);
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
    lua_setallocf(state_, LuaScriptWatch::Allocate, watch_.get());

    // The set-up allocates as well: it runs protected, like the script.
    std::exception_ptr thrown;
    auto setUp = [](lua_State* L) {
        luabind::open(L);
        luaL_openlibs(L);
        LuaClassBinder().Bind(L);
        LuaLibraryGuards::PutInPlace(L);
    };
    int status = LuaScriptWatch::Protect(state_, 0, 0, setUp, thrown, false);
    if (status != LUA_OK) {
        const std::string message = LuaConversions::ErrorText(state_, -1);
        const bool outOfMemory = LuaScriptWatch::RanOutOfMemory(state_, status);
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
    if (!watch_->CurrentDeadline().IsNone()) {
        // Coroutines the script makes take the hook over from their maker.
        LuaScriptWatch::WatchTime(state_);
    }

    int loadStatus = LUA_OK;
    auto run = [&path, &loadStatus](lua_State* L) {
        loadStatus = luaL_loadfilex(L, path.c_str(), LuaLibraryGuards::kTextOnly);
        if (loadStatus != LUA_OK) lua_error(L);
        lua_call(L, 0, 0);
    };
    status = LuaScriptWatch::Protect(state_, 0, 0, run, thrown);
    if (status != LUA_OK) {
        const std::string message = LuaConversions::ErrorText(state_, -1);
        lua_pop(state_, 1);
        LuaScriptWatch::ThrowIfStopped(state_);
        if (thrown) std::rethrow_exception(thrown);
        if (loadStatus == LUA_ERRMEM || LuaScriptWatch::RanOutOfMemory(state_, status)) {
            RaiseOutOfMemory(KHERE, recordStart + message);
        }
        if (loadStatus == LUA_ERRSYNTAX && message.rfind("attempt to load a binary chunk", 0) == 0) {
            KRAISE("The constraint file " + path + " is a precompiled chunk: only Lua source is loaded");
        }
        KRAISE(recordStart + message, failure);
    }
    LuaScriptWatch::ThrowIfStopped(state_);
    loaded_ = true;
}

void LuaExecutor::Close() {
    if (state_ != nullptr) {
        // Closing the state closes the command streams the script left open
        // without waiting for their commands (ScriptCommands).
        watch_->running.store(nullptr);
        lua_close(state_);
        state_ = nullptr;
        ScriptCommands::CollectLeft();
        if (--openStates == 0) ScriptAlarm::Disarm();
    }
}

double LuaExecutor::CycleCoeff(std::shared_ptr<CycleEntry> entry) {
    auto recordStart = [&] {
        return "Error when getting coefficient for cycle " + std::to_string(entry ? entry->Id() : -1) +
               " from lua file " + path_ + ": ";
    };
    return Ask<double>(KHERE, state_, LuaConversions::ToDouble, recordStart,
                       "Error when getting cycle coefficient from constraint file. Check the log.", "cycle_coeff",
                       entry);
}

double LuaExecutor::AltCoeff(int index) {
    auto recordStart = [&] {
        return "Error when getting coefficient for altruistic donor " + std::to_string(index) + " from lua file " +
               path_ + ": ";
    };
    return Ask<double>(KHERE, state_, LuaConversions::ToDouble, recordStart,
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
        error = LuaConversions::CastFailure(L, table, "table");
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
        if (!LuaConversions::ToDouble(L, -1, value, error)) {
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
        Ask<int32_t>(KHERE, state_, LuaConversions::ToEnumNumber, GettingFrom("op type", path_),
                     "Error when getting op type from constraint file. Check the log.", "op"));
}

double LuaExecutor::Bound(const ResultHolder& holder) {
    return Ask<double>(KHERE, state_, LuaConversions::ToDouble, GettingFrom("bound", path_),
                       "Error when getting bound from constraint file. Check the log.", "bound", holder);
}

std::string LuaExecutor::Description() {
    return Ask<std::string>(KHERE, state_, LuaConversions::ToText, GettingFrom("description", path_),
                            "Error when getting description from constraint file. Check the log.", "description");
}

IPObjective::ObjectiveSense LuaExecutor::Sense() {
    return static_cast<IPObjective::ObjectiveSense>(
        Ask<int32_t>(KHERE, state_, LuaConversions::ToEnumNumber, GettingFrom("objective sense", path_),
                     "Error when getting objective sense from constraint file. Check the log.", "sense"));
}

double LuaExecutor::Limit(const ProblemInfo& info) {
    return Ask<double>(KHERE, state_, LuaConversions::ToDouble, GettingFrom("limit", path_),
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
    return Ask<double>(KHERE, state_, LuaConversions::ToDouble, recordStart, failure, "bound", holder);
}

double LuaExecutor::Dual(std::shared_ptr<DataStore> store) {
    return Ask<double>(KHERE, state_, LuaConversions::ToDouble, GettingFrom("dual", path_),
                       "Error when getting dual from constraint file. Check the log.", "dual", store);
}

bool LuaExecutor::AllIntegers() {
    return Ask<bool>(KHERE, state_, LuaConversions::ToBool, GettingFrom("all_integers", path_),
                     "Error when getting all_integers from constraint file. Check the log.", "all_integers");
}

std::shared_ptr<ScriptExecutor> LuaExecutor::Clone() const {
    auto clone = std::make_shared<LuaExecutor>();
    clone->SetTimer(GetTimer());
    return clone;
}
