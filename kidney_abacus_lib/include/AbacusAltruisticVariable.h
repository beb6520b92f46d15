#ifndef KIDNEY_ABACUS_ALTRUISTIC_VARIABLE_H
#define KIDNEY_ABACUS_ALTRUISTIC_VARIABLE_H

#include "AbacusKidneyVariable.h"

// The column "altruistic donor source stays unused": 1 in that donor's row
// and the earlier criteria's coefficients of the donor.
class AbacusAltruisticVariable : public AbacusKidneyVariable {
public:
    AbacusAltruisticVariable(AbacusKidneyColGenMaster* master, double obj, int source);
    double coeff(const AbaConstraint* con) const override;
    int Source() const { return source_; }

private:
    int source_;
};

#endif
