#include "report/TemplateModel.h"

#include <ctemplate/template.h>

#include "report/AllCyclesTemplateModel.h"
#include "frame/DisplayContext.h"
#include "report/ExchangeDataTemplateModel.h"
#include "report/ReportText.h"
#include "report/TemplateExpander.h"

TemplateModel::TemplateModel(std::shared_ptr<DisplayContext> displayContext)
    : displayContext_(std::move(displayContext)) {}

void TemplateModel::FillAlgorithm(const std::string& description, ctemplate::TemplateDictionary* root) const {
    root->SetValue("ALGORITHM", ReportText::Clean(description));
}

void TemplateModel::FillAllCycles(const AllCyclesList& allCycles, ctemplate::TemplateDictionary* root) const {
    FillCycleList("ALL", "ALL_CYCLES", allCycles, root);
}

void TemplateModel::FillCollectedCycles(const AllCyclesList& collected, ctemplate::TemplateDictionary* root) const {
    FillCycleList("COLLECTED", "CYCLES", collected, root);
}

void TemplateModel::FillExchangeData(const std::shared_ptr<AlgorithmResultSet>& resultSet,
                                     ctemplate::TemplateDictionary* root) const {
    ExchangeDataTemplateModel(displayContext_).Fill(resultSet, root);
}

void TemplateModel::FillCycleList(const char* include, const char* section, const AllCyclesList& cycles,
                                  ctemplate::TemplateDictionary* root) const {
    const std::string allCyclesTemplate = displayContext_->AllCyclesTemplate();
    TemplateExpander::Check(allCyclesTemplate);
    ctemplate::TemplateDictionary* dictionary = root->AddIncludeDictionary(include);
    dictionary->SetFilename(allCyclesTemplate);
    AllCyclesTemplateModel(displayContext_).Fill(cycles, dictionary);
    root->ShowSection(section);
}
