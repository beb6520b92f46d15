#ifndef KIDNEY_CYCLES_H
#define KIDNEY_CYCLES_H

#include <memory>
#include <string>

#include "algorithm/FinderAlgorithm.h"
#include "coin/Deadline.h"
#include "input/PDPairEntry.h"

class AlgorithmContext;
class AllCyclesList;
class ExchangeList;
class WeightConfig;

// Lists every cycle and chain of the exchange list within the context's
// length limits, numbered and with their back arcs and embedded cycles, into
// one AllCyclesList.  Its result list stays empty: the cycles are only in
// GetAllCycles.  A run whose time is up before the list is whole ends with
// the time-limit error (the earlier of its timer and its deadline).
class Cycles : public FinderAlgorithm {
public:
    Cycles(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<AlgorithmContext> algorithmContext,
           std::shared_ptr<WeightConfig> weightConfig, std::shared_ptr<AltruisticEntryMap> altruisticEntries);
    ~Cycles() override = default;

    std::string Name() const override { return "Cycles"; }
    // The list rendered with the template "all_cycles".
    std::string Display(std::shared_ptr<DisplayContext> displayContext) override;
    void Run() override;
    // None by default.
    void SetDeadline(Deadline deadline) { deadline_ = deadline; }
    // Filled by Run.
    virtual std::shared_ptr<AllCyclesList> GetAllCycles() const { return allCycles_; }

private:
    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<AllCyclesList> allCycles_;
    std::shared_ptr<AltruisticEntryMap> altruisticEntries_;
    std::shared_ptr<WeightConfig> weightConfig_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    Deadline deadline_;
};

#endif
