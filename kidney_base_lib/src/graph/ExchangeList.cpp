/*
 * Indexes patient–donor entries as a directed graph over non-negative ids and answers the lookups,
 * edits and graph exports built on it. BuildDataStructures fills four views from one entry list:
 * per-source adjacency tables keyed by recipient, with each arc holding every entry between that
 * pair; per-recipient entry lists; a packed bit matrix of compatible pairs; and a flag for each
 * source whose donors also give from another source. RemoveEntries and RemoveParticipants edit the
 * tables and the bit matrix in place, while the per-recipient lists shrink only for removed
 * participants. Renumber compacts the ids through an IdMapperManager and rebuilds every view.
 */
#include "graph/ExchangeList.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "cycles/ChainRule.h"
#include "graph/ExchangeFilter.h"
#include "input/IdMapperManager.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

namespace {

std::string PairText(int source, int recipient) {
    return "(" + std::to_string(source) + "," + std::to_string(recipient) + ")";
}

}  // namespace

// The views are built first, so both cursors then start at source 0.
ExchangeList::ExchangeList(const PDPairEntryList& entries) {
    BuildDataStructures(entries);
    ResetEntryIterator();
    ResetMatchListIterator();
}

// A null pointer is treated as an empty entry list, which gives zero-sized views.
ExchangeList::ExchangeList(const std::shared_ptr<PDPairEntryList>& entries)
    : ExchangeList(entries ? *entries : PDPairEntryList()) {}

void ExchangeList::BuildDataStructures(const PDPairEntryList& entries) {
    KLOG(INFO) << "Building data structures....";
    // Starts at -1 so that an empty list gives size 0 below; every id is used directly as an
    // index, which is why negative ids are refused.
    int maxId = -1;
    for (const auto& entry : entries) {
        if (entry->source < 0 || entry->recipient < 0) {
            throw KidneyException("Cannot file the arc " + PairText(entry->source, entry->recipient) +
                                  ": participant ids must not be negative");
        }
        maxId = std::max({maxId, entry->source, entry->recipient});
    }
    // Memory follows the largest id, not the number of participants: ids 0, 3 and 999 give size
    // 1000.
    const std::size_t size = static_cast<std::size_t>(maxId + 1);
    arcsBySource_.assign(size, AdjacencyTable());
    hasTable_.assign(size, 0);
    arcsByRecipient_.assign(size, PDPairEntryList());
    participants_.clear();
    entryCount_ = 0;

    // Group the entries by source (a stable counting sort, so list order is
    // kept), then each source's entries by recipient.
    std::vector<std::size_t> start(size + 1, 0);
    // start[s + 1] first counts the entries of source s, and the prefix sums then make start[s]
    // the first slot of s. Example: sources 2, 0, 2 with size 3 give counts [0,1,0,2] and offsets
    // [0,1,1,3], so source 0 fills slot 0 and source 2 fills slots 1 and 2.
    for (const auto& entry : entries) {
        ++start[entry->source + 1];
    }
    for (std::size_t i = 0; i < size; ++i) {
        start[i + 1] += start[i];
    }
    // Points into the caller's list, which must stay alive until the tables below have copied the
    // shared pointers.
    std::vector<const PDPairEntryPtr*> bySource(entries.size());
    {
        // next[s] is the next free slot of source s; filling the slots in list order keeps the
        // sort stable.
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (const auto& entry : entries) {
            bySource[next[entry->source]++] = &entry;
            arcsByRecipient_[entry->recipient].push_back(entry);
            if (entry->score > maxScore_) {
                maxScore_ = entry->score;
            }
            // The first entry seeds the minimum score and both age bounds, and filed_ records that
            // this seeding has been done.
            if (!filed_) {
                minScore_ = entry->score;
                minDonorAge_ = maxDonorAge_ = entry->donorAge;
                filed_ = true;
            }
            minScore_ = std::min(minScore_, entry->score);
            minDonorAge_ = std::min(minDonorAge_, entry->donorAge);
            maxDonorAge_ = std::max(maxDonorAge_, entry->donorAge);
            ++entryCount_;
        }
    }
    for (std::size_t source = 0; source < size; ++source) {
        const auto first = bySource.begin() + static_cast<std::ptrdiff_t>(start[source]);
        const auto last = bySource.begin() + static_cast<std::ptrdiff_t>(start[source + 1]);
        if (first == last) {
            continue;
        }
        // Stable, so entries that share a recipient keep their list order inside the arc.
        std::stable_sort(first, last, [](const PDPairEntryPtr* a, const PDPairEntryPtr* b) {
            return (*a)->recipient < (*b)->recipient;
        });
        AdjacencyTable& table = arcsBySource_[source];
        for (auto it = first; it != last; ++it) {
            const int recipient = (**it)->recipient;
            // Recipients now come in ascending order, so equal ones are adjacent and a new arc
            // always belongs at the end, which the hint uses.
            if (table.empty() || (table.end() - 1)->first != recipient) {
                table.emplace_hint(table.end(), recipient, PDPairEntryList());
            }
            (table.end() - 1)->second.push_back(**it);
        }
        // Only sources with at least one entry get a table flag and join participants_; ids seen
        // only as recipients get neither.
        hasTable_[source] = 1;
        participants_.insert(participants_.end(), static_cast<int>(source));
    }
    // The bit for (source, recipient) is source * size + recipient, packed 64 to a word. With size
    // 10, (3, 7) is bit 37 of word 0 and (6, 5) is bit 1 of word 1.
    compatibleStride_ = size;
    compatible_.assign((size * size + 63) / 64, 0);
    for (std::size_t source = 0; source < size; ++source) {
        for (const auto& arc : arcsBySource_[source]) {
            if (!arc.second.empty()) SetCompatible(static_cast<int>(source), arc.first, true);
        }
    }
    MarkSharedDonors(entries);
    KLOG(INFO) << "Finished building data structures....";
}

