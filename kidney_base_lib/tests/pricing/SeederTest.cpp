// The column seeders: validity and distinctness of random seeds, ending on
// pools where walks cannot close, the greedy packing, the controller.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <unordered_set>

#include "PoolBuilder.h"
#include "PricingFakes.h"
#include "TestSupport.h"
#include "cycles/PricingCycleStrategy.h"
#include "frame/KidneyException.h"
#include "matching/DataStore.h"
#include "pricing/DepthFirstRepository.h"
#include "pricing/LastResultSeeder.h"
#include "pricing/MultiCycleSeeder.h"
#include "pricing/RandomCycleSeeder.h"
#include "pricing/RandomIdList.h"
#include "pricing/SeedController.h"

namespace {

// Wraps a Mersenne Twister seeded by the caller, so a seeder given this generator makes the same
// draws on every run; Next reduces each draw modulo 32768, so it always returns 0 to 32767.
class FixedRandom : public RandomGenerator {
public:
    explicit FixedRandom(unsigned seed) : random_(seed) {}
    int Next() override { return static_cast<int>(random_() % 32768); }

private:
    std::mt19937 random_;
};

// Builds a context from a maximum cycle size, an altruistic chain length and a colon-separated
// seeder list; the SeedController test shows one seeder is built per listed name.
std::shared_ptr<AlgorithmContext> Context(int cycle, int chain, const std::string& seeders) {
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(cycle);
    context->SetAltruisticChainLength(chain);
    context->SetSeeders(seeders);
    return context;
}

// Gathers the key of every cycle the full enumeration finds, so a seed can be checked against the
// real set of columns; equal keys collapse into one.
std::unordered_set<ColumnKey, ColumnKey::Hasher> AllKeys(const AllCyclesList& all) {
    std::unordered_set<ColumnKey, ColumnKey::Hasher> keys;
    for (int32_t i = 0; i < all.TotalNumberOfCycles(); ++i) {
        keys.insert(ColumnKey(*all.GetCycle(i)));
    }
    return keys;
}

// Under each of four size settings, the multi seeder packs first and the random seeder adds to the
// same list. Every seed must be a real column, no key may appear twice across both seeders, and
// each seed must still carry Id -1.
TEST(RandomCycleSeederTest, ThousandsOfSeedsAreValidAndDistinct) {
    const int settings[][2] = {{3, 2}, {2, 1}, {3, 0}, {4, 3}};
    for (const auto& setting : settings) {
        SCOPED_TRACE("cycle " + std::to_string(setting[0]) + " chain " + std::to_string(setting[1]));
        // The pool seed comes from the setting, e.g. {4, 3} gives 43, so each setting gets its own
        // repeatable pool.
        std::mt19937 random(static_cast<unsigned>(setting[0] * 10 + setting[1]));
        PoolBuilder pool = PoolBuilder::Random(random, 60, 6, 0.06, 0.2);
        pool.Build();
        auto context = Context(setting[0], setting[1], "multi:random");
        context->fixedRandomSeedCount = 4000;
        SeedController controller(pool.list, pool.input, context);
        // Index 1 is the random seeder because "random" is listed second; it is given a fixed
        // generator so the draws repeat.
        std::static_pointer_cast<RandomCycleSeeder>(controller.Seeders()[1])
            ->SetRandomGenerator(std::make_shared<FixedRandom>(7));
        CycleList seeds;
        LogCapture log;
        // The first NextSeeder is the multi seeder. Its packed seeds also give the random seeder
        // the earlier cycles it needs, since it warns and adds nothing to an empty list.
        controller.NextSeeder()->Seed(seeds);
        const std::size_t packed = seeds.size();
        controller.NextSeeder()->Seed(seeds);
        EXPECT_GT(seeds.size(), packed);
        const auto columns = AllKeys(*Enumerate(pool.list, pool.input, context));
        std::unordered_set<ColumnKey, ColumnKey::Hasher> seen;
        for (const auto& seed : seeds) {
            EXPECT_TRUE(columns.count(ColumnKey(*seed))) << "not a column: " << seed->ToText(nullptr);
            EXPECT_TRUE(seen.insert(ColumnKey(*seed)).second) << "seeded twice: " << seed->ToText(nullptr);
            EXPECT_EQ(seed->Id(), -1);
        }
        EXPECT_NE(log.Text().find("RandomCycleSeeder produced "), std::string::npos);
    }
}

// In the dead-end pool, 11 gives to 2 and 12 gives to 3, but 13 gives to nobody. In the other
// pool, the only cycle has five members against a maximum of 3. In both pools no walk closes, so
// the seeder must stop without adding anything.
TEST(RandomCycleSeederTest, EndsWhereNoWalkCanClose) {
    // A dead end (3 gives to nobody), and a five-cycle longer than any seed
    // may be.
    PoolBuilder deadEnd;
    deadEnd.Donor(11, 1, 40).Donor(12, 2, 40).Donor(13, 3, 40);
    deadEnd.Arc(11, 2, 1).Arc(12, 3, 1);
    deadEnd.Build(false);
    PoolBuilder longCycle;
    for (int i = 0; i < 5; ++i) {
        longCycle.Donor(10 + i, i, 40).Arc(10 + i, (i + 1) % 5, 1);
    }
    longCycle.Build();
    for (PoolBuilder* pool : {&deadEnd, &longCycle}) {
        auto context = Context(3, 0, "random");
        // The list starts with one entry, so the target is 51 - 1 = 50, which is the count the
        // debug line reports.
        context->fixedRandomSeedCount = 51;
        RandomCycleSeeder seeder(pool->list, pool->input, context);
        seeder.SetRandomGenerator(std::make_shared<FixedRandom>(3));
        // One empty entry stands as an earlier cycle, so the seeder runs instead of warning about
        // an empty list.
        CycleList seeds{std::make_shared<CycleEntry>()};
        LogCapture log;
        seeder.Seed(seeds);
        EXPECT_EQ(seeds.size(), 1u);
        EXPECT_TRUE(log.Has("DEBUG", "RandomCycleSeeder produced 50 seeds"));
        EXPECT_NE(log.Text().find("RandomCycleSeeder stopped after"), std::string::npos);
    }
}

// With 150 participants and no fixed count, SeedCount gives 0. A fixed count of 50 with 20
// existing entries gives 50 - 20 = 30.
TEST(RandomCycleSeederTest, CountsAndWarnings) {
    std::mt19937 random(1);
    PoolBuilder pool = PoolBuilder::Random(random, 150, 0, 0.05);
    pool.Build();
    auto context = Context(3, 1, "random");
    RandomCycleSeeder seeder(pool.list, pool.input, context);
    const CycleList twenty(20, std::make_shared<CycleEntry>());
    EXPECT_EQ(seeder.SeedCount(twenty), 0);  // fewer than 200 participants
    context->fixedRandomSeedCount = 50;
    EXPECT_EQ(seeder.SeedCount(twenty), 30);

    CycleList none;
    LogCapture log;
    seeder.Seed(none);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(log.Has("WARNING",
                        "No random seed generation. To use you must have at seeded with at least one "
                        "other cycle before calling"));
}

// Seeds must be real columns that share no participant, and a second Seed call on the same seeder
// must add nothing.
TEST(MultiCycleSeederTest, PacksDisjointColumnsOnceForItsLife) {
    std::mt19937 random(4);
    PoolBuilder pool = PoolBuilder::Random(random, 50, 5, 0.08, 0.2);
    pool.Build();
    auto context = Context(3, 2, "multi");
    MultiCycleSeeder seeder(pool.list, pool.input, context);
    CycleList seeds;
    seeder.Seed(seeds);
    ASSERT_FALSE(seeds.empty());
    const auto columns = AllKeys(*Enumerate(pool.list, pool.input, context));
    std::set<int32_t> used;
    for (const auto& seed : seeds) {
        EXPECT_TRUE(columns.count(ColumnKey(*seed)));
        for (int32_t p : seed->Participants()) {
            EXPECT_TRUE(used.insert(p).second);
        }
    }
    const std::size_t first = seeds.size();
    seeder.Seed(seeds);
    EXPECT_EQ(seeds.size(), first);
}

// Donors 11, 12 and 13 form the two-cycle 1-2 and the three-cycle 1-2-3. From patient 1, a limit
// of 3 finds the three-cycle and a limit of 2 finds the two-cycle. Both cycles pass through
// patient 2, so excluding it leaves nothing to find.
TEST(MultiCycleSeederTest, PrefersThreeCyclesWithinTheLimit) {
    PoolBuilder pool;
    pool.Donor(11, 1, 40).Donor(12, 2, 40).Donor(13, 3, 40);
    pool.Arc(11, 2, 1).Arc(12, 1, 1).Arc(12, 3, 1).Arc(13, 1, 1);
    pool.Build();
    for (int cycle : {3, 2}) {
        DepthFirstRepository repository(pool.list, pool.input, Context(cycle, 0, "multi"));
        const auto entry = repository.FindCycle(pool.Patient(1), {});
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Size(), cycle);
        EXPECT_FALSE(repository.FindCycle(pool.Patient(1), {pool.Patient(2)}));
    }
}

