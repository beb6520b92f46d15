#ifndef KIDNEY_CYCLE_ENTRY_GENERATOR_H
#define KIDNEY_CYCLE_ENTRY_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "coin/Deadline.h"
#include "cycles/ChainRule.h"
#include "cycles/CycleList.h"
#include "input/PDPairEntry.h"

class CycleEntry;
class ExchangeList;
class WeightConfig;

// Turns closed paths into cycle entries with their weights.
//
// A transplant's weight, for its arc P and the next arc R of the closed path
// (R's donor gives on behalf of P's recipient), with d the age difference of
// the two donors:
//   DIF = age_weight when d <= points_for_age_difference_under, else 0
//   TB  = (max_age_diff - d)^2 * age_formula_factor
//   S   = P's score
//   weight = overall_factor * (DIF + S) + TB, and 0 into an altruistic
//   donor's node (R is then the altruistic donor's arc).
// An entry's weight is the sum over its transplants in path order from 0.0.
//
// A closed path of participants gives one entry per choice of donors along
// it, lightest first, each listing the others as its alternatives.  A choice
// that would have one donor give twice is no entry.  The first participant
// of the path that is an altruistic donor's node makes the entry a chain.
//
// One path stands for the product of its steps' entry counts, which
// parallel matches make as large as any number: every loop over the choices
// of one path (expanding, linking alternatives, counting) looks at the
// deadline now and then (SetDeadline).
//
// The altruistic donors' nodes are read once, by the constructor.
class CycleEntryGenerator {
public:
    using EntriesByWeight = std::multimap<double, std::shared_ptr<CycleEntry>>;

    CycleEntryGenerator(std::shared_ptr<WeightConfig> weightConfig,
                        std::shared_ptr<AltruisticEntryMap> altruisticEntries);
    virtual ~CycleEntryGenerator() = default;

    double TransplantWeight(const PDPairEntryPtr& arc, const PDPairEntryPtr& nextArc) const {
        return TransplantWeight(*arc, *nextArc);
    }
    double TransplantWeight(const PDPairEntry& arc, const PDPairEntry& nextArc) const;
    // AddPair(source, donor) of every arc, in order.
    void AddPairs(CycleEntry& entry, const PDPairEntryList& arcs) const;
    // The three parts of every transplant, under (giver, receiver).  A chain's
    // closing transplant stores DIF 0 and TB 0.  Paths of fewer than two arcs
    // store nothing.
    void SetWeightParts(const PDPairEntryList& arcs, CycleEntry& entry) const;
    // The entries in map order, each with every other as an alternative.
    // The list holds the linked entries, which are copies of those given
    // (see CycleEntry::MakeAlternatives); it is empty when the deadline
    // stopped the linking.
    std::shared_ptr<CycleList> LinkAlternatives(const EntriesByWeight& entriesByWeight) const;
    // All entries of the closed path p0 -> p1 -> ... -> p0 over the exchange
    // list's arcs, lightest first.  A path of fewer than two participants
    // gives none; a missing arc raises the exchange list's error.
    std::shared_ptr<CycleList> ExpandPath(const std::vector<int32_t>& path, const ExchangeList& exchangeList) const;
    // The entry of one choice of arcs (in path order) with its weight.
    std::shared_ptr<CycleEntry> CreateEntry(const PDPairEntryList& chosenArcs, const std::vector<int32_t>& path,
                                            const ExchangeList& exchangeList, double weight) const;

    // ExpandPath with the arcs of each step given: arcs[i] holds the entries
    // of path[i] -> path[i + 1] (the last step closes to path[0]).  Appends
    // the entries to out: all of them, or none when the deadline stopped the
    // expansion (TimeUp).
    void ExpandArcs(const int32_t* path, std::size_t length, const PDPairEntryList* const* arcs, CycleList& out) const;
    // The entry of one given choice of arcs (arcs[i]: path[i] -> the next
    // participant), appended to out unless it uses a donor twice.
    void ExpandChoice(const int32_t* path, std::size_t length, const PDPairEntry* const* arcs, CycleList& out) const;

    // How many entries ExpandArcs would append for those arcs (the choices
    // of one arc per step that use no donor twice), or cap when that is
    // more.  Only a donor who gives in two steps can give twice: the entries
    // of every other donor of a step (and those without a donor id) are
    // counted together, so a path without such a donor counts the product
    // of its steps' entry counts, and the choices of the others are walked
    // one donor at a time, up to cap.  A count the deadline stopped is what
    // it had reached (TimeUp).
    std::size_t CountChoices(const PDPairEntryList* const* arcs, std::size_t length, std::size_t cap = SIZE_MAX) const;

