#ifndef KIDNEY_EXCHANGE_LIST_H
#define KIDNEY_EXCHANGE_LIST_H

#include <cstdint>
#include <boost/bimap.hpp>
#include <boost/container/flat_map.hpp>
#include <boost/graph/adjacency_list.hpp>
#include <lemon/list_graph.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "input/PDPairEntry.h"

class ExchangeFilter;
class IdMapperManager;

// One patient's outgoing arcs: recipient -> the entries of that arc, one per
// donor of the patient who can give to the recipient, in filing order.
// Ascending by recipient.
using AdjacencyTable = boost::container::flat_map<int, PDPairEntryList>;
// The directed graph of the cycle enumeration: vertices numbered 0, 1, ...
// in the order added.
using SccGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;
// Participant id (left) <-> vertex number of an SccGraph (right).
using SccVertexMap = boost::bimap<int, int>;

// The compatibility graph of one run: the arcs filed by their source and
// their recipient, all ids internal patient indices.  An arc (source,
// recipient) holds one entry per donor of the source who can give to the
// recipient.  The entries are shared with the input; the list keeps no copy.
//
// Ids must be internal indices: dense from 0, so the tables are vectors
// indexed by id.  Every walk (sources, a source's arcs, the renumbering and
// the graphs built here) visits ids in ascending order, so the same input
// always gives the same numbering and the same answer.
//
// Invariants after a build: a source has a table exactly when it has an arc,
// an arc's list is never empty, and the participants are exactly the sources.
// A patient who only receives is no participant.  The highest score is never
// lowered, not even by removals and rebuilds.
class ExchangeList {
public:
    explicit ExchangeList(const PDPairEntryList& entries);
    explicit ExchangeList(const std::shared_ptr<PDPairEntryList>& entries);
    virtual ~ExchangeList() = default;
    ExchangeList(const ExchangeList&) = delete;
    ExchangeList& operator=(const ExchangeList&) = delete;

    // Donor age and score of an arc with a single donor; an arc with several
    // donors or none raises (use GetMatches where several are allowed).
    virtual int GetDonorAgeOfEntry(const PDPairEntry& entry) const;
    virtual int GetDonorAge(int source, int recipient) const;
    virtual double GetScoreOfEntry(const PDPairEntry& entry) const;
    virtual double GetScore(int source, int recipient) const;
    // The arc's entries themselves; raises when there is no such arc.
    virtual const PDPairEntryList& GetMatchesOfEntry(const PDPairEntry& entry) const;
    virtual const PDPairEntryList& GetMatches(int source, int recipient) const;
    // The source's table itself; raises (and logs) when it has none.
    virtual const AdjacencyTable& GetAdjacency(int source) const;
    virtual bool IsCompatibleEntry(const PDPairEntry& entry) const;
    virtual bool IsCompatible(int source, int recipient) const;
    // Removes from each entry's arc the first entry equal to it; an emptied
    // arc goes, an emptied table stays.
    virtual void RemoveEntries(const PDPairEntryList& entries);
    // Removes every arc into each id and each id's own table; see the filter.
    virtual void RemoveParticipants(const std::set<int>& ids);
    virtual int GetEntryCount() const { return entryCount_; }
    virtual int GetParticipantCount() const { return static_cast<int>(participants_.size()); }
    // True when the id has no table or an empty one.
    virtual bool HasNoMatches(int id) const;

    // Walk over every entry (sources, then their arcs, then the arcs'
    // entries); the empty pointer when the walk is over.  Start it with
    // ResetEntryIterator; valid until the tables change.
    virtual PDPairEntryPtr NextEntry();
    virtual void ResetEntryIterator();
    // Walk over every arc; nullptr when the walk is over.  Start it with
    // ResetMatchListIterator; valid until the tables change.
    virtual const PDPairEntryList* NextMatchList();
    virtual void ResetMatchListIterator();

