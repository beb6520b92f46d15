#include "cycles/EmbeddedCycleCounter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cycles/CycleEntry.h"
#include "graph/ExchangeList.h"

EmbeddedCycleCounter::EmbeddedCycleCounter(std::shared_ptr<ExchangeList> exchangeList, int32_t maxCycleSize,
                                           std::shared_ptr<AltruisticEntryMap> altruisticNodes)
    : exchangeList_(std::move(exchangeList)),
      maxCycleSize_(maxCycleSize),
      altruisticNodes_(std::move(altruisticNodes)) {
    if (altruisticNodes_) {
        for (const auto& item : *altruisticNodes_) {
            if (item.first < 0) continue;
            if (static_cast<std::size_t>(item.first) >= isAltruist_.size()) isAltruist_.resize(item.first + 1, 0);
            isAltruist_[static_cast<std::size_t>(item.first)] = 1;
        }
    }
}

bool EmbeddedCycleCounter::CouldBeEntry(const std::vector<int32_t>& path) const {
    if (maxCycleSize_ <= 0 || static_cast<int32_t>(path.size()) <= maxCycleSize_) {
        return true;
    }
    for (int32_t member : path) {
        if (member >= 0 && static_cast<std::size_t>(member) < isAltruist_.size() && isAltruist_[member]) {
            return true;
        }
    }
    return false;
}

void EmbeddedCycleCounter::Count(const std::shared_ptr<CycleEntry>& entry) const {
    const ExchangeList& graph = *exchangeList_;
    const int32_t size = entry->Size();
    if (size <= 2) {
        return;
    }
    std::vector<int32_t>& members = members_;
    members.clear();
    entry->Participants().ToList(members);
    if (size == 3) {
        const int32_t x0 = members[0];
        const int32_t x1 = members[1];
        const int32_t x2 = members[2];
        if (graph.IsCompatible(x1, x0)) {
            entry->AddBackArc(x0, x1, -1);
            entry->CountEmbedded(2);
        }
        if (graph.IsCompatible(x2, x1)) {
            entry->AddBackArc(x1, x2, -1);
            entry->CountEmbedded(2);
        }
        if (graph.IsCompatible(x0, x2)) {
            entry->AddBackArc(x2, x0, -1);
            entry->CountEmbedded(2);
        }
        return;
    }
    std::sort(members.begin(), members.end());
    std::vector<int32_t>& path = path_;
    // Paths start at their smallest member and grow by larger members not on
    // them; a prefix without its arcs can never close, so it is not extended.
    auto extend = [&](auto& self) -> void {
        for (int32_t next : members) {
            if (next <= path.front() || std::find(path.begin(), path.end(), next) != path.end()) {
                continue;
            }
            if (!graph.IsCompatible(path.back(), next)) {
                continue;
            }
            path.push_back(next);
            if (graph.IsCompatible(next, path.front()) && CouldBeEntry(path)) {
                entry->CountEmbedded(static_cast<int32_t>(path.size()));
            }
            if (path.size() + 1 < members.size()) {
                self(self);
            }
            path.pop_back();
        }
    };
    for (int32_t first : members) {
        path.assign(1, first);
        extend(extend);
    }
}
