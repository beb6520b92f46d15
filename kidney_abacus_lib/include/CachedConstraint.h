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
    double Limit(const ProblemInfo& info) override { return inner->Limit(info); }
    const double* ColumnValues() override { return inner->ColumnValues(); }
    int NumberOfColumns() override { return inner->NumberOfColumns(); }
    int NumNonZeros() override { return inner->NumNonZeros(); }
    void Load() override { inner->Load(); }
    bool IsLoaded() const override { return inner->IsLoaded(); }
    std::string Name() const override { return inner->Name(); }

private:
    std::shared_ptr<KidneyConstraint> inner;
    std::unordered_map<ColumnKey, double, ColumnKey::Hasher> cache;
};

#endif
