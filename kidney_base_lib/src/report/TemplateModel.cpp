/*
 * Fills a ctemplate report dictionary with the algorithm description, the cycle lists and the
 * exchange data. Both cycle lists go through FillCycleList, which checks the cycle-listing
 * template named by the display context, adds an include dictionary and shows a section. When the
 * root is a ReportDictionary, the cycles are handed to it and rendered while the report is
 * expanded. For any other dictionary they are filled at once through AllCyclesTemplateModel.
 * Exchange data is filled by ExchangeDataTemplateModel.
 */
#include "report/TemplateModel.h"

#include <ctemplate/template.h>

#include "report/AllCyclesTemplateModel.h"
#include "report/CycleListingDictionary.h"
#include "report/ReportDictionary.h"
#include "frame/DisplayContext.h"
#include "report/ExchangeDataTemplateModel.h"
#include "report/ReportText.h"
#include "report/TemplateExpander.h"

TemplateModel::TemplateModel(std::shared_ptr<DisplayContext> displayContext)
    : displayContext_(std::move(displayContext)) {}

void TemplateModel::FillAlgorithm(const std::string& description, ctemplate::TemplateDictionary* root) const {
    root->SetValue("ALGORITHM", ReportText::Clean(description));
}

void TemplateModel::FillAllCycles(std::shared_ptr<const AllCyclesList> allCycles,
                                  ctemplate::TemplateDictionary* root) const {
    // The full list goes under include "ALL" and section "ALL_CYCLES"; the collected list below
    // uses "COLLECTED" and "CYCLES".
    FillCycleList("ALL", "ALL_CYCLES", std::move(allCycles), root);
}

void TemplateModel::FillCollectedCycles(std::shared_ptr<const AllCyclesList> collected,
                                        ctemplate::TemplateDictionary* root) const {
    FillCycleList("COLLECTED", "CYCLES", std::move(collected), root);
}

void TemplateModel::FillExchangeData(const std::shared_ptr<AlgorithmResultSet>& resultSet,
                                     ctemplate::TemplateDictionary* root) const {
    ExchangeDataTemplateModel(displayContext_).Fill(resultSet, root);
}

// `include` names the include dictionary and `section` the section shown. The template is checked
// before the root dictionary is changed at all.
void TemplateModel::FillCycleList(const char* include, const char* section, std::shared_ptr<const AllCyclesList> cycles,
                                  ctemplate::TemplateDictionary* root) const {
    const std::string allCyclesTemplate = displayContext_->AllCyclesTemplate();
    TemplateExpander::Check(allCyclesTemplate);
    ctemplate::TemplateDictionary* dictionary = root->AddIncludeDictionary(include);
    // dynamic_cast yields null for any other dictionary type, which takes the else branch. The
    // name that AddCycleListing returns becomes the include's filename in place of the template's
    // own name.
    if (auto* report = dynamic_cast<ReportDictionary*>(root)) {
        // A run can list millions of cycles: they are rendered one by one
        // while the report is expanded.
        dictionary->SetFilename(report->AddCycleListing(
            allCyclesTemplate, std::make_unique<CycleListingDictionary>(std::move(cycles), displayContext_)));
    } else {
        dictionary->SetFilename(allCyclesTemplate);
        // Here every cycle is written into the dictionary before expansion, so the whole listing
        // is held in memory at once.
        AllCyclesTemplateModel(displayContext_).Fill(*cycles, dictionary);
    }
    // The section is shown in both branches.
    root->ShowSection(section);
}
