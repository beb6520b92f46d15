#ifndef KIDNEY_COMMAND_GROUPS_H
#define KIDNEY_COMMAND_GROUPS_H

#include <sys/types.h>

// The process groups of the commands the program has started and not yet
// waited for: each command leads a group of its own, so that ending the
// group ends a shell and the commands it started.  EndAll ends every one of
// them (SIGKILL): the scripts' alarm calls it at the run's deadline, the
// program when its run is over, and EndingSignals (EndAllForExit) before the
// process ends by a signal.
//
// A command holds a place from before it starts (Reserve) until it has been
// waited for (Free, before the group's leader is reaped: its id could lead
// another group then).  A command that starts while EndAll runs is ended by
// Fill.  Places are few and fixed (kPlaces, no allocation): every function
// may be called in a signal handler, and from any thread.
class CommandGroups {
public:
    static constexpr int kPlaces = 1024;

    // A free place for a command about to start; -1 (errno EAGAIN) when all
    // are taken, or once the process is ending (EndAllForExit).
    static int Reserve() noexcept;
    // The command of the place started and leads the group `group`: EndAll
    // ends it from now on.  Ends it at once when EndAll ran since Reserve.
    static void Fill(int place, pid_t group) noexcept;
    // The command of the place has ended (before it is reaped) or did not
    // start; -1 does nothing.
    static void Free(int place) noexcept;

    // Ends every group of a command that has started; a command being
    // started now is ended by its Fill.
    static void EndAll() noexcept;
    // EndAll for the end of the process: no command starts any more, and a
    // command being started now is waited for (a second at most) and ended.
    // Its caller ends the process.
    static void EndAllForExit() noexcept;
    // Whether EndAllForExit has run: the process is ending, and what a
    // command answers from now on (its end, its closed pipe, a command that
    // cannot start) is the ending's doing.
    static bool Exiting() noexcept;
};

#endif
