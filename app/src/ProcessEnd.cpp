#include "ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "frame/CommandGroups.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

void ProcessEnd::Now(int status) {
    // The commands the scripts started end with the run, before the streams
    // are flushed: one whose stream a script left open would keep the flush
    // waiting for it to read.
    CommandGroups::EndAll();
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::quick_exit(status);
}
