#ifndef KIDNEY_KIDNEY_CONSTRAINT_H
#define KIDNEY_KIDNEY_CONSTRAINT_H

#include <cstdint>

// A row left by a finished criterion for every later one: the criterion's
// value must stay at least (GEQ) or at most (LEQ) a bound.
//
// So far only the direction is here: the criterion scripts answer it through
// "op" and see it as KidneyConstraint.GEQ and KidneyConstraint.LEQ.  The row
// itself (bound, coefficients, column values) comes with the models.
class KidneyConstraint {
public:
    // The numbers are fixed (scripts return them): never renumber.
    enum ConstraintOp : int32_t {
        GEQ = 0,  // later solutions keep the value at least the bound
        LEQ = 1   // at most the bound
    };

    KidneyConstraint() = default;
    virtual ~KidneyConstraint() = default;
    KidneyConstraint(const KidneyConstraint&) = delete;
    KidneyConstraint& operator=(const KidneyConstraint&) = delete;
};

#endif
