/*
 * Builds the equality row, right-hand side 1, of one altruistic donor's node, and answers each
 * coefficient by asking the column itself, so the rule for every entry lives in the variable
 * classes.
 */
#include "AbacusAltruisticConstraint.h"

#include "AbacusAltruisticVariable.h"
#include "AbacusCycleVariable.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

AbacusAltruisticConstraint::AbacusAltruisticConstraint(AbacusKidneyColGenMaster* master, int source)
    : AbacusKidneyConstraint(master, AbacusConstraintType::ALTRUISTIC, AbaCSense::Equal, 1.0), source_(source) {}

double AbacusAltruisticConstraint::coeff(const AbaVariable* var) const {
    if (const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(var)) return cycle->coeff(this);
    if (const auto* unused = dynamic_cast<const AbacusAltruisticVariable*>(var)) return unused->coeff(this);
    // Only cycle columns and unused-altruistic columns can meet this row; any other column type
    // raises.
    KRAISE("Unknown ABACUS variable type");
}
