#include "ScriptAlarm.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "frame/Log.h"

namespace {

using Clock = Deadline::Clock;

constexpr Clock::rep kNone = Clock::time_point::max().time_since_epoch().count();

// The innermost run of script code, read by the signal handler.
std::atomic<const ScriptAlarm*> innermost{nullptr};
static_assert(std::atomic<const ScriptAlarm*>::is_always_lock_free, "read in a signal handler");

// The process's timer.  Made and replaced only outside the handler; the
// handler reads `made` and `id` and may set the timer again.
struct {
    std::atomic<bool> made{false};
    bool failed = false;  // no timer can be made: not tried again
    timer_t id{};
    pid_t thread = 0;  // the thread its signal goes to
    std::atomic<Clock::rep> setFor{kNone};
} alarmTimer;
static_assert(std::atomic<Clock::rep>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used in a signal handler");

// The signal of the alarm: the first real-time signal the C library leaves
// free, which nothing else in the program uses.
int AlarmSignal() { return SIGRTMIN; }

// Sets the timer to go off at `when` (steady clock, which is CLOCK_MONOTONIC).
// Async-signal-safe.
void SetTimer(Clock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(seconds.count());
    due.it_value.tv_nsec =
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    if (due.it_value.tv_sec <= 0 && due.it_value.tv_nsec <= 0) {
        due.it_value.tv_nsec = 1;  // zero would clear the timer
    }
    // Noted first: a timer set for a time that has passed goes off before
    // timer_settime returns, and its handler notes that it is set no more.
    alarmTimer.setFor.store(when.time_since_epoch().count());
    if (timer_settime(alarmTimer.id, TIMER_ABSTIME, &due, nullptr) != 0) {
        alarmTimer.setFor.store(kNone);
    }
}

void WarnNoTimer(const char* what) {
    const std::string reason = std::strerror(errno);
    KLOG(WARNING) << "No alarm for the scripts (" << what << ": " << reason
                  << "): a script is stopped only between two looks at the clock";
}

}  // namespace

ScriptAlarm::ScriptAlarm(const Deadline& deadline, Ring ring, void* context)
    : outer_(innermost.load()), when_(deadline.When()), ring_(ring), context_(context) {
    innermost.store(this);
    if (deadline.IsNone()) return;
    if (Clock::now() >= when_) {
        ring_(context_);
        return;
    }
    SetFor(when_);
}

ScriptAlarm::~ScriptAlarm() {
    innermost.store(outer_);
    if (outer_ != nullptr && outer_->when_ != when_ && outer_->when_ != Clock::time_point::max()) {
        SetFor(outer_->when_);
    }
}

void ScriptAlarm::Disarm() {
    if (!alarmTimer.made || alarmTimer.setFor.load() == kNone) return;
    const itimerspec off{};
    timer_settime(alarmTimer.id, 0, &off, nullptr);
    alarmTimer.setFor.store(kNone);
}

void ScriptAlarm::OnSignal(int) {
    const int savedErrno = errno;
    alarmTimer.setFor.store(kNone);  // it went off: it is set no more
    const ScriptAlarm* run = innermost.load();
    if (run != nullptr && run->when_ != Clock::time_point::max()) {
        if (Clock::now() >= run->when_) {
            run->ring_(run->context_);
        } else if (alarmTimer.made) {
            SetTimer(run->when_);  // it went off for another run's deadline
        }
    }
    errno = savedErrno;
}

void ScriptAlarm::SetFor(Clock::time_point when) {
    if (alarmTimer.failed) return;
    static thread_local const pid_t thread = gettid();
    if (alarmTimer.made && alarmTimer.thread != thread) {
        timer_delete(alarmTimer.id);
        alarmTimer.made = false;
        alarmTimer.setFor.store(kNone);
    }
    if (!alarmTimer.made) {
        struct sigaction action {};
        action.sa_handler = &ScriptAlarm::OnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(AlarmSignal(), &action, nullptr) != 0) {
            alarmTimer.failed = true;
            WarnNoTimer("sigaction");
            return;
        }
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = AlarmSignal();
        event._sigev_un._tid = thread;
        if (timer_create(CLOCK_MONOTONIC, &event, &alarmTimer.id) != 0) {
            alarmTimer.failed = true;
            WarnNoTimer("timer_create");
            return;
        }
        alarmTimer.thread = thread;
        alarmTimer.made = true;
    }
    if (alarmTimer.setFor.load() != when.time_since_epoch().count()) SetTimer(when);
}
