#include "report/ReplacingFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/EndingSignals.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

namespace {

// Owns the temporary file's descriptor and closes it when destroyed.
using TemporaryBuffer = __gnu_cxx::stdio_filebuf<char>;

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)), path_(target_) {
    struct stat info {};
    if (lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = realpath(path_.c_str(), nullptr)) {
            path_ = resolved;
            std::free(resolved);
        }
    }
    const bool exists = stat(path_.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        auto direct = std::make_unique<std::ofstream>(path_, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!*direct) {
            Fail(KHERE, "Cannot open the output file ", errno);
        }
        stream_ = std::move(direct);
        return;
    }

    temporary_ = path_ + ".XXXXXX";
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
        buffer_ = std::make_unique<TemporaryBuffer>(fd, std::ios::out | std::ios::binary);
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
    if (!temporary_.empty() && !committed_) {
        stream_.reset();
        buffer_.reset();  // closes the file
        unlink(temporary_.c_str());
        EndingSignals::Release(temporary_);
    }
}

void ReplacingFile::Commit() {
    errno = 0;
    stream_->flush();
    if (!*stream_) {
        Fail(KHERE, "Cannot write the report to the output file ", errno);
    }
    if (temporary_.empty()) {
        auto& direct = static_cast<std::ofstream&>(*stream_);
        direct.close();
        if (direct.fail()) {
            Fail(KHERE, "Cannot write the report to the output file ", errno);
        }
        committed_ = true;
        return;
    }
    auto& buffer = static_cast<TemporaryBuffer&>(*buffer_);
    if (fsync(buffer.fd()) != 0) {
        Fail(KHERE, "Cannot write the report to the output file ", errno);
    }
    errno = 0;
    if (buffer.close() == nullptr) {
        Fail(KHERE, "Cannot write the report to the output file ", errno);
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        Fail(KHERE, "Cannot replace the output file ", errno);
    }
    committed_ = true;
    EndingSignals::Release(temporary_);
}

void ReplacingFile::Fail(SourcePlace where, const std::string& what, int error) const {
    // The system's reason is part of the message: standard error shows it
    // even when the log cannot be written (a read-only run folder).
    RaiseAt(where, what + target_ + (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}
