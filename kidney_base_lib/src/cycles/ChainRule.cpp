/*
 * Decides which node paths and cycle entries are allowed, given altruistic donors. The constructor
 * records, for each non-negative altruistic node id, its donor id. Fits checks a path's length
 * against the cycle or chain limit, depending on how many altruistic nodes it holds. Keeps accepts
 * an entry only if its altruistic flag and donor agree with the nodes it visits.
 */
#include "cycles/ChainRule.h"

#include "cycles/CycleEntry.h"

ChainRule::ChainRule(std::shared_ptr<AltruisticEntryMap> altruisticEntries) {
    if (!altruisticEntries) {
        return;
    }
    for (const auto& item : *altruisticEntries) {
        // Negative ids cannot index the table and are skipped.
        if (item.first < 0) continue;
        const auto node = static_cast<std::size_t>(item.first);
        // The table grows to the largest id; gaps are filled with kNoAltruist.
        if (node >= altruistOfNode_.size()) altruistOfNode_.resize(node + 1, kNoAltruist);
        altruistOfNode_[node] = item.second ? item.second->donor : -1;
    }
}

std::size_t ChainRule::AltruisticNodes(const int32_t* path, std::size_t length) const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        count += IsAltruisticNode(path[i]) ? 1 : 0;
    }
    return count;
}

bool ChainRule::Fits(const int32_t* path, std::size_t length, int32_t maxCycle, int32_t chainLength) const {
    return Fits(AltruisticNodes(path, length), length, maxCycle, chainLength);
}

// Example with maxCycle 3 and chainLength 2: a plain path fits up to length 3. A path with one
// altruistic node fits up to length 3, which is chainLength + 1. Paths shorter than 2, or with two
// or more altruistic nodes, never fit. A limit of 0 or below forbids that kind of path.
bool ChainRule::Fits(std::size_t altruisticNodes, std::size_t length, int32_t maxCycle, int32_t chainLength) {
    if (length < 2) {
        return false;
    }
    switch (altruisticNodes) {
        case 0:
            return maxCycle > 0 && length <= static_cast<std::size_t>(maxCycle);
        case 1:
            return chainLength > 0 && length <= static_cast<std::size_t>(chainLength) + 1;
        default:
            return false;
    }
}

// A second altruistic node rejects the entry at once. With none, the entry must not be altruistic.
// With exactly one, the entry must be altruistic, and its AltruisticDonor must equal what
// AltruistOn gave.
bool ChainRule::Keeps(const CycleEntry& entry) const {
    int32_t altruist = kNoAltruist;
    for (const int32_t p : entry.Participants()) {
        const int32_t on = AltruistOn(p);
        if (on == kNoAltruist) continue;
        if (altruist != kNoAltruist) return false;
        altruist = on;
    }
    if (altruist == kNoAltruist) {
        return !entry.AltruisticCycle();
    }
    return entry.AltruisticCycle() && entry.AltruisticDonor() == altruist;
}
