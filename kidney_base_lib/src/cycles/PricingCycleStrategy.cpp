/*
 * Supplies cycle columns to a column-generation solve over the exchange list. Seed gathers
 * starting cycles from the seed controller's seeders. FindColumns and FindColumnsAbove build a new
 * cycle finder on each call, over one search graph built lazily. GetAllCycles enumerates the
 * cycles once and caches them. The shared state is pricingMode, the one-shot dual snapshot into
 * rootFinder_, and two deadlines; StartPricing clears rootFinder_, and ResetPricingMode arms the
 * snapshot that the next FindColumns takes.
 */
#include "cycles/PricingCycleStrategy.h"

#include "cycles/AllCyclesList.h"
#include "cycles/CycleSearchGraph.h"
#include "cycles/Cycles.h"
#include "cycles/JohnsonsCycleCalculator.h"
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
      seedController_(exchangeList, inputData, algorithmContext),
      rootFinder_(exchangeList->GetParticipantCount()) {}

PricingCycleStrategy::~PricingCycleStrategy() = default;

// Each call restarts the seeder sequence and fills a new list, so seeds from a previous call are
// never carried over; the loop ends when NextSeeder yields null.
std::shared_ptr<CycleList> PricingCycleStrategy::Seed() {
    auto seeds = std::make_shared<CycleList>();
    seedController_.Restart();
    // Without a data store the controller gets null as the last result.
    seedController_.SetLastResult(dataStore_ ? dataStore_->GetLastResult() : nullptr);
    for (auto seeder = seedController_.NextSeeder(); seeder; seeder = seedController_.NextSeeder()) {
        KLOG(DEBUG) << "Seeding with seeder " << seeder->Name();
        seeder->SetDeadline(deadline_);
        seeder->Seed(*seeds);
    }
    KLOG(INFO) << "Seeding with " << seeds->size() << " cycles";
    return seeds;
}

PricingResult PricingCycleStrategy::FindColumns(std::shared_ptr<ValueAccessor> accessor,
                                                std::shared_ptr<IPObjective> objective) {
    // The snapshot is taken only on the first FindColumns after ResetPricingMode armed it, copying
    // the dual of each participant index from 0 to count-1 into rootFinder_; clearing the flag
    // keeps later calls from overwriting it.
    if (takeDualSnapshot_) {
        const int participants = exchangeList_->GetParticipantCount();
        for (int i = 0; i < participants; ++i) {
            rootFinder_.SetDual(i, accessor->Dual(i));
        }
        takeDualSnapshot_ = false;
    }
    // Built once and shared by every finder created here and in FindColumnsAbove.
    if (!searchGraph_) {
        searchGraph_ = std::make_shared<CycleSearchGraph>(*exchangeList_);
    }
    std::unique_ptr<CycleFinder> finder;
    // An infeasible master gets the Farkas finder whatever the mode; otherwise a nonzero
    // pricingMode picks Johnson's search and mode 0 picks the depth-first one.
    if (accessor->IsInfeasible()) {
        finder =
            std::make_unique<JohnsonsFarkasCycleFinder>(exchangeList_, inputData_, algorithmContext_, searchGraph_);
    } else if (pricingMode != 0) {
        finder = std::make_unique<JohnsonsCycleFinder>(exchangeList_, inputData_, algorithmContext_, searchGraph_);
    } else {
        finder = std::make_unique<EfficientDepthFirstCycleFinder>(exchangeList_, inputData_, algorithmContext_,
                                                                  searchGraph_);
    }
    finder->SetDeadline(deadline_);
    finder->SetPoolColumns(PoolColumns());
    return finder->Price(std::move(accessor), std::move(objective), rootFinder_);
}

PricingResult PricingCycleStrategy::FindColumnsAbove(std::shared_ptr<ValueAccessor> accessor,
                                                     std::shared_ptr<IPObjective> objective, double floor, int limit) {
    if (!searchGraph_) {
        searchGraph_ = std::make_shared<CycleSearchGraph>(*exchangeList_);
    }
    // Always Johnson's search, regardless of pricingMode or infeasibility.
    JohnsonsCycleFinder finder(exchangeList_, inputData_, algorithmContext_, searchGraph_);
    finder.SetDeadline(deadline_);
    finder.SetPoolColumns(PoolColumns());
    return finder.PriceAbove(std::move(accessor), std::move(objective), floor, limit);
}

std::size_t PricingCycleStrategy::PoolColumns() {
    // The count is kept only once it finishes in time; for example, a count of 1200 that finishes
    // before the deadline is cached and returned by all later calls without recounting.
    if (!poolCounted_) {
        const auto manager = inputData_->GetIdMapperManager();
        JohnsonsCycleCalculator counter(inputData_->GetWeightConfig(), algorithmContext_,
                                        manager ? manager->GetAltruisticEntries() : nullptr, 0);
        // Cut short by the deadline the count is not known (0) and is made
        // again next time; the search that asked stops at once then too.
        counter.SetDeadline(deadline_);
        const std::size_t count = counter.CountAll(*exchangeList_);
        if (deadline_.Expired()) {
            return 0;
        }
        poolColumns_ = count;
        poolCounted_ = true;
    }
    return poolColumns_;
}

std::shared_ptr<AllCyclesList> PricingCycleStrategy::GetAllCycles() {
    if (allCycles_) {
        return allCycles_;
    }
    KLOG(INFO) << "Finding all cycles of size less than " << algorithmContext_->GetMaxCycleSize() << " ....";
    const auto manager = inputData_->GetIdMapperManager();
    Cycles cycles(exchangeList_, algorithmContext_, inputData_->GetWeightConfig(),
                  manager ? manager->GetAltruisticEntries() : nullptr);
    // Uses the run deadline rather than the per-pricing deadline_.
    cycles.SetDeadline(runDeadline_);
    // The list lands in allCycles_ only after Run returns, so if Run throws the cache stays empty
    // and the next call enumerates again.
    unfinished_ = cycles.GetAllCycles();
    cycles.Run();
    allCycles_ = std::move(unfinished_);
    KLOG(INFO) << "Found " << allCycles_->TotalNumberOfCycles() << " cycles in total";
    return allCycles_;
}

void PricingCycleStrategy::StartPricing() {
    rootFinder_.Clear();
    pricingMode = 1;
    takeDualSnapshot_ = false;
}

bool PricingCycleStrategy::ResetPricingMode() {
    // Arms the snapshot only in mode 0 and tells the caller whether it was armed.
    takeDualSnapshot_ = pricingMode == 0;
    return takeDualSnapshot_;
}
