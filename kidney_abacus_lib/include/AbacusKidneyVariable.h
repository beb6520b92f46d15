#ifndef KIDNEY_ABACUS_KIDNEY_VARIABLE_H
#define KIDNEY_ABACUS_KIDNEY_VARIABLE_H

#include "AbaVariable.h"
#include "model/KidneyVariableType.h"

class AbacusKidneyColGenMaster;

// A 0/1 column of the column-generation master: a cycle or chain, or the
// choice that an altruistic donor stays unused.  The upper bound 1 keeps the
// dual ray of an infeasible programme valid.
class AbacusKidneyVariable : public AbaVariable {
public:
    AbacusKidneyVariable(AbacusKidneyColGenMaster* master, const AbaSub* sub, bool dynamic, double obj,
                         KidneyVariableType type);
    KidneyVariableType Type() const { return type_; }

protected:
    AbacusKidneyColGenMaster* KidneyMaster() const { return kidneyMaster_; }

private:
    KidneyVariableType type_;
    AbacusKidneyColGenMaster* kidneyMaster_;
};

#endif
