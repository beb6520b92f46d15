#ifndef KIDNEY_CYCLE_LISTING_DICTIONARY_H
#define KIDNEY_CYCLE_LISTING_DICTIONARY_H

#include <ctemplate/template.h>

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
// Expand renders a long listing on several threads: the entries are cut into
// blocks, each thread expands the whole template but fills and keeps only
// the instances of its own blocks (every other instance is empty and its
// text dropped), and the blocks are written in order as they are done, a
// few blocks ahead at most.  An instance's text depends on its own entry and
// on its place in the listing only, so the joined text is the text of one
// expansion, whatever the template does around and between the instances.
//
// The list must not change while the dictionary is expanded.
class CycleListingDictionary : public ctemplate::TemplateDictionary {
public:
    // Checks the template "full_cycle_info" first when the list has an
    // entry (a missing or broken file raises here, as the eager fill does).
    CycleListingDictionary(std::shared_ptr<const AllCyclesList> cycles, std::shared_ptr<DisplayContext> displayContext);
    ~CycleListingDictionary();

    // Expands the template file with this dictionary into emitter.  An error
    // raised while an instance is filled or its text kept ends the listing
    // there (nothing is thrown through the template library) and is raised
    // here once the expansion is over; on several threads, an error in any
    // of them (one that cannot start, the writer) stops the others and is
    // raised once they have all ended.  The emitter then holds part of the
    // text, which the caller discards.
    void Expand(const std::string& templateFile, ctemplate::ExpandEmitter& emitter) const;

    // How listings are rendered from now on: `threads` threads (0: as many
    // as the machine runs at once, at most 4; 1: on the caller's thread
    // only) and blocks of `blockEntries` entries.  A listing of one block
    // or less is rendered on the caller's thread.
    static void SetRendering(int threads, int blockEntries);

    // The steps at which a thread of a listing rendered on several threads
    // may fail: a thread starting, an entry filled, text kept while the
    // template is expanded, a block handed to the writer, a block written.
    enum class Step { Start, Fill, Keep, Hand, Write };
    // For tests: called at every step with the number of the thread (the
    // writer's is -1); what it throws is what a failure there throws.  Null:
    // none.  Set it only while no listing is rendered.
    using FaultHook = void (*)(Step step, int thread);
    static void SetFaultHook(FaultHook hook);

private:
    class Entries;
    class NoEntries;
    class Part;
    class Relay;

    // A copy that fills only the instances of `part` (its emitter drops the
    // text of the others).
    CycleListingDictionary(const CycleListingDictionary& whole, Part& part);
    // Expands the template file with a copy bound to `part`, on the calling
    // thread, through the given template cache (null: the process-wide
    // one); raises what the template library raises.
    void ExpandPart(const std::string& templateFile, Part& part, ctemplate::TemplateCache* cache = nullptr) const;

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
    // Null on the dictionary the caller made: it is never expanded itself.
    Part* part_ = nullptr;
};

#endif
