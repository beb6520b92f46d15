#ifndef ABA_STDOUT_GUARD_H
#define ABA_STDOUT_GUARD_H

// While it lives, the process's standard output (file descriptor 1) goes to
// /dev/null: Clp writes a few lines with printf whatever its log level, and
// standard output may carry a report.  Single-threaded use; nesting is
// allowed.
class AbaStdoutGuard {
public:
    AbaStdoutGuard();
    ~AbaStdoutGuard();
    AbaStdoutGuard(const AbaStdoutGuard&) = delete;
    AbaStdoutGuard& operator=(const AbaStdoutGuard&) = delete;

private:
    int saved_ = -1;
};

#endif
