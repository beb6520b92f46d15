#include "cycles/ChainRule.h"

#include "cycles/CycleEntry.h"

ChainRule::ChainRule(std::shared_ptr<AltruisticEntryMap> altruisticEntries)
    : altruisticEntries_(std::move(altruisticEntries)) {
    if (!altruisticEntries_) {
        return;
    }
    for (const auto& item : *altruisticEntries_) {
        if (item.first < 0) continue;
        const auto node = static_cast<std::size_t>(item.first);
        if (node >= isAltruist_.size()) isAltruist_.resize(node + 1, 0);
        isAltruist_[node] = 1;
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

bool ChainRule::Keeps(const CycleEntry& entry) const {
    int32_t node = -1;
    for (const int32_t p : entry.Participants()) {
        if (!IsAltruisticNode(p)) continue;
        if (node != -1) return false;
        node = p;
    }
    if (node == -1) {
        return !entry.AltruisticCycle();
    }
    const auto altruist = altruisticEntries_->find(node);
    return entry.AltruisticCycle() && altruist != altruisticEntries_->end() &&
           entry.AltruisticDonor() == altruist->second->donor;
}