// A test fixes the seed of the seeders' draws: the same seeds again, and
// other ones under another seed.  Without it each seeder draws from the
// clock.
TEST(RandomSeedTest, AFixedSeedRepeatsTheSeeds) {
    std::mt19937 random(9);
    PoolBuilder pool = PoolBuilder::Random(random, 60, 4, 0.06, 0.2);
    pool.Build();
    auto context = Context(3, 2, "multi:random");
    context->fixedRandomSeedCount = 300;
    // Runs every seeder the controller hands out, until NextSeeder returns null, under one fixed
    // seed, and returns the keys in order. The order matters for the comparisons below.
    const auto seeds = [&](unsigned seed) {
        const ScopedSeed fixed(seed);
        EXPECT_EQ(RandomSeed::Fixed(), seed);
        SeedController controller(pool.list, pool.input, context);
        CycleList list;
        for (auto seeder = controller.NextSeeder(); seeder; seeder = controller.NextSeeder()) seeder->Seed(list);
        std::vector<ColumnKey> keys;
        for (const auto& entry : list) keys.emplace_back(*entry);
        return keys;
    };
    const auto first = seeds(5);
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(seeds(5), first);
    EXPECT_NE(seeds(6), first);
    // The fixed seed is cleared when the ScopedSeed leaves scope.
    EXPECT_FALSE(RandomSeed::Fixed());
}

