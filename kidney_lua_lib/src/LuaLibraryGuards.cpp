#include "LuaLibraryGuards.h"

#include <cstring>

#include <lua.hpp>

#include "LuaScriptWatch.h"
#include "ScriptCommands.h"

namespace {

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
    const LuaScriptWatch* watch = LuaScriptWatch::Of(L);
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
constexpr const char* kTextOnly = LuaLibraryGuards::kTextOnly;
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

}  // namespace

void LuaLibraryGuards::PutInPlace(lua_State* L) {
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
        ReplaceField(L, "resume", LuaScriptWatch::Resume);
        ReplaceField(L, "wrap", LuaScriptWatch::Wrap);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        ReplaceField(L, "exit", LuaScriptWatch::Exit);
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
