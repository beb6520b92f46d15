// Linked into a copy of the program for the out-of-memory tests: the
// allocation numbered by KIDNEY_FAIL_ALLOCATION (from 1, counted over the
// whole process and every thread, from the reading of these settings on)
// fails as an exhausted memory does, once: the new handler runs when one is
// set, else std::bad_alloc is thrown.  Every other allocation is served as
// usual.  Only allocations of at least KIDNEY_FAIL_ALLOCATION_SIZE bytes (0
// when not set) are counted: a memory limit is met by the large ones.  With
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

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<long> made{0};
long failing = 0;         // 0: none
bool onward = false;      // every one after it fails too
std::size_t counted = 0;  // the least size counted
std::atomic<long> held{0};
// Allocations made before the settings are read (by the initialisation of
// other objects) are not counted: none of them could fail.
std::atomic<bool> ready{false};

// The program ends a finished run with std::quick_exit, other ways out with
// a return from main.
void AtEitherExit(void (*report)()) {
    std::atexit(report);
    std::at_quick_exit(report);
}

struct Setting {
    Setting() {
        const char* text = std::getenv("KIDNEY_FAIL_ALLOCATION");
        if (const char* size = std::getenv("KIDNEY_FAIL_ALLOCATION_SIZE")) {
            counted = static_cast<std::size_t>(std::atol(size));
        }
        if (std::getenv("KIDNEY_COUNT_HELD") != nullptr) {
            AtEitherExit([] { std::fprintf(stderr, "held: %ld\n", held.load()); });
        }
        if (text != nullptr && std::strcmp(text, "count") == 0) {
            AtEitherExit([] { std::fprintf(stderr, "allocations: %ld\n", made.load()); });
        } else if (text != nullptr) {
            failing = std::atol(text);
            onward = std::getenv("KIDNEY_FAIL_ALLOCATION_ONWARD") != nullptr;
            AtEitherExit([] {
                if (made.load() < failing) {
                    std::fprintf(stderr, "allocation %ld never made: %ld allocations\n", failing, made.load());
                }
            });
        }
        ready = true;
    }
};

bool Fails(long number) { return failing > 0 && (number == failing || (onward && number > failing)); }

void* Allocate(std::size_t size) {
    if (ready && size >= counted && Fails(made.fetch_add(1, std::memory_order_relaxed) + 1)) {
        // As operator new does when memory runs out: the handler may free
        // memory (then the allocation is tried again) or throw.
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        held.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    throw std::bad_alloc();
}

void Free(void* block) noexcept {
    if (block == nullptr) return;
    held.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

const Setting setting;

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
