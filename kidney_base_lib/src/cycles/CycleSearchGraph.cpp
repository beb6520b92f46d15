/*
 * Builds a compact arc index of an exchange list for cycle searches. Each participant's outgoing
 * arcs sit together in out_, bounded by outStart_, and the same arcs grouped by receiver sit in
 * in_, bounded by inStart_. For enumeration with up to 16384 ids, a bit matrix also answers HasArc
 * in constant time. Self arcs are set aside and arcs with no donor entries are dropped.
 * FirstComponent runs an iterative Tarjan search over participants from a root upward and returns
 * the least id of the first component with two or more members, reusing the order, low-link and
 * component arrays between calls.
 */
#include "cycles/CycleSearchGraph.h"

#include <algorithm>

#include "graph/ExchangeList.h"

namespace {
// Up to this many ids the arcs are also kept as a bit matrix (32 MB at most).
constexpr std::size_t kDenseArcIds = 16384;
}  // namespace

bool CycleSearchGraph::HasArc(int32_t from, int32_t to) const {
    const auto count = static_cast<std::size_t>(IdCount());
    // An id outside the table has no arcs, rather than indexing out of range.
    if (from < 0 || to < 0 || static_cast<std::size_t>(from) >= count || static_cast<std::size_t>(to) >= count) {
        return false;
    }
    if (!arcBits_.empty()) {
        // Row-major layout: the arc from*count+to, so with count 10 the arc 3->7 is bit 37 of word
        // 0.
        const std::size_t bit = static_cast<std::size_t>(from) * count + static_cast<std::size_t>(to);
        return (arcBits_[bit / 64] >> (bit % 64) & 1) != 0;
    }
    for (const Arc* arc = OutBegin(from); arc != OutEnd(from); ++arc) {
        if (arc->to == to) {
            return true;
        }
    }
    return false;
}

CycleSearchGraph::CycleSearchGraph(const ExchangeList& exchangeList, bool forEnumeration)
    : exchangeList_(exchangeList) {
    const std::set<int>& participants = exchangeList.GetParticipants();
    // The id space runs to one past the largest participant or receiver id, so every array indexes
    // directly by id. For example, participants {0,4} with an arc to 9 give 10 ids.
    int32_t idCount = participants.empty() ? 0 : *participants.rbegin() + 1;
    for (int id : participants) {
        if (!exchangeList.HasNoMatches(id)) {
            for (const auto& arc : exchangeList.GetAdjacency(id)) {
                idCount = std::max(idCount, arc.first + 1);
            }
        }
    }
    const auto count = static_cast<std::size_t>(idCount);
    isParticipant_.assign(count, 0);
    outStart_.assign(count + 1, 0);
    inStart_.assign(count + 1, 0);
    std::vector<std::size_t> inDegree(count, 0);
    for (int id : participants) {
        if (id < 0) {
            continue;
        }
        isParticipant_[static_cast<std::size_t>(id)] = 1;
        if (exchangeList.HasNoMatches(id)) {
            continue;
        }
        for (const auto& arc : exchangeList.GetAdjacency(id)) {
            if (arc.first == id) {
                selfArcs_.push_back(id);
            } else if (arc.first >= 0 && !arc.second.empty()) {
                // Counts arcs into each receiver with the same filters as the fill loop below, so
                // each receiver's slice of in_ is exactly sized.
                ++inDegree[static_cast<std::size_t>(arc.first)];
            }
        }
    }
    for (std::size_t id = 0; id < count; ++id) {
        // Prefix sums: receiver id's incoming arcs occupy in_[inStart_[id], inStart_[id+1]).
        inStart_[id + 1] = inStart_[id] + inDegree[id];
    }
    in_.resize(inStart_[count]);
    singles_.reserve(in_.size());  // never reallocated: the arcs point into it
    // One write cursor per receiver, starting at the beginning of its slice.
    std::vector<std::size_t> inFill(inStart_.begin(), inStart_.end() - 1);
    for (std::size_t id = 0; id < count; ++id) {
        // Set for every id, non-participants included, so their out ranges are empty.
        outStart_[id] = out_.size();
        if (!isParticipant_[id] || exchangeList.HasNoMatches(static_cast<int>(id))) {
            continue;
        }
        for (const auto& arc : exchangeList.GetAdjacency(static_cast<int>(id))) {
            if (arc.first == static_cast<int>(id) || arc.first < 0 || arc.second.empty()) {
                continue;
            }
            const PDPairEntry* single = nullptr;
            // Only an arc with exactly one donor entry gets a copied single entry; every other arc
            // keeps single null.
            if (forEnumeration && arc.second.size() == 1) {
                singles_.push_back(*arc.second.front());
                single = &singles_.back();
            }
            const auto index = static_cast<int32_t>(out_.size());
            // Both copies carry the index into out_. In the in_ copy, the to field holds the
            // giver, so an incoming arc can reach its outgoing twin.
            out_.push_back(Arc{arc.first, index, &arc.second, single});
            in_[inFill[static_cast<std::size_t>(arc.first)]++] =
                Arc{static_cast<int32_t>(id), index, &arc.second, single};
        }
    }
    outStart_[count] = out_.size();
    // The matrix takes count*count bits; above the cap, HasArc falls back to scanning the outgoing
    // arcs.
    if (forEnumeration && count <= kDenseArcIds) {
        arcBits_.assign((count * count + 63) / 64, 0);
        for (std::size_t id = 0; id < count; ++id) {
            for (std::size_t a = outStart_[id]; a < outStart_[id + 1]; ++a) {
                const std::size_t bit = id * count + static_cast<std::size_t>(out_[a].to);
                arcBits_[bit / 64] |= uint64_t{1} << (bit % 64);
            }
        }
    }

    // Tarjan state, sized once here and reset per FirstComponent call.
    order_.assign(count, -1);
    lowLink_.assign(count, 0);
    component_.assign(count, -1);
    onStack_.assign(count, 0);
}

