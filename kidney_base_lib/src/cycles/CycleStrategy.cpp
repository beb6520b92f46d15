/*
 * Holds an exchange list, input data and an algorithm context, and expands a solution's cycles
 * against a full cycle list with a CycleExpander.
 */
#include "cycles/CycleStrategy.h"

#include "cycles/AllCyclesList.h"
#include "cycles/CycleExpander.h"
#include "frame/AlgorithmContext.h"

CycleStrategy::CycleStrategy(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                             std::shared_ptr<AlgorithmContext> algorithmContext)
    : exchangeList_(std::move(exchangeList)),
      inputData_(std::move(inputData)),
      algorithmContext_(std::move(algorithmContext)) {}

void CycleStrategy::ExpandCycles(const std::shared_ptr<CycleList>& solution,
                                 const std::shared_ptr<AllCyclesList>& list) {
    // Without a context, the expander gets a maximum cycle size of 0.
    CycleExpander expander(exchangeList_, inputData_, algorithmContext_ ? algorithmContext_->GetMaxCycleSize() : 0);
    expander.Expand(*solution, *list);
}
