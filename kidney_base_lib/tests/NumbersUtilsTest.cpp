/*
 * Tests NumbersUtils::NumberToWord. Numbers 1 to 100 become underscore-joined words, 0 becomes
 * "zero" and negatives stay as digits. Values over 100 become digits and log a warning at the
 * WARNING level. Each test saves Log::FileName, and the level where it changes it, then restores
 * them so later tests log as before.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Log.h"
#include "NumbersUtils.h"

namespace {

struct WordCase {
    int n;
    const char* word;
};

TEST(NumbersUtilsTest, NumberToWordNamesEverySizeUpToOneHundred) {
    const std::string savedFile = Log::FileName;
    Log::FileName.clear();
    const WordCase cases[] = {{1, "one"},        {2, "two"},         {9, "nine"},         {10, "ten"},
                              {13, "thirteen"},  {19, "nineteen"},   {20, "twenty"},      {21, "twenty_one"},
                              {30, "thirty"},    {45, "forty_five"}, {59, "fifty_nine"},  {70, "seventy"},
                              {88, "eighty_eight"}, {90, "ninety"}, {99, "ninety_nine"}, {100, "one_hundred"},
                              {0, "zero"},       {-3, "-3"}};
    // The number is streamed into the failure message so a failing case can be told apart.
    for (const WordCase& c : cases) {
        EXPECT_EQ(c.word, NumbersUtils::NumberToWord(c.n)) << c.n;
    }
    Log::FileName = savedFile;
}

TEST(NumbersUtilsTest, AboveOneHundredGivesDigitsAndAWarning) {
    const std::string savedFile = Log::FileName;
    const int savedLevel = Log::CurrentLevel;
    const std::string logFile = ::testing::TempDir() + "numbers_utils_log.txt";
    // An earlier run's log would already hold the message and break the single-record check below.
    std::remove(logFile.c_str());
    Log::FileName = logFile;

    // At WARNING the warning for 101 is written.
    Log::CurrentLevel = static_cast<int>(LogLevel::WARNING);
    EXPECT_EQ("101", NumbersUtils::NumberToWord(101));
    // At ERROR the warning for 250 must be filtered out, which the rfind check below confirms.
    Log::CurrentLevel = static_cast<int>(LogLevel::ERROR);
    EXPECT_EQ("250", NumbersUtils::NumberToWord(250));

    std::ifstream in(logFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // The record starts with its level and the source file of the call.
    const std::string warning = "WARNING : [NumbersUtils.cpp:";
    const std::string message = "Numbers utils class cannot handle values over 100 just displaying numerically";
    EXPECT_NE(std::string::npos, log.find(warning)) << log;
    EXPECT_NE(std::string::npos, log.find(message)) << log;
    // Only the call at level WARNING wrote its record.
    EXPECT_EQ(log.find(message), log.rfind(message));

    Log::FileName = savedFile;
    Log::CurrentLevel = savedLevel;
}

}  // namespace
