#ifndef KIDNEY_RANDOM_GENERATOR_H
#define KIDNEY_RANDOM_GENERATOR_H

#include <cstdlib>

// The random source of the seeders: the run-time library's process-wide
// generator, 0 to 32767.  Replaceable for tests.
class RandomGenerator {
public:
    RandomGenerator() = default;
    virtual ~RandomGenerator() = default;

    virtual int Next() { return std::rand() % 32768; }
};

#endif
