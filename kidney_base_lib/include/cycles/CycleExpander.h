#ifndef KIDNEY_CYCLE_EXPANDER_H
#define KIDNEY_CYCLE_EXPANDER_H

#include <cstdint>
#include <memory>

#include "cycles/CycleList.h"

class AllCyclesList;
class ExchangeList;
class InputData;

// The cycles a column-generation answer stands for, for the report: the
// answer's entries, their donor alternatives, the two-cycles of their back
// arcs and every smaller cycle embedded in them, recursively.  Every listed
// entry gets a fresh id (1, 2, 3, ... in listing order), the answer's own
// entries included, and the expanded entries get their back arcs and
// embedded cycles: those ExchangeRule holds, as counted under pricing.  Each
// cycle of the pool is listed at most once per
// participant sequence and donor choice.  A two-cycle already listed when a
// three-cycle's back arc finds it is recorded once among the three-cycle's
// embedded cycles.
class CycleExpander {
public:
    // maxCycleSize: the run's cycle limit, 0 for none.
    CycleExpander(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                  int32_t maxCycleSize = 0);
    virtual ~CycleExpander() = default;

    void Expand(const CycleList& solution, AllCyclesList& out);

private:
    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<InputData> inputData_;
    int32_t maxCycleSize_;
};

#endif
