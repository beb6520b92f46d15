#include "frame/CustomTimer.h"

double CustomTimer::Elapsed() const { return std::difftime(std::time(nullptr), static_cast<std::time_t>(start)); }

bool CustomTimer::IsTimeLeft() const {
    if (limit == 0) return true;
    return Elapsed() < static_cast<double>(limit);
}

double CustomTimer::SecondsLeft() const {
    if (limit == 0) return -1.0;
    const double left = static_cast<double>(limit) - Elapsed();
    return left < 0.0 ? 0.0 : left;
}
