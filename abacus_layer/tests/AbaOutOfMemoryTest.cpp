#include <gtest/gtest.h>

#include <new>
#include <random>

#include "AbaBuffer.h"
#include "AbaTestProblem.h"
#include "test_support/FailingNew.h"

// Every allocation of this test program goes through the failing operator new of test_support.
using failing_new::allocationsLeft;

namespace {

// A packing problem whose root prices, re-solves, and branches.
TestMaster PackingProblem() {
    std::mt19937 random(14);
    std::vector<TestRowBounds> rows(12, {AbaCSense::Less, 1});
    std::vector<TestColumn> hidden;
    for (int j = 0; j < 40; ++j) {
        TestColumn column{static_cast<double>(1 + random() % 5), {}, {}};
        for (int r = 0; r < 12; ++r) {
            if (random() % 4 == 0) {
                column.rows.push_back(r);
                column.values.push_back(1.0);
            }
        }
        hidden.push_back(column);
    }
    return TestMaster(rows, hidden, {0, 1, 2});
}

}  // namespace

// Memory running out at any allocation from the first pricing on (new
// columns into the pool and the programme, re-solves, branching) ends the
// search with std::bad_alloc, and the master and its programme are destroyed
// without fault, whatever change of the programme the failure cut short,
// and with them every node and column made.
//
// The sanitizer's build, several times slower, fails every fourth point: its
// leak checker (which lets through only Clp's own losses) is what it adds.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPointStep = 4;
#else
constexpr long kPointStep = 1;
#endif

TEST(AbaOutOfMemoryTest, AFailedAllocationAnywhereInTheSearchUnwindsCleanly) {
    // The second run counts: the first also makes what lasts (statics).
    long allocations = 0;
    for (int run = 0; run < 2; ++run) {
        TestMaster master = PackingProblem();
        master.candidates = 2;  // strong branching too
        master.onPricing = [&](AbaSub&) {
            if (allocationsLeft < 0) allocationsLeft = 1L << 40;
        };
        const AbaMaster::Status status = master.optimize();
        allocations = (1L << 40) - allocationsLeft.exchange(-1);
        ASSERT_EQ(status, AbaMaster::Status::Optimal);
        ASSERT_GT(master.nSub(), 1);  // the root branched
    }
    ASSERT_GT(allocations, 100);
    for (long failing = 0; failing < allocations; failing += kPointStep) {
        bool failed = false;
        AbaMaster::Status status = AbaMaster::Status::Unprocessed;
        {
            TestMaster master = PackingProblem();
            master.candidates = 2;
            master.onPricing = [&](AbaSub&) {
                if (allocationsLeft < 0 && !failed) allocationsLeft = failing;
            };
            try {
                status = master.optimize();
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            allocationsLeft = -1;
        }
        // A text stream swallows a failure of its own: the search then ends.
        EXPECT_TRUE(failed || status == AbaMaster::Status::Optimal) << "allocation " << failing;
        // Nothing the failure cut short is lost: every node and column went with the master.
        EXPECT_EQ(TestSub::alive, 0) << "allocation " << failing;
        EXPECT_EQ(TestVar::alive, 0) << "allocation " << failing;
    }
}

// An item pushed when the buffer cannot grow to hold it is deleted, not lost.
TEST(AbaOutOfMemoryTest, AnItemTheBufferCannotHoldIsDeleted) {
    struct Counted {
        explicit Counted(int& alive) : alive_(alive) { ++alive_; }
        ~Counted() { --alive_; }
        int& alive_;
    };
    int alive = 0;
    AbaBuffer<Counted> buffer;  // no room: the first push grows it
    Counted* item = new Counted(alive);
    allocationsLeft = 0;
    EXPECT_THROW(buffer.push(item), std::bad_alloc);
    allocationsLeft = -1;
    EXPECT_EQ(buffer.number(), 0);
    EXPECT_EQ(alive, 0);
}
