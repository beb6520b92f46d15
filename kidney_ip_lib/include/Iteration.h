#ifndef KIDNEY_ITERATION_H
#define KIDNEY_ITERATION_H

#include <memory>
#include <string>

#include "SolverModel.h"

class AlgorithmContext;
class AlgorithmModeller;
class DataStore;
class ExchangeData;
class FinderAlgorithm;

// One criterion of the lexicographic optimisation.  The iteration manager
// loads it, asks it for its solver (Get), runs the solver, lets it turn the
// solver's result into a row for every later criterion (ProcessResult), and
// unloads it when it takes the next criterion.
class Iteration {
public:
    Iteration() = default;
    virtual ~Iteration() = default;
    Iteration(const Iteration&) = delete;
    Iteration& operator=(const Iteration&) = delete;

    // A new solver for this criterion under the rows of the earlier ones;
    // criteria is the text of the criteria taken so far.
    virtual std::shared_ptr<FinderAlgorithm> Get(const ExchangeData& data, KidneyConstraintList& constraints,
                                                 std::string criteria, std::shared_ptr<AlgorithmContext> context) = 0;
    // Appends the row this criterion leaves for the later ones.
    virtual void ProcessResult(std::shared_ptr<FinderAlgorithm> solver, KidneyConstraintList& constraints) = 0;
    virtual std::string Name() const = 0;
    virtual std::string Description() = 0;
    virtual double PrimalBound(std::shared_ptr<DataStore> dataStore) = 0;
    virtual double DualBound(std::shared_ptr<DataStore> dataStore) = 0;
    virtual void Load() {}
    virtual void Unload() {}

    // The run's modeller, which the strategy owns; empty once it is gone.
    void SetModeller(std::shared_ptr<AlgorithmModeller> modeller) { modeller_ = std::move(modeller); }
    std::shared_ptr<AlgorithmModeller> GetModeller() const { return modeller_.lock(); }

private:
    // Weak: the modeller's bounds calculator holds the current iteration.
    std::weak_ptr<AlgorithmModeller> modeller_;
};

#endif
