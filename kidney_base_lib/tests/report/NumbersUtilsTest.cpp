/*
 * Checks the two conversions of NumbersUtils. NumberToWord spells whole numbers from zero to one
 * hundred as words joined by underscores. It returns digits for negative numbers, and for values
 * above one hundred it returns digits and logs a warning, but only when the log level lets
 * warnings through. DoubleToText is checked against a std::ostringstream set to precision 15 and
 * 6, and against boost::lexical_cast when asked for 17 digits.
 */
#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <limits>
#include <sstream>
#include <string>

#include "frame/Log.h"
#include "report/NumbersUtils.h"
#include "TestSupport.h"

namespace {

// One expected spelling: the number passed and the exact text NumberToWord must return for it.
struct WordCase {
    int n;
    const char* word;
};

TEST(NumbersUtilsTest, NumberToWordNamesEverySizeUpToOneHundred) {
    // The cases cover the irregular words up to nineteen and the tens, both alone and with a unit
    // joined by an underscore. They also cover the upper bound 100 and both sides of the lower
    // end: 0 is spelled, while -3 comes back as digits.
    const WordCase cases[] = {{1, "one"},           {2, "two"},         {9, "nine"},         {10, "ten"},
                              {13, "thirteen"},     {19, "nineteen"},   {20, "twenty"},      {21, "twenty_one"},
                              {30, "thirty"},       {45, "forty_five"}, {59, "fifty_nine"},  {70, "seventy"},
                              {88, "eighty_eight"}, {90, "ninety"},     {99, "ninety_nine"}, {100, "one_hundred"},
                              {0, "zero"},          {-3, "-3"}};
    for (const WordCase& c : cases) {
        // Streaming c.n into the failure message names the number whose spelling differs.
        EXPECT_EQ(c.word, NumbersUtils::NumberToWord(c.n)) << c.n;
    }
}

TEST(NumbersUtilsTest, AboveOneHundredGivesDigitsAndAWarning) {
    const std::string message = "Numbers utils class cannot handle values over 100 just displaying numerically";
    LogCapture log;
    // Log::CurrentLevel is shared process-wide. At WARNING the call must both return the digits
    // and record the exact message.
    Log::CurrentLevel = static_cast<int>(LogLevel::WARNING);
    EXPECT_EQ("101", NumbersUtils::NumberToWord(101));
    EXPECT_TRUE(log.Has("WARNING", message));

    LogCapture quieter;
    // With the level raised to ERROR, the warning for 250 must not be recorded. This shows the
    // message goes through the level filter instead of being written unconditionally.
    Log::CurrentLevel = static_cast<int>(LogLevel::ERROR);
    EXPECT_EQ("250", NumbersUtils::NumberToWord(250));
    EXPECT_FALSE(quieter.Has("WARNING", message));
}

// The report's number forms are those of a text stream of the precision
// (15 and 6) and of boost::lexical_cast (17).
TEST(NumbersUtilsTest, DoubleToTextWritesTheFormsOfAStreamAndOfLexicalCast) {
    // Whole numbers are written through a shortcut: those at the edges of
    // each precision's digits too (1e6 has an exponent at 6 digits, 1e15 at
    // 15, 1e17 at 17), negative zero and the largest exact integers.
    const double values[] = {0.0,
                             1.0,
                             0.1,
                             1.0 / 3,
                             2000.5,
                             -12.25,
                             1234.5678901234567,
                             1e20,
                             1.5e-7,
                             123456789.0,
                             std::numeric_limits<double>::max(),
                             -0.0,
                             -3.0,
                             999999.0,
                             1e6,
                             -1e6,
                             1234567.0,
                             999999999999999.0,
                             1e15,
                             1e16,
                             99999999999999984.0,
                             1e17,
                             9007199254740993.0,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values) {
        // Precisions 15 and 6 must give exactly what a stream set to that precision writes for the
        // same value. This includes infinity, NaN and negative zero.
        for (const int digits : {15, 6}) {
            std::ostringstream stream;
            stream.precision(digits);
            stream << value;
            EXPECT_EQ(stream.str(), NumbersUtils::DoubleToText(value, digits)) << value;
        }
        // At 17 digits the reference is boost::lexical_cast, which writes a double with enough
        // digits to read it back unchanged.
        EXPECT_EQ(boost::lexical_cast<std::string>(value), NumbersUtils::DoubleToText(value, 17)) << value;
    }
    // Fixed points: 0.1 reads as 0.1 at 6 digits but shows its binary error at 17. A whole number
    // such as 2000 gets no decimal point or exponent.
    EXPECT_EQ("0.1", NumbersUtils::DoubleToText(0.1, 6));
    EXPECT_EQ("0.10000000000000001", NumbersUtils::DoubleToText(0.1, 17));
    EXPECT_EQ("2000", NumbersUtils::DoubleToText(2000.0, 15));
}

}  // namespace
