#ifndef KIDNEY_ABACUS_KIDNEY_MASTER_BASE_H
#define KIDNEY_ABACUS_KIDNEY_MASTER_BASE_H

#include <string>

#include "AbaMaster.h"
#include "coin/ValueTolerances.h"

// The framework's master as every kidney master starts it: problem name,
// no cutting planes, pricing on, the sense, the framework's eps and machine
// eps (coin/ValueTolerances.h), infinity 1e30; parameters are set in code
// only.
class AbacusKidneyMasterBase : public AbaMaster {
public:
    AbacusKidneyMasterBase(const std::string& problemName, AbaOptSense sense)
        : AbaMaster(problemName, false, true, sense, kAbacusEps, kAbacusMachineEps, 1e30, false) {}
};

#endif
