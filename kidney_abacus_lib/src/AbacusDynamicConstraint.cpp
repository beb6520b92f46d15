/*
 * Turns one criterion's constraint into a master row: GEQ becomes a greater-or-equal row and any
 * other operator a less-or-equal one, with the constraint's bound as right-hand side. position is
 * the constraint's index in the master's list, which cycle columns use to pick their kept
 * coefficient.
 */
#include "AbacusDynamicConstraint.h"

#include "AbacusAltruisticVariable.h"
#include "AbacusCycleVariable.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "model/KidneyConstraint.h"

AbacusDynamicConstraint::AbacusDynamicConstraint(AbacusKidneyColGenMaster* master,
                                                 std::shared_ptr<KidneyConstraint> constraint, int position)
    : AbacusKidneyConstraint(master, AbacusConstraintType::DYNAMIC,
                             constraint->Op() == KidneyConstraint::GEQ ? AbaCSense::Greater : AbaCSense::Less,
                             constraint->Bound()),
      constraint_(std::move(constraint)),
      position_(position) {}

double AbacusDynamicConstraint::coeff(const AbaVariable* var) const {
    if (const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(var)) return cycle->coeff(this);
    if (const auto* unused = dynamic_cast<const AbacusAltruisticVariable*>(var)) return unused->coeff(this);
    KRAISE("Unknown ABACUS variable type in AbacusDynamicConstraint");
}
