#ifndef KIDNEY_PRICING_CYCLE_STRATEGY_H
#define KIDNEY_PRICING_CYCLE_STRATEGY_H

#include <memory>

#include "cycles/CycleStrategy.h"
#include "pricing/RootFinder.h"
#include "pricing/SeedController.h"

class CycleSearchGraph;

// The cycle strategy of every run.  It enumerates all cycles and chains on
// the first GetAllCycles and keeps them for the whole run; under column
// generation it seeds the first columns (the seeders of the run's seeder
// list, made with the strategy) and prices new ones.
//
// Pricing picks, per call, the Farkas search when the programme is
// infeasible, the Johnson search in Johnson mode (pricingMode 1) and the
// depth-first search otherwise.  The root finder (resume root, stored root
// duals) and the copy of the exchange list's arcs last between calls.
class PricingCycleStrategy : public CycleStrategy {
public:
    PricingCycleStrategy(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                         std::shared_ptr<AlgorithmContext> algorithmContext);
    ~PricingCycleStrategy() override;

    std::shared_ptr<CycleList> Seed() override;
    PricingResult FindColumns(std::shared_ptr<ValueAccessor> accessor, std::shared_ptr<IPObjective> objective) override;
    PricingResult FindColumnsAbove(std::shared_ptr<ValueAccessor> accessor, std::shared_ptr<IPObjective> objective,
                                   double floor, int limit) override;
    std::shared_ptr<AllCyclesList> GetAllCycles() override;
    bool HasAllCycles() const override { return allCycles_ != nullptr; }
    void PrepareColumns() override {}
    void StartPricing() override;
    bool ResetPricingMode() override;

    // True when the next FindColumns first stores every participant's dual.
    bool TakesDualSnapshot() const { return takeDualSnapshot_; }
    SeedController& GetSeedController() { return seedController_; }
    RootFinder& GetRootFinder() { return rootFinder_; }

private:
    // The pool's cycles and chains, counted on first use.
    std::size_t PoolColumns();

    std::shared_ptr<AllCyclesList> allCycles_;
    // The list of a search the run's time cut short: held on, not freed
    // while the error passes (millions of cycles take seconds to free); a
    // run that ends then ends its process without freeing it.
    std::shared_ptr<AllCyclesList> unfinished_;
    std::size_t poolColumns_ = 0;
    bool poolCounted_ = false;
    SeedController seedController_;
    RootFinder rootFinder_;
    bool takeDualSnapshot_ = false;
    std::shared_ptr<CycleSearchGraph> searchGraph_;
};

#endif
