#ifndef KIDNEY_RANDOM_SEEDER_CONTEXT_H
#define KIDNEY_RANDOM_SEEDER_CONTEXT_H

#include <cstdint>
#include <map>

// How many random start columns the random seeder makes: participant-count
// threshold -> number of seeds, read in ascending threshold order.  A pool of
// n participants takes the count of the first threshold above n; at or past
// the last threshold the context's maximum number of random seeds applies.
class RandomSeederContext {
public:
    RandomSeederContext() = default;
    virtual ~RandomSeederContext() = default;

    static std::map<int32_t, int32_t> DefaultLimits() { return {{200, 0}, {400, 1000}, {600, 10000}, {800, 100000}}; }

    std::map<int32_t, int32_t> limits = DefaultLimits();
};

#endif
