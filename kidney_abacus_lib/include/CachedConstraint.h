#ifndef KIDNEY_CACHED_CONSTRAINT_H
#define KIDNEY_CACHED_CONSTRAINT_H

#include <memory>
#include <string>

#include "ColumnValueTable.h"
#include "ScriptLimit.h"
#include "model/KidneyConstraint.h"

// An earlier criterion's row whose cycle coefficients are asked of the
// script once per column (see CachedObjective), kept as value `slot` of
// each column of the table.
class CachedConstraint : public KidneyConstraint {
public:
    // Without a table the row keeps one of its own.
    explicit CachedConstraint(std::shared_ptr<KidneyConstraint> inner,
                              std::shared_ptr<ColumnValueTable> table = nullptr, int slot = 0);
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override;
    double AltCoeff(int index) override;
    // The inner limit, or infinity once a value above it was met (with a
    // watch; without one, the inner limit as it is).
    double Limit(const ProblemInfo& info) override;
    // Holds every value computed from here on against the limit.
    void WatchLimit(std::unique_ptr<ScriptLimit> watch) { watch_ = std::move(watch); }
    const double* ColumnValues() override { return inner_->ColumnValues(); }
    int NumberOfColumns() override { return inner_->NumberOfColumns(); }
    int NumNonZeros() override { return inner_->NumNonZeros(); }
    void Load() override { inner_->Load(); }
    bool IsLoaded() const override { return inner_->IsLoaded(); }
    std::string Name() const override { return inner_->Name(); }

private:
    std::shared_ptr<KidneyConstraint> inner_;
    std::shared_ptr<ColumnValueTable> table_;
    int slot_;
    std::unique_ptr<ScriptLimit> watch_;
};

#endif