// Returns null when the source has no table or no arc to the recipient. The list lives inside the
// adjacency table, so erasing arcs of that source or rebuilding can move it.
const PDPairEntryList* ExchangeList::FindArc(int source, int recipient) const {
    if (!HasTable(source)) {
        return nullptr;
    }
    const AdjacencyTable& table = arcsBySource_[source];
    auto it = table.find(recipient);
    return it == table.end() ? nullptr : &it->second;
}

// Flags every source that gives through a donor id also used from some other source; entries with
// a negative donor id are ignored.
void ExchangeList::MarkSharedDonors(const PDPairEntryList& entries) {
    sharesDonor_.assign(arcsBySource_.size(), 0);
    // A donor's first source, or -2 once it gives from a second one.
    std::unordered_map<int, int> sourceOfDonor;
    for (const auto& entry : entries) {
        if (entry->donor < 0) continue;
        const auto found = sourceOfDonor.emplace(entry->donor, entry->source);
        // -2 cannot be a real source, because negative ids were refused while building.
        if (!found.second && found.first->second != entry->source) found.first->second = -2;
    }
    for (const auto& entry : entries) {
        if (entry->donor >= 0 && sourceOfDonor[entry->donor] == -2) sharesDonor_[entry->source] = 1;
    }
}

// Treats path as a cycle of length ids. Each id must be compatible with the next, and the last
// with the first, and one entry per step must be choosable with no donor used twice. Paths shorter
// than 2 are refused.
bool ExchangeList::CanExchange(const int32_t* path, std::size_t length) const {
    if (length < 2) {
        return false;
    }
    bool shared = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (!IsCompatible(path[i], path[(i + 1) % length])) {
            return false;
        }
        shared = shared || sharesDonor_[static_cast<std::size_t>(path[i])] != 0;
    }
    if (!shared) {
        return true;  // the donors of different patients differ
    }
    // One donor per step, depth first, until a choice repeats no donor.  The
    // entries of one donor are one choice, and an entry without a donor id
    // (which repeats nothing) is as good as any; of more than `length`
    // donors of a step one stays clear of the donors of every other step, so
    // no step tries more: the search never walks the product of its steps'
    // entries.
    std::vector<int> donors;  // those chosen, step by step
    donors.reserve(length);
    // Recursive lambda over the steps: donors holds the choice for each earlier step, and tried
    // holds the donors that already failed at this step, so each is tried only once.
    auto choose = [&](auto& self, std::size_t step) -> bool {
        if (step == length) {
            return true;
        }
        std::vector<int> tried;
        // Every step passed IsCompatible above, and a compatibility bit is set only while its arc
        // has entries, so FindArc finds a list here.
        for (const auto& arc : *FindArc(path[step], path[(step + 1) % length])) {
            const int donor = arc->donor;
            if (donor >= 0 && (std::find(donors.begin(), donors.end(), donor) != donors.end() ||
                               std::find(tried.begin(), tried.end(), donor) != tried.end())) {
                continue;
            }
            donors.push_back(donor);
            const bool found = self(self, step + 1);
            donors.pop_back();
            if (found) {
                return true;
            }
            // An entry without a donor constrains no later step, so if it fails, every other
            // choice at this step fails too.
            if (donor < 0) {
                return false;
            }
            tried.push_back(donor);
            if (tried.size() == length) {
                return false;
            }
        }
        return false;
    };
    return choose(choose, 0);
}

