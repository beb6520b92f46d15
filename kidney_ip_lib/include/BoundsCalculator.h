#ifndef KIDNEY_BOUNDS_CALCULATOR_H
#define KIDNEY_BOUNDS_CALCULATOR_H

#include <memory>

class DataStore;
class Iteration;

// Answers the column-generation master's primal and dual bound of the
// criterion being solved by asking that criterion's iteration, which the
// iteration manager sets before every criterion.  Made once per run with no
// iteration; an iteration must be set before either bound is asked.
class BoundsCalculator {
public:
    BoundsCalculator() = default;
    virtual ~BoundsCalculator() = default;
    BoundsCalculator(const BoundsCalculator&) = delete;
    BoundsCalculator& operator=(const BoundsCalculator&) = delete;

    virtual double PrimalBound(std::shared_ptr<DataStore> dataStore);
    virtual double DualBound(std::shared_ptr<DataStore> dataStore);

    void SetIteration(std::shared_ptr<Iteration> iteration) { iteration_ = std::move(iteration); }
    std::shared_ptr<Iteration> GetIteration() const { return iteration_; }

private:
    std::shared_ptr<Iteration> iteration_;
};

#endif
