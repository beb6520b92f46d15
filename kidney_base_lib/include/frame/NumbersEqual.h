#ifndef KIDNEY_NUMBERS_EQUAL_H
#define KIDNEY_NUMBERS_EQUAL_H

// Relative comparison of two doubles: equal when both are 0, or when their
// absolute difference is strictly below eps times the larger absolute value.
// So a number equals 0 only when it is exactly 0.  Each caller picks its eps.
bool NumbersEqual(double a, double b, double eps);

#endif
