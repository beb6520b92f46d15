// A limit on the memory of the test process while it lives, for the tests
// whose step would allocate without bound were its fault put back (a
// deadline no loop looks at, a count made one by one): an allocation beyond
// the limit fails as an exhausted memory does (std::bad_alloc), so the test
// fails, by its name, instead of exhausting the machine.
//
// The limit is the process's address space when it is made plus the
// allowance (the soft RLIMIT_AS), put back as it was at the end.  The
// address sanitizer reserves terabytes of address space for itself, more
// than any limit leaves: in its build no limit is set (Active() is false)
// and the test runs without one.
#pragma once

#include <sys/resource.h>

#include <cstddef>

class ScopedMemoryLimit {
public:
    explicit ScopedMemoryLimit(std::size_t allowanceBytes);
    ~ScopedMemoryLimit();
    ScopedMemoryLimit(const ScopedMemoryLimit&) = delete;
    ScopedMemoryLimit& operator=(const ScopedMemoryLimit&) = delete;

    bool Active() const { return active_; }

private:
    rlimit previous_{};
    bool active_ = false;
};
