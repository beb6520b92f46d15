#ifndef ABA_CONSTRAINT_H
#define ABA_CONSTRAINT_H

#include "AbaTypes.h"

class AbaMaster;
class AbaSub;
class AbaVariable;

// A row of the master problem: sum of coeff(v) * v, sense, right-hand side.
// Every row given to initializePools stays in every node's linear programme;
// the framework owns it from then on.
class AbaConstraint {
public:
    AbaConstraint(AbaMaster* master, const AbaSub* sub, AbaCSense sense, double rhs, bool dynamic, bool local,
                  bool liftable);
    virtual ~AbaConstraint();
    AbaConstraint(const AbaConstraint&) = delete;
    AbaConstraint& operator=(const AbaConstraint&) = delete;

    // Coefficient of variable var in this row.
    virtual double coeff(const AbaVariable* var) const = 0;

    AbaMaster* master() const { return master_; }
    const AbaSub* sub() const { return sub_; }
    AbaCSense sense() const { return sense_; }
    double rhs() const { return rhs_; }
    bool dynamic() const { return dynamic_; }
    bool local() const { return local_; }
    bool liftable() const { return liftable_; }

private:
    AbaMaster* master_;
    const AbaSub* sub_;
    AbaCSense sense_;
    double rhs_;
    bool dynamic_;
    bool local_;
    bool liftable_;
};

#endif
