#ifndef KIDNEY_IP_STRATEGY_H
#define KIDNEY_IP_STRATEGY_H

#include <memory>

#include "IterationManager.h"
#include "Strategy.h"

class AlgorithmModeller;

// The strategy of an optimal run: the configured criteria one after another
// through its iteration manager.  Only the last criterion's solver enters
// the result set, so after a run the set holds exactly the answer.
class IPStrategy : public Strategy {
public:
    IPStrategy(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
               std::shared_ptr<CycleStrategy> cycleStrategy, std::shared_ptr<AlgorithmModeller> modeller,
               std::shared_ptr<ConstraintDataList> names, DynamicIterationHolder& holder,
               std::shared_ptr<AlgorithmContext> algorithmContext);
    ~IPStrategy() override = default;

    std::shared_ptr<FinderAlgorithm> GetNext() override;
    void ProcessResult(std::shared_ptr<FinderAlgorithm> solver) override;
    virtual void SetModeller(std::shared_ptr<AlgorithmModeller> modeller) { modeller_ = std::move(modeller); }
    virtual std::shared_ptr<AlgorithmModeller> GetModeller() const { return modeller_; }

    const IterationManager& Manager() const { return manager_; }

private:
    IterationManager manager_;
    std::shared_ptr<AlgorithmModeller> modeller_;
};

// The strategy of the run type "optimal": the context's criteria list split
// at ":" (see SplitConstraintNames), each name checked against the
// criteria the run has.
std::shared_ptr<IPStrategy> IPAlgorithmStrategyFactory(std::shared_ptr<ExchangeList> exchangeList,
                                                       std::shared_ptr<InputData> inputData,
                                                       std::shared_ptr<CycleStrategy> cycleStrategy,
                                                       std::shared_ptr<AlgorithmContext> algorithmContext,
                                                       std::shared_ptr<AlgorithmModeller> modeller,
                                                       DynamicIterationHolder& holder);

#endif
