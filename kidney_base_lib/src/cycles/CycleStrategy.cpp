#include "cycles/CycleStrategy.h"

#include "cycles/AllCyclesList.h"
#include "cycles/CycleExpander.h"

CycleStrategy::CycleStrategy(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                             std::shared_ptr<AlgorithmContext> algorithmContext)
    : exchangeList(std::move(exchangeList)),
      inputData(std::move(inputData)),
      algorithmContext(std::move(algorithmContext)) {}

void CycleStrategy::ExpandCycles(const std::shared_ptr<CycleList>& solution,
                                 const std::shared_ptr<AllCyclesList>& list) {
    CycleExpander expander(exchangeList, inputData);
    expander.Expand(*solution, *list);
}
