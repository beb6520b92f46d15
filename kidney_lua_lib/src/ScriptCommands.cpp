#include "ScriptCommands.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "frame/CommandGroups.h"
#include "frame/EndingSignals.h"
#include "frame/HeldPipeSignal.h"

extern char** environ;

namespace {

// A command started: the shell, which leads the command's process group,
// and its place among the CommandGroups.
struct Command {
    pid_t child = -1;
    int place = -1;
};

// A file handle of io.popen: Lua's stream, then the program's end of the
// pipe and the command it talks to.
struct CommandStream {
    luaL_Stream stream;
    int end = -1;
    Command command;
};

// The commands whose streams were closed without waiting for them, by their
// place, until they are reaped; 0 for none.  Used by the thread that runs
// the scripts only.
pid_t leftCommands[CommandGroups::kPlaces];
int leftCount = 0;

// Once the process is ending by a signal (CommandGroups::EndAllForExit has
// ended the commands), what a command answers (its end, its closed pipe, no
// command started) is the ending's doing: no answer to give a script, which
// would go on with it and could fail for it.  The thread waits for the end,
// which the ending brings at once.
void AwaitTheEndWhenExiting() {
    if (!CommandGroups::Exiting()) return;
    for (;;) pause();
}

// Starts "/bin/sh -c command" with the process's starting signal mask, as
// the leader of a process group of its own, noted among the CommandGroups.
// Answers the command, or one whose child is -1 with errno set.
Command StartShell(const char* command, const posix_spawn_file_actions_t* actions) {
    ScriptCommands::CollectLeft();
    Command started;
    started.place = CommandGroups::Reserve();
    if (started.place < 0) {
        AwaitTheEndWhenExiting();
        return started;
    }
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
        if (errno != EINTR) {
            status = -1;
            break;
        }
    }
    AwaitTheEndWhenExiting();
    return status;
}

// The stream's functions (fopencookie) on the program's end of the pipe.
// They read and write as the C library's own, except that a write to a
// command that has ended (a pipe without a reader) fails with EPIPE, as
// with SIGPIPE ignored, instead of ending the process by SIGPIPE.
int EndOf(void* cookie) { return static_cast<int>(reinterpret_cast<intptr_t>(cookie)); }

ssize_t ReadCommand(void* cookie, char* buffer, size_t size) {
    ssize_t got = 0;
    do {
        got = read(EndOf(cookie), buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) AwaitTheEndWhenExiting();
    return got;
}

// All of data, or 0 with errno set.  A write to a command that has ended
// fails with EPIPE (HeldPipeSignal).
ssize_t WriteCommand(void* cookie, const char* data, size_t size) {
    size_t written = 0;
    {
        HeldPipeSignal held;
        while (written < size) {
            const ssize_t n = write(EndOf(cookie), data + written, size - written);
            if (n >= 0) {
                written += static_cast<size_t>(n);
            } else if (errno != EINTR) {
                if (errno == EPIPE) held.Broken();
                break;
            }
        }
    }
    if (written == size) return static_cast<ssize_t>(size);
    const int error = errno;
    AwaitTheEndWhenExiting();
    errno = error;
    return 0;
}

int SeekCommand(void*, off64_t*, int) {
    errno = ESPIPE;
    return -1;
}

int CloseEnd(void* cookie) { return close(EndOf(cookie)); }

// Whether Lua's collector closes the stream (the file handle's __gc, from
// which CloseCommand is called: the script left the stream open, and it
// was collected or its state is closing), not the script (f:close(),
// io.close(f)).  Scripts cannot reach the file handle's metatable.
bool ClosedByTheCollector(lua_State* L) {
    lua_Debug frame;
    if (lua_getstack(L, 0, &frame) == 0 || lua_getinfo(L, "f", &frame) == 0) return false;
    const lua_CFunction running = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    luaL_getmetatable(L, LUA_FILEHANDLE);
    lua_pushliteral(L, "__gc");
    lua_rawget(L, -2);
    const lua_CFunction collector = lua_tocfunction(L, -1);
    lua_pop(L, 2);
    return running != nullptr && running == collector;
}

// Closed by the script: waits for the command and answers as os.execute.
// Left open: the stream is closed without waiting, and without blocking
// (what the pipe does not take at once is dropped): the command sees the
// end of its input, or its output closed, and runs on until it ends; it
// keeps its place, so that it ends at the deadline and with the program.
int CloseCommand(lua_State* L) {
    auto* stream = static_cast<CommandStream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    if (ClosedByTheCollector(L)) {
        const int flags = fcntl(stream->end, F_GETFL);
        if (flags >= 0) fcntl(stream->end, F_SETFL, flags | O_NONBLOCK);
        std::fclose(stream->stream.f);
        const Command& command = stream->command;
        if (leftCommands[command.place] == 0) ++leftCount;
        leftCommands[command.place] = command.child;
        return 0;
    }
    std::fclose(stream->stream.f);
    return luaL_execresult(L, WaitFor(stream->command));
}

}  // namespace

void ScriptCommands::CollectLeft() {
    for (int place = 0; leftCount > 0 && place < CommandGroups::kPlaces; ++place) {
        const pid_t child = leftCommands[place];
        if (child == 0) continue;
        siginfo_t info{};
        const int looked = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
        if (looked == 0 && info.si_pid != child) continue;  // still running
        if (looked != 0 && errno != ECHILD) continue;
        CommandGroups::Free(place);
        if (looked == 0) waitpid(child, nullptr, 0);
        leftCommands[place] = 0;
        --leftCount;
    }
}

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
        const cookie_io_functions_t functions{ReadCommand, WriteCommand, SeekCommand, CloseEnd};
        file = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(mine)), reading ? "r" : "w", functions);
        if (file == nullptr) error = errno;
    }
    if (file == nullptr) {
        close(mine);
        if (started.child >= 0) {
            kill(-started.child, SIGKILL);
            WaitFor(started);
        }
        errno = error;
        return luaL_fileresult(L, 0, command);
    }
    stream->stream.f = file;
    stream->stream.closef = CloseCommand;
    stream->end = mine;
    stream->command = started;
    return 1;
}
