#include "pricing/RandomSeed.h"

#include <cstdlib>

namespace {

// Set only by tests, before the seeders are made.
std::optional<unsigned>& FixedSeed() {
    static std::optional<unsigned> seed;
    return seed;
}

}  // namespace

void RandomSeed::Plant(unsigned clockReading) { std::srand(FixedSeed().value_or(clockReading)); }

void RandomSeed::Fix(unsigned seed) { FixedSeed() = seed; }

void RandomSeed::Release() { FixedSeed().reset(); }

std::optional<unsigned> RandomSeed::Fixed() { return FixedSeed(); }
