#ifndef KIDNEY_FAILED_ALLOCATION_WATCH_H
#define KIDNEY_FAILED_ALLOCATION_WATCH_H

#include <new>

// Notices an allocation that fails while the watch lives, also one that a
// library catches and turns into another failure: JsonCpp reads a number
// through a string stream, which swallows std::bad_alloc, and reports the
// number as "is not a number".  For the time of the watch, the new handler
// counts the failure and throws std::bad_alloc, as operator new does without
// a handler; the handler before it is put back at the end.  One thread at a
// time (the handler is the process's).
class FailedAllocationWatch {
public:
    FailedAllocationWatch();
    ~FailedAllocationWatch();
    FailedAllocationWatch(const FailedAllocationWatch&) = delete;
    FailedAllocationWatch& operator=(const FailedAllocationWatch&) = delete;

    // Whether an allocation failed since the watch began.
    bool Failed() const;

private:
    std::new_handler previous_;
    long failuresBefore_;
};

#endif
