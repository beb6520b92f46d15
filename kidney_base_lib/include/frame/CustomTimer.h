#ifndef KIDNEY_CUSTOM_TIMER_H
#define KIDNEY_CUSTOM_TIMER_H

#include <cstdint>
#include <ctime>

// The run's wall-clock limit in whole seconds (0: none), counted from start.
class CustomTimer {
public:
    CustomTimer(int64_t limitSecs, int64_t start) : limit(limitSecs), start(start) {}
    virtual ~CustomTimer() = default;

    bool IsTimeLeft() const;
    // -1.0 without a limit; never negative otherwise.
    double SecondsLeft() const;

    int64_t limit;
    int64_t start;  // calendar time in seconds

private:
    double Elapsed() const;
};

#endif
