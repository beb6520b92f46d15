/*
 * Blocks SIGPIPE for a scope and restores the earlier mask at its end; after a write marked
 * broken, it first takes the SIGPIPE that write raised, so that unblocking does not deliver it.
 */
#include "frame/HeldPipeSignal.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace {

sigset_t PipeSignal() noexcept {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pipe;
}

}  // namespace

HeldPipeSignal::HeldPipeSignal() noexcept {
    const sigset_t pipe = PipeSignal();
    pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
}

HeldPipeSignal::~HeldPipeSignal() {
    const int error = errno;
    // A SIGPIPE already pending before the scope began is left pending for the restored mask.
    if (broken_ && !pendingBefore_) {
        // Takes the signal the write raised, if any (none when ignored).
        const sigset_t pipe = PipeSignal();
        const timespec none{0, 0};
        // A zero timeout only polls; EINTR is retried.
        while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = error;
}
