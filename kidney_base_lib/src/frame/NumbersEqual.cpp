/*
 * Compares relatively: |a - b| must be below eps times the larger magnitude, and two zeros are
 * equal.
 */
#include "frame/NumbersEqual.h"

#include <algorithm>
#include <cmath>

bool NumbersEqual(double a, double b, double eps) {
    const double largest = std::max(std::fabs(a), std::fabs(b));
    if (largest == 0.0) {
        return true;
    }
    return std::fabs(a - b) < eps * largest;
}
