#ifndef KIDNEY_HELD_PIPE_SIGNAL_H
#define KIDNEY_HELD_PIPE_SIGNAL_H

#include <signal.h>

// Holds SIGPIPE back in the calling thread while it lives, so that a write
// to a pipe whose reader has gone fails with EPIPE instead of ending the
// process.  A write that failed so (Broken) has its signal taken back
// before the thread's mask is restored; one that was already pending is
// left as it was.  errno is kept.  Allocates nothing.
class HeldPipeSignal {
public:
    HeldPipeSignal() noexcept;
    ~HeldPipeSignal();
    HeldPipeSignal(const HeldPipeSignal&) = delete;
    HeldPipeSignal& operator=(const HeldPipeSignal&) = delete;

    // A write failed with EPIPE: it raised the signal, unless SIGPIPE is
    // ignored.
    void Broken() noexcept { broken_ = true; }

private:
    sigset_t previous_{};
    bool pendingBefore_ = false;
    bool broken_ = false;
};

#endif
