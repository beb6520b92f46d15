/*
 * Reads an int or a double from the start of text and moves the cursor past what was read, so that
 * values can be read one after another from a line. A failed read leaves both the cursor and the
 * value as they were.
 */
#include "input/TextNumbers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "frame/NumbersEqual.h"

bool TextNumbers::ReadInt(const char*& cursor, int& value) {
    char* end = nullptr;
    // strtoll sets errno only on error, so errno is cleared first.
    errno = 0;
    const long long read = std::strtoll(cursor, &end, 10);
    // The number is read as a long long and then range-checked: "3000000000" fits the read but not
    // an int, so the read fails.
    if (end == cursor || errno == ERANGE || read < std::numeric_limits<int>::min() ||
        read > std::numeric_limits<int>::max()) {
        return false;
    }
    value = static_cast<int>(read);
    cursor = end;
    return true;
}

bool TextNumbers::ReadDouble(const char*& cursor, double& value) {
    char* end = nullptr;
    const double read = std::strtod(cursor, &end);
    // strtod accepts "inf" and "nan" and returns infinity on overflow; all of these are rejected
    // here.
    if (end == cursor || !std::isfinite(read)) {
        return false;
    }
    value = read;
    cursor = end;
    return true;
}

// Only the start of the text has to be a number, so "12 x" yields 12.
bool TextNumbers::ParseInt(const std::string& text, int& value) {
    const char* cursor = text.c_str();
    return ReadInt(cursor, value);
}

bool TextNumbers::ParseDouble(const std::string& text, double& value) {
    const char* cursor = text.c_str();
    return ReadDouble(cursor, value);
}

bool TextNumbers::NearlyEqual(double a, double b) { return NumbersEqual(a, b, 1e-8); }
