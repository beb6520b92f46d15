#include "cycles/PricingCycleStrategy.h"

#include "cycles/AllCyclesList.h"
#include "cycles/CycleSearchGraph.h"
#include "cycles/Cycles.h"
#include "frame/AlgorithmContext.h"
#include "frame/Log.h"
#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "matching/DataStore.h"
#include "model/ValueAccessor.h"
#include "pricing/EfficientDepthFirstCycleFinder.h"
#include "pricing/JohnsonsCycleFinder.h"
#include "pricing/JohnsonsFarkasCycleFinder.h"
#include "pricing/Seeder.h"

PricingCycleStrategy::PricingCycleStrategy(std::shared_ptr<ExchangeList> exchangeList,
                                           std::shared_ptr<InputData> inputData,
                                           std::shared_ptr<AlgorithmContext> algorithmContext)
    : CycleStrategy(exchangeList, inputData, algorithmContext),
      seedController(exchangeList, inputData, algorithmContext),
      rootFinder(exchangeList->GetParticipantCount()) {}

PricingCycleStrategy::~PricingCycleStrategy() = default;

std::shared_ptr<CycleList> PricingCycleStrategy::Seed() {
    auto seeds = std::make_shared<CycleList>();
    seedController.Restart();
    seedController.SetLastResult(dataStore ? dataStore->GetLastResult() : nullptr);
    for (auto seeder = seedController.NextSeeder(); seeder; seeder = seedController.NextSeeder()) {
        KLOG(DEBUG) << "Seeding with seeder " << seeder->Name();
        seeder->SetDeadline(seedDeadline);
        seeder->Seed(*seeds);
    }
    KLOG(INFO) << "Seeding with " << seeds->size() << " cycles";
    return seeds;
}

PricingResult PricingCycleStrategy::FindColumns(std::shared_ptr<ValueAccessor> accessor,
                                                std::shared_ptr<IPObjective> objective) {
    if (takeDualSnapshot) {
        const int participants = exchangeList->GetParticipantCount();
        for (int i = 0; i < participants; ++i) {
            rootFinder.SetDual(i, accessor->Dual(i));
        }
        takeDualSnapshot = false;
    }
    if (!searchGraph) {
        searchGraph = std::make_shared<CycleSearchGraph>(*exchangeList);
    }
    std::unique_ptr<CycleFinder> finder;
    if (accessor->IsInfeasible()) {
        finder = std::make_unique<JohnsonsFarkasCycleFinder>(exchangeList, inputData, algorithmContext, searchGraph);
    } else if (pricingMode != 0) {
        finder = std::make_unique<JohnsonsCycleFinder>(exchangeList, inputData, algorithmContext, searchGraph);
    } else {
        finder = std::make_unique<EfficientDepthFirstCycleFinder>(exchangeList, inputData, algorithmContext,
                                                                  searchGraph);
    }
    return finder->Price(std::move(accessor), std::move(objective), rootFinder);
}

std::shared_ptr<AllCyclesList> PricingCycleStrategy::GetAllCycles() {
    if (allCycles) {
        return allCycles;
    }
    KLOG(INFO) << "Finding all cycles of size less than " << algorithmContext->GetMaxCycleSize() << " ....";
    const auto manager = inputData->GetIdMapperManager();
    Cycles cycles(exchangeList, algorithmContext, inputData->GetWeightConfig(),
                  manager ? manager->GetAltruisticEntries() : nullptr);
    cycles.Run();
    allCycles = cycles.GetAllCycles();
    KLOG(INFO) << "Found " << allCycles->TotalNumberOfCycles() << " cycles in total";
    return allCycles;
}

void PricingCycleStrategy::StartPricing() {
    rootFinder.Clear();
    pricingMode = 1;
    takeDualSnapshot = false;
}

bool PricingCycleStrategy::ResetPricingMode() {
    takeDualSnapshot = pricingMode == 0;
    return takeDualSnapshot;
}
