#ifndef KIDNEY_EXCHANGE_DATA_H
#define KIDNEY_EXCHANGE_DATA_H

#include <memory>

class CycleStrategy;
class ExchangeList;
class InputData;

// The bundle handed to every criterion: the input data, the filtered
// exchange list and the cycle strategy of the run.  An algorithm copies the
// three with ExchangeAlgorithm::SetExchangeData.
class ExchangeData {
public:
    ExchangeData(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                 std::shared_ptr<CycleStrategy> cycleStrategy)
        : inputData(std::move(inputData)),
          exchangeList(std::move(exchangeList)),
          cycleStrategy(std::move(cycleStrategy)) {}
    virtual ~ExchangeData() = default;

    std::shared_ptr<InputData> inputData;
    std::shared_ptr<ExchangeList> exchangeList;
    std::shared_ptr<CycleStrategy> cycleStrategy;
};

#endif
