/*
 * Measures the steady-clock time between the latest Start and Stop in whole milliseconds. Elapsed
 * only compares the two stored instants, so it must come after Stop.
 */
#ifndef KIDNEY_MILLISECOND_TIMER_H
#define KIDNEY_MILLISECOND_TIMER_H

#include <chrono>

// The stopwatch of the pricing records: whole milliseconds between Start
// and Stop.
class MillisecondTimer {
public:
    MillisecondTimer() = default;
    virtual ~MillisecondTimer() = default;

    virtual void Start() { start_ = std::chrono::steady_clock::now(); }
    virtual void Stop() { stop_ = std::chrono::steady_clock::now(); }
    virtual int Elapsed() const {
        // duration_cast truncates toward zero, so 1.9 ms reads as 1.
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(stop_ - start_).count());
    }

private:
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point stop_;
};

#endif
