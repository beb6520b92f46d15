#ifndef KIDNEY_PRICING_CYCLE_STRATEGY_H
#define KIDNEY_PRICING_CYCLE_STRATEGY_H

#include <memory>

#include "cycles/CycleStrategy.h"

// The cycle strategy of every run.  It enumerates all cycles and chains on
// the first GetAllCycles and keeps them for the whole run.
//
// Column generation (seeding and pricing) is not part of this build: Seed and
// FindColumns raise a KidneyException saying so.  A run never reaches them,
// because it stops with a reported error as soon as column generation would
// be switched on.
class PricingCycleStrategy : public CycleStrategy {
public:
    PricingCycleStrategy(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                         std::shared_ptr<AlgorithmContext> algorithmContext);
    ~PricingCycleStrategy() override = default;

    std::shared_ptr<CycleList> Seed() override;
    std::shared_ptr<CycleList> FindColumns(std::shared_ptr<ValueAccessor> accessor,
                                           std::shared_ptr<IPObjective> objective) override;
    std::shared_ptr<AllCyclesList> GetAllCycles() override;
    bool HasAllCycles() const override { return allCycles != nullptr; }
    void PrepareColumns() override {}
    void StartPricing() override;
    bool ResetPricingMode() override;

    // True when the next FindColumns first stores every participant's dual.
    bool TakesDualSnapshot() const { return takeDualSnapshot; }

private:
    std::shared_ptr<AllCyclesList> allCycles;
    bool takeDualSnapshot = false;
};

#endif
