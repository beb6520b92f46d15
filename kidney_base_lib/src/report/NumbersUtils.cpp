#include "report/NumbersUtils.h"

#include <charconv>

#include "frame/Log.h"

namespace {

const char* const kUnits[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                              "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                              "seventeen", "eighteen", "nineteen"};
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
    // The general format with a precision is the "%.*g" conversion, which is
    // what a text stream of that precision performs in its default notation.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                      significantDigits);
    return std::string(buffer, result.ptr);
}
