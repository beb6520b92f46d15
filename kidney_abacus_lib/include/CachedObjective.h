#ifndef KIDNEY_CACHED_OBJECTIVE_H
#define KIDNEY_CACHED_OBJECTIVE_H

#include <memory>
#include <string>

#include "ColumnValueTable.h"
#include "ScriptLimit.h"
#include "model/IPObjective.h"

// A criterion's objective whose cycle coefficients are asked of the script
// once per column (and checked before any reaches a solver): pricing meets the same cycles again and again, and each
// script call costs more than the search step that found the cycle.  The
// values are kept in a table the objective may share with the rows of the
// earlier criteria (value `slot` of each column).
class CachedObjective : public IPObjective {
public:
    // Without a table the objective keeps one of its own.
    explicit CachedObjective(std::shared_ptr<IPObjective> inner, std::shared_ptr<ColumnValueTable> table = nullptr,
                             int slot = 0);
    std::unique_ptr<double[]> ColumnValues(const std::shared_ptr<AllCyclesList>& allCycles,
                                           const std::shared_ptr<AltruisticEntryMap>& altruisticEntries) override;
    double AltCoeff(int index) override;
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override;
    std::string Name() const override { return inner_->Name(); }
    ObjectiveSense Sense() const override { return inner_->Sense(); }
    int NumNonZeros() const override { return inner_->NumNonZeros(); }
    // The inner limit, or infinity once a value above it was met (with a
    // watch; without one, the inner limit as it is).
    double Limit(const ProblemInfo& info) override;
    // Holds every value computed from here on against the limit.
    void WatchLimit(std::unique_ptr<ScriptLimit> watch) { watch_ = std::move(watch); }
    bool AllIntegers() override { return inner_->AllIntegers(); }

private:
    std::shared_ptr<IPObjective> inner_;
    std::shared_ptr<ColumnValueTable> table_;
    int slot_;
    std::unique_ptr<ScriptLimit> watch_;
};

#endif
