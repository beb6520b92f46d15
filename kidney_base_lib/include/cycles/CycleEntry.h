#ifndef KIDNEY_CYCLE_ENTRY_H
#define KIDNEY_CYCLE_ENTRY_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "cycles/CycleList.h"
#include "cycles/EntrySet.h"

class DisplayContext;
class IdMapperManager;

// One candidate exchange: a cycle of pairs, or a chain stored as a cycle
// through its altruistic donor's node (the transplant into the node is a
// dummy of weight 0).  It holds the participants in path order (rotated to
// start at the smallest id), the donor who gives on behalf of each, the three
// weight parts of every transplant keyed by (giver, receiver) ("DIF" age
// difference points, "TB" tie-breaker, "S" score), the total weight, the back
// arcs and embedded smaller cycles among its participants, its alternatives
// (the same patients with other donors) and the id the enumeration gave it.
//
// Ids are internal indices until MapIds makes a copy in external ids.
//
// Millions of entries are alive at once in a large pool, so the per-entry
// maps are small arrays searched linearly: an entry has a handful of
// participants.  Lookups behave as the keyed maps they stand for; where a
// key is set twice the later value wins.
class CycleEntry {
public:
    // One transplant's weight parts, keyed by (giver, receiver).
    struct WeightParts {
        int32_t giver;
        int32_t receiver;
        double ageDifferencePoints;
        double tieBreaker;
        double weightBetween;
        uint8_t set;  // which of the three values were stored (bit per part)
        // Which of the arc's entries the transplant uses: 0 for the first
        // entry of its donor to the receiver; for a match the input gives
        // again (the same donor with another score or age), 1 + its place
        // in the arc's list.
        int32_t repeat;
    };
    struct BackArc {
        int32_t first;
        int32_t second;
        int32_t id;  // the two-cycle's entry id, or -1
    };
    // Size -> the embedded cycles of that size that were stored, ascending size.
    using EmbeddedLists = std::vector<std::pair<int32_t, CycleList>>;
    // Size -> the number of embedded cycles of that size that were counted, ascending size.
    using EmbeddedCounts = std::vector<std::pair<int32_t, int32_t>>;
    // Room for the participants, donors and transplants of a chain of three
    // (four participants with the altruistic donor's node) without allocating.
    static constexpr std::size_t kInlineParticipants = 4;
    using WeightPartsList = boost::container::small_vector<WeightParts, kInlineParticipants>;

    CycleEntry();
    // Member-wise: id, stored embedded cycles and the counting mode included;
    // alternatives and embedded cycles are the same shared entries.
    CycleEntry(const CycleEntry& other);
    CycleEntry(CycleEntry&& other) noexcept;
    CycleEntry& operator=(const CycleEntry& other);
    CycleEntry& operator=(CycleEntry&& other) noexcept;
    virtual ~CycleEntry();

    virtual void SetId(int32_t id) { id_ = id; }
    virtual int32_t Id() const { return id_; }
    // Adds the patient to the participants and records its donor (a later
    // donor replaces an earlier one).
    virtual void AddPair(int32_t patient, int32_t donor);
    virtual int32_t Size() const { return participants_.Size(); }
    virtual bool Contains(int32_t patient) const;
    // Raises (and logs) when the patient has no donor here.
    virtual int32_t GetDonorFor(int32_t patient) const;
    // The donors become a copy of the map; the participants do not change.
    virtual void SetDonorMap(const std::unordered_map<int32_t, int32_t>& donors);
    virtual void SetDonor(int32_t patient, int32_t donor);
    // The number of distinct first patients of the back arcs, or when there
    // are none the number of embedded cycles counted.
    virtual uint32_t BackArcCount() const;
    virtual void SetWeight(double weight) { weight_ = weight; }
    virtual double CycleWeight() const { return weight_; }
    // Whether (a, b) or (b, a) is a back arc.
    virtual bool BackArcExists(int32_t a, int32_t b) const;
    // The id under (a, b), else under (b, a), else -1.
    virtual int32_t BackArcId(int32_t a, int32_t b) const;
    virtual void AddBackArc(int32_t a, int32_t b, int32_t id);
    virtual void ClearBackArcs() { backArcs_.clear(); }
    // Stores an embedded cycle under its size.  An entry that holds no counts
    // when its first embedded cycle is stored counts every stored cycle from
    // then on; one that already holds counts keeps them unchanged.
    virtual void AddEmbeddedCycle(std::shared_ptr<CycleEntry> entry);
    // Whether embedded cycles of size n were counted.
    virtual bool ContainsEmbeddedNWays(int32_t n) const;
    virtual int32_t EmbeddedCount() const { return embeddedTotal_; }
    // 0 when none of size n were counted.
    virtual int32_t EmbeddedNCount(int32_t n) const;
    // The stored embedded cycles of size n; raises when none of that size
    // was stored, also when some were counted (ContainsEmbeddedNWays true).
    virtual const CycleList& GetEmbeddedNWays(int32_t n) const;
    // A copy of the stored lists.
    virtual EmbeddedLists EmbeddedCycles() const;
    // Counts one embedded cycle of size n.
    virtual void CountEmbedded(int32_t n);
    virtual void SetAgeDifferencePoints(int32_t a, int32_t b, double value);
    // The value under (a, b), else under (b, a); raises (and logs) otherwise.
    virtual double GetAgeDifferencePoints(int32_t a, int32_t b) const;
    virtual void SetTieBreaker(int32_t a, int32_t b, double value);
    virtual double GetTieBreaker(int32_t a, int32_t b) const;
    virtual void SetWeightBetween(int32_t a, int32_t b, double value);
    virtual double GetWeightBetween(int32_t a, int32_t b) const;
    virtual void SetAltruistic(bool altruistic) { altruistic_ = altruistic; }
    virtual bool AltruisticCycle() const { return altruistic_; }
    virtual void SetAltruisticDonor(int32_t donor) { altruisticDonor_ = donor; }
    virtual int32_t AltruisticDonor() const { return altruisticDonor_; }
    virtual const EntrySet& Participants() const { return participants_; }
    // This entry rendered by itself, in a dictionary named "cycle entry",
    // with the template "basic_cycle_info" when the context's displayFormat
    // is 1 (always, in a run) and "full_cycle_info" otherwise.
    virtual std::string FillTemplate(std::shared_ptr<DisplayContext> displayContext) const;
    virtual void AddAlternative(std::shared_ptr<CycleEntry> entry);
    // The other entries of the same path (lightest first), then those added
    // with AddAlternative.
    virtual CycleList GetAlternatives() const;

