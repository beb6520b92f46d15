/*
 * Moves values between the Lua stack and the program's types for the executor. It pushes the
 * arguments of each script question, checks and reads each kind of result, and turns an error
 * value into text. The readers never raise: on a wrong type they fill an error string in luabind's
 * cast-failure wording and return false, so the caller chooses how to report it. The only path
 * that runs script code is ErrorText's use of a __tostring metamethod, done under
 * LuaScriptWatch::Protect so it is watched like any other script code.
 */
#include "LuaConversions.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/std_shared_ptr_converter.hpp>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "LuaScriptWatch.h"
#include "matching/DataStore.h"
#include "model/ProblemInfo.h"
#include "ResultHolder.h"

namespace {

// The text the __tostring of an error value's metatable gives, run as
// script code (protected and watched) when the script has not been stopped.
// False when there is none, or it fails or gives anything but a string: its
// own error is not looked at.  What the call notes of refused memory is
// dropped: it concerns the text, not the call that raised the value.
bool TextOfToString(lua_State* L, int index, std::string& text) {
    LuaScriptWatch* watch = LuaScriptWatch::Of(L);
    // A null watch, or a script already stopped, means no further script code may run, so the
    // caller falls back to the type name.
    if (watch == nullptr || watch->stop != nullptr || !lua_checkstack(L, 2)) return false;
    // A value without a metatable cannot have __tostring, so no protected call is made; the
    // metatable pushed here is popped at once.
    if (!lua_getmetatable(L, index)) return false;
    lua_pop(L, 1);
    bool found = false;
    auto describe = [&text, &found](lua_State* S) {
        // Runs inside the protected call with the copied value as argument 1; luaL_callmeta pushes
        // a result only when the field exists.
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
    // When the call fails, its error value is left on the stack and popped here; whatever Protect
    // caught into thrown is dropped with it.
    if (LuaScriptWatch::Protect(L, 1, 0, describe, thrown) != LUA_OK) lua_pop(L, 1);
    watch->refused = refused;
    return found;
}

}  // namespace

std::string LuaConversions::ErrorText(lua_State* L, int index) {
    // Made absolute first, because the pushes in TextOfToString would shift a negative index.
    index = lua_absindex(L, index);
    const int type = lua_type(L, index);
    if (type == LUA_TNUMBER) {
        char text[64];
        // Formatted directly rather than through lua_tolstring, which would turn the stack slot
        // itself into a string; with Lua's default format, 3 prints as "3".
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, static_cast<LUAI_UACNUMBER>(lua_tonumber(L, index)));
        return text;
    }
    if (type == LUA_TSTRING) {
        size_t length = 0;
        // The length is kept, so embedded zero bytes survive.
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    std::string text;
    if (TextOfToString(L, index, text)) return text;
    // The last resort is the type name, for example "table" or "nil".
    return lua_typename(L, type);
}

std::string LuaConversions::CastFailure(lua_State* L, int index, const char* expected) {
    // For example, a string given where a number was expected gives "unable to make cast: number
    // expected, got string".
    return std::string("unable to make cast: ") + expected + " expected, got " + luaL_typename(L, index);
}

void LuaConversions::PushArgument(lua_State* L, int value) { lua_pushinteger(L, value); }

void LuaConversions::PushArgument(lua_State* L, const std::shared_ptr<CycleEntry>& entry) {
    luabind::detail::convert_to_lua(L, entry);
}

// Handed over as non-const so that the registered methods match; none of
// them changes the list.
void LuaConversions::PushArgument(lua_State* L, const AllCyclesList* cycles) {
    luabind::detail::convert_to_lua(L, const_cast<AllCyclesList*>(cycles));
}

void LuaConversions::PushArgument(lua_State* L, const ResultHolder& holder) {
    luabind::detail::convert_to_lua(L, holder);
}
void LuaConversions::PushArgument(lua_State* L, const ProblemInfo& info) { luabind::detail::convert_to_lua(L, info); }

void LuaConversions::PushArgument(lua_State* L, const std::shared_ptr<DataStore>& store) {
    luabind::detail::convert_to_lua(L, store);
}

bool LuaConversions::ToDouble(lua_State* L, int index, double& value, std::string& error) {
    // lua_type is strict: a numeric string such as "3" is refused here, unlike in ToEnumNumber.
    if (lua_type(L, index) != LUA_TNUMBER) {
        error = CastFailure(L, index, "number");
        return false;
    }
    value = lua_tonumber(L, index);
    return true;
}

bool LuaConversions::ToText(lua_State* L, int index, std::string& value, std::string& error) {
    if (lua_type(L, index) != LUA_TSTRING) {
        error = CastFailure(L, index, "string");
        return false;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    value.assign(text, length);
    return true;
}

bool LuaConversions::ToBool(lua_State* L, int index, bool& value, std::string& error) {
    // Only a real boolean is accepted; nil is refused rather than read as false.
    if (lua_type(L, index) != LUA_TBOOLEAN) {
        error = CastFailure(L, index, "boolean");
        return false;
    }
    value = lua_toboolean(L, index) != 0;
    return true;
}

bool LuaConversions::ToEnumNumber(lua_State* L, int index, int32_t& value, std::string& error) {
    // lua_isnumber also accepts numeric strings; truncation toward zero turns "2.7" into 2 and
    // -1.5 into -1.
    if (!lua_isnumber(L, index)) {
        error = CastFailure(L, index, "number");
        return false;
    }
    const double number = std::trunc(lua_tonumber(L, index));
    // The negated test also refuses NaN, which fails both comparisons; 3e9 is refused as being
    // above the int32 maximum.
    if (!(number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())) {
        error = "unable to make cast: " + std::to_string(lua_tonumber(L, index)) + " is not an enumerator";
        return false;
    }
    value = static_cast<int32_t>(number);
    return true;
}
