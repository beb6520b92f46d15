#ifndef KIDNEY_DONOR_RULE_TWO_WAYS_H
#define KIDNEY_DONOR_RULE_TWO_WAYS_H

#include <string>

#include "coin/Deadline.h"
#include "cycles/CycleList.h"

class DonorRows;

// The largest set of two-way exchanges among the candidates in which no
// participant takes part twice and no donor of the donor rows gives twice.
// A maximum matching cannot say that a donor named for two patients gives
// once; this small integer programme (one 0/1 column per candidate, a row
// per participant and per donor row, solved exactly by Cbc) can.
class DonorRuleTwoWays {
public:
    virtual ~DonorRuleTwoWays() = default;

    // The chosen candidates in candidate order.  Raises when the solver
    // does not prove its answer optimal; past the run's deadline with its
    // time-limit error, naming `step`.
    static CycleList Best(const CycleList& candidates, const DonorRows& rows, Deadline deadline = Deadline(),
                          const std::string& step = "");
};

#endif
