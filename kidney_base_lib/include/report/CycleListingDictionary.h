#ifndef KIDNEY_CYCLE_LISTING_DICTIONARY_H
#define KIDNEY_CYCLE_LISTING_DICTIONARY_H

#include <ctemplate/template.h>

#include <exception>
#include <memory>
#include <string>

class AllCyclesList;
class DisplayContext;

// The dictionary of the template "all_cycles" for a list that may hold
// millions of cycles and chains.  It reads as AllCyclesTemplateModel::Fill
// would fill it (one ALL_CYCLES instance per entry in GetCycle order, sizes
// ascending), but each instance is filled only when the expansion reaches it
// and dropped when the next one is asked for: the listing costs one entry's
// dictionary and the text it renders to, not a dictionary per entry.
//
// The list must not change while the dictionary is expanded.  An error
// raised while an instance is filled ends the listing there (nothing is
// thrown through the template library); Failure answers it, and the caller
// discards the text and raises it.
class CycleListingDictionary : public ctemplate::TemplateDictionary {
public:
    // Checks the template "full_cycle_info" first when the list has an
    // entry (a missing or broken file raises here, as the eager fill does).
    CycleListingDictionary(std::shared_ptr<const AllCyclesList> cycles, std::shared_ptr<DisplayContext> displayContext);
    ~CycleListingDictionary();

    // The first error raised while an instance was filled; empty when none.
    std::exception_ptr Failure() const { return failure_; }

private:
    class Entries;
    class NoEntries;

    // What the template library asks while it expands.  Only ALL_CYCLES has
    // instances at this level; every other section is hidden, as it would be
    // in a dictionary that was never given it.
    bool IsHiddenSection(const ctemplate::TemplateString& name) const override;
    bool IsUnhiddenSection(const ctemplate::TemplateString& name) const override;
    ctemplate::TemplateDictionaryInterface::Iterator* CreateSectionIterator(
        const ctemplate::TemplateString& name) const override;

    std::shared_ptr<const AllCyclesList> cycles_;
    std::shared_ptr<DisplayContext> displayContext_;
    std::string fullCycleInfo_;
    int count_ = 0;
    mutable std::exception_ptr failure_;
};

#endif
