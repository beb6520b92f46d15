#ifndef KIDNEY_ABACUS_KIDNEY_CONSTRAINT_H
#define KIDNEY_ABACUS_KIDNEY_CONSTRAINT_H

#include "AbaConstraint.h"
#include "AbacusConstraintType.h"

class AbacusKidneyColGenMaster;

// A row of the column-generation master; never dynamic, never local.
class AbacusKidneyConstraint : public AbaConstraint {
public:
    AbacusKidneyConstraint(AbacusKidneyColGenMaster* master, AbacusConstraintType type, AbaCSense sense, double rhs);
    AbacusConstraintType Type() const { return type_; }

private:
    AbacusConstraintType type_;
};

#endif
