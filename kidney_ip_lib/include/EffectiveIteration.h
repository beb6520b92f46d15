#ifndef KIDNEY_EFFECTIVE_ITERATION_H
#define KIDNEY_EFFECTIVE_ITERATION_H

#include "Iteration.h"

// The built-in criterion "quick_effective": the largest number of effective
// two-way exchanges, found as a maximum matching (over the enumerated
// two-cycles, or straight from the exchange list under column generation).
// It ignores the rows of earlier criteria and leaves a row that keeps at
// least that many effective two-way exchanges.
class EffectiveIteration : public Iteration {
public:
    EffectiveIteration() = default;
    ~EffectiveIteration() override = default;

    std::shared_ptr<FinderAlgorithm> Get(const ExchangeData& data, KidneyConstraintList& constraints,
                                         std::string criteria, std::shared_ptr<AlgorithmContext> context) override;
    void ProcessResult(std::shared_ptr<FinderAlgorithm> solver, KidneyConstraintList& constraints) override;
    std::string Name() const override { return "quick_effective"; }
    std::string Description() override {
        return "iteration to maximise the number of effective pairwise exchanges using lemon";
    }
    double PrimalBound(std::shared_ptr<DataStore> dataStore) override;
    double DualBound(std::shared_ptr<DataStore>) override { return 0.0; }
};

#endif
