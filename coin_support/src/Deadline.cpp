/*
 * A Deadline holds a Clock time point and the whole-second limit it came from, which only
 * ReachedIn's message uses; a default Deadline is none, with infinite seconds left.
 */
#include "coin/Deadline.h"

#include <algorithm>
#include <limits>

Deadline Deadline::In(double seconds, std::int64_t limitSecs) {
    const auto now = Clock::now();
    // Beyond what the clock can hold (about 292 years) is none.
    const double most = std::chrono::duration<double>(Clock::time_point::max() - now).count() / 2.0;
    if (!(seconds < most)) {
        return Deadline();
    }
    const double wait = std::max(seconds, 0.0);
    return At(now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait)), limitSecs);
}

Deadline Deadline::At(Clock::time_point when, std::int64_t limitSecs) {
    Deadline deadline;
    deadline.when_ = when;
    deadline.limitSecs_ = limitSecs;
    return deadline;
}

double Deadline::SecondsLeft() const {
    if (IsNone()) {
        return std::numeric_limits<double>::infinity();
    }
    return std::max(std::chrono::duration<double>(when_ - Clock::now()).count(), 0.0);
}

Deadline Deadline::Earlier(const Deadline& other) const { return other.when_ < when_ ? other : *this; }

std::string Deadline::ReachedIn(const std::string& where) const {
    return "Time limit of " + std::to_string(limitSecs_) + "s reached in " + where;
}
