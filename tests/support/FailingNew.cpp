/*
 * Replaces the global allocation and deallocation operators with ones backed by malloc and free.
 * The throwing forms of new share Allocate, which counts down failing_new::allocationsLeft and
 * throws std::bad_alloc once it runs out. The nothrow forms are never counted.
 */
#include "FailingNew.h"

#include <cstdlib>
#include <new>

std::atomic<long> failing_new::allocationsLeft{-1};

namespace {

void* Allocate(std::size_t size) {
    auto& left = failing_new::allocationsLeft;
    // The relaxed load leaves the counter at -1 once disarmed. Otherwise fetch_sub returns the old
    // value: with 2 left, the third call sees 0, throws, and leaves -1, so only one fails.
    if (left.load(std::memory_order_relaxed) >= 0 && left.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    // A zero-byte request asks for 1 byte, because malloc(0) may return null, which would be taken
    // for failure.
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
