#include "ExchangeAlgorithm.h"

#include "ExchangeData.h"
#include "KidneyException.h"

// The result template model belongs to the report code, which is not part of
// this library yet; until it is, an algorithm cannot render its own text.
// Nothing in a run asks for it: the report renders results through the
// template models directly.
std::string ExchangeAlgorithm::Display(std::shared_ptr<DisplayContext> /*displayContext*/) {
    throw KidneyException("ExchangeAlgorithm::Display needs the result template model");
}

void ExchangeAlgorithm::SetExchangeData(const ExchangeData& data) {
    SetInputData(data.inputData);
    exchangeList_ = data.exchangeList;
    cycleStrategy_ = data.cycleStrategy;
}

void ExchangeAlgorithm::SetData(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList) {
    SetInputData(std::move(inputData));
    exchangeList_ = std::move(exchangeList);
}
