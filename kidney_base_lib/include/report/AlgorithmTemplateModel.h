#ifndef KIDNEY_ALGORITHM_TEMPLATE_MODEL_H
#define KIDNEY_ALGORITHM_TEMPLATE_MODEL_H

#include <memory>
#include <string>

#include "cycles/CycleList.h"

namespace ctemplate {
class TemplateDictionary;
}

class DisplayContext;

// Fills the dictionary of the template "result" from one result list in
// internal ids, in this order:
//   DESCRIPTION, WEIGHT (15 significant digits), TOTAL (transplants),
//   TWO_WAYS, THREE_WAYS in section THREE (not when the maximum cycle size
//   is 2), CYCLES with CYCLE per entry, N_WAYS with N (the word of n) and
//   N_SIZE per size n from 2 to the larger of the maximum cycle size and the
//   chain length + 1, and ALL_UNUSED with UNUSED (external donor id) per
//   altruistic donor the list leaves unused, in ascending internal order.
class AlgorithmTemplateModel {
public:
    explicit AlgorithmTemplateModel(std::shared_ptr<DisplayContext> displayContext);
    virtual ~AlgorithmTemplateModel() = default;

    // The description is free text (a criterion script writes it): what no
    // escaping of the templates can make valid is replaced (ReportText).
    virtual void Fill(const std::shared_ptr<CycleList>& result, std::string description,
                      ctemplate::TemplateDictionary* dictionary);

private:
    std::shared_ptr<DisplayContext> displayContext_;
};

#endif
