/*
 * Seeds with the columns of the last result. When none was set, it runs the pairwise algorithm
 * once, with cycles of two, under the seeder's deadline. That result is kept for later calls. Each
 * entry is cloned, so the caller's seeds can be changed without touching the stored result.
 */
#include "pricing/LastResultSeeder.h"

#include "algorithm/FinderContext.h"
#include "cycles/CycleEntry.h"
#include "matching/DirectPairwiseAlgorithm.h"

LastResultSeeder::LastResultSeeder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                                   std::shared_ptr<AlgorithmContext> algorithmContext)
    : Seeder(std::move(exchangeList), std::move(inputData), std::move(algorithmContext), "last_result") {}

void LastResultSeeder::Seed(CycleList& seeds) {
    // Only the first call without a last result pays for the pairwise run.
    if (!lastResult_) {
        DirectPairwiseAlgorithm pairwise;
        pairwise.SetData(inputData_, exchangeList_);
        pairwise.SetFinderContext(FinderContext::Create("Pairwise seeder", 2));
        pairwise.SetAlgorithmContext(algorithmContext_);
        pairwise.SetDeadline(deadline_);
        pairwise.Run();
        lastResult_ = pairwise.InternalResult();
    }
    for (const auto& entry : *lastResult_) {
        seeds.push_back(entry->Clone());
    }
}
