#ifndef KIDNEY_E2E_HARNESS_H
#define KIDNEY_E2E_HARNESS_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// Runs the built kidney_exchange in a fresh temporary working directory.
//
//   E2eHarness run;                         // empty directory
//   run.CopyFromSource("config");           // a folder or file of the repository
//   run.WriteFile("pool.json", "...");      // a file of the case
//   RunResult r = run.Run({"-i", "pool.json"});
//
// The directory is removed when the harness goes out of scope.
// Edits of a text: (regular expression, replacement), applied in order.
using FileEdits = std::vector<std::pair<std::string, std::string>>;

struct RunResult {
    int exitStatus = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

class E2eHarness {
public:
    E2eHarness();
    ~E2eHarness();
    E2eHarness(const E2eHarness&) = delete;
    E2eHarness& operator=(const E2eHarness&) = delete;

    // Copies a file or folder of the repository (relative to its root) into
    // the same relative place of the working directory.
    void CopyFromSource(const std::string& relative);
    // Copies config/, constraints/ and templates/ (those that exist).
    void CopyRunTimeFiles();
    void WriteFile(const std::string& relative, const std::string& content);
    void Remove(const std::string& relative);
    bool Exists(const std::string& relative) const;
    std::string ReadFile(const std::string& relative) const;
    // Rewrites a file of the working directory with the edits, each replacing
    // every match of its pattern.  An edit whose pattern matches nothing
    // throws std::runtime_error naming the file and the pattern: a shipped
    // file that changed must fail the case, not quietly run it unedited.
    void EditFile(const std::string& relative, const FileEdits& edits);

    // shellSetup, when given, runs first in the same shell (e.g. "ulimit -f 4").
    // executable: another build of the program to run.  A run that outlives
    // its bound (minutes) is killed, and one whose log (kidney_log.txt)
    // gains a warning that branch and price could not decide a node fails
    // the test: on a valid pool either is a fault.
    RunResult Run(const std::vector<std::string>& args, const std::string& shellSetup = "",
                  const std::string& executable = KIDNEY_EXECUTABLE) const;

    // Starts the program in the working directory without waiting for it:
    // its standard streams on /dev/null, SIGHUP, SIGINT, SIGQUIT and SIGTERM
    // as an interactive shell leaves them (whatever the tests were started
    // with), no core file (SIGQUIT would write one).  `environment` holds
    // (name, value) settings of the child; `descriptors` (the child's
    // descriptor, the caller's descriptor it becomes) put pipes in place of
    // /dev/null or beside it.  The caller waits for the child.
    pid_t Start(const std::vector<std::string>& args, const std::string& executable = KIDNEY_EXECUTABLE,
                const std::vector<std::pair<std::string, std::string>>& environment = {},
                const std::vector<std::pair<int, int>>& descriptors = {}) const;

    // The log records (without the leading empty line), one per element.
    std::vector<std::string> LogRecords(const std::string& logFile = "kidney_log.txt") const;

    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
};

#endif
