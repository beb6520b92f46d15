/*
 * Removes, until none remain, participants that some entry reaches but that have no outgoing arcs
 * left. A removal can leave the sources that gave to a removed participant with no arcs, so those
 * sources are checked and queued for the next round.
 */
#include "graph/IncompatiblePatientsFilter.h"

#include <algorithm>
#include <set>
#include <vector>

#include "graph/ExchangeList.h"

namespace {

// True when some arc still in the list ends at the id.
bool ReceivesFromRemainingArc(const ExchangeList& list, int id) {
    for (const auto& entry : list.GetEntriesInto(id)) {
        if (list.IsCompatible(entry->source, id)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void IncompatiblePatientsFilter::Filter(ExchangeList& list) {
    std::set<int> deadEnds;
    list.ResetEntryIterator();
    while (const auto entry = list.NextEntry()) {
        if (list.HasNoMatches(entry->recipient)) {
            deadEnds.insert(entry->recipient);
        }
    }
    while (!deadEnds.empty()) {
        // Collected before the removal, because RemoveParticipants clears the removed ids'
        // incoming lists.
        std::vector<int> touched;
        for (int id : deadEnds) {
            for (const auto& entry : list.GetEntriesInto(id)) {
                touched.push_back(entry->source);
            }
        }
        list.RemoveParticipants(deadEnds);
        deadEnds.clear();
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (int id : touched) {
            // A stale incoming entry does not count: only a source still reached by a live arc is
            // queued again.
            if (list.HasNoMatches(id) && ReceivesFromRemainingArc(list, id)) {
                deadEnds.insert(id);
            }
        }
    }
}
