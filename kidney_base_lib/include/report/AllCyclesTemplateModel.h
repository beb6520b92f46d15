#ifndef KIDNEY_ALL_CYCLES_TEMPLATE_MODEL_H
#define KIDNEY_ALL_CYCLES_TEMPLATE_MODEL_H

#include <memory>
#include <string>

#include "report/CycleEntryTemplateModel.h"

namespace ctemplate {
class TemplateDictionary;
}

class AllCyclesList;
class CompactDictionary;
class CycleEntry;
class DisplayContext;

// Fills the dictionary of the template "all_cycles": one section ALL_CYCLES
// per entry of the list in GetCycle order (sizes ascending), with ID and the
// include FULL_CYCLE_INFO (template "full_cycle_info") filled by
// CycleEntryTemplateModel.
class AllCyclesTemplateModel {
public:
    explicit AllCyclesTemplateModel(std::shared_ptr<DisplayContext> displayContext);
    virtual ~AllCyclesTemplateModel() = default;

    // Nothing when the dictionary is absent.  Raises when "full_cycle_info"
    // is missing or broken and the list has an entry.
    virtual void Fill(const AllCyclesList& cycles, ctemplate::TemplateDictionary* dictionary);

    // One ALL_CYCLES instance: ID and the include FULL_CYCLE_INFO of the
    // given template file, filled from the entry.
    void FillSection(const CycleEntry& entry, const std::string& fullCycleInfoTemplate,
                     ctemplate::TemplateDictionary* section);
    void FillSection(const CycleEntry& entry, const std::string& fullCycleInfoTemplate, CompactDictionary* section);

private:
    void FillEntry(const CycleEntry& entry, ctemplate::TemplateDictionary* include);
    void FillEntry(const CycleEntry& entry, CompactDictionary* include);
    template <class Dictionary>
    void FillSectionInto(const CycleEntry& entry, const std::string& fullCycleInfoTemplate, Dictionary* section);

    std::shared_ptr<DisplayContext> displayContext_;
    // One for every entry, so that its memory is kept between entries.
    CycleEntryTemplateModel entryModel_;
};

#endif
