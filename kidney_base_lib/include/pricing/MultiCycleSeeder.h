#ifndef KIDNEY_MULTI_CYCLE_SEEDER_H
#define KIDNEY_MULTI_CYCLE_SEEDER_H

#include "pricing/DepthFirstRepository.h"
#include "pricing/RandomIdList.h"
#include "pricing/Seeder.h"

// "multi": a greedy packing of disjoint short cycles and chains, one found
// from each participant in random order.  The order is drawn once for the
// seeder's life, so only its first seeding adds entries.
class MultiCycleSeeder : public Seeder {
public:
    MultiCycleSeeder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                     std::shared_ptr<AlgorithmContext> algorithmContext);
    ~MultiCycleSeeder() override = default;

    void Seed(CycleList& seeds) override;

private:
    RandomIdList ids_;
    DepthFirstRepository repository_;
};

#endif
