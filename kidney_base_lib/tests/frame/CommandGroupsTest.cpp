#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frame/CommandGroups.h"
#include "frame/EndingSignals.h"
#include "test_support/ProcessGroups.h"

extern char** environ;

namespace {

// A shell with two children, as the leader of a group of its own; each of
// the three lasts far longer than any case.  They hold none of the caller's
// files (a death test's parent reads its child's output to its end).
pid_t StartGroup() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    char shell[] = "sh";
    char option[] = "-c";
    char command[] = "sleep 60 & sleep 60 & wait";
    char* const arguments[] = {shell, option, command, nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, "/bin/sh", &actions, &attributes, arguments, environ) != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Whether the shell has started its two children, within a few seconds.
bool AllThreeRun(pid_t group) {
    for (int i = 0; i < 500; ++i) {
        if (LiveInGroup(group) == 3) return true;
        usleep(10 * 1000);
    }
    return false;
}

// Ends what a case left and reaps the shell.
void EndGroup(pid_t group) {
    kill(-group, SIGKILL);
    waitpid(group, nullptr, 0);
}

}  // namespace

// EndAll ends every noted group, the shell's children too, and no group
// whose place was freed; a command that starts while EndAll runs is ended
// as soon as it is noted.
TEST(CommandGroups, EndAllEndsEveryGroupNotedAndNoOther) {
    const int noted = CommandGroups::Reserve();
    const int freed = CommandGroups::Reserve();
    const int starting = CommandGroups::Reserve();
    ASSERT_GE(noted, 0);
    ASSERT_GE(freed, 0);
    ASSERT_GE(starting, 0);
    const pid_t notedGroup = StartGroup();
    const pid_t freedGroup = StartGroup();
    ASSERT_GT(notedGroup, 0);
    ASSERT_GT(freedGroup, 0);
    CommandGroups::Fill(noted, notedGroup);
    CommandGroups::Fill(freed, freedGroup);
    CommandGroups::Free(freed);
    ASSERT_TRUE(AllThreeRun(notedGroup));

    CommandGroups::EndAll();
    const pid_t startingGroup = StartGroup();
    ASSERT_GT(startingGroup, 0);
    ASSERT_TRUE(AllThreeRun(startingGroup));
    CommandGroups::Fill(starting, startingGroup);

    EXPECT_TRUE(GroupEnds(notedGroup)) << LiveInGroup(notedGroup) << " left";
    EXPECT_TRUE(GroupEnds(startingGroup)) << LiveInGroup(startingGroup) << " left";
    EXPECT_GT(LiveInGroup(freedGroup), 0);
    for (const int place : {noted, starting}) CommandGroups::Free(place);
    for (const pid_t group : {notedGroup, freedGroup, startingGroup}) EndGroup(group);
}

// The places are few and fixed: once all are taken Reserve fails as a
// command fails for want of resources, and a freed place serves again.
TEST(CommandGroups, PlacesRunOutAndComeBack) {
    std::vector<int> taken;
    for (int place = CommandGroups::Reserve(); place >= 0; place = CommandGroups::Reserve()) taken.push_back(place);
    EXPECT_EQ(errno, EAGAIN);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(CommandGroups::kPlaces));
    CommandGroups::Free(taken.back());
    EXPECT_EQ(CommandGroups::Reserve(), taken.back());
    for (const int place : taken) CommandGroups::Free(place);
}

// An ending signal ends the noted groups with the process.
TEST(CommandGroups, EndWithTheProcessByAnEndingSignal) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        std::string groupFile = ::testing::TempDir() + "group_XXXXXX";
        const int fd = mkstemp(groupFile.data());
        ASSERT_GE(fd, 0);
        close(fd);
        EXPECT_EXIT(
            {
                EndingSignals::Start();
                const int place = CommandGroups::Reserve();
                const pid_t group = StartGroup();
                if (place < 0 || group < 0) _exit(2);
                CommandGroups::Fill(place, group);
                if (!AllThreeRun(group)) _exit(3);
                std::ofstream(groupFile) << group;
                kill(getpid(), signal);
                for (int i = 0; i < 300; ++i) usleep(100 * 1000);
                _exit(0);
            },
            ::testing::KilledBySignal(signal), "");
        pid_t group = 0;
        ASSERT_TRUE(std::ifstream(groupFile) >> group);
        std::remove(groupFile.c_str());
        EXPECT_TRUE(GroupEnds(group)) << LiveInGroup(group) << " left";
        kill(-group, SIGKILL);
    }
}
