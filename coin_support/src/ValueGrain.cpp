#include "coin/ValueGrain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// A value this many units in its last place from a multiple counts as one.
constexpr double kUlps = 4.0;
// A power counts for a value only where what the value is taken within is
// below this share of it: any value lies within half a power of a multiple.
constexpr double kTellsApart = 0.25;
// The coarsest power of ten tried, and the last one a double holds exactly.
constexpr int kCoarsestTen = 15;
constexpr int kExactTens = 22;
// The least power of two a double holds.
constexpr int kLeastTwo = std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits;

double Ulp(double size) { return std::nextafter(size, std::numeric_limits<double>::infinity()) - size; }

// Every power of ten a double holds exactly.
constexpr double kTens[kExactTens + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double PowerOfTen(int k) { return k >= 0 ? kTens[k] : 1.0 / kTens[-k]; }

// Whether size lies within roundOff of a whole multiple of 2^e (exact:
// size / 2^e and the multiple are); tooFine: 2^e tells nothing apart.
bool OfTwo(double size, int e, double roundOff, bool& tooFine) {
    const double step = std::ldexp(1.0, e);
    tooFine = roundOff >= kTellsApart * step;
    return !tooFine && std::fabs(size - std::nearbyint(size / step) * step) <= roundOff;
}

// The same of 10^k, size taken in units of it (their round-off lies far
// within roundOff's 4 units of size's last place).  roundOff being far
// below size, no value lies within it of 0 units.
bool OfTen(double size, int k, double roundOff, bool& tooFine) {
    tooFine = k < -kExactTens;
    if (tooFine) return false;
    const double power = PowerOfTen(std::abs(k));
    const double units = k >= 0 ? size / power : size * power;
    const double slack = k >= 0 ? roundOff / power : roundOff * power;
    tooFine = slack >= kTellsApart;
    return !tooFine && std::fabs(units - std::nearbyint(units)) <= slack;
}

// The exponent of the coarsest power of two below 2^below that size is a
// multiple of; `none` when none tells its round-off apart.
int TwoBelow(double size, double roundOff, int below, int none) {
    int exponent = 0;
    std::frexp(size, &exponent);  // 2^(exponent - 1) <= size < 2^exponent
    for (int e = std::min(exponent - 1, below - 1); e >= kLeastTwo; --e) {
        bool tooFine = false;
        if (OfTwo(size, e, roundOff, tooFine)) return e;
        if (tooFine) return none;
    }
    return none;
}

// The same of powers of ten.
int TenBelow(double size, double roundOff, int below, int none) {
    // 10^k above twice the size holds no multiple of it.
    const int largest = static_cast<int>(std::floor(std::log10(size))) + 1;
    for (int k = std::min({kCoarsestTen, largest, below - 1});; --k) {
        bool tooFine = false;
        if (OfTen(size, k, roundOff, tooFine)) return k;
        if (tooFine) return none;
    }
}

}  // namespace

double ValueGrain::Of(double value) {
    ValueGrain one;
    one.Add(value);
    return one.Grain();
}

void ValueGrain::Add(double value) {
    // No grain left: nothing can change.
    if (binary_ == kNone && decimal_ == kNone) return;
    const double size = std::fabs(value);
    if (size == 0.0 || !std::isfinite(size)) return;
    const double roundOff = kUlps * Ulp(size);
    // A multiple of the power met so far leaves it; any other value lowers
    // it to a power below.
    bool tooFine = false;
    if (binary_ != kNone && (binary_ == kUnset || !OfTwo(size, binary_, roundOff, tooFine))) {
        binary_ = TwoBelow(size, roundOff, binary_, kNone);
    }
    if (decimal_ != kNone && (decimal_ == kUnset || !OfTen(size, decimal_, roundOff, tooFine))) {
        decimal_ = TenBelow(size, roundOff, decimal_, kNone);
    }
}

double ValueGrain::Grain() const {
    if (binary_ == kUnset) return std::numeric_limits<double>::infinity();
    // Sums of multiples of either grain are multiples of it: the coarser
    // tells solutions apart.
    const double two = binary_ == kNone ? 0.0 : std::ldexp(1.0, binary_);
    const double ten = decimal_ == kNone ? 0.0 : PowerOfTen(decimal_);
    return std::max(two, ten);
}
