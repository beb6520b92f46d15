/*
 * Defines a row of the kidney master that keeps its kind in type_, with the given sense and
 * right-hand side.
 */
#include "AbacusKidneyConstraint.h"

#include "AbacusKidneyColGenMaster.h"

AbacusKidneyConstraint::AbacusKidneyConstraint(AbacusKidneyColGenMaster* master, AbacusConstraintType type,
                                               AbaCSense sense, double rhs)
    : AbaConstraint(master, nullptr, sense, rhs, false, false, true), type_(type) {}
