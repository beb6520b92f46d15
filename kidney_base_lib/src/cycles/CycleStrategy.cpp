#include "cycles/CycleStrategy.h"

#include "frame/KidneyException.h"

CycleStrategy::CycleStrategy(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                             std::shared_ptr<AlgorithmContext> algorithmContext)
    : exchangeList(std::move(exchangeList)),
      inputData(std::move(inputData)),
      algorithmContext(std::move(algorithmContext)) {}

void CycleStrategy::ExpandCycles(const std::shared_ptr<CycleList>&, const std::shared_ptr<AllCyclesList>&) {
    // Only a solved column-generation run expands its cycles.
    throw KidneyException("Cycle expansion needs column generation, which this build does not provide");
}
