#include "report/NumbersUtils.h"

#include <charconv>
#include <cmath>

#include "frame/Log.h"

namespace {

const char* const kUnits[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                              "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                              "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// 10^n for the digits a whole number may have.
const double kPowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                               1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

}  // namespace

std::string NumbersUtils::NumberToWord(int n) {
    if (n < 0) {
        return std::to_string(n);
    }
    if (n < 20) {
        return kUnits[n];
    }
    if (n < 100) {
        std::string word = kTens[n / 10];
        if (n % 10 != 0) {
            word += "_";
            word += kUnits[n % 10];
        }
        return word;
    }
    if (n == 100) {
        return "one_hundred";
    }
    KLOG(WARNING) << "Numbers utils class cannot handle values over 100 just displaying numerically";
    return std::to_string(n);
}

std::string NumbersUtils::DoubleToText(double value, int significantDigits) {
    char buffer[kDoubleTextSize];
    return std::string(buffer, DoubleToChars(value, significantDigits, buffer));
}

size_t NumbersUtils::DoubleToChars(double value, int significantDigits, char* buffer) {
    char* const end = buffer + kDoubleTextSize;
    // A whole number of at most that many digits is written exactly, without
    // a point or an exponent, in any precision; its integer digits are the
    // same text and much cheaper.  Negative zero keeps its sign.
    if (significantDigits >= 1 && significantDigits <= 17 && value == std::trunc(value) &&
        std::fabs(value) < kPowersOfTen[significantDigits] && !(value == 0 && std::signbit(value))) {
        return static_cast<size_t>(std::to_chars(buffer, end, static_cast<long long>(value)).ptr - buffer);
    }
    // The general format with a precision is the "%.*g" conversion, which is
    // what a text stream of that precision performs in its default notation.
    const auto result = std::to_chars(buffer, end, value, std::chars_format::general, significantDigits);
    return static_cast<size_t>(result.ptr - buffer);
}
