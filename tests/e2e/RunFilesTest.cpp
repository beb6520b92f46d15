// The files a run names are written only as what they are: neither the log
// (named by the configuration) nor the report (-o, or standard output as the
// shell opened it) goes into another file the run reads or writes; a report
// name as long as the folder takes is written; a log or a script that is a
// named pipe neither hangs the run nor cuts its records short.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "E2eHarness.h"

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;

const char* const kPool = R"({"data": {
  "1": {"sources": [1], "dage": 40, "matches": [{"recipient": 2, "score": 10}]},
  "2": {"sources": [2], "dage": 41, "matches": [{"recipient": 1, "score": 10}]},
  "3": {"sources": [3], "dage": 50, "matches": [{"recipient": 4, "score": 5}]},
  "4": {"sources": [4], "dage": 51, "matches": [{"recipient": 3, "score": 5}]}
}})";

// A run that outlives this (seconds) is killed, and fails its case: a
// hundred times what a run of the pool takes, the bound of a run that
// waits for ever (on a named pipe nobody opens).
#if defined(__SANITIZE_ADDRESS__)
const char* const kRunBound = "200";
#else
const char* const kRunBound = "20";
#endif

const std::string kProblem = "The application encountered a problem: \n\t";

// A whole JSON report.
bool IsReport(const std::string& text) {
    return text.rfind("{\n\"version\"", 0) == 0 && text.find("\"total_transplants\"") != std::string::npos &&
           text.back() == '}';
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The entries of the run's folder whose names begin with `start`.
int EntriesStartingWith(const E2eHarness& run, const std::string& start) {
    int count = 0;
    if (DIR* listing = opendir(run.Dir().c_str())) {
        while (const dirent* entry = readdir(listing)) count += std::string(entry->d_name).rfind(start, 0) == 0;
        closedir(listing);
    }
    return count;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// The peer of a named pipe, on a thread of its own while the run lasts.
class PipePeer {
public:
    virtual ~PipePeer() = default;
    // The run is over: the peer takes what is left and stops.
    void Finish() {
        over_ = true;
        if (thread_.joinable()) thread_.join();
    }

protected:
    void Begin() {
        thread_ = std::thread([this] { Loop(); });
    }
    virtual void Loop() = 0;
    std::atomic<bool> over_{false};

private:
    std::thread thread_;
};

// Reads the log's named pipe, its read end open before the run starts, so
// that the log finds its reader.  It stays open to the end, unless it leaves
// after the first records: a writer that opened the pipe again for every
// record would still find a reader and the run would end, with more than
// one end of file seen.
class PipeReader : public PipePeer {
public:
    PipeReader(const std::string& path, bool leaves)
        : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), leaves_(leaves) {
        Begin();
    }
    ~PipeReader() override {
        Finish();
        if (fd_ >= 0) close(fd_);
    }
    std::string untilFirstEnd;  // what a reader that stops at its first end of file gets
    std::string all;
    std::atomic<bool> left{false};

private:
    void Loop() override {
        bool ended = false;
        while (fd_ >= 0) {
            const bool last = over_;
            char buffer[4096];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                all.append(buffer, static_cast<std::size_t>(n));
                if (!ended) untilFirstEnd.append(buffer, static_cast<std::size_t>(n));
                if (leaves_) {
                    close(fd_);
                    fd_ = -1;
                    left = true;
                }
                continue;
            }
            // An end of file before any writer came means nothing.
            if (n == 0 && !all.empty()) ended = true;
            if (last) return;
            Pause();
        }
    }

    int fd_;
    bool leaves_;
};

