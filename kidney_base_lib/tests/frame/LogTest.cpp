/*
 * Tests the process-wide logger, with the fixture pointing it at a per-test file in the temporary
 * directory and putting its file and level back afterwards. The record tests expect each record to
 * begin with a line end, then a padded asctime-style stamp, the level, the base name of the source
 * file with its line, a tab and the text. The other tests cover level filtering, the
 * allocation-free record, the line buffer, switching logging off with an empty name and reporting
 * an unwritable file once. They also cover whole lines under concurrent writers, KRAISE and
 * RaiseAt naming their place, and the level names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "frame/LogLineBuffer.h"

namespace {

std::string ReadAll(const std::string& path) {
    // Binary mode keeps line ends exactly as written, so the regexes can match the leading "\n" of
    // each record.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points the process-wide logger at a private file for one test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // FileName and CurrentLevel are static, so they are saved here and restored in TearDown;
        // otherwise one test's file or level would carry into the next.
        savedFile_ = Log::FileName;
        savedLevel_ = Log::CurrentLevel;
        // The current test's name makes the file distinct per test, and the remove clears a file
        // left by an earlier run, so ReadAll sees only this test's records.
        path_ = ::testing::TempDir() + "log_test_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                ".txt";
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
    // The whole file must match, so it starts with the first record's line end and stops right
    // after "second". Both "dir/sub/" and "..\win\" are cut down to the base file name.
    const std::regex expected("\n- " + stamp + " : INFO : \\[First\\.cpp:12\\]\tfirst 0\\.1" + "\n- " + stamp +
                              " : ERROR : \\[Second\\.cpp:7\\]\tsecond");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// The record made without memory, for where memory ran out, has the usual
// layout; the level and the file name switch it off as they do any record.
TEST_F(LogTest, ARecordWrittenWithoutAllocatingHasTheUsualLayout) {
    // At ERROR the WARNING record is dropped, and once the file name is emptied the last ERROR
    // record is dropped too, so only two records remain.
    Log::CurrentLevel = static_cast<int>(LogLevel::ERROR);
    { Log().Get(LogLevel::ERROR, "dir/First.cpp", 12) << "usual"; }
    Log::WriteWithoutAllocating(LogLevel::ERROR, SourcePlace{"..\\win\\Second.cpp", 7}, "without memory");
    Log::WriteWithoutAllocating(LogLevel::WARNING, KHERE, "level off");
    Log::SetLogFile("");
    Log::WriteWithoutAllocating(LogLevel::ERROR, KHERE, "logging off");
    const std::string stamp = "[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}";
    const std::regex expected("\n- " + stamp + " : ERROR : \\[First\\.cpp:12\\]\tusual" + "\n- " + stamp +
                              " : ERROR : \\[Second\\.cpp:7\\]\twithout memory");
    const std::string text = ReadAll(path_);
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(LogTimestampTest, EveryNumberHasItsFixedWidthWithLeadingZeros) {
    struct Case {
        int year, month, day, weekday, hour, minute, second;
        const char* expected;
    } cases[] = {
        {2026, 11, 5, 6, 9, 3, 1, "Sat Dec 05 09:03:01 2026"},  // asctime would write "Dec  5"
        {2024, 0, 31, 3, 23, 59, 59, "Wed Jan 31 23:59:59 2024"},
        {999, 6, 1, 0, 0, 0, 0, "Sun Jul 01 00:00:00 0999"},
    };
    for (const auto& c : cases) {
        std::tm time{};
        // tm_year counts from 1900 and tm_mon from 0, so 2026 is stored as 126 and month 11 is
        // Dec. For year 999 the expected text pads the year to four digits.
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
        // "\r\n\n" gives one record "Nodes  Bound", with the carriage return dropped and the empty
        // line skipped. The text with no line end still becomes a record once the buffer is
        // destroyed at the end of the block.
        out << "Nodes  Bound\r\n\n" << 12 << "  3.5\nlast without line end";
    }
    const std::string text = ReadAll(path_);
    // The line number inside LogLineBuffer.cpp is matched as any number, so the test does not
    // depend on where that file writes.
    const std::string head = "\n- [^\n]* : INFO : \\[LogLineBuffer\\.cpp:[0-9]+\\]\t";
    EXPECT_TRUE(
        std::regex_match(text, std::regex(head + "Nodes  Bound" + head + "12  3\\.5" + head + "last without line end")))
        << text;
    // At WARNING the buffer's INFO records are dropped, so the file is left byte for byte as
    // before.
    Log::CurrentLevel = static_cast<int>(LogLevel::WARNING);
    {
        LogLineBuffer lines;
        std::ostream(&lines) << "dropped\n";
    }
    EXPECT_EQ(ReadAll(path_), text);
}

TEST_F(LogTest, TheConfiguredLevelDecidesWhichRecordsAreWritten) {
    Log::CurrentLevel = static_cast<int>(LogLevel::ERROR);
    // Level numbers run from ERROR at 0 to DEBUG at 3, and a record is kept when its level is no
    // higher than CurrentLevel. So at ERROR, INFO and WARNING are dropped, while at DEBUG
    // everything passes.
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
    // Setting the path back does not create the file, so the file is missing only because the
    // record went nowhere.
    std::ifstream in(path_);
    EXPECT_FALSE(in.good());
}

// A log file that cannot be opened or written drops its records and says so
// on standard error once until the file changes, whichever way the record
// is made.
TEST_F(LogTest, ALogThatCannotBeWrittenIsReportedOnceUntilTheFileChanges) {
    // A directory as the log file fails to open with "Is a directory", and /dev/full accepts the
    // open but fails the write with "No space left on device".
    const std::string folder = ::testing::TempDir() + "log_test_folder";
    std::filesystem::create_directories(folder);
    ::testing::internal::CaptureStderr();
    // Nine records fail, across three files and three ways of writing, but each change of file
    // allows one report, so standard error gets exactly three lines. Going back to the folder
    // counts as a change.
    for (const std::string& file : {folder, std::string("/dev/full"), folder}) {
        Log::SetLogFile(file);
        KLOG(ERROR) << "first";
        KLOG(INFO) << "second";
        Log::WriteWithoutAllocating(LogLevel::ERROR, KHERE, "without memory");
    }
    Log::SetLogFile(path_);
    KLOG(ERROR) << "written";
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(err, "Cannot write the log file " + folder + ": Is a directory\n" +
                       "Cannot write the log file /dev/full: No space left on device\n" + "Cannot write the log file " +
                       folder + ": Is a directory\n");
    EXPECT_THAT(ReadAll(path_), ::testing::EndsWith("\twritten"));
}

TEST_F(LogTest, RecordsWrittenOnSeveralThreadsAtOnceStayWholeLines) {
    constexpr int kThreads = 4;
    constexpr int kRecords = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Long enough that a record handed to the file in pieces would
            // show it.
            const std::string filler(200, 'x');
            // Over 200 characters per record, 3000 from each of four threads, gives many chances
            // for two writers to interleave if a record were not written as a unit.
            for (int r = 0; r < kRecords; ++r) KLOG(ERROR) << "thread " << t << " record " << r << " " << filler;
        });
    }
    for (auto& thread : threads) thread.join();

    std::istringstream text(ReadAll(path_));
    std::string line;
    // The file begins with the first record's line end, so the first getline yields an empty line.
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(line, "");
    // ".{20}" covers the rest of the stamp: "Dec 05 09:03:01 2026" is 3+1+2+1+8+1+4 = 20
    // characters.
    const std::regex record(
        "- [A-Z][a-z]{2} .{20} : ERROR : \\[LogTest\\.cpp:[0-9]+\\]\t"
        "thread ([0-9]) record ([0-9]+) x{200}");
    std::set<std::pair<int, int>> seen;
    int mixed = 0;
    while (std::getline(text, line)) {
        std::smatch match;
        if (std::regex_match(line, match, record)) {
            seen.emplace(std::stoi(match[1]), std::stoi(match[2]));
        } else {
            ++mixed;
        }
    }
    EXPECT_EQ(mixed, 0);
    // 4 × 3000 = 12000 distinct (thread, record) pairs show that no record was lost or written
    // twice.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kRecords));
}

// What a raise left behind: the exception's text and the log's text.
template <typename Raise>
std::pair<std::string, std::string> Raised(const std::string& logPath, Raise raise) {
    // This text shows up in a failed expectation when no KidneyException was thrown.
    std::string what = "(nothing raised)";
    try {
        raise();
    } catch (const KidneyException& e) {
        what = e.what();
    }
    return {what, ReadAll(logPath)};
}

TEST_F(LogTest, ARaiseRecordsAtTheCallersFileAndLineAndThrowsItsText) {
    Log::CurrentLevel = static_cast<int>(LogLevel::ERROR);
    int line = 0;
    const auto same = Raised(path_, [&] {
        // __LINE__ + 1 is the line of the KRAISE below, which the log record must name.
        line = __LINE__ + 1;
        KRAISE("the same " + std::to_string(2) + " texts");
    });
    EXPECT_EQ(same.first, "the same 2 texts");
    EXPECT_THAT(same.second,
                ::testing::EndsWith(" : ERROR : [LogTest.cpp:" + std::to_string(line) + "]\tthe same 2 texts"));

    const auto differ = Raised(path_, [&] {
        line = __LINE__ + 1;
        // With two texts, the first goes to the log and the second becomes the exception's
        // message.
        KRAISE("the record says more", "the message");
    });
    EXPECT_EQ(differ.first, "the message");
    EXPECT_THAT(differ.second, ::testing::EndsWith("[LogTest.cpp:" + std::to_string(line) + "]\tthe record says more"));

    // A helper raising for its callers names the place it is given.
    const auto helper = Raised(path_, [] { RaiseAt(SourcePlace{"dir\\Caller.cpp", 42}, "helper's record", "x"); });
    // RaiseAt names the place it is given instead of its own, and the backslash path is cut down
    // to Caller.cpp.
    EXPECT_EQ(helper.first, "x");
    EXPECT_THAT(helper.second, ::testing::EndsWith("[Caller.cpp:42]\thelper's record"));
}

TEST(LogLevelName, UnknownNumbersPrintAsUnknown) {
    // Numbers 0 to 3 map to ERROR, WARNING, INFO and DEBUG; any number outside that range, above
    // or below, reads UNKNOWN.
    EXPECT_EQ(Log::LevelName(0), "ERROR");
    EXPECT_EQ(Log::LevelName(1), "WARNING");
    EXPECT_EQ(Log::LevelName(2), "INFO");
    EXPECT_EQ(Log::LevelName(3), "DEBUG");
    EXPECT_EQ(Log::LevelName(4), "UNKNOWN");
    EXPECT_EQ(Log::LevelName(-1), "UNKNOWN");
}

TEST(KidneyExceptionTest, CarriesItsMessageIncludingAnEmptyOne) {
    // An empty message stays empty, and what() gives the same text when the exception is caught as
    // std::exception.
    EXPECT_STREQ(KidneyException("").what(), "");
    try {
        throw KidneyException("bad input");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "bad input");
    }
}

}  // namespace
