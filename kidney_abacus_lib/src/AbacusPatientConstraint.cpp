/*
 * Builds a patient's row with sense at most 1, and reads each column's coefficient in it.
 */
#include "AbacusPatientConstraint.h"

#include "AbacusCycleVariable.h"

AbacusPatientConstraint::AbacusPatientConstraint(AbacusKidneyColGenMaster* master, int participant)
    : AbacusKidneyConstraint(master, AbacusConstraintType::PATIENT, AbaCSense::Less, 1.0), participant_(participant) {}

double AbacusPatientConstraint::coeff(const AbaVariable* var) const {
    // Columns that are not cycle variables get 0, and a cycle variable supplies its own
    // coefficient for this row.
    const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(var);
    return cycle ? cycle->coeff(this) : 0.0;
}
