#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "frame/EndingSignals.h"
#include "SignalTestSupport.h"

namespace {

// The stand-in for a library's handler: Clp's initial solve notes a SIGINT
// and goes on.
extern "C" void Swallow(int) {}

// Waits until a signal with a handler interrupts the wait: true, or false
// after 30 s.
bool Interrupted() {
    for (int i = 0; i < 300; ++i) {
        if (usleep(100 * 1000) != 0 && errno == EINTR) return true;
    }
    return false;
}

// Stand-ins for write(2) at the moment a reader has what they wrote but
// their call has not returned: they send the process SIGTERM, as the reader
// would, and return only once interrupted (exit status 3 after the bound).
// The first writes every byte; the second half of them, then nothing.
ssize_t WriteAllThenSignal(int, const void*, std::size_t size) {
    kill(getpid(), SIGTERM);
    if (!Interrupted()) _exit(3);
    return static_cast<ssize_t>(size);
}

ssize_t WriteHalfThenSignal(int, const void*, std::size_t size) {
    static bool first = true;
    if (first) {
        first = false;
        return static_cast<ssize_t>(size / 2);
    }
    kill(getpid(), SIGTERM);
    if (!Interrupted()) _exit(3);
    errno = EINTR;
    return -1;
}

}  // namespace

// A handler a library puts in place after the start does not take the
// signal: the process ends by it, and the files guarded then are gone while
// a released one stays.
TEST(EndingSignals, EndTheProcessWhateverHandlerIsInPlace) {
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        SCOPED_TRACE(signal);
        std::string dir = ::testing::TempDir() + "ending_XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        EXPECT_EXIT(
            {
                NoCoreFile();
                EndingSignals::Start();
                std::signal(signal, Swallow);
                std::string guarded = dir + "/guarded_XXXXXX";
                std::string released = dir + "/released_XXXXXX";
                if (EndingSignals::MakeGuardedFile(guarded) < 0 || EndingSignals::MakeGuardedFile(released) < 0) {
                    _exit(2);
                }
                EndingSignals::Release(released);
                kill(getpid(), signal);
                Linger();
            },
            ::testing::KilledBySignal(signal), "");
        const std::vector<std::string> left = Listing(dir);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind("released_", 0), 0u) << left[0];
        for (const std::string& name : left) std::remove((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
}

// A signal the process was started with ignored, or blocked, ends nothing
// (nohup, a background job); the other one still ends the process.
TEST(EndingSignals, ASignalIgnoredOrBlockedAtTheStartEndsNothing) {
    for (const bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "ignored" : "blocked");
        EXPECT_EXIT(
            {
                if (ignored) {
                    std::signal(SIGINT, SIG_IGN);
                } else {
                    sigset_t only;
                    sigemptyset(&only);
                    sigaddset(&only, SIGINT);
                    sigprocmask(SIG_BLOCK, &only, nullptr);
                }
                EndingSignals::Start();
                kill(getpid(), SIGINT);
                // Until the thread has taken it.
                for (int i = 0; i < 30000; ++i) {
                    sigset_t pending;
                    sigpending(&pending);
                    if (sigismember(&pending, SIGINT) == 0) break;
                    usleep(1000);
                }
                kill(getpid(), SIGTERM);
                Linger();
            },
            ::testing::KilledBySignal(SIGTERM), "");
    }
}

// Once the work is in place a signal ends the process with status 0, which
// says so; a file guarded after that puts the work in hand again: the
// signal removes it and ends the process by itself.
TEST(EndingSignals, EndWithStatusZeroOnceTheWorkIsDone) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "a file guarded after Done" : "Done");
        std::string dir = ::testing::TempDir() + "done_XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        const auto statement = [&] {
            EndingSignals::Start();
            EndingSignals::Done();
            std::string guarded = dir + "/guarded_XXXXXX";
            if (again && EndingSignals::MakeGuardedFile(guarded) < 0) _exit(2);
            kill(getpid(), SIGTERM);
            Linger();
        };
        if (again) {
            EXPECT_EXIT(statement(), ::testing::KilledBySignal(SIGTERM), "");
        } else {
            EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0), "");
        }
        EXPECT_THAT(Listing(dir), ::testing::IsEmpty());
        rmdir(dir.c_str());
    }
}

// The work written through a descriptor is done as its last byte goes: a
// signal that comes once every byte has gone ends the process with status
// 0, even before the write call has returned; one that comes while part is
// still to go (a reader that stopped) ends it by the signal.
TEST(EndingSignals, AWorkWrittenThroughADescriptorIsDoneAsItsLastByteGoes) {
    const std::string text(1 << 20, 'x');
    EXPECT_EXIT(
        {
            EndingSignals::Start();
            EndingSignals::WriteWork(-1, text.data(), text.size(), WriteAllThenSignal);
            Linger();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            EndingSignals::Start();
            EndingSignals::WriteWork(-1, text.data(), text.size(), WriteHalfThenSignal);
            _exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    // Through a pipe: written whole, then signalled; blocked on a full pipe
    // nobody reads, signalled there (the write call is interrupted).
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "blocked");
        const auto statement = [&] {
            EndingSignals::Start();
            int ends[2];
            if (pipe(ends) != 0) _exit(2);
            const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
            if (whole) {
                if (EndingSignals::WriteWork(ends[1], text.data(), 100) != 0) _exit(2);
                kill(getpid(), SIGTERM);
                Linger();
            }
            std::thread([&] {
                for (int i = 0; i < 30000; ++i) {
                    int held = 0;
                    if (ioctl(ends[0], FIONREAD, &held) == 0 && held == capacity) break;
                    usleep(1000);
                }
                kill(getpid(), SIGTERM);
                Linger();
            }).detach();
            EndingSignals::WriteWork(ends[1], text.data(), text.size());
            _exit(4);
        };
        if (whole) {
            EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0), "");
        } else {
            EXPECT_EXIT(statement(), ::testing::KilledBySignal(SIGTERM), "");
        }
    }
}
