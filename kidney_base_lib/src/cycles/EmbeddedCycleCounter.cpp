#include "cycles/EmbeddedCycleCounter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cycles/CycleEntry.h"
#include "graph/ExchangeList.h"

EmbeddedCycleCounter::EmbeddedCycleCounter(std::shared_ptr<ExchangeList> exchangeList, int32_t maxCycleSize,
                                           const std::shared_ptr<AltruisticEntryMap>& altruisticNodes)
    : exchangeList_(std::move(exchangeList)), rule_(exchangeList_, maxCycleSize, altruisticNodes) {}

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
        // Each transplant (giver, receiver) in path order; a back arc is
        // filed under the transplant it reverses.
        for (std::size_t i = 0; i < 3; ++i) {
            const int32_t pair[2] = {members[i], members[(i + 1) % 3]};
            if (graph.IsCompatible(pair[1], pair[0]) && rule_.Holds(pair, 2)) {
                entry->AddBackArc(pair[0], pair[1], -1);
                entry->CountEmbedded(2);
            }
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
            if (graph.IsCompatible(next, path.front()) && rule_.Holds(path)) {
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