// For arcs expected to hold exactly one entry. A missing or empty arc throws directly, while an
// arc with more than one entry is raised through KRAISE.
PDPairEntryPtr ExchangeList::GetSingleEntry(int source, int recipient) const {
    const PDPairEntryList* arc = FindArc(source, recipient);
    if (arc == nullptr || arc->empty()) {
        throw KidneyException("No details found when finding the donor/pair " + PairText(source, recipient));
    }
    if (arc->size() > 1) {
        KRAISE("(Patient,Donor) pair " + PairText(source, recipient) +
               " has more than one donor and it should only have one.");
    }
    return arc->front();
}

// The four score and age getters below all go through GetSingleEntry, so they throw on arcs with
// zero or several entries.
int ExchangeList::GetDonorAgeOfEntry(const PDPairEntry& entry) const {
    return GetDonorAge(entry.source, entry.recipient);
}

int ExchangeList::GetDonorAge(int source, int recipient) const { return GetSingleEntry(source, recipient)->donorAge; }

double ExchangeList::GetScoreOfEntry(const PDPairEntry& entry) const { return GetScore(entry.source, entry.recipient); }

double ExchangeList::GetScore(int source, int recipient) const { return GetSingleEntry(source, recipient)->score; }

const PDPairEntryList& ExchangeList::GetMatchesOfEntry(const PDPairEntry& entry) const {
    return GetMatches(entry.source, entry.recipient);
}

// Unlike GetSingleEntry, this returns an arc with any number of entries; only a missing arc
// throws.
const PDPairEntryList& ExchangeList::GetMatches(int source, int recipient) const {
    const PDPairEntryList* arc = FindArc(source, recipient);
    if (arc == nullptr) {
        throw KidneyException("No details found for the donor/pair " + PairText(source, recipient));
    }
    return *arc;
}

// Raises for ids without a table, such as ids never seen as a source or removed participants. A
// table emptied by RemoveEntries is still returned.
const AdjacencyTable& ExchangeList::GetAdjacency(int source) const {
    if (!HasTable(source)) {
        KRAISE("Patient " + std::to_string(source) + " has no compatible patients and should have been removed");
    }
    return arcsBySource_[source];
}

bool ExchangeList::IsCompatibleEntry(const PDPairEntry& entry) const {
    return IsCompatible(entry.source, entry.recipient);
}

// Ids outside 0 to stride - 1 are simply reported as incompatible, so callers need no range check
// of their own.
bool ExchangeList::IsCompatible(int source, int recipient) const {
    if (source < 0 || recipient < 0 || static_cast<std::size_t>(source) >= compatibleStride_ ||
        static_cast<std::size_t>(recipient) >= compatibleStride_) {
        return false;
    }
    const std::size_t bit = static_cast<std::size_t>(source) * compatibleStride_ + static_cast<std::size_t>(recipient);
    return (compatible_[bit / 64] >> (bit % 64)) & 1u;
}

