/*
 * Steps through the strongly connected components of an exchange list that hold two or more
 * participants, one per call, in order of their least id. It starts from a remembered root and, if
 * that root was not 0, wraps to id 0 once. NextMembers rebuilds its search graph whenever it gets
 * a different list. NextSCC turns each component's members into an adjacency map that keeps only
 * arcs between members.
 */
#include "cycles/CycleGraph.h"

#include "graph/ExchangeList.h"

bool CycleGraph::NextMembers(const ExchangeList& exchangeList, std::vector<int32_t>& members) {
    if (!graph_ || &graph_->Source() != &exchangeList) {
        graph_ = std::make_shared<CycleSearchGraph>(exchangeList);
    }
    members.clear();
    for (;;) {
        // Once wrapped, reaching the starting root again means every id has been covered, so the
        // search ends.
        if (wrapped_ && root_ >= startRoot_) {
            return false;
        }
        bool hasParticipants = false;
        const int32_t least = graph_->FirstComponent(root_, members, hasParticipants);
        // No participant has an id at or above the root, so the root moves on and nothing is
        // reported.
        if (!hasParticipants) {
            ++root_;
            return false;
        }
        if (least >= 0) {
            // The next call resumes just past this component's least id. For example, least id 5
            // sets the root to 6, and FirstComponent never returns this component again because
            // its least member lies below the root.
            root_ = least + 1;
            return true;
        }
        // No cycle is left among the ids from the root on.
        if (startRoot_ != 0 && !wrapped_) {
            root_ = 0;
            wrapped_ = true;
            continue;
        }
        ++root_;
        return false;
    }
}

std::shared_ptr<SCCHolder> CycleGraph::NextSCC(const ExchangeList& exchangeList) {
    std::vector<int32_t> members;
    if (!NextMembers(exchangeList, members)) {
        return nullptr;
    }
    // Membership by a flag per id; the recipients keep the list's order.
    std::vector<char> isMember(static_cast<std::size_t>(graph_->IdCount()), 0);
    for (int32_t id : members) {
        isMember[static_cast<std::size_t>(id)] = 1;
    }
    auto holder = std::make_shared<SCCHolder>();
    // FirstComponent gathers members in ascending order, so the front is the least id.
    holder->leastVertex = members.front();
    for (int32_t id : members) {
        std::vector<int32_t>& recipients = holder->adjacency[id];
        for (const auto* arc = graph_->OutBegin(id); arc != graph_->OutEnd(id); ++arc) {
            if (isMember[static_cast<std::size_t>(arc->to)]) {
                recipients.push_back(arc->to);
            }
        }
    }
    return holder;
}
