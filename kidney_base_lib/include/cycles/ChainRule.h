#ifndef KIDNEY_CHAIN_RULE_H
#define KIDNEY_CHAIN_RULE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "input/PDPairEntry.h"

class CycleEntry;

// The shape of every chain, on every path that makes or accepts a column,
// as the full enumeration lists them: a chain begins at its altruistic
// donor's node, and every other participant on it is a patient whose donor
// gives in turn, so no second altruistic donor's node lies on it.  A cycle
// holds none.  (An altruistic donor's node has no donor but that altruistic
// donor, and no paired donor gives for it: the input refuses both, so the
// count of such nodes on a path decides.)
//
// An altruistic donor who names a patient as its source stands on that
// patient's node, and other donors may give to it; a path through that
// node and another altruistic donor's node is no exchange.
class ChainRule {
public:
    // altruisticEntries: the altruistic donors' nodes (keys) with an entry
    // of their donor; may be empty or null.
    explicit ChainRule(std::shared_ptr<AltruisticEntryMap> altruisticEntries);
    virtual ~ChainRule() = default;

    bool IsAltruisticNode(int32_t id) const { return AltruistOn(id) != kNoAltruist; }
    // How many of the path's participants are altruistic donors' nodes.
    std::size_t AltruisticNodes(const int32_t* path, std::size_t length) const;
    // Whether the closed path p0 -> p1 -> ... -> p0 keeps the rule: at most
    // one altruistic donor's node on it.
    bool Keeps(const int32_t* path, std::size_t length) const { return AltruisticNodes(path, length) <= 1; }
    // Whether the closed path (distinct participants) has the shape of a
    // column under the limits: at least two participants, and either a cycle
    // of at most maxCycle participants or a chain (one altruistic donor's
    // node) of at most chainLength + 1, none when chainLength is 0.
    bool Fits(const int32_t* path, std::size_t length, int32_t maxCycle, int32_t chainLength) const;
    bool Fits(const std::vector<int32_t>& path, int32_t maxCycle, int32_t chainLength) const {
        return Fits(path.data(), path.size(), maxCycle, chainLength);
    }
    // Fits for a path of that length holding that many altruistic donors'
    // nodes.
    static bool Fits(std::size_t altruisticNodes, std::size_t length, int32_t maxCycle, int32_t chainLength);
    // Whether a built entry keeps the rule: at most one altruistic donor's
    // node among its participants, and it is a chain exactly when it holds
    // one, whose donor is the chain's altruistic donor.
    bool Keeps(const CycleEntry& entry) const;

private:
    // Not -1, which is a donor id too ("none", in hand-made entries).
    static constexpr int32_t kNoAltruist = INT32_MIN;
    // The altruistic donor standing on the node, kNoAltruist for none.
    int32_t AltruistOn(int32_t id) const {
        return id >= 0 && static_cast<std::size_t>(id) < altruistOfNode_.size() ? altruistOfNode_[id] : kNoAltruist;
    }

    // By node: the altruistic donor whose node it is, or kNoAltruist.
    std::vector<int32_t> altruistOfNode_;
};

#endif
