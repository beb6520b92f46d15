#ifndef KIDNEY_TEXT_NUMBERS_H
#define KIDNEY_TEXT_NUMBERS_H

#include <string>

// Numbers read from the start of a text the way the input forms read them:
// white space before the number is skipped, whatever follows it is not
// looked at.  Each reader answers false when no number can be read; an
// integer must fit 32 bits and a decimal number must be finite.
class TextNumbers {
public:
    // From *cursor, which is moved past the number on success.
    [[nodiscard]] static bool ReadInt(const char*& cursor, int& value);
    [[nodiscard]] static bool ReadDouble(const char*& cursor, double& value);

    [[nodiscard]] static bool ParseInt(const std::string& text, int& value);
    [[nodiscard]] static bool ParseDouble(const std::string& text, double& value);

    // Both zero, or the difference below 1e-8 of the larger magnitude.
    static bool NearlyEqual(double a, double b);
};

#endif
