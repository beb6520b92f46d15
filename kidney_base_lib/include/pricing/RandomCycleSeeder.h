#ifndef KIDNEY_RANDOM_CYCLE_SEEDER_H
#define KIDNEY_RANDOM_CYCLE_SEEDER_H

#include <cstdint>
#include <memory>

#include "pricing/RandomGenerator.h"
#include "pricing/Seeder.h"

// "random": many cycles and chains found by random walks.  A walk starts at
// a random participant and follows arcs (back into its own path when it
// can, else to a random recipient), keeping at most as many recent
// participants as a cycle (or, with an altruistic donor's node, a chain)
// may hold; it closes as soon as it returns to a participant on its path.
//
// How many walks: SeedCount.  Every closed path is checked (IsValidSeed)
// and dropped when it could be no column; a seed already in the seed list
// is not added again.  A walk that meets a dead end, or runs long without
// closing, is abandoned and tried again, at most 10 x the wanted count +
// 1000 times in one seeding, so a seeding always ends.
class RandomCycleSeeder : public Seeder {
public:
    // Seeds the run-time library's generator with the millisecond clock.
    RandomCycleSeeder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                      std::shared_ptr<AlgorithmContext> algorithmContext);
    ~RandomCycleSeeder() override = default;

    void Seed(CycleList& seeds) override;
    // The number of walks still wanted beside the given seeds.
    int32_t SeedCount(const CycleList& seeds) const;

    void SetRandomGenerator(std::shared_ptr<RandomGenerator> generator) { random_ = std::move(generator); }
    std::shared_ptr<RandomGenerator> GetRandomGenerator() const { return random_; }

private:
    int32_t Draw(int32_t count) { return random_->Next() % count; }

    std::shared_ptr<RandomGenerator> random_;
    int32_t participantCount_;
};

#endif
