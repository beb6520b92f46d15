#ifndef KIDNEY_SCC_HOLDER_H
#define KIDNEY_SCC_HOLDER_H

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

class ExchangeList;

// One strongly connected component handed out by CycleGraph: its smallest
// participant id and, for every member, its recipients inside the component
// in the exchange list's order.  Arcs from a participant to itself are left
// out.
class SCCHolder {
public:
    SCCHolder() = default;
    virtual ~SCCHolder() = default;
    SCCHolder(const SCCHolder&) = delete;
    SCCHolder& operator=(const SCCHolder&) = delete;

    // leastVertex becomes the smallest member; adjacency comes from
    // ExchangeList::FillAdjacency over the members.
    void Fill(const std::set<int32_t>& members, const ExchangeList& exchangeList);

    int32_t leastVertex = std::numeric_limits<int32_t>::max();
    std::map<int32_t, std::vector<int32_t>> adjacency;
};

#endif
