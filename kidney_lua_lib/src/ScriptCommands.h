#ifndef KIDNEY_SCRIPT_COMMANDS_H
#define KIDNEY_SCRIPT_COMMANDS_H

struct lua_State;

// The scripts' os.execute and io.popen, as Lua's own, except that the command
// gets the signal mask the process started with (EndingSignals::ChildMask):
// the C library's system() and popen() hand their command the calling
// thread's mask, in which SIGINT and SIGTERM are blocked, and the shell may
// pass it on.  The program does not ignore SIGINT while a command runs (as
// system() does): the signal ends the run at once.
//
// A command leads a process group of its own, noted among the CommandGroups
// until it has been waited for: at the run's deadline (the alarm of the
// scripts), when the run is over and when an ending signal ends the program,
// the group is ended, the children of the shell with it.  A command that
// reads the terminal stops there, as a background job does.
//
// Where Lua's would wait for a command the script did not ask to wait for,
// or end the process, these do not:
// - a stream the script leaves open (collected, or closed with its state)
//   is closed without waiting for its command, which is ended with the run
//   if it has not ended by then;
// - a write to a command that has ended fails with EPIPE ("Broken pipe")
//   instead of ending the process by SIGPIPE.
// Once an ending signal has ended the commands, the thread that asks one of
// them for anything waits for the process's end (which comes at once)
// instead of handing the script an answer the ending made.
class ScriptCommands {
public:
    // os.execute([command]): true, "exit", status, or nil, "exit" or
    // "signal", number, as in Lua 5.2; without a command, whether a shell
    // is there.
    static int Execute(lua_State* L);
    // io.popen(command [, mode]): a file handle on the command's standard
    // output ("r", the default) or input ("w"), or nil, the message and the
    // error number; closing it waits for the command and answers as
    // os.execute.
    static int Popen(lua_State* L);

    // Reaps the commands of the streams left open that have ended, and gives
    // their places back.  Each command's start does it, and each closing of
    // an interpreter state.
    static void CollectLeft();
};

#endif