// Three ids come out once each in some order, and after that every call returns -1.
TEST(RandomIdListTest, EachIdOnceThenMinusOne) {
    RandomIdList ids(3);
    std::set<int32_t> drawn;
    for (int i = 0; i < 3; ++i) {
        drawn.insert(ids.Next());
    }
    EXPECT_EQ(drawn, (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(ids.Next(), -1);
    EXPECT_EQ(ids.Next(), -1);
}

// "multi:multi" builds two seeders. An empty name between colons, a trailing colon and a
// capitalised name each throw "Unrecognised seeder". If construction returns instead, the test
// fails.
TEST(SeedControllerTest, BuildsTheListedSeeders) {
    PoolBuilder pool;
    pool.Donor(11, 1, 40).Donor(12, 2, 40).Arc(11, 2, 1).Arc(12, 1, 1);
    pool.Build();
    EXPECT_EQ(SeedController(pool.list, pool.input, Context(3, 0, "multi:multi")).Seeders().size(), 2u);
    for (const char* list : {"last_result::random", "multi:", "Random"}) {
        try {
            SeedController controller(pool.list, pool.input, Context(3, 0, list));
            ADD_FAILURE() << list;
        } catch (const KidneyException& e) {
            EXPECT_STREQ(e.what(), "Unrecognised seeder");
        }
    }
}

// Uses the same pool as the three-cycle test. With "last_result:multi:random", the strategy must
// log each seeder in listed order and end with two cycles.
TEST(PricingCycleStrategyTest, SeedsWithEverySeederInOrder) {
    PoolBuilder pool;
    pool.Donor(11, 1, 40).Donor(12, 2, 40).Donor(13, 3, 40);
    pool.Arc(11, 2, 1).Arc(12, 1, 1).Arc(12, 3, 1).Arc(13, 1, 1);
    pool.Build();
    auto context = Context(3, 0, "last_result:multi:random");
    auto strategy = std::make_shared<PricingCycleStrategy>(pool.list, pool.input, context);
    // The data store is built around the strategy itself and attached before Seed is called.
    strategy->SetDataStore(std::make_shared<DataStore>(pool.input, pool.list, strategy, context));
    LogCapture log;
    const auto seeds = strategy->Seed();
    // The pairwise matching (1-2) and the multi seeder's three-cycle.
    EXPECT_EQ(seeds->size(), 2u);
    const std::string text = log.Text();
    const auto a = text.find("Seeding with seeder last_result");
    const auto b = text.find("Seeding with seeder multi");
    const auto c = text.find("Seeding with seeder random");
    // A missing message gives npos, the largest value. So a < b < c, with c not npos, holds only
    // when all three messages appear in order.
    EXPECT_TRUE(a < b && b < c && c != std::string::npos);
    EXPECT_TRUE(log.Has("INFO", "Seeding with 2 cycles"));
}

}  // namespace
