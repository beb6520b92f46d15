/*
 * The constructor saves the current RLIMIT_AS, lowers only its soft value to the current address
 * space plus the allowance, and marks itself active. The destructor puts the saved limits back
 * only when the constructor set them.
 */
#include "test_support/ScopedMemoryLimit.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace {

// The address space the process holds, in bytes (the first field of
// /proc/self/statm counts pages).
std::size_t AddressSpace() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    if (!(statm >> pages)) throw std::runtime_error("cannot read /proc/self/statm");
    // Example: 30000 pages of 4096 bytes give 122,880,000 bytes.
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

ScopedMemoryLimit::ScopedMemoryLimit(std::size_t allowanceBytes) {
#if !defined(__SANITIZE_ADDRESS__)
    if (getrlimit(RLIMIT_AS, &previous_) != 0) throw std::runtime_error("cannot read the memory limit");
    rlimit limit = previous_;
    limit.rlim_cur = static_cast<rlim_t>(AddressSpace() + allowanceBytes);
    // A soft limit already below the new one is kept, and active_ stays false so the destructor
    // restores nothing.
    if (previous_.rlim_cur != RLIM_INFINITY && previous_.rlim_cur < limit.rlim_cur) return;  // already lower
    if (setrlimit(RLIMIT_AS, &limit) != 0) throw std::runtime_error("cannot set the memory limit");
    active_ = true;
#else
    (void)allowanceBytes;
#endif
}

ScopedMemoryLimit::~ScopedMemoryLimit() {
    if (active_) setrlimit(RLIMIT_AS, &previous_);
}
