#include "E2eHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The longest a run may take: a minute at most in a Release build, against
// a bound that ends a hung run well before the test's own time limit, and
// its commands with it.  The sanitizer's build is several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRunBoundSecs = 600;
#else
constexpr int kRunBoundSecs = 120;
#endif
// What timeout(1) exits with when the run outlived its bound.
constexpr int kTimedOut = 124;

// Branch and price keeps its best solution when a node cannot be decided;
// on a valid pool that is a fault, however good the answer.
const char* const kUndecided = "could not decide";

}  // namespace

E2eHarness::E2eHarness() {
    std::string pattern = (fs::temp_directory_path() / "kidney_e2e_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory");
    }
    dir_ = pattern;
}

E2eHarness::~E2eHarness() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void E2eHarness::CopyFromSource(const std::string& relative) {
    const fs::path from = fs::path(KIDNEY_SOURCE_DIR) / relative;
    const fs::path to = fs::path(dir_) / relative;
    fs::create_directories(to.parent_path());
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void E2eHarness::CopyRunTimeFiles() {
    for (const char* folder : {"config", "constraints", "templates"}) {
        if (fs::exists(fs::path(KIDNEY_SOURCE_DIR) / folder)) {
            CopyFromSource(folder);
        }
    }
}

void E2eHarness::WriteFile(const std::string& relative, const std::string& content) {
    const fs::path path = fs::path(dir_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void E2eHarness::Remove(const std::string& relative) { fs::remove_all(fs::path(dir_) / relative); }

bool E2eHarness::Exists(const std::string& relative) const { return fs::exists(fs::path(dir_) / relative); }

std::string E2eHarness::ReadFile(const std::string& relative) const { return Slurp(fs::path(dir_) / relative); }

void E2eHarness::EditFile(const std::string& relative, const FileEdits& edits) {
    std::string text = ReadFile(relative);
    for (const auto& [pattern, replacement] : edits) {
        const std::regex expression(pattern);
        if (!std::regex_search(text, expression)) {
            throw std::runtime_error("the edit of " + relative + " matches nothing: " + pattern);
        }
        text = std::regex_replace(text, expression, replacement);
    }
    WriteFile(relative, text);
}

RunResult E2eHarness::Run(const std::vector<std::string>& args, const std::string& shellSetup,
                          const std::string& executable) const {
    const fs::path out = fs::path(dir_) / ".stdout";
    const fs::path err = fs::path(dir_) / ".stderr";
    std::string command = "cd " + Quote(dir_) + " && ";
    if (!shellSetup.empty()) {
        command += shellSetup + " && ";
    }
    // Under timeout(1), in a process group of its own: a run past its bound
    // is killed with every command it started.
    command += "timeout -k 5 " + std::to_string(kRunBoundSecs) + " " + Quote(executable);
    for (const std::string& arg : args) {
        command += " " + Quote(arg);
    }
    command += " > " + Quote(out.string()) + " 2> " + Quote(err.string()) + " < /dev/null";
    const std::string log = (fs::path(dir_) / "kidney_log.txt").string();
    const std::size_t logBefore = Slurp(log).size();
    const int status = std::system(command.c_str());
    RunResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = Slurp(out);
    result.err = Slurp(err);
    fs::remove(out);
    fs::remove(err);
    if (result.exitStatus == kTimedOut) {
        ADD_FAILURE() << "the run outlived its bound of " << kRunBoundSecs << " s: " << command;
    }
    // The records this run added to the log.
    const std::string after = Slurp(log);
    std::istringstream added(after.size() >= logBefore ? after.substr(logBefore) : after);
    for (std::string record; std::getline(added, record);) {
        if (record.find(" : WARNING : ") != std::string::npos && record.find(kUndecided) != std::string::npos) {
            ADD_FAILURE() << "a node was left undecided: " << record;
        }
    }
    return result;
}

std::vector<std::string> E2eHarness::LogRecords(const std::string& logFile) const {
    std::vector<std::string> records;
    std::istringstream in(ReadFile(logFile));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) records.push_back(line);
    }
    return records;
}

pid_t E2eHarness::Start(const std::vector<std::string>& args, const std::string& executable,
                        const std::vector<std::pair<std::string, std::string>>& environment,
                        const std::vector<std::pair<int, int>>& descriptors) const {
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in the copy of a threaded process.
    std::vector<std::string> words{executable};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child != 0) return child;
    for (const auto& setting : environment) setenv(setting.first.c_str(), setting.second.c_str(), 1);
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        std::signal(signal, SIG_DFL);
        sigaddset(&ending, signal);
    }
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    const rlimit noCoreFile{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreFile);
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(dir_.c_str()) != 0) _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // Moved out of the way first: one of them may be a number another takes.
    std::vector<std::pair<int, int>> moved;
    for (const auto& [target, source] : descriptors) moved.emplace_back(target, fcntl(source, F_DUPFD, 100));
    for (const auto& [target, source] : moved) {
        if (source < 0 || dup2(source, target) < 0) _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
}
