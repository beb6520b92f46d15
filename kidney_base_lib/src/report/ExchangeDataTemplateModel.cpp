/*
 * Fills a template dictionary with one EXCHANGE_DATA section for each result in the set. Each
 * section includes the display context's result template under RESULT. AlgorithmTemplateModel
 * fills that include with the result and its name. A null result set or dictionary leaves the
 * dictionary unchanged.
 */
#include "report/ExchangeDataTemplateModel.h"

#include <ctemplate/template.h>

#include <string>

#include "algorithm/AlgorithmResultSet.h"
#include "report/AlgorithmTemplateModel.h"
#include "frame/DisplayContext.h"
#include "report/TemplateExpander.h"

ExchangeDataTemplateModel::ExchangeDataTemplateModel(std::shared_ptr<DisplayContext> displayContext)
    : displayContext_(std::move(displayContext)) {}

void ExchangeDataTemplateModel::Fill(const std::shared_ptr<AlgorithmResultSet>& resultSet,
                                     ctemplate::TemplateDictionary* dictionary) {
    if (!resultSet || dictionary == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < resultSet->Size(); ++i) {
        const std::string resultTemplate = displayContext_->ResultTemplate();
        // Loads the template into the process-wide cache, raising if it cannot be read or parsed,
        // before any section is added for this result.
        TemplateExpander::Check(resultTemplate);
        ctemplate::TemplateDictionary* section = dictionary->AddSectionDictionary("EXCHANGE_DATA");
        ctemplate::TemplateDictionary* include = section->AddIncludeDictionary("RESULT");
        include->SetFilename(resultTemplate);
        AlgorithmTemplateModel(displayContext_).Fill(resultSet->InternalResult(i), resultSet->Name(i), include);
    }
}
