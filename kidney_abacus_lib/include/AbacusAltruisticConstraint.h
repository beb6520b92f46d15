#ifndef KIDNEY_ABACUS_ALTRUISTIC_CONSTRAINT_H
#define KIDNEY_ABACUS_ALTRUISTIC_CONSTRAINT_H

#include "AbacusKidneyConstraint.h"

// The row: altruistic donor source starts one chosen chain or stays unused (= 1).
class AbacusAltruisticConstraint : public AbacusKidneyConstraint {
public:
    AbacusAltruisticConstraint(AbacusKidneyColGenMaster* master, int source);
    double coeff(const AbaVariable* var) const override;
    int Source() const { return source_; }

private:
    int source_;
};

#endif
