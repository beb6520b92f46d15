#include "cycles/PricingCycleStrategy.h"

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "cycles/Cycles.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"

PricingCycleStrategy::PricingCycleStrategy(std::shared_ptr<ExchangeList> exchangeList,
                                           std::shared_ptr<InputData> inputData,
                                           std::shared_ptr<AlgorithmContext> algorithmContext)
    : CycleStrategy(std::move(exchangeList), std::move(inputData), std::move(algorithmContext)) {}

std::shared_ptr<CycleList> PricingCycleStrategy::Seed() {
    throw KidneyException("Seeding columns needs column generation, which this build does not provide");
}

std::shared_ptr<CycleList> PricingCycleStrategy::FindColumns(std::shared_ptr<ValueAccessor>,
                                                             std::shared_ptr<IPObjective>) {
    throw KidneyException("Pricing columns needs column generation, which this build does not provide");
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
    pricingMode = 1;
    takeDualSnapshot = false;
}

bool PricingCycleStrategy::ResetPricingMode() {
    takeDualSnapshot = pricingMode == 0;
    return takeDualSnapshot;
}
