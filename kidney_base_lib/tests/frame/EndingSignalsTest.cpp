#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/EndingSignals.h"
#include "SignalTestSupport.h"

namespace {

// The stand-in for a library's handler: Clp's initial solve notes a SIGINT
// and goes on.
extern "C" void Swallow(int) {}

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
