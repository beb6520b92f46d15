/*
 * Every form of global operator new goes through Allocate, which asks Fails whether this counted
 * allocation is the armed one, and every form of operator delete goes through Free; together they
 * keep blocksHeld in step with malloc and free. The nothrow forms turn std::bad_alloc into
 * nullptr.
 */
#include "test_support/FailingNew.h"

#include <cstdlib>
#include <new>

std::atomic<long> failing_new::allocationsLeft{-1};
std::atomic<bool> failing_new::onward{false};
std::atomic<std::size_t> failing_new::leastCounted{0};
std::atomic<long> failing_new::blocksHeld{0};

namespace {

// Whether this allocation is the one to fail (or, onward, one after it).
bool Fails(std::size_t size) {
    using namespace failing_new;
    if (size < leastCounted.load(std::memory_order_relaxed)) return false;
    const bool keepsFailing = onward.load(std::memory_order_relaxed);
    // While disarmed, the count is not touched, so allocationsLeft stays at -1; only with onward
    // does it keep counting down below 0.
    if (allocationsLeft.load(std::memory_order_relaxed) < 0 && !keepsFailing) return false;
    const long left = allocationsLeft.fetch_sub(1);
    // Example: with allocationsLeft at 2, fetch_sub returns 2 and then 1, so two allocations are
    // served and the third (returns 0) fails; with onward set, every later one returns below 0 and
    // fails too.
    return left == 0 || (keepsFailing && left < 0);
}

void* Allocate(std::size_t size) {
    if (Fails(size)) {
        // As operator new does when memory runs out: the handler may free
        // memory (then the allocation is tried again) or throw.
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        // If the handler returns instead of throwing, the loop below allocates from malloc as if
        // memory had been freed.
        handler();
    }
    for (;;) {
        // Zero bytes are asked for as one, since malloc(0) may give nullptr, which would be read
        // as exhaustion.
        if (void* block = std::malloc(size == 0 ? 1 : size)) {
            failing_new::blocksHeld.fetch_add(1, std::memory_order_relaxed);
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void Free(void* block) noexcept {
    if (block == nullptr) return;
    failing_new::blocksHeld.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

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