    // The filter's Filter on this list, then Renumber when it says Changed.
    virtual void ApplyFilter(ExchangeFilter& filter, std::shared_ptr<IdMapperManager> manager);
    virtual const std::set<int>& GetParticipants() const { return participants_; }
    // Numbers patients and donors again from 0 over the filed entries, in
    // walk order (per entry: source, recipient, donor), rewriting them in
    // place, and rebuilds the tables.  The walks are not reset.  Raises
    // without a manager.
    virtual void Renumber(std::shared_ptr<IdMapperManager> manager);
    // For every id of the set (ascending): its recipients inside the set,
    // ascending.  An id without a table raises (and logs).
    virtual void FillAdjacency(const std::set<int>& ids, std::map<int, std::vector<int>>& adjacency) const;
    // Into an empty graph and map: one vertex per source whose id is at
    // least root (ascending ids get vertices 0, 1, ...) and one edge per arc
    // between two of them.  A recipient at least root that is no source
    // raises std::out_of_range; the filtered list has none.
    virtual void BuildSccGraph(SccGraph& graph, SccVertexMap& vertices, int root) const;
    // Whether the closed path p0 -> p1 -> ... -> p0 (distinct participants)
    // has an arc at every step and a choice of one entry per arc in which
    // no donor gives twice: whether its participants could exchange among
    // themselves.  Fewer than two participants never can.
    bool CanExchange(const int32_t* path, std::size_t length) const;
    // The graph of two-way exchanges: a node per source, an edge per pair
    // that can exchange (CanExchange), labelled (the id visited first, the
    // other).  With chain length 0 the altruistic donors' nodes are left
    // out.  A self-arc is no exchange and gives no edge, nor does a pair of
    // altruistic donors' nodes (ChainRule).
    virtual void BuildPairwiseGraph(lemon::ListGraph& graph, lemon::ListGraph::NodeMap<int>& nodeIds,
                                    lemon::ListGraph::EdgeMap<std::pair<int, int>>& edgeIds, int chainLength,
                                    std::shared_ptr<AltruisticEntryMap> altruisticEntries) const;
    virtual double GetMaxScore() const { return maxScore_; }
    // The lowest score, and the youngest and oldest donor age, of every
    // entry ever filed (as GetMaxScore; 0 when none was).
    double GetMinScore() const { return filed_ ? minScore_ : 0.0; }
    int GetMinDonorAge() const { return filed_ ? minDonorAge_ : 0; }
    int GetMaxDonorAge() const { return filed_ ? maxDonorAge_ : 0; }

    // Files the entries anew (the highest score is kept).
    void BuildDataStructures(const PDPairEntryList& entries);
    // The arc's single entry; raises for an arc with several donors or none.
    PDPairEntryPtr GetSingleEntry(int source, int recipient) const;
    // Every entry ever filed into the recipient by the last build, including
    // those whose arc has been removed since; empty for an unknown id.
    const PDPairEntryList& GetEntriesInto(int recipient) const;

private:
    bool HasTable(int id) const { return id >= 0 && static_cast<std::size_t>(id) < hasTable_.size() && hasTable_[id]; }
    const PDPairEntryList* FindArc(int source, int recipient) const;
    PDPairEntryList AllEntries() const;
    // One bit per ordered pair of ids, set while the arc holds an entry:
    // pricing asks for compatibilities billions of times.
    void SetCompatible(int source, int recipient, bool compatible);
    // Marks every source from which a donor also gives on behalf of another
    // source: only paths through such sources can have a donor give twice.
    void MarkSharedDonors(const PDPairEntryList& entries);

    // Indexed by source id; a table exists where hasTable is set.
    std::vector<AdjacencyTable> arcsBySource_;
    std::vector<char> hasTable_;
    // Indexed by recipient id; an id has a list when it is not empty.
    std::vector<PDPairEntryList> arcsByRecipient_;
    std::vector<uint64_t> compatible_;
    std::size_t compatibleStride_ = 0;  // ids per row of the bits
    // By source id: a donor of its arcs gives from another source too.  A
    // removal leaves the marks, which then only cost a closer look.
    std::vector<char> sharesDonor_;
    std::set<int> participants_;
    struct Cursor {
        std::size_t source = 0;
        std::size_t arc = 0;
        std::size_t entry = 0;
    };
    Cursor entryCursor_;
    Cursor matchListCursor_;
    double maxScore_ = -1.0;
    double minScore_ = 0.0;
    int minDonorAge_ = 0;
    int maxDonorAge_ = 0;
    bool filed_ = false;  // an entry was ever filed
    int entryCount_ = 0;
};

#endif
