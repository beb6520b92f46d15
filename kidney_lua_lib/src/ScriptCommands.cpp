#include "ScriptCommands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "frame/EndingSignals.h"

extern char** environ;

namespace {

// A file handle of io.popen: Lua's stream, then the command it talks to.
struct CommandStream {
    luaL_Stream stream;
    pid_t child;
};

// Starts "/bin/sh -c command" with the process's starting signal mask.
// Answers the child, or -1 with errno set.
pid_t StartShell(const char* command, const posix_spawn_file_actions_t* actions) {
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) {
        errno = error;
        return -1;
    }
    const sigset_t mask = EndingSignals::ChildMask();
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    char shell[] = "sh";
    char option[] = "-c";
    char* const arguments[] = {shell, option, const_cast<char*>(command), nullptr};
    pid_t child = -1;
    error = posix_spawn(&child, "/bin/sh", actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return child;
}

// The child's status as waitpid gives it, or -1 with errno set.
int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

int CloseCommand(lua_State* L) {
    auto* command = static_cast<CommandStream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    std::fclose(command->stream.f);
    return luaL_execresult(L, WaitFor(command->child));
}

}  // namespace

int ScriptCommands::Execute(lua_State* L) {
    const char* command = luaL_optstring(L, 1, nullptr);
    if (command == nullptr) {
        lua_pushboolean(L, access("/bin/sh", X_OK) == 0);
        return 1;
    }
    const pid_t child = StartShell(command, nullptr);
    return luaL_execresult(L, child < 0 ? -1 : WaitFor(child));
}

int ScriptCommands::Popen(lua_State* L) {
    const char* command = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    // The modes popen() takes ("e" for a descriptor closed in other
    // commands, which this one always is); any other fails as it does.
    const bool reading = mode[0] == 'r';
    if ((!reading && mode[0] != 'w') || (mode[1] != '\0' && std::strcmp(mode + 1, "e") != 0)) {
        errno = EINVAL;
        return luaL_fileresult(L, 0, command);
    }
    auto* stream = static_cast<CommandStream*>(lua_newuserdata(L, sizeof(CommandStream)));
    stream->stream.f = nullptr;
    stream->stream.closef = nullptr;  // closed until the command runs
    luaL_setmetatable(L, LUA_FILEHANDLE);

    std::fflush(nullptr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return luaL_fileresult(L, 0, command);
    const int mine = reading ? ends[0] : ends[1];
    const int its = reading ? ends[1] : ends[0];
    posix_spawn_file_actions_t actions;
    pid_t child = -1;
    int error = posix_spawn_file_actions_init(&actions);
    if (error == 0) {
        error = posix_spawn_file_actions_adddup2(&actions, its, reading ? STDOUT_FILENO : STDIN_FILENO);
        if (error == 0) {
            child = StartShell(command, &actions);
            if (child < 0) error = errno;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    close(its);
    FILE* file = nullptr;
    if (child >= 0) {
        file = fdopen(mine, reading ? "r" : "w");
        if (file == nullptr) error = errno;
    }
    if (file == nullptr) {
        close(mine);
        if (child >= 0) WaitFor(child);
        errno = error;
        return luaL_fileresult(L, 0, command);
    }
    stream->stream.f = file;
    stream->stream.closef = CloseCommand;
    stream->child = child;
    return 1;
}
