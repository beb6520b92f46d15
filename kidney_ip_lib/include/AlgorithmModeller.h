#ifndef KIDNEY_ALGORITHM_MODELLER_H
#define KIDNEY_ALGORITHM_MODELLER_H

#include <memory>

#include "SolverModel.h"
#include "Solver.h"

class IPObjective;

// A solver that also holds the objective and the rows of the earlier
// criteria, and can clone itself.  The run keeps one prototype; every script
// criterion clones it and configures the clone.
class AlgorithmModeller : public Solver {
public:
    AlgorithmModeller() = default;
    ~AlgorithmModeller() override = default;

    // A new modeller of the same back-end sharing this one's input data,
    // cycle strategy, exchange list, objective, data store and bounds
    // calculator; no rows, finder context, algorithm context or timer.
    virtual std::shared_ptr<AlgorithmModeller> Clone() const = 0;
    virtual void AddConstraint(std::shared_ptr<KidneyConstraint> constraint) {
        constraints_.push_back(std::move(constraint));
    }
    // In the order added.
    virtual KidneyConstraintList& Constraints() { return constraints_; }
    virtual void ClearConstraints() { constraints_.clear(); }
    virtual void SetObjective(std::shared_ptr<IPObjective> objective) { objective_ = std::move(objective); }
    virtual std::shared_ptr<IPObjective> GetObjective() const { return objective_; }

private:
    KidneyConstraintList constraints_;
    std::shared_ptr<IPObjective> objective_;
};

#endif
