#ifndef KIDNEY_IP_ALGORITHM_H
#define KIDNEY_IP_ALGORITHM_H

#include <functional>
#include <memory>
#include <string>

#include "algorithm/OutputAlgorithm.h"

class AlgorithmContext;
class DynamicIterationHolder;
class FinderAlgorithm;
class IPModellerFactory;
class IPStrategy;
class PricingCycleStrategy;

// The algorithm a run executes and the output handlers render.  Run prepares
// the compatibility graph, decides whether column generation is needed,
// picks the back-end, makes the run's shared objects and then solves the
// criteria of the list "optimal" one after another, each under the rows of
// the earlier ones.  The answer is the last criterion's result.
//
// Set the timer and the input data, Run once; then Display and GetResultSet.
class IPAlgorithm : public OutputAlgorithm {
public:
    IPAlgorithm(std::shared_ptr<AlgorithmContext> algorithmContext, std::shared_ptr<IPModellerFactory> factory,
                std::shared_ptr<DynamicIterationHolder> holder);
    ~IPAlgorithm() override = default;

    void Run() override;
    std::string Name() override { return "Kidney Exchange Algorithm"; }
    // The template "main" expanded with the result.  Valid after Run.
    std::string Display(std::shared_ptr<DisplayContext> displayContext) override;
    // Writes each listed cycle as it is rendered.
    void DisplayTo(std::shared_ptr<DisplayContext> displayContext, std::ostream& out) override;
    // Valid after Run.
    std::shared_ptr<AlgorithmResultSet> GetResultSet() override;
    virtual std::string Description() const {
        return "Optimal set of exchanges with respect to the optimality criteria";
    }

    // Called after each criterion's solver has run, with the seconds it took
    // (for benchmarks and progress displays).
    using SolvedListener = std::function<void(FinderAlgorithm& solver, double seconds)>;
    void SetSolvedListener(SolvedListener listener) { solvedListener_ = std::move(listener); }

    // The run's strategy and cycle strategy; empty before Run.
    std::shared_ptr<IPStrategy> GetStrategy() const { return strategy_; }
    std::shared_ptr<PricingCycleStrategy> GetCycleStrategy() const { return pricingCycleStrategy_; }

private:
    std::shared_ptr<IPModellerFactory> factory_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    std::shared_ptr<IPStrategy> strategy_;
    std::shared_ptr<DynamicIterationHolder> holder_;
    std::shared_ptr<PricingCycleStrategy> pricingCycleStrategy_;
    SolvedListener solvedListener_;
};

#endif
