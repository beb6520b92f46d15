/*
 * Implements ReservedStdout with POSIX descriptors: the constructor copies descriptor 1, wraps the
 * copy in a libstdc++ stdio_filebuf, then points descriptor 1 at standard error; the destructor
 * flushes both and puts the copy back.
 */
#include "ReservedStdout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <iostream>

namespace {

void FlushStandardOutput() {
    std::cout.flush();
    std::fflush(stdout);
}

}  // namespace

ReservedStdout::ReservedStdout() {
    FlushStandardOutput();
    // The lowest allowed number is 3, so the copy never lands on 0, 1 or 2; -1 means standard
    // output is not open.
    kept_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (kept_ < 0) return;
    try {
        buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(kept_, std::ios::out | std::ios::binary);
        stream_ = std::make_unique<std::ostream>(buffer_.get());
    } catch (...) {
        // Until buffer_ exists nothing owns the copy, so it is closed here; after that, resetting
        // buffer_ closes it.
        if (!buffer_) close(kept_);
        buffer_.reset();
        kept_ = -1;
        throw;
    }
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
}

ReservedStdout::~ReservedStdout() {
    if (kept_ < 0) return;
    FlushStandardOutput();
    stream_->flush();
    dup2(kept_, STDOUT_FILENO);
    stream_.reset();
    buffer_.reset();  // closes kept_
}

std::ostream& ReservedStdout::Stream() { return stream_ ? *stream_ : std::cout; }
