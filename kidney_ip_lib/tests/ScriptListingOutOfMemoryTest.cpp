// Memory running out while the criterion scripts are listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>

#include "ConstraintFinder.h"
#include "test_support/FailingNew.h"
#include "IpTestSupport.h"

// Every allocation of this test program goes through the failing operator new of test_support.
using failing_new::allocationsLeft;

namespace {

// The file descriptors the process holds.
int OpenDescriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// Each allocation of the listing failing in turn: the listing ends with the
// failure, and the directory it had open is closed.
TEST(ScriptListingOutOfMemoryTest, AListingCutShortClosesTheDirectory) {
    TempDir dir;
    // Names too long for a string's own room: every one is allocated.
    for (const char* name : {"a_criterion_with_a_long_name", "another_criterion_with_a_long_name",
                             "a_third_criterion_with_a_long_name", "notes_that_are_not_a_script"}) {
        dir.Write(std::string(name) + (name[0] == 'n' ? ".txt" : ".lua"), "");
    }
    const int open = OpenDescriptors();
    long failing = 0;
    for (;; ++failing) {
        bool failed = false;
        allocationsLeft = failing;
        try {
            const ConstraintFinder finder(dir.Path(), "lua");
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        const bool met = allocationsLeft.exchange(-1) < 0;
        ASSERT_EQ(OpenDescriptors(), open) << "allocation " << failing;
        if (!met) break;
        EXPECT_TRUE(failed) << "allocation " << failing;
    }
    EXPECT_GT(failing, 6);  // the listing made allocations to fail
}

}  // namespace
