/*
 * A donor's row, at most 1: a cycle column's coefficient counts its uses of that donor row, and
 * every other column has 0.
 */
#include "AbacusDonorConstraint.h"

#include "AbacusCycleVariable.h"

AbacusDonorConstraint::AbacusDonorConstraint(AbacusKidneyColGenMaster* master, int donorRow)
    : AbacusKidneyConstraint(master, AbacusConstraintType::DONOR, AbaCSense::Less, 1.0), donorRow_(donorRow) {}

double AbacusDonorConstraint::coeff(const AbaVariable* var) const {
    const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(var);
    return cycle ? cycle->coeff(this) : 0.0;
}
