#ifndef COIN_VALUE_GRAIN_H
#define COIN_VALUE_GRAIN_H

#include <climits>

// The coarsest power of two, or of ten, of which every value added is a
// whole multiple, each value taken within its own round-off (the double
// nearest 0.37, times 27, counts as 999 hundredths; 2.9 as 29 tenths): the
// sum of any of those values is then a whole multiple of it, up to the
// round-off of summing them, so that two solutions' values differ by 0 or
// by the grain at least.  Weights of whole scores have a grain of 1 or more
// whatever their size.  A power counts for a value only where it lies well
// above the value's round-off (every double of 1e13 is a multiple of 2^-9):
// a value with no such power (a third, or 1e13 plus 0.7071) leaves no grain
// at all, 0.  Zeros leave it unchanged; of no value at all it is infinite.
//
// Add runs for every column a search takes in: a value that is a multiple
// of the grain met so far costs one test of each kind, and once neither kind
// has a grain left nothing is tested.
class ValueGrain {
public:
    void Add(double value);
    double Grain() const;
    // The grain of one value.
    static double Of(double value);

private:
    // Exponents of the finest power of two, and of ten, that every value
    // added is a multiple of: kUnset before the first value, kNone once a
    // value is a multiple of none.
    static constexpr int kUnset = INT_MAX;
    static constexpr int kNone = INT_MIN;
    int binary_ = kUnset;
    int decimal_ = kUnset;
};

#endif
