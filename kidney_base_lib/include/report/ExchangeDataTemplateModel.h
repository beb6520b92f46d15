#ifndef KIDNEY_EXCHANGE_DATA_TEMPLATE_MODEL_H
#define KIDNEY_EXCHANGE_DATA_TEMPLATE_MODEL_H

#include <memory>

namespace ctemplate {
class TemplateDictionary;
}

class AlgorithmResultSet;
class DisplayContext;

// Adds to the report's root one section EXCHANGE_DATA per finished algorithm
// of the result set, in order, each with the include RESULT (template
// "result") filled by AlgorithmTemplateModel from the algorithm's internal
// result and its name.
class ExchangeDataTemplateModel {
public:
    explicit ExchangeDataTemplateModel(std::shared_ptr<DisplayContext> displayContext);
    virtual ~ExchangeDataTemplateModel() = default;

    // Raises when "result" is missing or broken and the set is not empty.
    virtual void Fill(const std::shared_ptr<AlgorithmResultSet>& resultSet, ctemplate::TemplateDictionary* dictionary);

private:
    std::shared_ptr<DisplayContext> displayContext_;
};

#endif