// Writes a text into a named pipe each time a reader opens it (once, or
// while the run lasts: a writer that fed a script once would leave its
// second reader waiting for ever), from when `after` holds; counts the
// times.
class PipeFeeder : public PipePeer {
public:
    PipeFeeder(std::string path, std::string text, bool once, const std::atomic<bool>* after = nullptr)
        : path_(std::move(path)), text_(std::move(text)), once_(once), after_(after) {
        Begin();
    }
    ~PipeFeeder() override { Finish(); }
    std::atomic<int> fed{0};

private:
    void Loop() override {
        // A reader gone before the text is written is an error of the
        // write, not the end of the test.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        while (!over_ && !(once_ && fed > 0)) {
            const int fd = after_ == nullptr || *after_ ? open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
            if (fd < 0) {  // no reader yet
                Pause();
                continue;
            }
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            for (std::size_t done = 0; done < text_.size();) {
                const ssize_t n = write(fd, text_.data() + done, text_.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            close(fd);
            ++fed;
        }
    }

    std::string path_;
    std::string text_;
    bool once_;
    const std::atomic<bool>* after_;
};

// Replaces a file of the run by a named pipe; answers what it held.
std::string MakePipe(E2eHarness& run, const std::string& file) {
    const std::string text = run.Exists(file) ? run.ReadFile(file) : std::string();
    run.Remove(file);
    EXPECT_EQ(mkfifo((run.Dir() + "/" + file).c_str(), 0600), 0) << file;
    return text;
}

// Named pipes of a case: the log's read to the end, the log's read until
// its first records (the weight file fed after them, so that records
// follow), the log's not read, a script's.
enum class Pipe { kNone, kLog, kLogLeft, kLogUnread, kScript };

TEST(RunFiles, EachIsWrittenOnlyAsWhatItIsAndNoneHangsTheRun) {
    const std::string longName(255, 'r');
    const struct {
        const char* name;
        const char* logFile;  // "log_file" of the configuration; nullptr: kidney_log.txt
        std::vector<std::string> args;
        std::string stdoutTo;  // the redirection of standard output
        Pipe pipe;
        int status;
        std::string err;
        std::vector<std::string> kept;  // files that must stay as they were
        std::string report;             // where the report must be; "" none
        // The ERROR record kidney_log.txt must hold; "": no such file;
        // nullptr: not looked at.
        const char* record;
    } cases[] = {
        {"log on the template",
         "templates/peltov1/main.json.tpl",
         {},
         "> out",
         Pipe::kNone,
         1,
         kProblem + "Cannot write the log to templates/peltov1/main.json.tpl: it is the template "
                    "templates/peltov1/main.json.tpl\n",
         {"templates/peltov1/main.json.tpl"},
         "",
         ""},
        {"log on a template of another version and format",
         "templates/peltov2/main.xml.tpl",
         {},
         "> out",
         Pipe::kNone,
         1,
         kProblem + "Cannot write the log to templates/peltov2/main.xml.tpl: it is the template "
                    "templates/peltov2/main.xml.tpl\n",
         {"templates/peltov2/main.xml.tpl"},
         "",
         ""},
        {"log on the pool",
         "pool.json",
         {},
         "> out",
         Pipe::kNone,
         1,
         kProblem + "Cannot write the log to pool.json: it is the pool pool.json\n",
         {"pool.json"},
         "",
         ""},
        {"log on the configuration",
         "config/app_config.json",
         {},
         "> out",
         Pipe::kNone,
         1,
         kProblem +
             "Cannot write the log to config/app_config.json: it is the configuration file config/app_config.json\n",
         {"config/app_config.json"},
         "",
         ""},
        {"log on the weights",
         "config/weight.json",
         {},
         "> out",
         Pipe::kNone,
         1,
         kProblem + "Cannot write the log to config/weight.json: it is the weight file config/weight.json\n",
         {"config/weight.json"},
         "",
         ""},
        {"log on a script through a link",
         "linked.lua",
         {},
         "> out",
         Pipe::kNone,
         1,
         kProblem + "Cannot write the log to linked.lua: it is the script constraints/size.lua\n",
         {"constraints/size.lua"},
         "",
         ""},
        {"standard output appended to the pool",
         nullptr,
         {},
         ">> pool.json",
         Pipe::kNone,
         1,
         kProblem + "Cannot write the report to standard output: it is the pool pool.json\n",
         {"pool.json"},
         "",
         "Cannot write the report to standard output: it is the pool pool.json"},
        {"standard output appended to the template",
         nullptr,
         {},
         ">> templates/peltov1/main.json.tpl",
         Pipe::kNone,
         1,
         kProblem + "Cannot write the report to standard output: it is the template templates/peltov1/main.json.tpl\n",
         {"templates/peltov1/main.json.tpl"},
         "",
         "Cannot write the report to standard output: it is the template"},
        {"standard output appended to the log",
         nullptr,
         {},
         ">> kidney_log.txt",
         Pipe::kNone,
         1,
         kProblem + "Cannot write the report to standard output: it is the log file kidney_log.txt\n",
         {},
         "",
         "Cannot write the report to standard output: it is the log file kidney_log.txt"},
        {"report name of 255 characters", nullptr, {"-o", longName}, "> out", Pipe::kNone, 0, "", {}, longName, nullptr},
        {"report name of 249 characters",
         nullptr,
         {"-o", longName.substr(0, 249)},
         "> out",
         Pipe::kNone,
         0,
         "",
         {},
         longName.substr(0, 249),
         nullptr},
        {"log a named pipe", "log.fifo", {}, "> out", Pipe::kLog, 0, "", {}, "out", nullptr},
        {"log a named pipe its reader leaves",
         "log.fifo",
         {},
         "> out",
         Pipe::kLogLeft,
         0,
         "Cannot write the log file log.fifo: Broken pipe\n",
         {},
         "out",
         nullptr},
        {"log a named pipe nobody reads",
         "log.fifo",
         {},
         "> out",
         Pipe::kLogUnread,
         0,
         "Cannot write the log file log.fifo: No such device or address\n",
         {},
         "out",
         nullptr},
        {"script a named pipe",
         nullptr,
         {},
         "> out",
         Pipe::kScript,
         1,
         kProblem + "The constraint file constraints/size.lua is not a regular file\n",
         {},
         "",
         "The constraint file constraints/size.lua is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.WriteFile("pool.json", kPool);
        ASSERT_EQ(symlink("constraints/size.lua", (run.Dir() + "/linked.lua").c_str()), 0);
        if (c.logFile != nullptr) {
            run.EditFile("config/app_config.json",
                         {{"\"log_file\"\\s*:\\s*\"[^\"]*\"", std::string("\"log_file\": \"") + c.logFile + "\""}});
        }
        std::vector<std::unique_ptr<PipePeer>> peers;
        PipeReader* reader = nullptr;
        PipeFeeder* feeder = nullptr;
        if (c.pipe == Pipe::kLog || c.pipe == Pipe::kLogLeft || c.pipe == Pipe::kLogUnread) {
            MakePipe(run, "log.fifo");
        }
        if (c.pipe == Pipe::kLog || c.pipe == Pipe::kLogLeft) {
            peers.emplace_back(reader = new PipeReader(run.Dir() + "/log.fifo", c.pipe == Pipe::kLogLeft));
        }
        if (c.pipe == Pipe::kLogLeft) {
            const std::string weights = MakePipe(run, "config/weight.json");
            peers.emplace_back(new PipeFeeder(run.Dir() + "/config/weight.json", weights, true, &reader->left));
        }
        if (c.pipe == Pipe::kScript) {
            const std::string script = MakePipe(run, "constraints/size.lua");
            peers.emplace_back(feeder = new PipeFeeder(run.Dir() + "/constraints/size.lua", script, false));
        }
        std::vector<std::string> kept;
        for (const std::string& file : c.kept) kept.push_back(run.ReadFile(file));

        std::string command = "cd " + Quote(run.Dir()) + " && timeout -k 5 " + kRunBound + " " +
                              Quote(KIDNEY_EXECUTABLE) + " -i pool.json -t json";
        for (const std::string& arg : c.args) command += " " + Quote(arg);
        command += " " + c.stdoutTo + " 2> err < /dev/null";
        const int status = std::system(command.c_str());
        for (const auto& peer : peers) peer->Finish();

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status;
        EXPECT_EQ(run.ReadFile("err"), c.err);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(run.ReadFile(c.kept[i]), kept[i]) << c.kept[i];
        }
        if (c.stdoutTo == "> out" && c.report != "out") {
            EXPECT_EQ(run.ReadFile("out"), "");
        }
        if (!c.report.empty()) {
            EXPECT_TRUE(IsReport(run.ReadFile(c.report)));
            // No temporary report left beside it.
            EXPECT_EQ(EntriesStartingWith(run, c.report.substr(0, 200)), 1);
        }
        if (c.record != nullptr && *c.record == '\0') {
            EXPECT_FALSE(run.Exists("kidney_log.txt"));
        } else if (c.record != nullptr) {
            EXPECT_THAT(run.LogRecords(), Contains(AllOf(HasSubstr(" : ERROR : "), HasSubstr(c.record))));
        }
        if (c.pipe == Pipe::kLog) {
            // A reader that stops at its first end of file has every record,
            // the last criterion's end among them.
            EXPECT_THAT(reader->all, HasSubstr("Finished running algorithm (COIN) "));
            EXPECT_EQ(reader->untilFirstEnd, reader->all);
        }
        if (feeder != nullptr) {
            EXPECT_EQ(feeder->fed.load(), 0) << "the script was read from its pipe";
        }
    }
}

}  // namespace
