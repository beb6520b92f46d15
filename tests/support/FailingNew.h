// Linked into a test program (tests/support/FailingNew.cpp), this replaces its
// global operator new: every allocation goes through it, and once armed the
// n-th allocation from then on fails as an exhausted memory does.
#pragma once

#include <atomic>

namespace failing_new {

// Allocations left to serve before the one that fails: 0 fails the next one,
// -1 (the start) fails none.  Each allocation counts it down, on any thread.
extern std::atomic<long> allocationsLeft;

}  // namespace failing_new
