#ifndef KIDNEY_LUA_CONVERSIONS_H
#define KIDNEY_LUA_CONVERSIONS_H

#include <cstdint>
#include <memory>
#include <string>

struct lua_State;
class AllCyclesList;
class CycleEntry;
class DataStore;
class ProblemInfo;
class ResultHolder;

// The values that pass between the executor and a script: the arguments of
// the protocol's functions, their results (see LuaExecutor.h) and the
// engine's message of an error value.
class LuaConversions {
public:
    // The engine's message of an error value: its text when it is a string
    // or a number, else what its metatable's __tostring gives when that is a
    // string (run as script code, protected and watched, unless the script
    // was stopped; what that call notes of refused memory is dropped: it
    // concerns the text, not the call that raised the value), else the name
    // of its type ("table", "nil", "boolean", ...).  A string or number is
    // read without converting it (which would need memory outside a
    // protected call).
    static std::string ErrorText(lua_State* L, int index);
    // "unable to make cast: <expected> expected, got <the value's type>".
    static std::string CastFailure(lua_State* L, int index, const char* expected);

    // The arguments, as the script sees them: a number; the shared entry and
    // data store; the caller's list (no copy, no ownership); copies of the
    // result holder and the problem's figures, owned by the interpreter.
    static void PushArgument(lua_State* L, int value);
    static void PushArgument(lua_State* L, const std::shared_ptr<CycleEntry>& entry);
    static void PushArgument(lua_State* L, const AllCyclesList* cycles);
    static void PushArgument(lua_State* L, const ResultHolder& holder);
    static void PushArgument(lua_State* L, const ProblemInfo& info);
    static void PushArgument(lua_State* L, const std::shared_ptr<DataStore>& store);

    // Conversions of a script's result.  Each returns false with a
    // cast-failure message when the value has the wrong type.
    static bool ToDouble(lua_State* L, int index, double& value, std::string& error);
    static bool ToText(lua_State* L, int index, std::string& value, std::string& error);
    static bool ToBool(lua_State* L, int index, bool& value, std::string& error);
    // A number or a numeric string, truncated toward zero.  A value that no
    // 32-bit integer holds (NaN, infinities, huge numbers) is refused.
    static bool ToEnumNumber(lua_State* L, int index, int32_t& value, std::string& error);
};

#endif
