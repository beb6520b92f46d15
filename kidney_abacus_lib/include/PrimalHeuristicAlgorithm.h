#ifndef KIDNEY_PRIMAL_HEURISTIC_ALGORITHM_H
#define KIDNEY_PRIMAL_HEURISTIC_ALGORITHM_H

#include <string>

#include "algorithm/ExchangeAlgorithm.h"

// The restricted integer programme over the root's active columns, solved
// once with a time limit.  Run, then Found and, when true, ObjectiveValue,
// InternalResult and NumUnusedAltruistics.
class PrimalHeuristicAlgorithm : public ExchangeAlgorithm {
public:
    virtual double ObjectiveValue() const { return objectiveValue_; }
    virtual bool Found() const { return found_; }
    // Seconds, -1 for none.
    void SetTimeLimitSecs(double seconds) { timeLimitSecs_ = seconds; }
    double TimeLimitSecs() const { return timeLimitSecs_; }

protected:
    double objectiveValue_ = 0.0;
    bool found_ = true;
    double timeLimitSecs_ = -1;
};

#endif
