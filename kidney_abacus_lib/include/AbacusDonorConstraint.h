#ifndef KIDNEY_ABACUS_DONOR_CONSTRAINT_H
#define KIDNEY_ABACUS_DONOR_CONSTRAINT_H

#include "AbacusKidneyConstraint.h"

// The row: the donor of a donor row gives in one chosen exchange at most (<= 1).
class AbacusDonorConstraint : public AbacusKidneyConstraint {
public:
    AbacusDonorConstraint(AbacusKidneyColGenMaster* master, int donorRow);
    double coeff(const AbaVariable* var) const override;
    int DonorRow() const { return donorRow_; }

private:
    int donorRow_;
};

#endif
