/*
 * Renders an exchange algorithm's result through a template and wires in the data it runs on.
 * Display fills a ctemplate dictionary from InternalResult and Name, then expands the display
 * context's result template into text. SetExchangeData takes input, exchange list and cycle
 * strategy from one bundle. SetData replaces only input and exchange list, leaving any cycle
 * strategy already set.
 */
#include "algorithm/ExchangeAlgorithm.h"

#include <ctemplate/template.h>

#include "report/AlgorithmTemplateModel.h"
#include "frame/DisplayContext.h"
#include "algorithm/ExchangeData.h"
#include "report/TemplateExpander.h"

std::string ExchangeAlgorithm::Display(std::shared_ptr<DisplayContext> displayContext) {
    ctemplate::TemplateDictionary dictionary("exchange");
    AlgorithmTemplateModel(displayContext).Fill(InternalResult(), Name(), &dictionary);
    std::string text;
    TemplateExpander::Expand(displayContext->ResultTemplate(), dictionary, text);
    return text;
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
