// Linked, with the failing operator new of test_support, into a copy of the
// program for the out-of-memory tests: the settings below arm it when the
// process starts.  The allocation numbered by KIDNEY_FAIL_ALLOCATION (from
// 1, counted over the whole process and every thread, from the reading of
// these settings on) fails as an exhausted memory does, once.  Only
// allocations of at least KIDNEY_FAIL_ALLOCATION_SIZE bytes (0 when not
// set) are counted: a memory limit is met by the large ones.  With
// KIDNEY_FAIL_ALLOCATION_ONWARD set, every counted allocation from that one
// on fails too: the memory stays short.  With "count" nothing fails and the
// number of counted allocations is written to standard error at exit.  A
// run that ends before it makes the allocation to fail says so on standard
// error at exit: a test that meant to fail it sees that nothing failed.
// With KIDNEY_COUNT_HELD set, the number of blocks still held when the
// process ends (made, whatever their size, and not freed) is written to
// standard error then: "held: N".
//
// The copy links tests/fixed_seed too: with KIDNEY_RANDOM_SEED the run, and
// so its allocations, repeat exactly.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "test_support/FailingNew.h"

namespace {

using failing_new::allocationsLeft;

// What "count" arms: more allocations than any run makes.
constexpr long kUncounted = std::numeric_limits<long>::max() / 2;
long failing = 0;  // the number of the one that fails; 0: none

// The counted allocations made so far.
long Made() { return (failing > 0 ? failing - 1 : kUncounted) - allocationsLeft.load(); }

// The program ends a finished run with std::quick_exit, other ways out with
// a return from main.
void AtEitherExit(void (*report)()) {
    std::atexit(report);
    std::at_quick_exit(report);
}

struct Setting {
    Setting() {
        if (std::getenv("KIDNEY_COUNT_HELD") != nullptr) {
            AtEitherExit([] { std::fprintf(stderr, "held: %ld\n", failing_new::blocksHeld.load()); });
        }
        const char* text = std::getenv("KIDNEY_FAIL_ALLOCATION");
        if (text == nullptr) return;
        if (const char* size = std::getenv("KIDNEY_FAIL_ALLOCATION_SIZE")) {
            failing_new::leastCounted = static_cast<std::size_t>(std::atol(size));
        }
        if (std::strcmp(text, "count") == 0) {
            allocationsLeft = kUncounted;
            AtEitherExit([] { std::fprintf(stderr, "allocations: %ld\n", Made()); });
            return;
        }
        failing = std::atol(text);
        if (failing <= 0) return;
        failing_new::onward = std::getenv("KIDNEY_FAIL_ALLOCATION_ONWARD") != nullptr;
        allocationsLeft = failing - 1;
        AtEitherExit([] {
            if (allocationsLeft.load() >= 0) {
                std::fprintf(stderr, "allocation %ld never made: %ld allocations\n", failing, Made());
            }
        });
    }
};

const Setting setting;

}  // namespace
