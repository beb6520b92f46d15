#ifndef KIDNEY_SOLVER_H
#define KIDNEY_SOLVER_H

#include <memory>
#include <string>

#include "algorithm/ExchangeAlgorithm.h"

class BoundsCalculator;
class SolverModel;

// An exchange algorithm that solves an integer programme through a back-end
// model.  The back-end algorithms name themselves with FormatName, so a
// criterion's solver shows the back-end and the criteria text.
class Solver : public ExchangeAlgorithm {
public:
    Solver() = default;
    ~Solver() override = default;

    // The back-end model of the last run; empty before.
    virtual std::shared_ptr<SolverModel> GetModel() const = 0;
    virtual void SetBoundsCalculator(std::shared_ptr<BoundsCalculator> calculator) {
        boundsCalculator_ = std::move(calculator);
    }
    virtual std::shared_ptr<BoundsCalculator> GetBoundsCalculator() const { return boundsCalculator_; }
    // "(" + backEnd + ") " + the finder context's name; the finder context
    // must be set.
    virtual std::string FormatName(const std::string& backEnd) const;

private:
    std::shared_ptr<BoundsCalculator> boundsCalculator_;
};

#endif
