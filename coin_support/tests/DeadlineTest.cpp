// The run's deadline: none, time left, expired; the sooner of two; the
// polling of a loop; the error text.
#include <chrono>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "coin/Deadline.h"

namespace {

using Clock = Deadline::Clock;

TEST(DeadlineTest, TellsNoneTimeLeftAndExpired) {
    const struct {
        const char* name;
        Deadline deadline;
        bool none;
        bool expired;
        double leastLeft;
        double mostLeft;
    } cases[] = {
        {"none", Deadline(), true, false, INFINITY, INFINITY},
        {"beyond the clock is none", Deadline::In(1e75), true, false, INFINITY, INFINITY},
        {"infinite is none", Deadline::In(INFINITY), true, false, INFINITY, INFINITY},
        // Not less than half of it left, however busy the machine.
        {"half a minute", Deadline::In(30.0), false, false, 15.0, 30.0},
        {"no time", Deadline::In(0.0), false, true, 0.0, 0.0},
        {"negative: expired, never a negative time left", Deadline::In(-5.0), false, true, 0.0, 0.0},
        {"a point passed", Deadline::At(Clock::now() - std::chrono::seconds(1)), false, true, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.deadline.IsNone(), c.none);
        EXPECT_EQ(c.deadline.Expired(), c.expired);
        EXPECT_GE(c.deadline.SecondsLeft(), c.leastLeft);
        EXPECT_LE(c.deadline.SecondsLeft(), c.mostLeft);
        EXPECT_EQ(c.deadline.When() == Clock::time_point::max(), c.none);
    }
    // A fraction of a second is kept, neither rounded down nor up: the
    // deadline lies that far from the moment it was made, however busy the
    // machine.
    const Clock::time_point before = Clock::now();
    const Deadline soon = Deadline::In(0.25);
    const Clock::time_point after = Clock::now();
    EXPECT_GE(soon.When(), before + std::chrono::milliseconds(250));
    EXPECT_LE(soon.When(), after + std::chrono::milliseconds(250));
}

TEST(DeadlineTest, TheEarlierOfTwoIsTheSooner) {
    const Deadline none;
    const Deadline soon = Deadline::In(10.0, 7);
    const Deadline late = Deadline::In(100.0, 9);
    const struct {
        const char* name;
        Deadline a, b;
        Clock::time_point when;
        std::int64_t limitSecs;
    } cases[] = {
        {"none and none", none, none, Clock::time_point::max(), 0},
        {"none gives way", none, soon, soon.When(), 7},
        {"either order", soon, none, soon.When(), 7},
        {"the sooner of two times", late, soon, soon.When(), 7},
        {"the sooner first", soon, late, soon.When(), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Deadline earlier = c.a.Earlier(c.b);
        EXPECT_EQ(earlier.When(), c.when);
        EXPECT_EQ(earlier.LimitSecs(), c.limitSecs);
    }
}

// A loop sees an expired deadline within one round of steps, and never
// sees a deadline to come or none.
TEST(DeadlineTest, ALoopSeesItExpireWithinOneRoundOfSteps) {
    const struct {
        const char* name;
        Deadline deadline;
        bool seen;
    } cases[] = {
        {"expired", Deadline::In(0.0), true},
        {"to come", Deadline::In(3600.0), false},
        {"none", Deadline(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t steps = 0;
        std::uint32_t seenAt = 0;
        for (std::uint32_t i = 1; i <= 3 * Deadline::kStepsBetweenLooks && seenAt == 0; ++i) {
            if (c.deadline.Check(steps)) seenAt = i;
        }
        EXPECT_EQ(seenAt != 0, c.seen);
        if (c.seen) {
            EXPECT_LE(seenAt, Deadline::kStepsBetweenLooks);
        }
    }
}

TEST(DeadlineTest, NamesTheRunsLimitInItsError) {
    EXPECT_EQ(Deadline::In(20.0, 20).ReachedIn("the column generation check"),
              "Time limit of 20s reached in the column generation check");
    EXPECT_EQ(Deadline::In(0.0, 3).ReachedIn("size"), "Time limit of 3s reached in size");
}

}  // namespace
