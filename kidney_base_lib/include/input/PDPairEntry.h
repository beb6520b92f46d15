#ifndef KIDNEY_PD_PAIR_ENTRY_H
#define KIDNEY_PD_PAIR_ENTRY_H

#include <map>
#include <memory>
#include <vector>

// One compatible arc of the pool: the donor `donor`, who gives on behalf of
// the patient `source`, can give to the patient `recipient`.
//
// Entries are shared: the parser's list, the id mapping and the exchange
// lists hold the same objects, and the id mapping rewrites their ids in
// place.  An entry holds external ids only between its creation and
// IdMapperManager::AddEntry; from then on it holds internal indices.
// -1 means "none" in every id space (the plain-text input has no donor ids).
class PDPairEntry {
public:
    PDPairEntry() = default;
    PDPairEntry(int source, int donor, int recipient, double score, int donorAge, bool altruistic)
        : source(source), recipient(recipient), donor(donor), donorAge(donorAge), score(score), altruistic(altruistic) {}
    virtual ~PDPairEntry() = default;

    // Same ids, age and flag, and scores equal within a relative 1e-8.
    bool Equals(const PDPairEntry& other) const;

    int source = -1;     // patient of the donor's own pair; an altruistic donor's own node
    int recipient = -1;  // patient who can receive the kidney
    int donor = -1;      // -1 when the input has no donor ids
    int donorAge = 0;    // years
    double score = 0.0;  // compatibility score
    bool altruistic = false;
};

using PDPairEntryPtr = std::shared_ptr<PDPairEntry>;
// Entries in the order they were made or filed.
using PDPairEntryList = std::vector<PDPairEntryPtr>;
// Altruistic donor's node (internal patient index) -> an arc of that donor.
// Ordered: its order is the order of the altruistic columns of every model.
using AltruisticEntryMap = std::map<int, PDPairEntryPtr>;

#endif
