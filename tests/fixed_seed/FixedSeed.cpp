// Linked into a copy of the program for the tests that compare the two
// routes: the seeders' random draws start from KIDNEY_RANDOM_SEED (a whole
// number) instead of the clock, so that a run repeats exactly.  Without it
// the copy draws from the clock as the program does.

#include <cstdlib>

#include "pricing/RandomSeed.h"

namespace {

struct Setting {
    Setting() {
        if (const char* text = std::getenv("KIDNEY_RANDOM_SEED")) {
            RandomSeed::Fix(static_cast<unsigned>(std::strtoul(text, nullptr, 10)));
        }
    }
};

const Setting setting;

}  // namespace
