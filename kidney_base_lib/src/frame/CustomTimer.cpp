/*
 * Measures whole seconds since start against limit, where a limit of 0 means no limit, and turns
 * what is left into a Deadline.
 */
#include "frame/CustomTimer.h"

#include <chrono>

double CustomTimer::Elapsed() const { return std::difftime(std::time(nullptr), static_cast<std::time_t>(start)); }

bool CustomTimer::IsTimeLeft() const {
    if (limit == 0) return true;
    return Elapsed() < static_cast<double>(limit);
}

double CustomTimer::SecondsLeft() const {
    // -1 stands for no limit; once the limit has passed this gives 0, never a negative number.
    if (limit == 0) return -1.0;
    const double left = static_cast<double>(limit) - Elapsed();
    return left < 0.0 ? 0.0 : left;
}

Deadline CustomTimer::GetDeadline() const {
    if (limit == 0) return Deadline();
    // Fractional wall-clock seconds, so the time left is measured from the exact present moment
    // rather than whole seconds.
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return Deadline::In(static_cast<double>(start) + static_cast<double>(limit) - now, limit);
}
