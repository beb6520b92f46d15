#ifndef KIDNEY_ABACUS_PATIENT_CONSTRAINT_H
#define KIDNEY_ABACUS_PATIENT_CONSTRAINT_H

#include "AbacusKidneyConstraint.h"

// The row: a patient takes part in one chosen exchange at most (<= 1).
class AbacusPatientConstraint : public AbacusKidneyConstraint {
public:
    AbacusPatientConstraint(AbacusKidneyColGenMaster* master, int participant);
    double coeff(const AbaVariable* var) const override;
    int Participant() const { return participant_; }

private:
    int participant_;
};

#endif