    // Makes the entries one group of donor alternatives, in the given order,
    // and returns shared pointers to them: each lists every other as an
    // alternative.  The group is held as one block that lives as long as any
    // of its entries is held, so alternatives that point at each other never
    // keep each other alive alone.  stop, when given, is asked before each
    // entry is linked; once it answers true the linking ends and nothing is
    // returned (the run's time is up).
    static CycleList MakeAlternatives(std::vector<CycleEntry> entries, const std::function<bool()>& stop = nullptr);

    // A new entry with the same participants, weight, donors, back arcs, chain
    // flag and donor, weight parts, embedded counts and alternatives; its id
    // is -1 and it stores no embedded cycles.
    std::shared_ptr<CycleEntry> Clone() const;
    // Same size, number of back-arc first patients, weight (relative 1e-7),
    // chain flag and donor, participants (a two-cycle as a set, otherwise the
    // same sequence up to rotation), every back arc of this entry present in
    // other and the same donors.  Not symmetric in the back arcs.
    bool Equals(const CycleEntry& other) const;
    // "[p(d),p(d),...]" for log records; a chain's altruistic donor reads
    // "*d*".  External ids when a manager is given, internal ids otherwise.
    std::string ToText(const std::shared_ptr<IdMapperManager>& manager) const;
    // A new entry in external ids.  Ids the manager does not know become -1
    // with a "WARNING" record; this entry does not change.
    std::shared_ptr<CycleEntry> MapIds(const std::shared_ptr<IdMapperManager>& manager) const;

    // All weight parts in the order they were first set (for the report).
    const WeightPartsList& AllWeightParts() const { return weightParts_; }
    const std::vector<BackArc>& BackArcs() const { return backArcs_; }
    // AddBackArc of each, in order.
    void AddBackArcs(const std::vector<BackArc>& arcs);
    // AddEmbeddedCycle of each, in order.
    void AddEmbeddedCycles(const CycleList& cycles);
    // A copy of the counts.
    EmbeddedCounts EmbeddedCountsBySize() const;
    // The donor of the patient, or -1 when there is none.
    int32_t FindDonor(int32_t patient) const;
    // Records which of the arc's entries the transplant from giver to
    // receiver uses (WeightParts::repeat); 0 is the default.
    void SetRepeat(int32_t giver, int32_t receiver, int32_t repeat);
    // What names the participant's transplant in a column's key: its
    // donor, or -1 - repeat (below -1, so no donor id) when the transplant
    // uses a repeated match.  Entries of one path that differ only in
    // repeated matches have different keys.
    int32_t KeyDonor(int32_t participant) const {
        return repeated_ ? RepeatedKeyDonor(participant) : FindDonor(participant);
    }

private:
    enum PartBit : uint8_t { DIF = 1, TB = 2, S = 4 };
    // The embedded cycles of one size: how many were counted (0 when none
    // was) and those stored (empty when none was).
    struct EmbeddedSize {
        int32_t size;
        int32_t count;
        CycleList cycles;
    };
    // The record of size n, made (in size order) when there is none.
    EmbeddedSize& EmbeddedOfSize(int32_t n);
    const EmbeddedSize* FindEmbedded(int32_t n) const;
    bool HasStoredEmbedded() const;
    // This entry's alternatives become those of other.
    void ShareAlternatives(const CycleEntry& other);
    WeightParts& PartsFor(int32_t a, int32_t b);
    const WeightParts* FindParts(int32_t a, int32_t b, uint8_t bit) const;
    double GetPart(int32_t a, int32_t b, uint8_t bit, const char* what) const;
    int32_t CountBackArcFirsts() const;
    int32_t RepeatedKeyDonor(int32_t participant) const;

    EntrySet participants_;
    boost::container::small_vector<std::pair<int32_t, int32_t>, kInlineParticipants> donors_;  // participant -> donor
    std::vector<BackArc> backArcs_;
    WeightPartsList weightParts_;
    double weight_ = -1.0;
    int32_t altruisticDonor_ = -1;
    int32_t id_ = -1;
    int32_t embeddedTotal_ = 0;
    bool altruistic_ = false;
    bool countOnAdd_ = false;  // once true, stays true
    bool repeated_ = false;    // a transplant uses a repeated match
    struct AlternativeLinks;
    std::unique_ptr<AlternativeLinks> alternatives_;  // none for an entry without alternatives
    // Ascending size; allocated only for an entry with embedded cycles, and
    // then (when they are added together) to the exact size.
    std::vector<EmbeddedSize> embedded_;
};

#endif
