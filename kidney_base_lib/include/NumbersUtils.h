#ifndef KIDNEY_NUMBERS_UTILS_H
#define KIDNEY_NUMBERS_UTILS_H

#include <string>

// Number forms of the report.
class NumbersUtils {
public:
    // The English word of n as the templates name a cycle size: "two",
    // "seventeen", "forty", "twenty_one", ..., "one_hundred"; "zero" for 0.
    // Above 100 (with a WARNING record) and below 0 the decimal digits.
    static std::string NumberToWord(int n);
};

#endif
