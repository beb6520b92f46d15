/*
 * Counts failed operator new calls while a watch lives: its new handler counts each failure and
 * then throws bad_alloc, and Failed compares the count with the one taken at construction.
 */
#include "frame/FailedAllocationWatch.h"

#include <atomic>

namespace {

std::atomic<long> failures{0};

void CountAndThrow() {
    failures.fetch_add(1, std::memory_order_relaxed);
    throw std::bad_alloc();
}

}  // namespace

FailedAllocationWatch::FailedAllocationWatch()
    : previous_(std::set_new_handler(&CountAndThrow)), failuresBefore_(failures.load(std::memory_order_relaxed)) {}

FailedAllocationWatch::~FailedAllocationWatch() { std::set_new_handler(previous_); }

bool FailedAllocationWatch::Failed() const { return failures.load(std::memory_order_relaxed) != failuresBefore_; }