// Does no bounds check: both ids must be below compatibleStride_.
void ExchangeList::SetCompatible(int source, int recipient, bool compatible) {
    const std::size_t bit = static_cast<std::size_t>(source) * compatibleStride_ + static_cast<std::size_t>(recipient);
    const uint64_t mask = uint64_t{1} << (bit % 64);
    if (compatible) {
        compatible_[bit / 64] |= mask;
    } else {
        compatible_[bit / 64] &= ~mask;
    }
}

// True for ids without a table, and also for sources whose table was emptied by RemoveEntries,
// since that keeps the table flag set.
bool ExchangeList::HasNoMatches(int id) const { return !HasTable(id) || arcsBySource_[id].empty(); }

// Returns a static empty list for out-of-range ids. These lists are filled only at build time and
// RemoveEntries never touches them, so they can hold entries whose arc is gone; check IsCompatible
// before relying on one.
const PDPairEntryList& ExchangeList::GetEntriesInto(int recipient) const {
    static const PDPairEntryList none;
    if (recipient < 0 || static_cast<std::size_t>(recipient) >= arcsByRecipient_.size()) {
        return none;
    }
    return arcsByRecipient_[recipient];
}

// Each given entry removes at most one filed entry that is equal by Equals, and given entries that
// are not filed are skipped. An arc that becomes empty is erased and its bit cleared, but the
// source keeps its table flag.
void ExchangeList::RemoveEntries(const PDPairEntryList& entries) {
    for (const auto& entry : entries) {
        if (!HasTable(entry->source)) {
            continue;
        }
        AdjacencyTable& table = arcsBySource_[entry->source];
        auto arc = table.find(entry->recipient);
        if (arc == table.end()) {
            continue;
        }
        PDPairEntryList& list = arc->second;
        auto equal = std::find_if(list.begin(), list.end(),
                                  [&entry](const PDPairEntryPtr& other) { return other->Equals(*entry); });
        if (equal == list.end()) {
            continue;
        }
        list.erase(equal);
        if (list.empty()) {
            table.erase(arc);
            SetCompatible(entry->source, entry->recipient, false);
        }
        --entryCount_;
    }
}

// Ids that are out of range or have no recorded incoming entries are skipped entirely, so they
// keep their outgoing arcs and their participant entry.
void ExchangeList::RemoveParticipants(const std::set<int>& ids) {
    // All arcs into the removed ids go in one pass over each source that has
    // such an arc, rather than one erase per arc.
    std::vector<char> removed(arcsByRecipient_.size(), 0);
    // Holds every source with an arc into a removed id; it is deduplicated below so each table is
    // rewritten once.
    std::vector<int> sources;
    for (int id : ids) {
        KLOG(DEBUG) << "Removing participant " << id;
        if (id < 0 || static_cast<std::size_t>(id) >= arcsByRecipient_.size() || arcsByRecipient_[id].empty()) {
            continue;
        }
        removed[id] = 1;
        for (const auto& entry : arcsByRecipient_[id]) {
            sources.push_back(entry->source);
        }
    }
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    for (int source : sources) {
        if (!HasTable(source)) {
            continue;
        }
        AdjacencyTable& table = arcsBySource_[source];
        // Works on the table's sorted underlying sequence. remove_if keeps the order, so the
        // sequence can be adopted back as ordered and unique without sorting it again.
        auto sequence = table.extract_sequence();
        for (const auto& arc : sequence) {
            if (removed[arc.first]) SetCompatible(source, arc.first, false);
        }
        const std::size_t before = sequence.size();
        sequence.erase(
            std::remove_if(sequence.begin(), sequence.end(),
                           [&removed](const AdjacencyTable::value_type& arc) { return removed[arc.first] != 0; }),
            sequence.end());
        const bool changed = sequence.size() != before;
        table.adopt_sequence(boost::container::ordered_unique_range, boost::move(sequence));
        if (changed && table.empty()) {
            hasTable_[source] = 0;  // the source stays a participant
        }
    }
    // Each removed id loses its outgoing arcs and bits, its participant entry and its incoming
    // list. Its entries in other recipients' lists stay.
    for (int id : ids) {
        if (id < 0 || static_cast<std::size_t>(id) >= removed.size() || !removed[id]) {
            continue;
        }
        if (HasTable(id)) {
            for (const auto& arc : arcsBySource_[id]) SetCompatible(id, arc.first, false);
            hasTable_[id] = 0;
            AdjacencyTable().swap(arcsBySource_[id]);
        }
        participants_.erase(id);
        PDPairEntryList().swap(arcsByRecipient_[id]);
    }
}

