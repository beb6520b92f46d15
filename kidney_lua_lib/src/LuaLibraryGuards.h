#ifndef KIDNEY_LUA_LIBRARY_GUARDS_H
#define KIDNEY_LUA_LIBRARY_GUARDS_H

struct lua_State;

// The guards on Lua's libraries (see LuaExecutor.h): the loaders of source
// only, the debug library cut down to what looks, the refusals of
// finalizers and native code, xpcall without its message handler for the
// watch's stop, and the functions of the watch (os.exit, coroutine.resume
// and coroutine.wrap) and of ScriptCommands (os.execute, io.popen) in place
// of Lua's.
class LuaLibraryGuards {
public:
    // The mode of every load: text, never a precompiled chunk.
    static constexpr const char* kTextOnly = "t";

    // Puts the guards in place in a state whose libraries are open, the
    // binding's classes registered.  Raises errors of Lua: run protected.
    static void PutInPlace(lua_State* L);
};

#endif
