#ifndef KIDNEY_LOG_H
#define KIDNEY_LOG_H

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/SourcePlace.h"

// Levels of a log record.  The numbers are stored in the configuration and
// compared with Log::CurrentLevel: never renumber.
enum class LogLevel : int {
    ERROR = 0,  // always written
    WARNING = 1,
    INFO = 2,  // main steps of a run and their outcomes
    DEBUG = 3  // model building, pricing, seeding, branching
};

// One log record.  A Log lives for one record: Get starts the record with
// its header, the caller streams the message, and the destructor appends the
// whole record to the log file in one write under a process-wide lock (the
// file is opened for that write only), so that records written on several
// threads never share a line.  A log that is a named pipe is opened once,
// without waiting for a reader, and kept open for the records after: its
// reader gets them all, up to the end of the process.  Use it through KLOG,
// which skips building the record when the level is switched off.
//
// Record layout: line end, "- ", timestamp (asctime form), " : ", level name, " : ",
// "[file:line]", tab, message.  The file therefore starts with an empty line
// and its last record has no line end.
//
// A log file that cannot be opened or written (a named pipe that nobody
// reads, or no longer reads, included) drops the record and says so on
// standard error, "Cannot write the log file <name>: <reason>": once, and
// again only after the log file has changed.  The run goes on.
class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    std::ostream& Get(LogLevel level, const char* file, int line);

    // Writes one whole record of a fixed text without allocating memory, for
    // where memory has run out: the header is made in a buffer on the stack
    // and the record goes to the file in one system call.  Nothing is
    // written when the level is off or the file cannot be opened.
    static void WriteWithoutAllocating(LogLevel level, SourcePlace where, const char* message) noexcept;

    static void SetLogFile(const std::string& fileName);
    static std::string LevelName(int level);
    static std::string LevelName(LogLevel level) { return LevelName(static_cast<int>(level)); }
    // Local time in the asctime form without its line end, every number of
    // fixed width with leading zeros: "Sat Dec 05 09:03:01 2026".
    static std::string Timestamp();
    static std::string FormatTime(const std::tm& time);
    // The file name without its directories ("/" or "\" separated).
    static std::string BaseName(const std::string& path);

    static std::string FileName;  // empty: logging is off
    static int CurrentLevel;      // records above this level are dropped

private:
    std::ostringstream record_;
};

inline bool LogEnabled(LogLevel level) { return static_cast<int>(level) <= Log::CurrentLevel; }

// KLOG(INFO) << "message" << value;
#define KLOG(level)                     \
    if (!LogEnabled(LogLevel::level)) { \
    } else Log().Get(LogLevel::level, __FILE__, __LINE__)

#endif
