#ifndef KIDNEY_MAX_EFFECTIVE_PAIRWISE_CONSTRAINT_H
#define KIDNEY_MAX_EFFECTIVE_PAIRWISE_CONSTRAINT_H

#include <memory>
#include <string>

#include "model/KidneyConstraint.h"

// The row of the built-in criterion "quick_effective": at least n effective
// two-way exchanges.  A cycle counts when it is a two-cycle (or a chain of one
// transplant) or contains one; altruistic columns count nothing.
class MaxEffectivePairwiseConstraint : public KidneyConstraint {
public:
    explicit MaxEffectivePairwiseConstraint(int n) : KidneyConstraint(GEQ, static_cast<double>(n)) {}
    ~MaxEffectivePairwiseConstraint() override = default;

    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override;
    double AltCoeff(int) override { return 0.0; }
    double Limit(const ProblemInfo&) override { return 1.0; }
    const double* ColumnValues() override;
    void Load() override {}
    std::string Name() const override { return "MaxEffectivePairwiseConstraint"; }

private:
    static double Coefficient(const CycleEntry& entry);
};

#endif
