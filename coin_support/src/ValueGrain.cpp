#include "coin/ValueGrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A value this many units in its last place from a multiple counts as one.
constexpr double kUlps = 4.0;
// The coarsest power of ten tried.
constexpr int kCoarsestTen = 15;

double Ulp(double size) { return std::nextafter(size, std::numeric_limits<double>::infinity()) - size; }

// The coarsest power of two of which size is a multiple within roundOff.
double BinaryGrain(double size, double roundOff) {
    int exponent = 0;
    std::frexp(size, &exponent);
    for (int e = exponent - 1; e >= -ValueGrain::kFinest; --e) {
        const double step = std::ldexp(1.0, e);
        if (std::fabs(size - std::nearbyint(size / step) * step) <= roundOff) return step;
    }
    return 0.0;
}

// The coarsest power of ten of which size is a multiple within roundOff
// (2.9 of 0.1, the double nearest it being no multiple of a power of two).
double DecimalGrain(double size, double roundOff) {
    for (int k = kCoarsestTen; k >= -ValueGrain::kFinest / 3; --k) {
        static const double* const powers = [] {
            static double table[24];
            table[0] = 1.0;
            for (int i = 1; i < 24; ++i) table[i] = table[i - 1] * 10.0;  // exact up to 10^22
            return table;
        }();
        const double power = powers[std::abs(k)];
        // size in units of 10^k, and what round-off amounts to in them
        const double units = k >= 0 ? size / power : size * power;
        const double slack = (k >= 0 ? roundOff / power : roundOff * power) + kUlps * Ulp(units);
        if (units >= 0.5 && std::fabs(units - std::nearbyint(units)) <= slack) return k >= 0 ? power : 1.0 / power;
    }
    return 0.0;
}

}  // namespace

double ValueGrain::Of(double value) {
    ValueGrain one;
    one.Add(value);
    return one.Grain();
}

void ValueGrain::Add(double value) {
    const double size = std::fabs(value);
    if (size == 0.0 || !std::isfinite(size)) return;
    const double roundOff = kUlps * Ulp(size);
    binary_ = std::min(binary_, BinaryGrain(size, roundOff));
    decimal_ = std::min(decimal_, DecimalGrain(size, roundOff));
}

double ValueGrain::Grain() const {
    if (binary_ == std::numeric_limits<double>::infinity()) return binary_;
    // Sums of multiples of either grain are multiples of it: the coarser
    // tells solutions apart.
    return std::max({binary_, decimal_, std::ldexp(1.0, -kFinest)});
}
