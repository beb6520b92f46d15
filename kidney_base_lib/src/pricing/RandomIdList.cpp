/*
 * Hands out ids 0 to count-1 once each, in random order, then -1. Next draws a slot among the live
 * ids, returns it and moves the last live id into that slot. Example: ids [0, 1, 2] and slot 0
 * return 0 and leave live ids [2, 1]. std::rand is reseeded from the wall clock unless a fixed
 * seed is set.
 */
#include "pricing/RandomIdList.h"

#include <cstdlib>
#include <ctime>
#include <numeric>

#include "pricing/RandomSeed.h"

RandomIdList::RandomIdList(int32_t count) : count_(count > 0 ? count : 0), ids_(static_cast<std::size_t>(count_)) {
    RandomSeed::Plant(static_cast<unsigned>(std::time(nullptr)));
    std::iota(ids_.begin(), ids_.end(), 0);
}

int32_t RandomIdList::Next() {
    if (count_ < 1) {
        return -1;
    }
    // rand is first cut to 0 to 32767, so at most 32768 slots can be drawn.
    const auto r = static_cast<std::size_t>((std::rand() % 32768) % count_);
    const int32_t id = ids_[r];
    --count_;
    ids_[r] = ids_[static_cast<std::size_t>(count_)];
    return id;
}
