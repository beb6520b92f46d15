#include "Strategy.h"

#include "algorithm/AlgorithmResultSet.h"

Strategy::Strategy(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<CycleStrategy> cycleStrategy,
                   std::shared_ptr<InputData> inputData, std::shared_ptr<AlgorithmContext> algorithmContext)
    : exchangeList(std::move(exchangeList)),
      cycleStrategy(std::move(cycleStrategy)),
      inputData(std::move(inputData)),
      algorithmContext(std::move(algorithmContext)),
      resultSet(std::make_shared<AlgorithmResultSet>()) {}

void Strategy::ProcessResult(std::shared_ptr<FinderAlgorithm> solver) { resultSet->Add(std::move(solver)); }
