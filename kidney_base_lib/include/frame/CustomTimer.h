#ifndef KIDNEY_CUSTOM_TIMER_H
#define KIDNEY_CUSTOM_TIMER_H

#include <cstdint>
#include <ctime>

#include "coin/Deadline.h"

// The run's wall-clock limit in whole seconds (0: none), counted from start.
class CustomTimer {
public:
    CustomTimer(int64_t limitSecs, int64_t start) : limit(limitSecs), start(start) {}
    virtual ~CustomTimer() = default;

    bool IsTimeLeft() const;
    // -1.0 without a limit; never negative otherwise.
    double SecondsLeft() const;
    // The same limit as a point of the steady clock, for the loops that
    // look at it often (none without a limit).  Counted to the fraction of
    // a second from the start.
    Deadline GetDeadline() const;

    int64_t limit;
    int64_t start;  // calendar time in seconds

private:
    double Elapsed() const;
};

#endif