    // When the run's time is up.  The loops over one path's choices look at
    // it every Deadline::kStepsBetweenLooks steps; once they have seen it
    // expired, the call stops and so does every later expansion, count and
    // linking of this generator (TimeUp).  None by default.
    void SetDeadline(Deadline deadline) { deadline_ = deadline; }
    // Whether a loop of this generator stopped at the deadline.
    bool TimeUp() const { return timeUp_; }

    // Whether the column key (participant, key donor, ... in stored order,
    // CycleEntry::KeyDonor) names an entry the enumeration lists under those
    // limits: distinct participants starting at the smallest, an arc for
    // every step with the key donor one of its entries, no donor giving
    // twice, and the shape of a column (ChainRule::Fits: a cycle of at most
    // maxCycle participants or a chain through one altruistic donor's node
    // of at most chainLength + 1).
    bool NamesColumn(const int32_t* pairs, std::size_t size, const ExchangeList& exchangeList, int32_t maxCycle,
                     int32_t chainLength) const;

    bool IsAltruisticNode(int32_t id) const { return chains_.IsAltruisticNode(id); }
    // The rule every chain keeps, over the same altruistic donors.
    const ChainRule& Chains() const { return chains_; }

private:
    // repeats[i]: which of its arc's entries arcs[i] is (CycleEntry::SetRepeat);
    // null when every arc is the first entry of its donor.
    std::shared_ptr<CycleEntry> Build(const int32_t* path, std::size_t pathLength, const PDPairEntry* const* arcs,
                                      std::size_t arcCount, double weight, const int32_t* repeats = nullptr) const;
    void Fill(CycleEntry& entry, const int32_t* path, std::size_t pathLength, const PDPairEntry* const* arcs,
              std::size_t arcCount, double weight, const int32_t* repeats = nullptr) const;
    // The choices made so far: the entries, and the entries by weight; the
    // repeats of the arcs being chosen.  The entries stay where they were
    // made (blocks, each filled to the capacity it was given), so that no
    // growth of their storage moves them all at once, in one step the
    // deadline could not interrupt.
    struct Choices {
        std::vector<std::vector<CycleEntry>> blocks;
        std::multimap<double, CycleEntry*> byWeight;
        std::vector<int32_t> repeats;
        // A new entry after the others.
        CycleEntry& Add();
    };
    void ExpandArc(std::size_t position, const int32_t* path, std::size_t length, const PDPairEntryList* const* arcs,
                   std::vector<const PDPairEntry*>& chosen, double accumulated, Choices& choices) const;
    void StoreWeightParts(const PDPairEntry* const* arcs, std::size_t length, const int32_t* repeats,
                          CycleEntry& entry) const;
    // One step of a loop over choices: true when the deadline stops it.
    bool Stopped() const;
    // The choices of a path with donors who give in two steps, from step
    // on, each weighing the product of its options' counts starting from
    // weight; the sum up to cap.
    std::size_t CountShared(std::size_t step, std::size_t weight, std::size_t cap) const;
    // A donor who gives in two steps or more, and how many entries of one
    // step are that donor's.
    struct SharedDonor {
        int32_t donor;
        std::size_t count;
    };
    // What a count with shared donors works on, kept between calls.
    struct CountState {
        std::vector<std::pair<int32_t, std::size_t>> givers;  // (donor, step) of every entry with a donor id
        std::vector<std::pair<std::size_t, SharedDonor>> byStep;
        std::vector<std::size_t> others;       // per step: entries of no shared donor
        std::vector<std::size_t> firstShared;  // per step: its range of byStep (one more)
        std::vector<int32_t> chosen;           // the shared donors chosen so far
    };

    std::shared_ptr<WeightConfig> weightConfig_;
    std::shared_ptr<AltruisticEntryMap> altruisticEntries_;
    ChainRule chains_;
    // The weight parameters, copied out of the configuration.
    double ageWeight_;
    double overallFactor_;
    double pointsUnder_;
    double maxAgeDiff_;
    double ageFormulaFactor_;
    Deadline deadline_;
    mutable std::uint32_t deadlineSteps_ = 0;
    mutable bool timeUp_ = false;
    mutable CountState count_;
};

#endif
