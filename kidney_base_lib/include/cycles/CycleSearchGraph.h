#ifndef KIDNEY_CYCLE_SEARCH_GRAPH_H
#define KIDNEY_CYCLE_SEARCH_GRAPH_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/PDPairEntry.h"

class ExchangeList;

// A read-only copy of an exchange list's arcs in flat arrays, for the cycle
// searches: every participant's recipients in the list's own table order,
// each with the arc's entries (one per donor), and every participant's
// givers.  Built once per search instead of asking the list's tables for
// every step.  Arcs from a participant to itself are left out (a pair cannot
// exchange with itself) and listed in SelfArcs.
//
// The entries are the exchange list's own: the list must outlive this copy
// and not change meanwhile.
class CycleSearchGraph {
public:
    struct Arc {
        int32_t to;                      // recipient (for the in-arcs: the giver)
        int32_t outIndex;                // the arc's position among all out-arcs
        const PDPairEntryList* entries;  // the arc's entries, giver -> recipient
        // An arc with one donor: a copy of its entry kept beside the arcs, so
        // that a path's arcs are read without visiting the list's entries.
        const PDPairEntry* single;
    };

    // With forEnumeration the single-donor arcs are copied (Arc::single) and
    // the arc bit matrix is built; otherwise single is always nullptr and
    // HasArc searches the out-arcs.
    explicit CycleSearchGraph(const ExchangeList& exchangeList, bool forEnumeration = false);
    virtual ~CycleSearchGraph() = default;
    CycleSearchGraph(const CycleSearchGraph&) = delete;
    CycleSearchGraph& operator=(const CycleSearchGraph&) = delete;

    const ExchangeList& Source() const { return exchangeList_; }
    // Ids run from 0 to IdCount() - 1.
    int32_t IdCount() const { return static_cast<int32_t>(isParticipant_.size()); }
    bool IsParticipant(int32_t id) const { return isParticipant_[static_cast<std::size_t>(id)] != 0; }
    const Arc* OutBegin(int32_t id) const { return out_.data() + outStart_[static_cast<std::size_t>(id)]; }
    const Arc* OutEnd(int32_t id) const { return out_.data() + outStart_[static_cast<std::size_t>(id) + 1]; }
    const Arc* InBegin(int32_t id) const { return in_.data() + inStart_[static_cast<std::size_t>(id)]; }
    const Arc* InEnd(int32_t id) const { return in_.data() + inStart_[static_cast<std::size_t>(id) + 1]; }
    // The out-arc of an in-arc.
    const Arc& OutArc(const Arc& inArc) const { return out_[static_cast<std::size_t>(inArc.outIndex)]; }
    // Whether the arc exists (self-arcs never do).
    bool HasArc(int32_t from, int32_t to) const;
    // Participants with an arc to themselves, ascending.
    const std::vector<int32_t>& SelfArcs() const { return selfArcs_; }

    // The strongly connected components among the participants whose id is
    // at least root: the smallest id whose component has more than one
    // member, with that component's members ascending; -1 when there is no
    // such component.  hasParticipants tells whether any participant's id
    // is at least root.
    int32_t FirstComponent(int32_t root, std::vector<int32_t>& members, bool& hasParticipants);

private:
    void StrongConnect(int32_t vertex, int32_t root);

    const ExchangeList& exchangeList_;
    std::vector<char> isParticipant_;
    std::vector<std::size_t> outStart_;
    std::vector<Arc> out_;
    std::vector<std::size_t> inStart_;
    std::vector<Arc> in_;
    std::vector<PDPairEntry> singles_;
    std::vector<int32_t> selfArcs_;
    // One bit per ordered pair of ids while that stays small; beyond it the
    // out-arcs are searched.
    std::vector<uint64_t> arcBits_;

    // Tarjan's algorithm, scratch of FirstComponent.
    std::vector<int32_t> order_;  // discovery index, -1 when unvisited
    std::vector<int32_t> lowLink_;
    std::vector<int32_t> component_;  // component number, -1 while open
    std::vector<int32_t> componentSize_;
    std::vector<char> onStack_;
    std::vector<int32_t> stack_;
    struct Frame {
        int32_t vertex;
        const Arc* next;
    };
    std::vector<Frame> frames_;
    int32_t counter_ = 0;
};

#endif
