#include "frame/CommandGroups.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// What a place holds: free, reserved (its command is being started), ended
// (EndAll ran while it was being started) or the group of a started command.
constexpr pid_t kFree = 0;
constexpr pid_t kReserved = -1;
constexpr pid_t kEnded = -2;

std::atomic<pid_t> places[CommandGroups::kPlaces];  // all free (static: zeroed)
std::atomic<bool> exiting{false};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used in signal handlers");

bool Valid(int place) { return place >= 0 && place < CommandGroups::kPlaces; }

}  // namespace

int CommandGroups::Reserve() noexcept {
    for (int place = 0; place < kPlaces; ++place) {
        pid_t free = kFree;
        if (!places[place].compare_exchange_strong(free, kReserved)) continue;
        // Looked at once the place is taken: EndAllForExit either finds the
        // place taken or is seen here.
        if (!exiting.load()) return place;
        places[place].store(kFree);
        break;
    }
    errno = EAGAIN;
    return -1;
}

void CommandGroups::Fill(int place, pid_t group) noexcept {
    if (!Valid(place)) return;
    pid_t reserved = kReserved;
    if (!places[place].compare_exchange_strong(reserved, group)) {
        kill(-group, SIGKILL);  // EndAll passed it by while it started
        places[place].store(group);
    }
}

void CommandGroups::Free(int place) noexcept {
    if (Valid(place)) places[place].store(kFree);
}

void CommandGroups::EndAll() noexcept {
    const int savedErrno = errno;
    for (std::atomic<pid_t>& place : places) {
        pid_t value = place.load();
        while (value == kReserved && !place.compare_exchange_weak(value, kEnded)) {
        }
        if (value > 0) kill(-value, SIGKILL);
    }
    errno = savedErrno;
}

void CommandGroups::EndAllForExit() noexcept {
    exiting.store(true);
    EndAll();
    for (int waited = 0; waited < 1000; ++waited) {
        bool starting = false;
        for (const std::atomic<pid_t>& place : places) {
            const pid_t value = place.load();
            starting = starting || value == kReserved || value == kEnded;
        }
        if (!starting) return;
        usleep(1000);
    }
}

bool CommandGroups::Exiting() noexcept { return exiting.load(); }
