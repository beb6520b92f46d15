/*
 * Keeps the exchange list, cycle strategy, input and algorithm context a strategy runs over, and a
 * result set that starts empty. ProcessResult hands each finished solver to that set.
 */
#include "Strategy.h"

#include "algorithm/AlgorithmResultSet.h"

Strategy::Strategy(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<CycleStrategy> cycleStrategy,
                   std::shared_ptr<InputData> inputData, std::shared_ptr<AlgorithmContext> algorithmContext)
    : exchangeList_(std::move(exchangeList)),
      cycleStrategy_(std::move(cycleStrategy)),
      inputData_(std::move(inputData)),
      algorithmContext_(std::move(algorithmContext)),
      resultSet_(std::make_shared<AlgorithmResultSet>()) {}

void Strategy::ProcessResult(std::shared_ptr<FinderAlgorithm> solver) { resultSet_->Add(std::move(solver)); }
