#ifndef KIDNEY_LAST_RESULT_SEEDER_H
#define KIDNEY_LAST_RESULT_SEEDER_H

#include "pricing/Seeder.h"

// "last_result": copies of the entries of the latest finished criterion's
// result; before any, a maximum pairwise matching, computed once and kept
// until a result is handed in.
class LastResultSeeder : public Seeder {
public:
    LastResultSeeder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                     std::shared_ptr<AlgorithmContext> algorithmContext);
    ~LastResultSeeder() override = default;

    void Seed(CycleList& seeds) override;
};

#endif
