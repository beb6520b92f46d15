#include "ScriptCommands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "frame/CommandGroups.h"
#include "frame/EndingSignals.h"

extern char** environ;

namespace {

// A command started: the shell, which leads the command's process group,
// and its place among the CommandGroups.
struct Command {
    pid_t child = -1;
    int place = -1;
};

// A file handle of io.popen: Lua's stream, then the command it talks to.
struct CommandStream {
    luaL_Stream stream;
    Command command;
};

// Starts "/bin/sh -c command" with the process's starting signal mask, as
// the leader of a process group of its own, noted among the CommandGroups.
// Answers the command, or one whose child is -1 with errno set.
Command StartShell(const char* command, const posix_spawn_file_actions_t* actions) {
    Command started;
    started.place = CommandGroups::Reserve();
    if (started.place < 0) return started;
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error == 0) {
        const sigset_t mask = EndingSignals::ChildMask();
        posix_spawnattr_setsigmask(&attributes, &mask);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
        char shell[] = "sh";
        char option[] = "-c";
        char* const arguments[] = {shell, option, const_cast<char*>(command), nullptr};
        error = posix_spawn(&started.child, "/bin/sh", actions, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
    }
    if (error != 0) {
        CommandGroups::Free(started.place);
        started.child = -1;
        errno = error;
        return started;
    }
    CommandGroups::Fill(started.place, started.child);
    return started;
}

// The command's status as waitpid gives it, or -1 with errno set.  Its place
// is freed before the shell is reaped, while no other group can have the
// shell's id.
int WaitFor(const Command& command) {
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(command.child), &info, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) break;
    }
    CommandGroups::Free(command.place);
    int status = 0;
    while (waitpid(command.child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

int CloseCommand(lua_State* L) {
    auto* stream = static_cast<CommandStream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    std::fclose(stream->stream.f);
    return luaL_execresult(L, WaitFor(stream->command));
}

}  // namespace

int ScriptCommands::Execute(lua_State* L) {
    const char* command = luaL_optstring(L, 1, nullptr);
    if (command == nullptr) {
        lua_pushboolean(L, access("/bin/sh", X_OK) == 0);
        return 1;
    }
    const Command started = StartShell(command, nullptr);
    return luaL_execresult(L, started.child < 0 ? -1 : WaitFor(started));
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
    Command started;
    int error = posix_spawn_file_actions_init(&actions);
    if (error == 0) {
        error = posix_spawn_file_actions_adddup2(&actions, its, reading ? STDOUT_FILENO : STDIN_FILENO);
        if (error == 0) {
            started = StartShell(command, &actions);
            if (started.child < 0) error = errno;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    close(its);
    FILE* file = nullptr;
    if (started.child >= 0) {
        file = fdopen(mine, reading ? "r" : "w");
        if (file == nullptr) error = errno;
    }
    if (file == nullptr) {
        close(mine);
        if (started.child >= 0) WaitFor(started);
        errno = error;
        return luaL_fileresult(L, 0, command);
    }
    stream->stream.f = file;
    stream->stream.closef = CloseCommand;
    stream->command = started;
    return 1;
}
