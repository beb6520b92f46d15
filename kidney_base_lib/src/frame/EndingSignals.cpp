#include "frame/EndingSignals.h"

#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "frame/CommandGroups.h"

namespace {

const int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

struct State {
    std::mutex mutex;
    std::vector<std::string> guarded;  // under mutex
    bool done = false;                 // under mutex: the process's work is in place
    bool writing = false;              // under mutex: WriteWork's writer is at work
    bool interrupted = false;          // under mutex: an ending signal stops the writer
    pthread_t writer{};                // under mutex, while writing
    std::condition_variable stopped;   // the writer stopped writing
    sigset_t startMask{};
    bool ignored[kSignalCount]{};  // ignored or blocked at start; set before the thread is made
};

// Never destroyed (the thread may read it while the process exits), and
// made without allocating.
State& TheState() {
    alignas(State) static unsigned char storage[sizeof(State)];
    static State* const state = new (storage) State;
    return *state;
}

std::atomic<bool> started{false};

sigset_t Ending() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : kSignals) sigaddset(&ending, signal);
    return ending;
}

extern "C" void Interrupted(int) {}

// How often the writer is interrupted until it stops: one interruption that
// comes just before its write call begins is lost.
constexpr std::chrono::milliseconds kInterruptEvery(10);

[[noreturn]] void End(int signal) {
    // The commands the program started end with it, the children of a shell
    // too.
    CommandGroups::EndAllForExit();
    State& state = TheState();
    // Kept to the end (but while the writer is waited for): nothing is
    // guarded anew while the process ends.
    std::unique_lock<std::mutex> lock(state.mutex);
    // The work going through a descriptor: its write, interrupted, tells
    // whether every byte had gone (a blocked one ends with part of them).
    if (state.writing) {
        state.interrupted = true;
        while (state.writing) {
            pthread_kill(state.writer, EndingSignals::InterruptSignal());
            state.stopped.wait_for(lock, kInterruptEvery);
        }
    }
    // The work is in place (a report renamed over the earlier one, written
    // whole): ended now, the process says so.
    if (state.done) _exit(0);
    for (const std::string& path : state.guarded) unlink(path.c_str());
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct sigaction usual {};
        usual.sa_handler = SIG_DFL;
        sigemptyset(&usual.sa_mask);
        sigaction(signal, &usual, nullptr);
        // Delivered in this thread before raise returns; it returns only when
        // another thread put its own handler in place just now.
        raise(signal);
    }
    _exit(128 + signal);
}

void* TakeSignals(void*) {
    const sigset_t ending = Ending();
    const State& state = TheState();
    for (;;) {
        int signal = 0;
        if (sigwait(&ending, &signal) != 0) continue;
        const std::size_t i = std::find(std::begin(kSignals), std::end(kSignals), signal) - std::begin(kSignals);
        if (i < kSignalCount && !state.ignored[i]) End(signal);
    }
}

}  // namespace

void EndingSignals::Start() {
    if (started.load()) return;
    State& state = TheState();
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.done = false;
    }
    const sigset_t ending = Ending();
    if (pthread_sigmask(SIG_BLOCK, &ending, &state.startMask) != 0) return;
    struct sigaction interrupt {};
    interrupt.sa_handler = Interrupted;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0;  // a write call it interrupts returns
    sigaction(InterruptSignal(), &interrupt, nullptr);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        sigaction(kSignals[i], nullptr, &current);
        state.ignored[i] = current.sa_handler == SIG_IGN || sigismember(&state.startMask, kSignals[i]) == 1;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    const int made = pthread_create(&thread, &attributes, TakeSignals, nullptr);
    pthread_attr_destroy(&attributes);
    if (made != 0) {
        pthread_sigmask(SIG_SETMASK, &state.startMask, nullptr);
        return;
    }
    started = true;
}

bool EndingSignals::Started() { return started.load(); }

int EndingSignals::MakeGuardedFile(std::string& pathTemplate) {
    State& state = TheState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    // Every allocation first: none fails once the file exists.
    std::string path = pathTemplate;
    state.guarded.reserve(state.guarded.size() + 1);
    const int fd = mkstemp(pathTemplate.data());
    if (fd >= 0) {
        path.assign(pathTemplate);  // the same length: no allocation
        state.guarded.push_back(std::move(path));
        state.done = false;
    }
    return fd;
}

int EndingSignals::PutInPlace(const std::string& path, const std::string& target) noexcept {
    State& state = TheState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    const int renamed = std::rename(path.c_str(), target.c_str());
    if (renamed == 0) {
        const auto found = std::find(state.guarded.begin(), state.guarded.end(), path);
        if (found != state.guarded.end()) state.guarded.erase(found);
        state.done = true;
    }
    return renamed;
}

void EndingSignals::Done() noexcept {
    State& state = TheState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.done = true;
}

int EndingSignals::InterruptSignal() { return SIGRTMIN + 1; }

int EndingSignals::WriteWork(int fd, const char* data, std::size_t size, WriteCall write) {
    State& state = TheState();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.writing = true;
    state.interrupted = false;
    state.writer = pthread_self();
    std::size_t sent = 0;
    int error = 0;
    while (sent < size && error == 0 && !state.interrupted) {
        lock.unlock();
        const ssize_t written = write(fd, data + sent, size - sent);
        const int failure = errno;
        lock.lock();
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (written == 0) {
            error = EIO;
        } else if (failure != EINTR) {
            error = failure;
        }
    }
    state.writing = false;
    if (sent == size) state.done = true;
    const bool cut = state.interrupted && sent < size;
    lock.unlock();
    state.stopped.notify_all();
    // The signal's thread ends the process by the signal.
    while (cut) pause();
    return sent == size ? 0 : error;
}

void EndingSignals::Release(const std::string& path) noexcept {
    State& state = TheState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = std::find(state.guarded.begin(), state.guarded.end(), path);
    if (found != state.guarded.end()) state.guarded.erase(found);
}

sigset_t EndingSignals::ChildMask() {
    if (started.load()) return TheState().startMask;
    sigset_t current;
    pthread_sigmask(SIG_BLOCK, nullptr, &current);
    return current;
}
