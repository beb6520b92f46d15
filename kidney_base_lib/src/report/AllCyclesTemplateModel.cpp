/*
 * Lists the cycles of an AllCyclesList, giving each entry an ALL_CYCLES section with its id and an
 * include of the full cycle info template, which CycleEntryTemplateModel fills. The section
 * filling is one template over the dictionary type, so the same fields go into either a ctemplate
 * dictionary or a CompactDictionary. The FillSection and FillEntry overloads pick the matching
 * path, with FillCompact used for the compact one.
 */
#include "report/AllCyclesTemplateModel.h"

#include <ctemplate/template.h>

#include <string>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "report/CompactDictionary.h"
#include "frame/DisplayContext.h"
#include "report/TemplateExpander.h"

namespace {

// Static template strings are hashed once when initialised, so adding a section or value per cycle
// does not hash the name again.
const ctemplate::StaticTemplateString kAllCycles = STS_INIT(kAllCycles, "ALL_CYCLES");
const ctemplate::StaticTemplateString kId = STS_INIT(kId, "ID");
const ctemplate::StaticTemplateString kFullCycleInfo = STS_INIT(kFullCycleInfo, "FULL_CYCLE_INFO");

}  // namespace

AllCyclesTemplateModel::AllCyclesTemplateModel(std::shared_ptr<DisplayContext> displayContext)
    : displayContext_(displayContext), entryModel_(std::move(displayContext)) {}

void AllCyclesTemplateModel::Fill(const AllCyclesList& cycles, ctemplate::TemplateDictionary* dictionary) {
    if (dictionary == nullptr) {
        return;
    }
    // The include's path is looked up once: a run can list millions of
    // cycles.
    std::string fullCycleInfo;
    const int32_t total = cycles.TotalNumberOfCycles();
    // Positions run from 0 up to the total the list reports, and each is asked of GetCycle in
    // turn.
    for (int32_t i = 0; i < total; ++i) {
        const std::shared_ptr<CycleEntry> entry = cycles.GetCycle(i);
        if (!entry) {
            break;  // a total set larger than the list holds
        }
        // The template path is fetched and checked only when the first entry exists, so an empty
        // list never asks the context for it.
        if (fullCycleInfo.empty()) {
            fullCycleInfo = displayContext_->FullCycleInfoTemplate();
            TemplateExpander::Check(fullCycleInfo);
        }
        // Each entry adds a new member to the one ALL_CYCLES section, in list order.
        FillSection(*entry, fullCycleInfo, dictionary->AddSectionDictionary(kAllCycles));
    }
}

void AllCyclesTemplateModel::FillSection(const CycleEntry& entry, const std::string& fullCycleInfoTemplate,
                                         ctemplate::TemplateDictionary* section) {
    FillSectionInto(entry, fullCycleInfoTemplate, section);
}

void AllCyclesTemplateModel::FillSection(const CycleEntry& entry, const std::string& fullCycleInfoTemplate,
                                         CompactDictionary* section) {
    FillSectionInto(entry, fullCycleInfoTemplate, section);
}

// Written once for both dictionary types. The include gets its file name before FillEntry writes
// the entry's fields into it.
template <class Dictionary>
void AllCyclesTemplateModel::FillSectionInto(const CycleEntry& entry, const std::string& fullCycleInfoTemplate,
                                             Dictionary* section) {
    section->SetIntValue(kId, entry.Id());
    auto* include = section->AddIncludeDictionary(kFullCycleInfo);
    include->SetFilename(fullCycleInfoTemplate);
    FillEntry(entry, include);
}

void AllCyclesTemplateModel::FillEntry(const CycleEntry& entry, ctemplate::TemplateDictionary* include) {
    entryModel_.Fill(entry, include);
}

void AllCyclesTemplateModel::FillEntry(const CycleEntry& entry, CompactDictionary* include) {
    entryModel_.FillCompact(entry, include);
}