int32_t CycleSearchGraph::FirstComponent(int32_t root, std::vector<int32_t>& members, bool& hasParticipants) {
    members.clear();
    hasParticipants = false;
    const int32_t count = IdCount();
    const int32_t from = std::max<int32_t>(root, 0);
    // Only entries from the root on are reset, because StrongConnect never enters ids below the
    // root; the min also covers a root beyond the id count.
    std::fill(order_.begin() + std::min(from, count), order_.end(), -1);
    std::fill(component_.begin() + std::min(from, count), component_.end(), -1);
    componentSize_.clear();
    counter_ = 0;
    // Components are closed in full by the search that reaches them first,
    // so searching from ascending ids finds the smallest id of a
    // non-trivial component without looking at the ids above it.
    for (int32_t id = from; id < count; ++id) {
        if (!isParticipant_[static_cast<std::size_t>(id)]) {
            continue;
        }
        hasParticipants = true;
        if (order_[static_cast<std::size_t>(id)] < 0) {
            StrongConnect(id, from);
        }
        const int32_t component = component_[static_cast<std::size_t>(id)];
        // A smaller member would already have returned in an earlier iteration, so id is the
        // component's least member and the scan from id finds every member in ascending order.
        if (componentSize_[static_cast<std::size_t>(component)] > 1) {
            for (int32_t other = id; other < count; ++other) {
                if (order_[static_cast<std::size_t>(other)] >= 0 &&
                    component_[static_cast<std::size_t>(other)] == component) {
                    members.push_back(other);
                }
            }
            return id;
        }
    }
    // Returns -1 when every component from the root on is a single vertex; hasParticipants tells
    // this apart from a range with no participants at all.
    return -1;
}

// Iterative Tarjan over the participants with ids at least root.
void CycleSearchGraph::StrongConnect(int32_t vertex, int32_t root) {
    auto visit = [&](int32_t v) {
        const auto index = static_cast<std::size_t>(v);
        // Low link starts at the discovery order and drops to the order of any reachable vertex
        // still on the stack.
        order_[index] = lowLink_[index] = counter_++;
        stack_.push_back(v);
        onStack_[index] = 1;
        frames_.push_back(Frame{v, OutBegin(v)});
    };
    visit(vertex);
    while (!frames_.empty()) {
        Frame& frame = frames_.back();
        const int32_t v = frame.vertex;
        const auto vi = static_cast<std::size_t>(v);
        if (frame.next != OutEnd(v)) {
            const int32_t w = (frame.next++)->to;
            // Arcs below the root or to non-participants are ignored, so every component holds
            // only participants with ids at least the root.
            if (w < root || !isParticipant_[static_cast<std::size_t>(w)]) {
                continue;
            }
            const auto wi = static_cast<std::size_t>(w);
            if (order_[wi] < 0) {
                visit(w);
            } else if (onStack_[wi]) {
                lowLink_[vi] = std::min(lowLink_[vi], order_[wi]);
            }
            continue;
        }
        // v is the root of a component: everything popped down to v, inclusive, forms one
        // component.
        if (lowLink_[vi] == order_[vi]) {
            const auto component = static_cast<int32_t>(componentSize_.size());
            int32_t size = 0;
            int32_t w;
            do {
                w = stack_.back();
                stack_.pop_back();
                onStack_[static_cast<std::size_t>(w)] = 0;
                component_[static_cast<std::size_t>(w)] = component;
                ++size;
            } while (w != v);
            componentSize_.push_back(size);
        }
        frames_.pop_back();
        if (!frames_.empty()) {
            const auto parent = static_cast<std::size_t>(frames_.back().vertex);
            // A finished child passes its low link up to its parent, as the recursive form does on
            // return.
            lowLink_[parent] = std::min(lowLink_[parent], lowLink_[vi]);
        }
    }
}
