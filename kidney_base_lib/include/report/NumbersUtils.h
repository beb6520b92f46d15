#ifndef KIDNEY_NUMBERS_UTILS_H
#define KIDNEY_NUMBERS_UTILS_H

#include <cstddef>
#include <string>

// Number forms of the report.
class NumbersUtils {
public:
    // The English word of n as the templates name a cycle size: "two",
    // "seventeen", "forty", "twenty_one", ..., "one_hundred"; "zero" for 0.
    // Above 100 (with a WARNING record) and below 0 the decimal digits.
    static std::string NumberToWord(int n);

    // A double with the given number of significant digits in the general
    // form of a text stream of that precision: no trailing zeros, no decimal
    // point for whole numbers, an exponent only for very large or very small
    // values.  The report uses 15 for weights, 6 (a stream's default) for
    // tie-breakers and 17 (the form of boost::lexical_cast) for age
    // difference points and scores, so 0.1 reads 0.1, 0.1 and
    // 0.10000000000000001.
    static std::string DoubleToText(double value, int significantDigits);
    // The same text written to buffer (kDoubleTextSize bytes at least, no
    // terminating zero); answers its length.  Whole numbers below
    // 10^significantDigits, the usual weights, are written as integers.
    static size_t DoubleToChars(double value, int significantDigits, char* buffer);

    static constexpr size_t kDoubleTextSize = 64;
};

#endif
