#ifndef KIDNEY_CYCLE_ENTRY_TEMPLATE_MODEL_H
#define KIDNEY_CYCLE_ENTRY_TEMPLATE_MODEL_H

#include <memory>
#include <vector>

namespace ctemplate {
class TemplateDictionary;
}

class CompactDictionary;
class CycleEntry;
class DisplayContext;

// Fills the dictionary of the templates "full_cycle_info" and
// "basic_cycle_info" from one cycle or chain in internal ids:
//   ID, BACKARCS, WEIGHT (15 significant digits), A in section ALTRUISTIC
//   (chains only), ALTS with ALT per alternative, EMBEDDED with SIZE and IDS
//   (ID per embedded cycle) per size that has embedded cycles, and PAIRS, one
//   row per participant in exchange order (a chain from its altruistic
//   donor): P in section PATIENT (not on the altruistic donor's row), D, A in
//   section ALTRU (the altruistic donor's row), B in section BACK (the back
//   arc's id, cycles of more than two), TB (6 digits), DIF and S (17 digits)
//   of the transplant to the next row's patient.
// Patients and donors are written in external ids through the display
// context's id mapping, or unchanged where there is no mapping.
class CycleEntryTemplateModel {
public:
    explicit CycleEntryTemplateModel(std::shared_ptr<DisplayContext> displayContext);
    virtual ~CycleEntryTemplateModel() = default;

    // Nothing when the dictionary is absent.  An entry without participants
    // raises "CycleEntry appears to be unexpectedly empty" (and logs); the
    // errors of missing donors or weight parts pass through.
    virtual void Fill(const CycleEntry& entry, ctemplate::TemplateDictionary* dictionary);
    // The same into the dictionary a listing of many cycles reuses.
    void FillCompact(const CycleEntry& entry, CompactDictionary* dictionary);

private:
    template <class Dictionary>
    void FillInto(const CycleEntry& entry, Dictionary* dictionary);

    std::shared_ptr<DisplayContext> displayContext_;
    // The participants of the entry being filled, in exchange order; kept
    // between entries for its memory.
    std::vector<int> order_;
};

#endif
