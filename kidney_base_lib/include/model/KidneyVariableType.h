#ifndef KIDNEY_KIDNEY_VARIABLE_TYPE_H
#define KIDNEY_KIDNEY_VARIABLE_TYPE_H

#include <cstdint>

// The two kinds of column of every model.  Scripts see them as
// KidneyVariableType.CYCLE and KidneyVariableType.ALTRUISTIC.
// The numbers are fixed: never renumber.
enum class KidneyVariableType : int32_t {
    CYCLE = 0,      // one cycle or chain
    ALTRUISTIC = 1  // one altruistic donor left unused
};

#endif
