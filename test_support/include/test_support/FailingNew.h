// Linked into a test program (the object library kidney_failing_new), this
// replaces its global operator new, in every form, with one that fails at
// will.  Every allocation goes through it; once armed, the n-th counted
// allocation from then on fails as an exhausted memory does: the new handler
// runs when one is set (it may free memory, then the allocation is tried
// again, or throw), else std::bad_alloc is thrown; the nothrow forms give
// nullptr instead.  Every other allocation is served by malloc.
#pragma once

#include <atomic>
#include <cstddef>

namespace failing_new {

// Counted allocations left to serve before the one that fails: 0 fails the
// next one, below 0 (-1 at the start) fails none.  Each counted allocation
// counts it down, on any thread: below 0 once the failure was met.
extern std::atomic<long> allocationsLeft;

// With `onward` set, every counted allocation after the one that failed
// fails too, as when memory stays short (allocationsLeft counts on down).
extern std::atomic<bool> onward;

// Only allocations of at least this many bytes are counted (and so may
// fail): a memory limit is met by the large ones.  0 (the start): all.
extern std::atomic<std::size_t> leastCounted;

// The blocks served and not yet freed, whatever their size.
extern std::atomic<long> blocksHeld;

}  // namespace failing_new
