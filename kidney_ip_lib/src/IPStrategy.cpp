/*
 * Adapts the iteration manager to the Strategy interface. Each GetNext wraps the shared input,
 * exchange list and cycle strategy in fresh exchange data and asks the manager for the next
 * criterion's solver. ProcessResult gives every finished solver to the manager but adds it to the
 * result set only when the manager reports that the last criterion is done. So only the final
 * criterion's answer is reported.
 */
#include "IPStrategy.h"

#include "frame/AlgorithmContext.h"
#include "algorithm/ExchangeData.h"

IPStrategy::IPStrategy(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                       std::shared_ptr<CycleStrategy> cycleStrategy, std::shared_ptr<AlgorithmModeller> modeller,
                       std::shared_ptr<ConstraintDataList> names, DynamicIterationHolder& holder,
                       std::shared_ptr<AlgorithmContext> algorithmContext)
    : Strategy(exchangeList, cycleStrategy, inputData, algorithmContext),
      manager_(inputData, exchangeList, cycleStrategy, std::move(names), holder, algorithmContext),
      modeller_(std::move(modeller)) {}

std::shared_ptr<FinderAlgorithm> IPStrategy::GetNext() {
    ExchangeData data(inputData_, exchangeList_, cycleStrategy_);
    // The modeller is set again on every call, because the manager hands it to each iteration it
    // loads.
    manager_.SetModeller(modeller_);
    return manager_.GetNext(data);
}

void IPStrategy::ProcessResult(std::shared_ptr<FinderAlgorithm> solver) {
    if (manager_.ProcessResult(solver)) {
        Strategy::ProcessResult(solver);
    }
}

std::shared_ptr<IPStrategy> IPAlgorithmStrategyFactory(std::shared_ptr<ExchangeList> exchangeList,
                                                       std::shared_ptr<InputData> inputData,
                                                       std::shared_ptr<CycleStrategy> cycleStrategy,
                                                       std::shared_ptr<AlgorithmContext> algorithmContext,
                                                       std::shared_ptr<AlgorithmModeller> modeller,
                                                       DynamicIterationHolder& holder) {
    // The criteria order comes from the context's optimal setting, split into names.
    auto names = SplitConstraintNames(algorithmContext->GetOptimal());
    return std::make_shared<IPStrategy>(std::move(inputData), std::move(exchangeList), std::move(cycleStrategy),
                                        std::move(modeller), std::move(names), holder, std::move(algorithmContext));
}
