#include "frame/Log.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "frame/HeldPipeSignal.h"

std::string Log::FileName = "kidney_log.txt";
int Log::CurrentLevel = static_cast<int>(LogLevel::INFO);

namespace {

// Held while a record goes to the file, so that records written on several
// threads at once land whole, one after the other.
std::mutex& FileMutex() {
    static std::mutex mutex;
    return mutex;
}

const char* LevelText(int level) {
    switch (level) {
        case 0:
            return "ERROR";
        case 1:
            return "WARNING";
        case 2:
            return "INFO";
        case 3:
            return "DEBUG";
        default:
            return "UNKNOWN";
    }
}

// The time in the form of Log::FormatTime, into buffer.
void WriteTime(const std::tm& time, char* buffer, std::size_t size) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = time.tm_wday >= 0 && time.tm_wday < 7 ? kDays[time.tm_wday] : "???";
    const char* month = time.tm_mon >= 0 && time.tm_mon < 12 ? kMonths[time.tm_mon] : "???";
    std::snprintf(buffer, size, "%s %s %02d %02d:%02d:%02d %04d", day, month, time.tm_mday, time.tm_hour, time.tm_min,
                  time.tm_sec, time.tm_year + 1900);
}

const char* BaseNameOf(const char* path) {
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') name = c + 1;
    }
    return name;
}

// Room for a record's header: a file's name has at most 255 bytes.
constexpr std::size_t kHeaderSize = 512;

// The start of a record, up to the tab before its message, made without
// allocating: line end, "- ", local time, " : ", level, " : ", "[file:line]",
// tab.  Returns its length.
std::size_t WriteHeader(char (&header)[kHeaderSize], int level, const char* file, int line) {
    char time[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) WriteTime(local, time, sizeof time);
    const int length = std::snprintf(header, sizeof header, "\n- %s : %s : [%s:%d]\t", time, LevelText(level),
                                     BaseNameOf(file != nullptr ? file : ""), line);
    return length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof header - 1);
}

// Writes the pieces whole, going on after a short write; 0, or the errno of
// the write that failed.
int WriteWhole(int file, iovec* pieces, int count) noexcept {
    while (count > 0) {
        const ssize_t written = ::writev(file, pieces, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        std::size_t left = static_cast<std::size_t>(written);
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return 0;
}

// FNV-1a of a text: tells which log file a failure was reported for without
// keeping a copy of its name.
std::uint64_t NameHash(const char* name) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char* c = name; *c != '\0'; ++c) {
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ULL;
    }
    return hash;
}

// The hash of the log file whose failure standard error was last told of;
// 0: none.
std::atomic<std::uint64_t> reportedFailure{0};

// Tells standard error that the log cannot be written and why: once, and
// again only after the log file has changed.  Allocates nothing: it may run when memory is short.
void ReportFailure(int error) noexcept {
    const char* name = Log::FileName.c_str();
    const std::uint64_t hash = NameHash(name) | 1;  // never 0
    if (reportedFailure.exchange(hash) == hash) {
        return;
    }
    char buffer[256];
    const char* reason = strerror_r(error, buffer, sizeof buffer);
    const char* const parts[] = {"Cannot write the log file ", name, ": ", reason, "\n"};
    iovec pieces[5];
    for (int i = 0; i < 5; ++i) pieces[i] = {const_cast<char*>(parts[i]), std::strlen(parts[i])};
    WriteWhole(STDERR_FILENO, pieces, 5);
}

// A log that is a named pipe stays open from the record that opened it: its
// reader sees the end of the file whenever the writer closes it, and another
// open would wait for a reader that may never come.  Under the file lock.
struct KeptPipe {
    int file = -1;
    std::uint64_t name = 0;  // NameHash of the log file it was opened for
};
KeptPipe keptPipe;

// Writes to a pipe with SIGPIPE held back: a reader that has gone is the
// error EPIPE, never the end of the process.  0, or the errno.
int WriteToPipe(int file, iovec* pieces, int count) noexcept {
    HeldPipeSignal held;
    const int error = WriteWhole(file, pieces, count);
    if (error == EPIPE) held.Broken();
    return error;
}

// Appends the pieces to the log file under the file lock: a regular file
// (or a device) opened for this write only, a named pipe kept open
// (KeptPipe).  The file is opened without waiting, so that a named pipe
// nobody reads fails at once, and, being no regular file, waits again once
// open.  A failure to open or write it is reported (ReportFailure) and the
// record dropped.
void AppendToLog(iovec* pieces, int count) noexcept {
    std::lock_guard<std::mutex> lock(FileMutex());
    const char* name = Log::FileName.c_str();
    const std::uint64_t hash = NameHash(name);
    if (keptPipe.file >= 0 && keptPipe.name != hash) {
        ::close(keptPipe.file);
        keptPipe.file = -1;
    }
    if (keptPipe.file < 0) {
        const int file = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
        if (file < 0) {
            ReportFailure(errno);
            return;
        }
        struct stat info {};
        if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
            int error = WriteWhole(file, pieces, count);
            if (::close(file) != 0 && error == 0 && errno != EINTR) {
                error = errno;
            }
            if (error != 0) {
                ReportFailure(error);
            }
            return;
        }
        // A record waits for a device or a pipe, as any writer's does.
        const int flags = ::fcntl(file, F_GETFL);
        if (flags >= 0) ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
        if (!S_ISFIFO(info.st_mode)) {
            const int error = WriteToPipe(file, pieces, count);
            ::close(file);
            if (error != 0) ReportFailure(error);
            return;
        }
        keptPipe = {file, hash};
    }
    const int error = WriteToPipe(keptPipe.file, pieces, count);
    if (error != 0) {
        ::close(keptPipe.file);
        keptPipe.file = -1;
        ReportFailure(error);
    }
}

}  // namespace

Log::Log() { record_.precision(15); }

Log::~Log() {
    if (FileName.empty()) {
        return;
    }
    // A record that cannot be copied out (no memory left) is dropped, as one
    // the file refuses.
    try {
        const std::string text = record_.str();
        iovec piece = {const_cast<char*>(text.data()), text.size()};
        AppendToLog(&piece, 1);
    } catch (...) {
    }
}

std::ostream& Log::Get(LogLevel level, const char* file, int line) {
    char header[kHeaderSize];
    record_.write(header, static_cast<std::streamsize>(WriteHeader(header, static_cast<int>(level), file, line)));
    return record_;
}

void Log::WriteWithoutAllocating(LogLevel level, SourcePlace where, const char* message) noexcept {
    if (!LogEnabled(level) || FileName.empty()) {
        return;
    }
    char header[kHeaderSize];
    const std::size_t length = WriteHeader(header, static_cast<int>(level), where.file, where.line);
    iovec pieces[] = {{header, length}, {const_cast<char*>(message), std::strlen(message)}};
    AppendToLog(pieces, 2);
}

void Log::SetLogFile(const std::string& fileName) { FileName = fileName; }

std::string Log::LevelName(int level) { return LevelText(level); }

std::string Log::Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return std::string();
    }
    return FormatTime(local);
}

std::string Log::FormatTime(const std::tm& time) {
    char buffer[64];
    WriteTime(time, buffer, sizeof buffer);
    return buffer;
}

std::string Log::BaseName(const std::string& path) {
    std::string::size_type pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}
