#ifndef COIN_VALUE_GRAIN_H
#define COIN_VALUE_GRAIN_H

#include <limits>

// The coarsest power of two, or of ten, of which every value added is a
// whole multiple, each value taken within its own round-off (the double
// nearest 0.7, times 1000, counts as 700; 2.9 as 29 tenths): the sum of any
// of those values is then a whole multiple of it, up to the round-off of
// summing them, so that two solutions' values differ by 0 or by the grain
// at least.  Weights of whole scores have a grain of 1 or more whatever
// their size.  Values with no such power down to 2^-kFinest give the grain
// 2^-kFinest, as fine as the solvers' tolerances can matter.  Zeros leave
// it unchanged; of no value at all it is infinite.
class ValueGrain {
public:
    static constexpr int kFinest = 40;

    void Add(double value);
    double Grain() const;
    // The grain of one value.
    static double Of(double value);

private:
    // The finest power of two, and of ten, that a value added is a multiple
    // of (0: one value is a multiple of none down to 2^-kFinest).
    double binary_ = std::numeric_limits<double>::infinity();
    double decimal_ = std::numeric_limits<double>::infinity();
};

#endif
