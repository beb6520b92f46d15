/*
 * Tests the handlers that write an algorithm's rendered report to standard output or to a file.
 * OutputHandlerFactory picks the handler from the output name. SetAlgorithm gives it the
 * algorithm, and Output has that algorithm render with the handler's DisplayContext, then writes
 * the text. File output goes through a temporary file that replaces the target only once complete,
 * so rendering, opening or writing errors and ending signals leave an existing report as it was.
 * Names of the process's own descriptors are written through the open descriptor instead. The
 * signal cases run in child processes under EXPECT_EXIT.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "frame/DisplayContext.h"
#include "frame/EndingSignals.h"
#include "report/FileOutputHandler.h"
#include "frame/KidneyException.h"
#include "algorithm/OutputAlgorithm.h"
#include "report/OutputHandlerFactory.h"
#include "report/ReplacingFile.h"
#include "report/StdOutputHandler.h"
#include "SignalTestSupport.h"

namespace {

// An algorithm whose report is a fixed text, or a rendering error.
class FixedTextAlgorithm : public OutputAlgorithm {
public:
    // With fail set, Display records the call and then throws, so a test can see the handler asked
    // for the report before the error reached it.
    explicit FixedTextAlgorithm(std::string text, bool fail = false) : text_(std::move(text)), fail_(fail) {}
    void Run() override {}
    std::string Name() override { return "Fixed text"; }
    // Records the context it was given and counts its calls. Tests use these to check which
    // context the handler passed on and whether Display was used at all.
    std::string Display(std::shared_ptr<DisplayContext> displayContext) override {
        lastContext = displayContext;
        ++displays;
        if (fail_) {
            // The test compares this text verbatim with what the handler throws, showing the
            // exception passes through unchanged.
            throw KidneyException("Cannot find template file for templates/peltov1/main.xml.tpl");
        }
        return text_;
    }
    std::shared_ptr<AlgorithmResultSet> GetResultSet() override { return nullptr; }

    std::shared_ptr<DisplayContext> lastContext;
    int displays = 0;

private:
    std::string text_;
    bool fail_;
};

// An algorithm that writes its report as it renders it, and fails after
// writing part of it when told to.
class StreamingAlgorithm : public FixedTextAlgorithm {
public:
    using FixedTextAlgorithm::FixedTextAlgorithm;
    // Overrides the streaming entry point. It writes an opening tag, then either throws or closes
    // the tag, so a failure leaves a partial report in the stream.
    void DisplayTo(std::shared_ptr<DisplayContext>, std::ostream& out) override {
        out << "<report>";
        if (failPartWay) {
            throw KidneyException("Cannot expand template file templates/peltov1/all_cycles.xml.tpl");
        }
        out << "</report>";
    }
    bool failPartWay = false;
};

// Reads in binary so \r\n and embedded NUL bytes come back exactly. A file that cannot be opened
// yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sorts a copy, because readdir gives directory entries in no fixed order.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

bool FileExists(const std::string& path) {
    struct stat info;
    // True for any entry stat can reach, device files such as /dev/full included.
    return stat(path.c_str(), &info) == 0;
}

class OutputHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = std::make_shared<DisplayContext>();
        // One file per test and process: ctest runs the cases in parallel.
        path_ = ::testing::TempDir() + "output_handler_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid()) +
                ".txt";
        // Removes anything left by an earlier run, so tests that check no file was created start
        // from none.
        std::remove(path_.c_str());
    }
    void TearDown() override { std::remove(path_.c_str()); }

    std::shared_ptr<DisplayContext> display_;
    std::string path_;
};

TEST_F(OutputHandlerTest, FactoryPicksStandardOutputForAnEmptyNameAndAFileOtherwise) {
    // An empty name gives a StdOutputHandler. A fresh handler holds the context it was built with
    // and no algorithm.
    auto standard = OutputHandlerFactory("", display_);
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<StdOutputHandler>(standard));
    EXPECT_EQ(display_, standard->GetDisplayContext());
    EXPECT_EQ(nullptr, standard->GetAlgorithm());

    // Any other name gives a FileOutputHandler that keeps the name as written.
    auto file = std::dynamic_pointer_cast<FileOutputHandler>(OutputHandlerFactory("out/report.xml", display_));
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("out/report.xml", file->GetFileName());
    EXPECT_EQ(display_, file->GetDisplayContext());
}

TEST_F(OutputHandlerTest, StandardOutputGetsTheTextUnchangedEachTimeOutputIsCalled) {
    auto algorithm = std::make_shared<FixedTextAlgorithm>("<report>\n  a & b</report>");
    StdOutputHandler handler(display_);
    handler.SetAlgorithm(algorithm);

    ::testing::internal::CaptureStdout();
    // Two calls print the text twice, with nothing added between or after.
    handler.Output();
    handler.Output();
    EXPECT_EQ("<report>\n  a & b</report><report>\n  a & b</report>", ::testing::internal::GetCapturedStdout());
    // The algorithm rendered with the handler's own context.
    EXPECT_EQ(display_, algorithm->lastContext);
}

TEST_F(OutputHandlerTest, FileReplacesAnExistingFileWithTheTextUnchanged) {
    // The old file is longer than the new report. None of its tail may remain, so the file must be
    // replaced, not overwritten in place.
    std::ofstream(path_) << "an older and much longer report than the new one";
    FileOutputHandler handler(path_, display_);
    // The explicit length 12 keeps the NUL byte and the x after it. Built from a plain C string,
    // the text would stop at the NUL.
    handler.SetAlgorithm(std::make_shared<FixedTextAlgorithm>(std::string("{\"a\": 1}\r\n\0x", 12)));

    handler.Output();
    EXPECT_EQ(std::string("{\"a\": 1}\r\n\0x", 12), ReadFile(path_));
    handler.Output();
    EXPECT_EQ(std::string("{\"a\": 1}\r\n\0x", 12), ReadFile(path_));
}

TEST_F(OutputHandlerTest, RenderingErrorLeavesAnExistingFileAsItWasAndCreatesNone) {
    FileOutputHandler handler(path_, display_);
    handler.SetAlgorithm(std::make_shared<FixedTextAlgorithm>("", true));

    // With no file there before, a failed rendering must not create one.
    EXPECT_THROW(handler.Output(), KidneyException);
    EXPECT_FALSE(FileExists(path_));

    // With a file present, the same failure must leave its content as it was and let the original
    // message through.
    std::ofstream(path_) << "previous report";
    try {
        handler.Output();
        FAIL() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_STREQ("Cannot find template file for templates/peltov1/main.xml.tpl", e.what());
    }
    EXPECT_EQ("previous report", ReadFile(path_));
}

TEST_F(OutputHandlerTest, ReportWrittenAsItIsRenderedReplacesTheFileOnlyWhenComplete) {
    std::ofstream(path_) << "previous report";
    // The text "unused" is never returned, because the handler takes the DisplayTo path.
    auto algorithm = std::make_shared<StreamingAlgorithm>("unused");
    algorithm->failPartWay = true;
    FileOutputHandler handler(path_, display_);
    handler.SetAlgorithm(algorithm);
    EXPECT_THROW(handler.Output(), KidneyException);
    EXPECT_EQ("previous report", ReadFile(path_));
    // No temporary file is left beside it.
    const std::string directory = path_.substr(0, path_.rfind('/') + 1);
    const std::string name = path_.substr(directory.size());
    // closedir as the deleter closes the directory stream on every way out, including the early
    // return of a failed ASSERT.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
    ASSERT_NE(nullptr, listing);
    while (const dirent* entry = readdir(listing.get())) {
        EXPECT_FALSE(std::string(entry->d_name).rfind(name + ".", 0) == 0) << entry->d_name;
    }

    algorithm->failPartWay = false;
    handler.Output();
    EXPECT_EQ("<report></report>", ReadFile(path_));
    // Display was never called, so both outputs went through DisplayTo.
    EXPECT_EQ(0, algorithm->displays);
}

TEST_F(OutputHandlerTest, FileThatCannotBeOpenedIsAnErrorNamingIt) {
    // The parent directory is absent, so opening fails and the message ends with the system's text
    // for ENOENT.
    const std::string path = ::testing::TempDir() + "no_such_directory/report.xml";
    FileOutputHandler handler(path, display_);
    handler.SetAlgorithm(std::make_shared<FixedTextAlgorithm>("<report/>"));
    try {
        handler.Output();
        FAIL() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_EQ("Cannot open the output file " + path + ": No such file or directory", e.what());
    }
}

TEST_F(OutputHandlerTest, FileThatCannotBeWrittenIsAnErrorNamingIt) {
    // On Linux /dev/full opens normally, but every write to it fails with ENOSPC.
    if (!FileExists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    FileOutputHandler handler("/dev/full", display_);
    // A report of 1 << 16 = 65536 bytes; the error must still name the device and the system's
    // reason.
    handler.SetAlgorithm(std::make_shared<FixedTextAlgorithm>(std::string(1 << 16, 'x')));
    try {
        handler.Output();
        FAIL() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_STREQ("Cannot write the report to the output file /dev/full: No space left on device", e.what());
    }
}

// A stream buffer whose every write fails, as on a full device.
class FailingBuffer : public std::streambuf {
protected:
    // Both ways of putting characters fail, so any write to a stream using this buffer sets
    // badbit.
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(OutputHandlerTest, StandardOutputThatCannotBeWrittenIsAnError) {
    StdOutputHandler handler(display_);
    handler.SetAlgorithm(std::make_shared<FixedTextAlgorithm>("<report/>"));
    FailingBuffer failing;
    // Points std::cout at the failing buffer and keeps the previous buffer, which is put back
    // afterwards.
    std::streambuf* const saved = std::cout.rdbuf(&failing);
    try {
        handler.Output();
        ADD_FAILURE() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_STREQ("Cannot write the report to standard output", e.what());
    }
    std::cout.rdbuf(saved);
    // clear() resets the bad state the failed writes left on std::cout, so later output in the
    // process is not silently dropped.
    std::cout.clear();
}

// An ending signal while the report is written, in a process whose ending
// signals are taken (as the program's): the temporary file goes, an existing
// report stays, and the process ends as the signal ends it.
TEST_F(OutputHandlerTest, SignalWhileTheReportIsWrittenRemovesTheTemporaryFile) {
    // A directory for this process alone, so the listing sees only this test's files.
    const std::string dir = ::testing::TempDir() + "signal_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    const std::string target = dir + "/report.xml";
    std::ofstream(target) << "previous report";
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // The child opens a ReplacingFile and writes part of a report without committing. The
        // signal then arrives, and the child must die by that same signal.
        EXPECT_EXIT(
            {
                NoCoreFile();
                EndingSignals::Start();
                ReplacingFile file(target);
                file.Stream() << "part of a new report";
                kill(getpid(), signal);
                Linger();
            },
            ::testing::KilledBySignal(signal), "");
        // Only report.xml remains, so the temporary was removed before the process ended.
        EXPECT_EQ(std::vector<std::string>{"report.xml"}, Listing(dir));
        EXPECT_EQ("previous report", ReadFile(target));
    }
    std::remove(target.c_str());
    rmdir(dir.c_str());
}

// Once the report is in place, renamed over the earlier one or written
// through a descriptor, a signal ends the process with status 0: a status
// that says "killed" always means the earlier report stayed.
TEST_F(OutputHandlerTest, SignalAfterTheReportIsInPlaceEndsWithStatusZero) {
    // A separate directory, so this test's listing holds just its two files.
    const std::string dir = ::testing::TempDir() + "placed_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    const std::string report = dir + "/report.xml";
    const std::string appended = dir + "/appended.xml";
    // When direct is false, a named file is replaced by the commit. When true, the /dev/fd name of
    // a descriptor opened for appending is written whole through that descriptor.
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "through a descriptor" : "renamed");
        // Both files are reset each round, so each round's checks see only its own write.
        std::ofstream(report) << "previous report";
        std::ofstream(appended) << "previous report";
        EXPECT_EXIT(
            {
                EndingSignals::Start();
                const int fd = open(appended.c_str(), O_WRONLY | O_APPEND);
                if (fd < 0) _exit(2);
                ReplacingFile file(direct ? "/dev/fd/" + std::to_string(fd) : report);
                if (direct) {
                    file.WriteWhole("<report/>");
                } else {
                    file.Stream() << "<report/>";
                }
                file.Commit();
                kill(getpid(), SIGTERM);
                Linger();
            },
            ::testing::ExitedWithCode(0), "");
        // Renamed: report.xml holds the new report and appended.xml is untouched. Through the
        // descriptor it is the reverse, with the report added after what appended.xml held.
        EXPECT_EQ(direct ? "previous report" : "<report/>", ReadFile(report));
        EXPECT_EQ(direct ? "previous report<report/>" : "previous report", ReadFile(appended));
        // Exactly these two names remain, so no temporary is left in either case.
        EXPECT_EQ((std::vector<std::string>{"appended.xml", "report.xml"}), Sorted(Listing(dir)));
    }
    std::remove(report.c_str());
    std::remove(appended.c_str());
    rmdir(dir.c_str());
}

// A name of one of the process's descriptors, or a link to one, is written
// through that descriptor as it was opened: a file a shell opened for
// appending (>>) keeps what it held and gets the report after it, and is
// neither truncated nor replaced.
TEST_F(OutputHandlerTest, DescriptorNamesAreWrittenThroughAsTheyWereOpened) {
    std::ofstream(path_) << "PREVIOUS\n";
    struct stat before {};
    // The inode is recorded so the rounds can show the same file received every write, not a new
    // file renamed over it.
    ASSERT_EQ(0, stat(path_.c_str(), &before));
    const int fd = open(path_.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string number = std::to_string(fd);
    const std::string link = path_ + ".link";
    // A symbolic link to the descriptor's /dev/fd name, so a link to such a name is tested as
    // well.
    ASSERT_EQ(0, symlink(("/dev/fd/" + number).c_str(), link.c_str()));
    std::string expected = "PREVIOUS\n";
    // Four names for the same descriptor. Each round appends its own report, so after the second
    // round the file holds PREVIOUS\n followed by two reports.
    for (const std::string& name : {"/dev/fd/" + number, "/proc/self/fd/" + number,
                                    "/proc/" + std::to_string(getpid()) + "/fd/" + number, link}) {
        SCOPED_TRACE(name);
        FileOutputHandler handler(name, display_);
        handler.SetAlgorithm(std::make_shared<FixedTextAlgorithm>("<report " + name + "/>"));
        handler.Output();
        expected += "<report " + name + "/>";
        EXPECT_EQ(expected, ReadFile(path_));
        struct stat after {};
        ASSERT_EQ(0, stat(path_.c_str(), &after));
        // An unchanged inode shows the file was written through, not replaced.
        EXPECT_EQ(before.st_ino, after.st_ino);
    }
    close(fd);
    std::remove(link.c_str());
}

TEST_F(OutputHandlerTest, ADescriptorThatCannotBeWrittenIsAnErrorNamingIt) {
    std::ofstream(path_) << "PREVIOUS";
    // readOnly is open only for reading. closed is a descriptor number that was valid and is now
    // closed.
    const int readOnly = open(path_.c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    int closed = dup(readOnly);
    ASSERT_GE(closed, 0);
    close(closed);
    // Both /dev/fd names must fail with the message for EBADF, naming the path as given.
    for (const int fd : {readOnly, closed}) {
        const std::string name = "/dev/fd/" + std::to_string(fd);
        SCOPED_TRACE(name);
        FileOutputHandler handler(name, display_);
        handler.SetAlgorithm(std::make_shared<FixedTextAlgorithm>("<report/>"));
        try {
            handler.Output();
            ADD_FAILURE() << "no error";
        } catch (const KidneyException& e) {
            EXPECT_EQ("Cannot open the output file " + name + ": Bad file descriptor", e.what());
        }
    }
    close(readOnly);
    // Neither failure wrote anything into the file.
    EXPECT_EQ("PREVIOUS", ReadFile(path_));
}

TEST_F(OutputHandlerTest, OutputWithoutAlgorithmIsAnError) {
    StdOutputHandler standard(display_);
    // Output with no algorithm set throws for both handlers.
    EXPECT_THROW(standard.Output(), KidneyException);
    FileOutputHandler file(path_, display_);
    EXPECT_THROW(file.Output(), KidneyException);
    // The file handler creates no file when it has nothing to render.
    EXPECT_FALSE(FileExists(path_));
}

}  // namespace
