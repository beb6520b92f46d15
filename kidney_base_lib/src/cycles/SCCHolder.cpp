/*
 * Records one component's smallest vertex and its adjacency restricted to the component, with
 * self-loops removed.
 */
#include "cycles/SCCHolder.h"

#include <algorithm>

#include "graph/ExchangeList.h"

void SCCHolder::Fill(const std::set<int32_t>& members, const ExchangeList& exchangeList) {
    if (!members.empty()) {
        // A std::set is ordered, so begin() is the least member; an empty set leaves leastVertex
        // as it was.
        leastVertex = *members.begin();
    }
    std::set<int> ids(members.begin(), members.end());
    std::map<int, std::vector<int>> filled;
    exchangeList.FillAdjacency(ids, filled);
    for (auto& member : filled) {
        auto& recipients = member.second;
        recipients.erase(std::remove(recipients.begin(), recipients.end(), member.first), recipients.end());
        adjacency[member.first] = std::move(recipients);
    }
}
