#ifndef KIDNEY_ABACUS_DYNAMIC_CONSTRAINT_H
#define KIDNEY_ABACUS_DYNAMIC_CONSTRAINT_H

#include <memory>

#include "AbacusKidneyConstraint.h"

class KidneyConstraint;

// The row an earlier criterion left: Greater for GEQ, Less otherwise, its
// bound as right-hand side (both read when the row is made).
class AbacusDynamicConstraint : public AbacusKidneyConstraint {
public:
    AbacusDynamicConstraint(AbacusKidneyColGenMaster* master, std::shared_ptr<KidneyConstraint> constraint,
                            int position);
    double coeff(const AbaVariable* var) const override;
    const std::shared_ptr<KidneyConstraint>& Constraint() const { return constraint_; }
    // Its place among the earlier criteria's rows.
    int Position() const { return position_; }

private:
    std::shared_ptr<KidneyConstraint> constraint_;
    int position_;
};

#endif
