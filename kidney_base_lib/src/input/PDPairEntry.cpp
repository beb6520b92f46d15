#include "input/PDPairEntry.h"

#include <algorithm>
#include <cmath>

namespace {

// Both zero, or the difference below 1e-8 of the larger magnitude.
bool ScoresEqual(double a, double b) {
    if (a == 0.0 && b == 0.0) {
        return true;
    }
    return std::fabs(a - b) < 1e-8 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

bool PDPairEntry::Equals(const PDPairEntry& other) const {
    return source == other.source && recipient == other.recipient && donorAge == other.donorAge &&
           donor == other.donor && altruistic == other.altruistic && ScoresEqual(score, other.score);
}
