#include "report/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>

#include "frame/EndingSignals.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

namespace {

// Owns its descriptor and closes it when destroyed.
using DescriptorBuffer = __gnu_cxx::stdio_filebuf<char>;

// The descriptor number of "<prefix><N>", or -1.
int NumberAfter(const std::string& path, const std::string& prefix) {
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() - prefix.size() > 9) {
        return -1;
    }
    int number = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9') return -1;
        number = number * 10 + (path[i] - '0');
    }
    return number;
}

// The descriptor the name itself stands for, or -1.
int DescriptorOfName(const std::string& path) {
    if (path == "/dev/stdin") return STDIN_FILENO;
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const std::string& prefix :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"), std::string("/proc/thread-self/fd/"), own}) {
        const int number = NumberAfter(path, prefix);
        if (number >= 0) return number;
    }
    return -1;
}

// The descriptor of the process that a path names, itself or through
// symbolic links (a link to /dev/stdout), or -1.  Such a name leads to
// whatever the descriptor holds (a terminal, a pipe, a file a shell opened
// for appending), which only the descriptor itself writes as it was meant.
int NamedDescriptor(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        const int descriptor = DescriptorOfName(path);
        if (descriptor >= 0) return descriptor;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return -1;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0) return -1;
        const std::string next(target, static_cast<std::size_t>(length));
        const std::string::size_type slash = path.rfind('/');
        path = next[0] == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
    }
    return -1;
}

// The template of the temporary file beside `path`: its name followed by
// ".XXXXXX", the name cut short (at a character's start) where the whole
// would pass the longest name the directory takes.
std::string TemporaryName(const std::string& path) {
    const std::string suffix = ".XXXXXX";
    const std::string::size_type slash = path.rfind('/');
    const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
    const std::string directory = start == 0 ? std::string(".") : path.substr(0, start);
    const long longest = pathconf(directory.c_str(), _PC_NAME_MAX);
    const std::size_t limit = longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
    std::string::size_type end = path.size();
    if (end - start + suffix.size() > limit && limit > suffix.size()) {
        end = start + (limit - suffix.size());
        // Not within a character of several bytes (UTF-8).
        while (end > start && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) --end;
    }
    return path.substr(0, end) + suffix;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)), path_(target_) {
    const int named = NamedDescriptor(path_);
    if (named >= 0) {
        const int fd = fcntl(named, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (fd < 0) {
            Fail(KHERE, "Cannot open the output file ", errno);
        }
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            close(fd);
            Fail(KHERE, "Cannot open the output file ", EBADF);
        }
        WriteDirectly(fd);
        return;
    }
    struct stat info {};
    if (lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = realpath(path_.c_str(), nullptr)) {
            path_ = resolved;
            std::free(resolved);
        }
    }
    const bool exists = stat(path_.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // Opened as it is: nothing to truncate on a device or a pipe.
        const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            Fail(KHERE, "Cannot open the output file ", errno);
        }
        WriteDirectly(fd);
        return;
    }

    temporary_ = TemporaryName(path_);
    int fd = -1;
    try {
        fd = EndingSignals::MakeGuardedFile(temporary_);
    } catch (...) {
        temporary_.clear();
        throw;
    }
    if (fd < 0) {
        const int error = errno;
        temporary_.clear();
        Fail(KHERE, "Cannot open the output file ", error);
    }
    try {
        buffer_ = std::make_unique<DescriptorBuffer>(fd, std::ios::out | std::ios::binary);
        stream_ = std::make_unique<std::ostream>(buffer_.get());
    } catch (...) {
        if (!buffer_) close(fd);
        buffer_.reset();
        unlink(temporary_.c_str());
        EndingSignals::Release(temporary_);
        throw;
    }
    mode_t mode = 0;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp makes the file private; a failure here only leaves it so.
    (void)fchmod(fd, mode);
}

ReplacingFile::~ReplacingFile() {
    if (direct_ >= 0) close(direct_);
    if (!temporary_.empty() && !committed_) {
        stream_.reset();
        buffer_.reset();  // closes the file
        unlink(temporary_.c_str());
        EndingSignals::Release(temporary_);
    }
}

void ReplacingFile::WriteDirectly(int fd) { direct_ = fd; }

void ReplacingFile::WriteWhole(const std::string& text) {
    const int error = EndingSignals::WriteWork(direct_, text.data(), text.size());
    if (error != 0) {
        Fail(KHERE, "Cannot write the report to the output file ", error);
    }
}

void ReplacingFile::Commit() {
    if (Direct()) {
        const int fd = direct_;
        direct_ = -1;
        if (close(fd) != 0) {
            Fail(KHERE, "Cannot write the report to the output file ", errno);
        }
        committed_ = true;
        return;
    }
    errno = 0;
    stream_->flush();
    if (!*stream_) {
        Fail(KHERE, "Cannot write the report to the output file ", errno);
    }
    auto& buffer = static_cast<DescriptorBuffer&>(*buffer_);
    if (fsync(buffer.fd()) != 0) {
        Fail(KHERE, "Cannot write the report to the output file ", errno);
    }
    errno = 0;
    if (buffer.close() == nullptr) {
        Fail(KHERE, "Cannot write the report to the output file ", errno);
    }
    if (EndingSignals::PutInPlace(temporary_, path_) != 0) {
        Fail(KHERE, "Cannot replace the output file ", errno);
    }
    committed_ = true;
}

void ReplacingFile::Fail(SourcePlace where, const std::string& what, int error) const {
    // The system's reason is part of the message: standard error shows it
    // even when the log cannot be written (a read-only run folder).
    RaiseAt(where, what + target_ + (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}
