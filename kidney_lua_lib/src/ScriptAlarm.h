#ifndef KIDNEY_SCRIPT_ALARM_H
#define KIDNEY_SCRIPT_ALARM_H

#include "coin/Deadline.h"

// Wakes running script code when its deadline comes, whatever the code is
// doing: a hook that looks at the clock every few thousand instructions can
// be kept waiting for minutes by a loop each of whose steps is one long
// library call.
//
// One alarm serves the process: a POSIX timer whose signal goes to the
// thread that runs the scripts.  A ScriptAlarm object stands for one run of
// script code, from its construction to its destruction; runs nest, and the
// innermost one is the one the alarm rings for.  Once that run's deadline
// has come, the signal handler calls ring(context): ring runs in a signal
// handler and may do only what is async-signal-safe (lua_sethook is).  A
// run that starts after its deadline rings at once, in the constructor, and
// may ring again later.
//
// The timer is set when a run's deadline differs from the one it is set
// for, not for every run: a call of a script function costs about a tenth
// of a microsecond, setting and clearing a timer a few microseconds.  So the
// timer may stay set between runs; its signal then finds no run and does
// nothing (SA_RESTART: system calls it interrupts go on).  Disarm clears it.
//
// Where no timer can be made, runs are not woken: the caller's own looks at
// the clock remain (a warning in the log says so, once).
class ScriptAlarm {
public:
    using Ring = void (*)(void* context);

    // A deadline of none never rings.
    ScriptAlarm(const Deadline& deadline, Ring ring, void* context);
    ~ScriptAlarm();
    ScriptAlarm(const ScriptAlarm&) = delete;
    ScriptAlarm& operator=(const ScriptAlarm&) = delete;

    // Clears the timer, when no run is left that needs it; the next run
    // sets it again.
    static void Disarm();

private:
    static void OnSignal(int);
    // Makes the timer (once per thread that runs scripts) and sets it for
    // `when` unless it is set for that already.
    static void SetFor(Deadline::Clock::time_point when);

    const ScriptAlarm* outer_;
    Deadline::Clock::time_point when_;  // time_point::max(): none
    Ring ring_;
    void* context_;
};

#endif
