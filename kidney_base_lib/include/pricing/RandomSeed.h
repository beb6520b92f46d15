#ifndef KIDNEY_RANDOM_SEED_H
#define KIDNEY_RANDOM_SEED_H

#include <optional>

// Where the seeders' random draws start.  They draw from the run-time
// library's one generator, which each random seeder seeds when it is made
// (the "random" seeder from the millisecond clock, the "multi" seeder's id
// list from the calendar time): every run of the program draws anew.  A
// test fixes the seed so that a run, and a failure, repeats exactly.
class RandomSeed {
public:
    // Seeds the run-time library's generator: with the fixed seed when one
    // is set, else with the clock reading given.
    static void Plant(unsigned clockReading);
    // From now on every seeding takes this seed.
    static void Fix(unsigned seed);
    // Back to the clock.
    static void Release();
    static std::optional<unsigned> Fixed();
};

#endif
