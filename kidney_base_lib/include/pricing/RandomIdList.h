#ifndef KIDNEY_RANDOM_ID_LIST_H
#define KIDNEY_RANDOM_ID_LIST_H

#include <cstdint>
#include <vector>

// The ids 0 to n - 1, each drawn once in random order (the run-time
// library's generator, seeded at construction with the calendar time or a
// test's fixed seed: RandomSeed), then -1 for ever after.
class RandomIdList {
public:
    explicit RandomIdList(int32_t count);
    virtual ~RandomIdList() = default;

    int32_t Next();

private:
    int32_t count_;
    std::vector<int32_t> ids_;
};

#endif
