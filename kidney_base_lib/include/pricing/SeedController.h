#ifndef KIDNEY_SEED_CONTROLLER_H
#define KIDNEY_SEED_CONTROLLER_H

#include <memory>
#include <vector>

#include "cycles/CycleList.h"

class AlgorithmContext;
class ExchangeList;
class InputData;
class Seeder;

// Builds the seeders named in the run's seeder list ("last_result",
// "multi", "random", separated by ":") at construction and hands them out
// in list order.  Lives with the pricing strategy for the whole run, so the
// seeders keep their state from one criterion to the next.
class SeedController {
public:
    // Raises "Unrecognised seeder" for any other name, the empty one included.
    SeedController(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                   std::shared_ptr<AlgorithmContext> algorithmContext);
    virtual ~SeedController();
    SeedController(const SeedController&) = delete;
    SeedController& operator=(const SeedController&) = delete;

    void SetLastResult(std::shared_ptr<CycleList> result) { lastResult_ = std::move(result); }
    // The next seeder, given the last result; empty when none is left.
    std::shared_ptr<Seeder> NextSeeder();
    // Back to the first seeder.
    void Restart() { nextIndex_ = 0; }
    const std::vector<std::shared_ptr<Seeder>>& Seeders() const { return seeders_; }

private:
    void CreateSeeders();

    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    std::shared_ptr<CycleList> lastResult_;
    std::vector<std::shared_ptr<Seeder>> seeders_;
    std::size_t nextIndex_ = 0;
};

#endif
