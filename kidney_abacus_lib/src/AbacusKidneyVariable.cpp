/*
 * Builds a binary column with bounds 0 and 1 and the given objective coefficient, keeping its kind
 * and master.
 */
#include "AbacusKidneyVariable.h"

#include "AbacusKidneyColGenMaster.h"

AbacusKidneyVariable::AbacusKidneyVariable(AbacusKidneyColGenMaster* master, const AbaSub* sub, bool dynamic,
                                           double obj, KidneyVariableType type)
    : AbaVariable(master, sub, dynamic, false, obj, 0.0, 1.0, AbaVarType::Binary), type_(type), kidneyMaster_(master) {}
