#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>

#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/LogLineBuffer.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points the process-wide logger at a private file for one test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFile_ = Log::FileName;
        savedLevel_ = Log::CurrentLevel;
        path_ = ::testing::TempDir() + "log_test_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        std::remove(path_.c_str());
        Log::SetLogFile(path_);
    }
    void TearDown() override {
        std::remove(path_.c_str());
        Log::FileName = savedFile_;
        Log::CurrentLevel = savedLevel_;
    }
    std::string path_;

private:
    std::string savedFile_;
    int savedLevel_ = 0;
};

TEST_F(LogTest, RecordsFollowTheLayoutWithALeadingLineEndAndNoTrailingOne) {
    Log::CurrentLevel = static_cast<int>(LogLevel::INFO);
    { Log().Get(LogLevel::INFO, "dir/sub/First.cpp", 12) << "first " << 0.1; }
    { Log().Get(LogLevel::ERROR, "..\\win\\Second.cpp", 7) << "second"; }
    const std::string text = ReadAll(path_);
    // asctime form with a two-digit day: "Sat Dec 05 09:03:01 2026".
    const std::string stamp = "[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}";
    const std::regex expected("\n- " + stamp + " : INFO : \\[First\\.cpp:12\\]\tfirst 0\\.1" +
                              "\n- " + stamp + " : ERROR : \\[Second\\.cpp:7\\]\tsecond");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(LogTimestampTest, EveryNumberHasItsFixedWidthWithLeadingZeros) {
    struct Case {
        int year, month, day, weekday, hour, minute, second;
        const char* expected;
    } cases[] = {
        {2026, 11, 5, 6, 9, 3, 1, "Sat Dec 05 09:03:01 2026"},   // asctime would write "Dec  5"
        {2024, 0, 31, 3, 23, 59, 59, "Wed Jan 31 23:59:59 2024"},
        {999, 6, 1, 0, 0, 0, 0, "Sun Jul 01 00:00:00 0999"},
    };
    for (const auto& c : cases) {
        std::tm time{};
        time.tm_year = c.year - 1900;
        time.tm_mon = c.month;
        time.tm_mday = c.day;
        time.tm_wday = c.weekday;
        time.tm_hour = c.hour;
        time.tm_min = c.minute;
        time.tm_sec = c.second;
        EXPECT_EQ(Log::FormatTime(time), c.expected);
    }
}

TEST_F(LogTest, ALineBufferWritesOneRecordPerLine) {
    Log::CurrentLevel = static_cast<int>(LogLevel::INFO);
    {
        LogLineBuffer lines;
        std::ostream out(&lines);
        out << "Nodes  Bound\r\n\n" << 12 << "  3.5\nlast without line end";
    }
    const std::string text = ReadAll(path_);
    const std::string head = "\n- [^\n]* : INFO : \\[LogLineBuffer\\.cpp:[0-9]+\\]\t";
    EXPECT_TRUE(std::regex_match(text, std::regex(head + "Nodes  Bound" + head + "12  3\\.5" + head +
                                                  "last without line end")))
        << text;
    Log::CurrentLevel = static_cast<int>(LogLevel::WARNING);
    {
        LogLineBuffer lines;
        std::ostream(&lines) << "dropped\n";
    }
    EXPECT_EQ(ReadAll(path_), text);
}

TEST_F(LogTest, TheConfiguredLevelDecidesWhichRecordsAreWritten) {
    Log::CurrentLevel = static_cast<int>(LogLevel::ERROR);
    KLOG(INFO) << "dropped";
    KLOG(WARNING) << "dropped";
    KLOG(ERROR) << "kept error";
    Log::CurrentLevel = static_cast<int>(LogLevel::DEBUG);
    KLOG(DEBUG) << "kept debug";
    const std::string text = ReadAll(path_);
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("dropped")));
    EXPECT_THAT(text, ::testing::HasSubstr("[LogTest.cpp:"));
    EXPECT_THAT(text, ::testing::HasSubstr("kept error"));
    EXPECT_THAT(text, ::testing::HasSubstr(" : DEBUG : "));
}

TEST_F(LogTest, AnEmptyFileNameSwitchesLoggingOff) {
    Log::SetLogFile("");
    KLOG(ERROR) << "nowhere";
    Log::SetLogFile(path_);
    std::ifstream in(path_);
    EXPECT_FALSE(in.good());
}

TEST(LogLevelName, UnknownNumbersPrintAsUnknown) {
    EXPECT_EQ(Log::LevelName(0), "ERROR");
    EXPECT_EQ(Log::LevelName(1), "WARNING");
    EXPECT_EQ(Log::LevelName(2), "INFO");
    EXPECT_EQ(Log::LevelName(3), "DEBUG");
    EXPECT_EQ(Log::LevelName(4), "UNKNOWN");
    EXPECT_EQ(Log::LevelName(-1), "UNKNOWN");
}

TEST(KidneyExceptionTest, CarriesItsMessageIncludingAnEmptyOne) {
    EXPECT_STREQ(KidneyException("").what(), "");
    try {
        throw KidneyException("bad input");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "bad input");
    }
}

}  // namespace
