/*
 * Sends file descriptor 1 to /dev/null for the object's lifetime and restores a saved duplicate on
 * destruction. Both ends flush the C++ and C buffers first, so that earlier text goes to the old
 * target and text written while the object lives is dropped.
 */
#include "coin/StdoutSilencer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

StdoutSilencer::StdoutSilencer() {
    std::cout.flush();
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ < 0 || null < 0) {
        // Nothing redirected: leave standard output as it is.
        if (null >= 0) ::close(null);
        if (saved_ >= 0) ::close(saved_);
        saved_ = -1;
        return;
    }
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
}

StdoutSilencer::~StdoutSilencer() {
    if (saved_ < 0) {
        return;
    }
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}