// The cursor keeps the source, the arc position and the entry position between calls, so each call
// resumes the walk in source-then-recipient order and returns null past the last source. Edits
// between calls change what the stored positions point at; ResetEntryIterator restarts the walk.
PDPairEntryPtr ExchangeList::NextEntry() {
    Cursor& c = entryCursor_;
    for (; c.source < arcsBySource_.size(); ++c.source, c.arc = 0, c.entry = 0) {
        if (!hasTable_[c.source]) {
            continue;
        }
        const AdjacencyTable& table = arcsBySource_[c.source];
        for (; c.arc < table.size(); ++c.arc, c.entry = 0) {
            const PDPairEntryList& list = table.nth(c.arc)->second;
            if (c.entry < list.size()) {
                return list[c.entry++];
            }
        }
    }
    return nullptr;
}

void ExchangeList::ResetEntryIterator() { entryCursor_ = Cursor(); }

// Works like NextEntry, but each call yields one arc's whole entry list.
const PDPairEntryList* ExchangeList::NextMatchList() {
    Cursor& c = matchListCursor_;
    for (; c.source < arcsBySource_.size(); ++c.source, c.arc = 0) {
        if (!hasTable_[c.source]) {
            continue;
        }
        const AdjacencyTable& table = arcsBySource_[c.source];
        if (c.arc < table.size()) {
            return &table.nth(c.arc++)->second;
        }
    }
    return nullptr;
}

void ExchangeList::ResetMatchListIterator() { matchListCursor_ = Cursor(); }

// The filter edits this list through its public methods. Ids are compacted only when the filter
// reports a change, and that needs a non-null manager.
void ExchangeList::ApplyFilter(ExchangeFilter& filter, std::shared_ptr<IdMapperManager> manager) {
    filter.Filter(*this);
    if (filter.Changed()) {
        Renumber(std::move(manager));
    }
}

// Entries come in ascending source order, then ascending recipient, then entry order within each
// arc.
PDPairEntryList ExchangeList::AllEntries() const {
    PDPairEntryList all;
    all.reserve(static_cast<std::size_t>(entryCount_ > 0 ? entryCount_ : 0));
    for (std::size_t source = 0; source < arcsBySource_.size(); ++source) {
        if (!hasTable_[source]) {
            continue;
        }
        for (const auto& arc : arcsBySource_[source]) {
            all.insert(all.end(), arc.second.begin(), arc.second.end());
        }
    }
    return all;
}

// The remaining entries are renumbered in place in AllEntries order, so the new ids are dense in
// order of first appearance, and then every view is rebuilt at the new size. The manager's mappers
// must describe the current ids, because RemapEntry first translates them back to external ids.
void ExchangeList::Renumber(std::shared_ptr<IdMapperManager> manager) {
    if (!manager) {
        throw KidneyException("An IdMapperManager is needed to renumber the exchange list");
    }
    PDPairEntryList remaining = AllEntries();
    manager->BeginRemap();
    for (const auto& entry : remaining) {
        manager->RemapEntry(entry);
    }
    manager->EndRemap();
    BuildDataStructures(remaining);
}

// For each id, lists in ascending order its recipients that are also in ids, replacing any earlier
// list for that id. An id without a table raises.
void ExchangeList::FillAdjacency(const std::set<int>& ids, std::map<int, std::vector<int>>& adjacency) const {
    std::vector<char> member(arcsBySource_.size(), 0);
    for (int id : ids) {
        if (id >= 0 && static_cast<std::size_t>(id) < member.size()) {
            member[id] = 1;
        }
    }
    for (int id : ids) {
        if (!HasTable(id)) {
            KRAISE("Cannot find adjacent entries for patient " + std::to_string(id));
        }
        std::vector<int>& recipients = adjacency[id];
        recipients.clear();
        for (const auto& arc : arcsBySource_[id]) {
            if (member[arc.first]) {
                recipients.push_back(arc.first);
            }
        }
    }
}

