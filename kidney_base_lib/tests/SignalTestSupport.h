#ifndef KIDNEY_BASE_SIGNAL_TEST_SUPPORT_H
#define KIDNEY_BASE_SIGNAL_TEST_SUPPORT_H

// For the tests whose child process is to be ended by a signal.

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

// The process lives at most this long after the signal, then exits with
// status 3: a signal that ends nothing fails the case instead of hanging it.
[[noreturn]] inline void Linger() {
    for (int i = 0; i < 300; ++i) usleep(100 * 1000);
    _exit(3);
}

// SIGQUIT ends a process with a core file where the limits allow one.
inline void NoCoreFile() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// The names in a folder, those beginning with a dot left out.
inline std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        }
        closedir(listing);
    }
    return names;
}

#endif
