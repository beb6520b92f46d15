#ifndef KIDNEY_ALTRUISTIC_ENTRY_GENERATOR_H
#define KIDNEY_ALTRUISTIC_ENTRY_GENERATOR_H

#include <memory>

class InputData;

// Closes every possible chain: appends to the input's arcs one arc of score 0
// from every donor of every pair patient to every altruistic donor's node, so
// that a chain is a cycle through that node.  Altruistic donors' nodes get
// none of these arcs.  Run once, before the filtered exchange list is built.
class AltruisticEntryGenerator {
public:
    AltruisticEntryGenerator() = default;
    virtual ~AltruisticEntryGenerator() = default;
    AltruisticEntryGenerator(const AltruisticEntryGenerator&) = delete;
    AltruisticEntryGenerator& operator=(const AltruisticEntryGenerator&) = delete;

    // Order: patients ascending, their donors ascending, altruistic nodes
    // ascending.  Without altruistic donors nothing is read or added.  A pair
    // donor without a stored age raises; arcs appended before stay.
    void Generate(std::shared_ptr<InputData> input) const;
};

#endif
