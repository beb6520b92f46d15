#ifndef KIDNEY_CYCLE_STRATEGY_H
#define KIDNEY_CYCLE_STRATEGY_H

#include <memory>

#include "coin/Deadline.h"
#include "cycles/CycleList.h"
#include "pricing/PricingResult.h"

class AlgorithmContext;
class AllCyclesList;
class DataStore;
class ExchangeList;
class InputData;
class IPObjective;
class ValueAccessor;

// The one source of columns for the models of a run: all cycles and chains
// when they are enumerated in full (GetAllCycles), and, under column
// generation, the seed columns (Seed) and the priced columns for given duals
// (FindColumns).  One strategy serves the whole run, so what it caches (the
// list of all cycles, the pricing state) lasts from one criterion to the next.
//
// Pricing mode: 1 selects Johnson pricing, 0 depth-first pricing.  The
// column-generation master writes it directly and calls ResetPricingMode
// whenever it changes.
class CycleStrategy {
public:
    CycleStrategy(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                  std::shared_ptr<AlgorithmContext> algorithmContext);
    virtual ~CycleStrategy() = default;
    CycleStrategy(const CycleStrategy&) = delete;
    CycleStrategy& operator=(const CycleStrategy&) = delete;

    // The seed columns for a new master.  Needs the data store.
    virtual std::shared_ptr<CycleList> Seed() = 0;
    // The priced columns for the accessor's current duals (its dual ray
    // when the programme is infeasible); may be empty.  Only a complete
    // result without columns shows the node's programme optimal.
    virtual PricingResult FindColumns(std::shared_ptr<ValueAccessor> accessor,
                                      std::shared_ptr<IPObjective> objective) = 0;
    // Every column whose reduced cost under the accessor's duals is above
    // floor (which may be below 0), by one complete search that leaves the
    // pricing state as it was; more than limit columns end it, incomplete.
    // Incomplete and empty for a strategy without such a search.
    virtual PricingResult FindColumnsAbove(std::shared_ptr<ValueAccessor> accessor,
                                           std::shared_ptr<IPObjective> objective, double floor, int limit) {
        (void)accessor, (void)objective, (void)floor, (void)limit;
        return PricingResult();
    }
    // Every cycle and chain of the run, enumerated on the first call and
    // cached; the same list on every later call.
    virtual std::shared_ptr<AllCyclesList> GetAllCycles() = 0;
    // Whether the list of all cycles has been made.
    virtual bool HasAllCycles() const = 0;
    virtual void PrepareColumns() = 0;
    // A new master starts: forget stored duals, back to Johnson mode.
    virtual void StartPricing() = 0;
    // Adds the given solution and its alternatives and embedded cycles to the
    // list (the report's collected cycles under column generation).
    virtual void ExpandCycles(const std::shared_ptr<CycleList>& solution, const std::shared_ptr<AllCyclesList>& list);
    // Set by the column-generation algorithm once it has solved.
    virtual bool IsSolved() const { return solved_; }
    virtual void SetSolved(bool isSolved) { solved_ = isSolved; }
    // Arms the dual snapshot exactly when the mode is depth-first; returns
    // the new value.
    virtual bool ResetPricingMode() = 0;

    // When the run's time is up: seeding and pricing stop then, and a
    // pricing search cut short is incomplete.  None by default.
    void SetDeadline(Deadline deadline) { deadline_ = deadline; }
    // The run's own deadline, for the list of all cycles (GetAllCycles): a
    // list cut short ends the run with the time-limit error.  None by
    // default.
    void SetRunDeadline(Deadline deadline) { runDeadline_ = deadline; }
    Deadline GetRunDeadline() const { return runDeadline_; }

    void SetDataStore(std::shared_ptr<DataStore> store) { dataStore_ = std::move(store); }
    std::shared_ptr<DataStore> GetDataStore() const { return dataStore_; }

    // Written by the column-generation master.
    int pricingMode = 1;

protected:
    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    std::shared_ptr<DataStore> dataStore_;
    bool solved_ = false;
    Deadline deadline_;
    Deadline runDeadline_;
};

#endif
