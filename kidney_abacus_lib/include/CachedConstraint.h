#ifndef KIDNEY_CACHED_CONSTRAINT_H
#define KIDNEY_CACHED_CONSTRAINT_H

#include <memory>
#include <string>
#include <unordered_map>

#include "cycles/ColumnKey.h"
#include "model/KidneyConstraint.h"

// An earlier criterion's row whose cycle coefficients are asked of the
// script once per column (see CachedObjective).
class CachedConstraint : public KidneyConstraint {
public:
    explicit CachedConstraint(std::shared_ptr<KidneyConstraint> inner);
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override;
    double AltCoeff(int index) override;
    double Limit(const ProblemInfo& info) override { return inner_->Limit(info); }
    const double* ColumnValues() override { return inner_->ColumnValues(); }
    int NumberOfColumns() override { return inner_->NumberOfColumns(); }
    int NumNonZeros() override { return inner_->NumNonZeros(); }
    void Load() override { inner_->Load(); }
    bool IsLoaded() const override { return inner_->IsLoaded(); }
    std::string Name() const override { return inner_->Name(); }

private:
    std::shared_ptr<KidneyConstraint> inner_;
    std::unordered_map<ColumnKey, double, ColumnKey::Hasher> cache_;
};

#endif
