#ifndef COIN_TOLERANCE_H
#define COIN_TOLERANCE_H

#include <algorithm>
#include <cmath>

// Comparisons of doubles within an epsilon, in the manner of LEMON's
// Tolerance<double>: a difference up to epsilon is no difference.  For the
// solvers' values, whose errors grow with their size, relative() gives the
// slack epsilon * max(1, |v|) around a value v.
class Tolerance {
public:
    explicit constexpr Tolerance(double epsilon) : epsilon_(epsilon) {}

    constexpr double epsilon() const { return epsilon_; }
    // a is below b by more than epsilon.
    constexpr bool less(double a, double b) const { return a + epsilon_ < b; }
    // a and b differ by more than epsilon.
    constexpr bool different(double a, double b) const { return less(a, b) || less(b, a); }
    constexpr bool positive(double a) const { return epsilon_ < a; }
    constexpr bool negative(double a) const { return -epsilon_ > a; }
    constexpr bool nonZero(double a) const { return positive(a) || negative(a); }
    // epsilon * max(1, |value|): the slack around value.
    double relative(double value) const { return epsilon_ * std::max(1.0, std::fabs(value)); }

private:
    double epsilon_;
};

#endif