// Adds a vertex for each source with a table whose id is at least root, recording id to vertex in
// vertices. It then adds an edge for each arc between two such ids; arcs to ids below root are
// dropped. A recipient at or above root that has no table throws std::out_of_range.
void ExchangeList::BuildSccGraph(SccGraph& graph, SccVertexMap& vertices, int root) const {
    const std::size_t first = static_cast<std::size_t>(std::max(root, 0));
    std::vector<int> vertexOf(arcsBySource_.size(), -1);
    for (std::size_t source = first; source < arcsBySource_.size(); ++source) {
        if (hasTable_[source]) {
            const auto vertex = boost::add_vertex(graph);
            vertexOf[source] = static_cast<int>(vertex);
            vertices.insert(SccVertexMap::value_type(static_cast<int>(source), static_cast<int>(vertex)));
        }
    }
    for (std::size_t source = first; source < arcsBySource_.size(); ++source) {
        if (!hasTable_[source]) {
            continue;
        }
        for (const auto& arc : arcsBySource_[source]) {
            if (arc.first < root) {
                continue;
            }
            if (vertexOf[arc.first] < 0) {
                throw std::out_of_range("bimap<>: invalid key");
            }
            boost::add_edge(static_cast<SccGraph::vertex_descriptor>(vertexOf[source]),
                            static_cast<SccGraph::vertex_descriptor>(vertexOf[arc.first]), graph);
        }
    }
}

void ExchangeList::BuildPairwiseGraph(lemon::ListGraph& graph, lemon::ListGraph::NodeMap<int>& nodeIds,
                                      lemon::ListGraph::EdgeMap<std::pair<int, int>>& edgeIds, int chainLength,
                                      std::shared_ptr<AltruisticEntryMap> altruisticEntries) const {
    // Altruistic sources are left out only when chainLength is 0.
    auto leftOut = [&](int id) { return altruisticEntries && chainLength == 0 && altruisticEntries->count(id) != 0; };
    // Two altruistic donors' nodes, each given to by the other, make no
    // exchange: a chain holds one.
    const ChainRule chains(altruisticEntries);
    // Every source that is not left out gets a node; any other id gets one only when it appears in
    // an arc that passes the checks. nodeIds maps each node back to its id.
    std::vector<lemon::ListGraph::Node> nodeOf(arcsBySource_.size(), lemon::INVALID);
    auto nodeFor = [&](int id) {
        if (nodeOf[id] == lemon::INVALID) {
            nodeOf[id] = graph.addNode();
            nodeIds.set(nodeOf[id], id);
        }
        return nodeOf[id];
    };
    // Sources are visited in ascending order, so a two-way exchange gets its
    // edge when its first participant is visited and is passed over later.
    std::vector<char> visited(arcsBySource_.size(), 0);
    for (std::size_t s = 0; s < arcsBySource_.size(); ++s) {
        const int source = static_cast<int>(s);
        if (!hasTable_[s] || leftOut(source)) {
            continue;
        }
        const auto sourceNode = nodeFor(source);
        visited[s] = 1;
        for (const auto& arc : arcsBySource_[s]) {
            const int other = arc.first;
            const int32_t pair[2] = {source, other};
            // On a two-id path, CanExchange needs arcs in both directions and two distinct donors;
            // self-arcs are skipped. Example: if 1 and 4 give to each other, the edge is stored
            // while visiting 1 as (1, 4) and skipped while visiting 4, so edgeIds always holds the
            // lower id first.
            if (other == source || leftOut(other) || !chains.Keeps(pair, 2) || !CanExchange(pair, 2)) {
                continue;
            }
            const auto otherNode = nodeFor(other);
            if (visited[other]) {
                continue;
            }
            const auto edge = graph.addEdge(sourceNode, otherNode);
            edgeIds.set(edge, std::make_pair(source, other));
        }
    }
}
