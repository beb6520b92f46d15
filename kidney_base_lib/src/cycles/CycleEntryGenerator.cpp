/*
 * Turns a closed path of participants into cycle entries. Each step of the path has a list of
 * donor entries, and ExpandPath and ExpandArcs try every combination in which no donor gives
 * twice. Each combination is weighed by summing TransplantWeight over the steps, the closing step
 * included, and is built into a CycleEntry through Build and Fill. When a path has several
 * combinations, they are collected in Choices, ordered by weight and linked as alternatives.
 * Stopped polls a deadline inside the loops; once it fires it stays set and ends the work.
 * CountChoices and CountShared count the same combinations up to a cap without building them, and
 * NamesColumn checks whether a key names one valid combination.
 */
#include "cycles/CycleEntryGenerator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "cycles/CycleEntry.h"
#include "graph/ExchangeList.h"
#include "input/WeightConfig.h"

namespace {

// One entry per step of a path, kept in place for paths of up to 16 steps
// (every path the limits allow in practice) and on the heap beyond.
class ChosenEntries {
public:
    explicit ChosenEntries(std::size_t length) {
        // Only longer paths allocate. The in-place array is left uninitialised, so callers write
        // every slot before they read it.
        if (length > kInPlace) spill_.resize(length);
    }
    // An empty spill_ means the length fit in place, length 0 included.
    const PDPairEntry** data() { return spill_.empty() ? inPlace_ : spill_.data(); }

private:
    static constexpr std::size_t kInPlace = 16;
    const PDPairEntry* inPlace_[kInPlace];
    std::vector<const PDPairEntry*> spill_;
};

// Whether the arc's donor already gives in the chosen arcs.  Donor -1 (an
// input without donor ids) is never a repeat.
bool DonorRepeats(const PDPairEntry* arc, const PDPairEntry* const* chosen, std::size_t count) {
    if (arc->donor < 0) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (chosen[i]->donor == arc->donor) {
            return true;
        }
    }
    return false;
}

// The age difference of two donors; 64 bits hold it for any two ages, and
// a double holds it exactly.
int64_t AgeDifference(const PDPairEntry& arc, const PDPairEntry& next) {
    return std::abs(static_cast<int64_t>(arc.donorAge) - static_cast<int64_t>(next.donorAge));
}

// Which of the arc's entries the one at index is, as CycleEntry::SetRepeat
// records it: 0 for the first entry of its donor, 1 + index for a match the
// input gives again.
int32_t RepeatAt(const PDPairEntryList& arc, std::size_t index) {
    // Compares only against earlier entries of the same list. Example: donors [7, 9, 7] give 0, 0
    // and 3, because index 2 repeats donor 7 and so records 1 + 2.
    const int donor = arc[index]->donor;
    for (std::size_t j = 0; j < index; ++j) {
        if (arc[j]->donor == donor) {
            return static_cast<int32_t>(1 + index);
        }
    }
    return 0;
}

// a * b, or cap when that is more (a and b at most cap).
std::size_t TimesUpTo(std::size_t a, std::size_t b, std::size_t cap) {
    // A zero factor gives zero even when the other factor is already at cap, and it keeps b out of
    // the division below.
    if (a == 0 || b == 0) {
        return 0;
    }
    // Dividing first avoids an overflowing product. With cap 100, b 4 and a 30, 30 > 100 / 4 = 25
    // gives 100; with a 20 it gives min(80, 100) = 80.
    return a > cap / b ? cap : std::min(a * b, cap);
}

// a + b, or cap when that is more (a and b at most cap).
std::size_t PlusUpTo(std::size_t a, std::size_t b, std::size_t cap) { return b > cap - a ? cap : a + b; }

}  // namespace

// A null weightConfig makes each of the five weight parameters fall back to a default-constructed
// WeightConfig, and the values are copied once here. chains_ is built from the already moved-in
// altruisticEntries_ member, so that member must be declared before chains_.
CycleEntryGenerator::CycleEntryGenerator(std::shared_ptr<WeightConfig> weightConfig,
                                         std::shared_ptr<AltruisticEntryMap> altruisticEntries)
    : weightConfig_(std::move(weightConfig)),
      altruisticEntries_(std::move(altruisticEntries)),
      chains_(altruisticEntries_),
      ageWeight_(weightConfig_ ? weightConfig_->ageWeight : WeightConfig().ageWeight),
      overallFactor_(weightConfig_ ? weightConfig_->overallFactor : WeightConfig().overallFactor),
      pointsUnder_(weightConfig_ ? weightConfig_->pointsForAgeDifferenceUnder
                                 : WeightConfig().pointsForAgeDifferenceUnder),
      maxAgeDiff_(weightConfig_ ? weightConfig_->maxAgeDiff : WeightConfig().maxAgeDiff),
      ageFormulaFactor_(weightConfig_ ? weightConfig_->ageFormulaFactor : WeightConfig().ageFormulaFactor) {}

// Weight of one step, given its entry and the next step's entry: overallFactor times (age points
// plus arc.score), plus an unscaled tie breaker (maxAgeDiff - d)^2 * ageFormulaFactor, where d is
// the donors' age difference. Example: ageWeight 3, pointsUnder 10, maxAgeDiff 50, factor 0.01,
// overall 1, score 5, ages 40 and 46. Then d 6 earns the 3 points, the spread of 44 gives 19.36,
// and the total is 27.36.
double CycleEntryGenerator::TransplantWeight(const PDPairEntry& arc, const PDPairEntry& nextArc) const {
    if (nextArc.altruistic) {
        return 0.0;  // the chain-closing transplant into the altruistic donor's node
    }
    const double d = static_cast<double>(AgeDifference(arc, nextArc));
    const double points = d <= pointsUnder_ ? ageWeight_ : 0.0;
    const double spread = maxAgeDiff_ - d;
    const double tieBreaker = spread * spread * ageFormulaFactor_;
    return overallFactor_ * (points + arc.score) + tieBreaker;
}

void CycleEntryGenerator::AddPairs(CycleEntry& entry, const PDPairEntryList& arcs) const {
    for (const auto& arc : arcs) {
        entry.AddPair(arc->source, arc->donor);
    }
}

// Stores the per-step parts for arcs that are already in a list, passing no repeat indices, so the
// entry gets no SetRepeat for any step.
void CycleEntryGenerator::SetWeightParts(const PDPairEntryList& arcs, CycleEntry& entry) const {
    std::vector<const PDPairEntry*> raw;
    raw.reserve(arcs.size());
    for (const auto& arc : arcs) {
        raw.push_back(arc.get());
    }
    StoreWeightParts(raw.data(), raw.size(), nullptr, entry);
}

// For each step i, writes the parts of its weight under the key (source of arc i, source of arc i
// + 1), and the last step wraps to arc 0. repeats, when given, runs parallel to arcs. Paths of 0
// or 1 arcs store nothing.
void CycleEntryGenerator::StoreWeightParts(const PDPairEntry* const* arcs, std::size_t length, const int32_t* repeats,
                                           CycleEntry& entry) const {
    if (length <= 1) {
        return;
    }
    const bool chain = entry.AltruisticCycle();
    for (std::size_t i = 0; i < length; ++i) {
        const PDPairEntry& arc = *arcs[i];
        // With 3 arcs the steps are 0→1, 1→2 and 2→0.
        const PDPairEntry& next = *arcs[i + 1 == length ? 0 : i + 1];
        const double d = static_cast<double>(AgeDifference(arc, next));
        double points = d <= pointsUnder_ ? ageWeight_ : 0.0;
        const double spread = maxAgeDiff_ - d;
        double tieBreaker = spread * spread * ageFormulaFactor_;
        // In an altruistic cycle, the step whose next entry is altruistic stores no age points and
        // no tie breaker; its score is still stored below.
        if (chain && next.altruistic) {
            points = 0.0;
            tieBreaker = 0.0;
        }
        entry.SetAgeDifferencePoints(arc.source, next.source, points);
        entry.SetTieBreaker(arc.source, next.source, tieBreaker);
        // The raw score, not scaled by overallFactor.
        entry.SetWeightBetween(arc.source, next.source, arc.score);
        // Zero marks the first entry of its donor, so only repeated matches are recorded.
        if (repeats != nullptr && repeats[i] != 0) {
            entry.SetRepeat(arc.source, next.source, repeats[i]);
        }
    }
}

// Copies the entries in the map's iteration order and links them as each other's alternatives
// through CycleEntry::MakeAlternatives, which also gets the deadline check. If the deadline hits
// while copying, an empty list is returned rather than a partial one.
std::shared_ptr<CycleList> CycleEntryGenerator::LinkAlternatives(const EntriesByWeight& entriesByWeight) const {
    std::vector<CycleEntry> entries;
    entries.reserve(entriesByWeight.size());
    for (const auto& entry : entriesByWeight) {
        if (Stopped()) {
            return std::make_shared<CycleList>();
        }
        entries.push_back(*entry.second);
    }
    return std::make_shared<CycleList>(CycleEntry::MakeAlternatives(std::move(entries), [this] { return Stopped(); }));
}

// Expands the closed path path[0] → path[1] → … → path[0]. Step i uses the matches from path[i] to
// the next node, and the last step returns to path[0]. Paths of fewer than two nodes yield an
// empty list. The match lists are held by pointer only while ExpandArcs runs.
std::shared_ptr<CycleList> CycleEntryGenerator::ExpandPath(const std::vector<int32_t>& path,
                                                           const ExchangeList& exchangeList) const {
    auto entries = std::make_shared<CycleList>();
    if (path.size() < 2) {
        return entries;
    }
    std::vector<const PDPairEntryList*> arcs(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        arcs[i] = &exchangeList.GetMatches(path[i], path[i + 1 == path.size() ? 0 : i + 1]);
    }
    ExpandArcs(path.data(), path.size(), arcs.data(), *entries);
    return entries;
}

// Builds one entry from arcs already chosen. Each step's repeat index comes from finding the
// chosen entry in its exchange-list match list; an entry that is not found keeps repeat 0.
std::shared_ptr<CycleEntry> CycleEntryGenerator::CreateEntry(const PDPairEntryList& chosenArcs,
                                                             const std::vector<int32_t>& path,
                                                             const ExchangeList& exchangeList, double weight) const {
    std::vector<const PDPairEntry*> raw;
    std::vector<int32_t> repeats(chosenArcs.size(), 0);
    raw.reserve(chosenArcs.size());
    for (std::size_t i = 0; i < chosenArcs.size(); ++i) {
        raw.push_back(chosenArcs[i].get());
        if (exchangeList.IsCompatibleEntry(*chosenArcs[i])) {
            const PDPairEntryList& arc = exchangeList.GetMatchesOfEntry(*chosenArcs[i]);
            for (std::size_t j = 0; j < arc.size(); ++j) {
                // Compares the shared pointers by identity, not by contents. The loop does not
                // stop at a match, so the last equal pointer wins.
                if (arc[j] == chosenArcs[i]) {
                    repeats[i] = RepeatAt(arc, j);
                }
            }
        }
    }
    return Build(path.data(), path.size(), raw.data(), raw.size(), weight, repeats.data());
}

// Allocates the entry and hands it to Fill, the same routine ExpandArc uses for entries held in
// Choices blocks.
std::shared_ptr<CycleEntry> CycleEntryGenerator::Build(const int32_t* path, std::size_t pathLength,
                                                       const PDPairEntry* const* arcs, std::size_t arcCount,
                                                       double weight, const int32_t* repeats) const {
    auto entry = std::make_shared<CycleEntry>();
    Fill(*entry, path, pathLength, arcs, arcCount, weight, repeats);
    return entry;
}

void CycleEntryGenerator::Fill(CycleEntry& entry, const int32_t* path, std::size_t pathLength,
                               const PDPairEntry* const* arcs, std::size_t arcCount, double weight,
                               const int32_t* repeats) const {
    for (std::size_t i = 0; i < arcCount; ++i) {
        entry.AddPair(arcs[i]->source, arcs[i]->donor);
    }
    // The entry is marked altruistic from the first path node that is an altruistic node and has
    // an entry in altruisticEntries_; any later ones are ignored.
    for (std::size_t i = 0; i < pathLength; ++i) {
        if (IsAltruisticNode(path[i])) {
            auto altruist = altruisticEntries_->find(path[i]);
            if (altruist != altruisticEntries_->end()) {
                entry.SetAltruistic(true);
                entry.SetAltruisticDonor(altruist->second->donor);
                break;
            }
        }
    }
    entry.SetWeight(weight);
    // Runs after the altruistic marking, because StoreWeightParts reads entry.AltruisticCycle() in
    // its condition for zeroing the age terms.
    StoreWeightParts(arcs, arcCount, repeats, entry);
}

// Expands one closed path whose step i has the matches *arcs[i]. One match per step goes straight
// to ExpandChoice. Otherwise a depth-first search fills Choices, and every valid choice is ordered
// by weight, linked and appended to out. If the deadline passes during the search, nothing from
// this path is appended.
void CycleEntryGenerator::ExpandArcs(const int32_t* path, std::size_t length, const PDPairEntryList* const* arcs,
                                     CycleList& out) const {
    if (length < 2 || timeUp_) {
        return;
    }
    bool single = true;
    for (std::size_t i = 0; i < length && single; ++i) {
        single = arcs[i]->size() == 1;
    }
    if (single) {
        // One donor per step: one entry, no alternatives to order or link.
        ChosenEntries chosenEntries(length);
        const PDPairEntry** chosen = chosenEntries.data();
        for (std::size_t i = 0; i < length; ++i) {
            chosen[i] = arcs[i]->front().get();
        }
        ExpandChoice(path, length, chosen, out);
        return;
    }
    Choices choices;
    std::vector<const PDPairEntry*> chosen;
    chosen.reserve(length);
    choices.repeats.reserve(length);
    // Step 0 needs no donor check because nothing is chosen yet. chosen and choices.repeats grow
    // and shrink together, so index i of each describes step i.
    for (std::size_t k = 0; k < arcs[0]->size() && !timeUp_; ++k) {
        chosen.push_back((*arcs[0])[k].get());
        choices.repeats.push_back(RepeatAt(*arcs[0], k));
        ExpandArc(1, path, length, arcs, chosen, 0.0, choices);
        choices.repeats.pop_back();
        chosen.pop_back();
    }
    if (timeUp_ || choices.byWeight.empty()) {
        return;
    }
    // Lightest first; equal weights in the order the choices were made.
    std::vector<CycleEntry> ordered;
    ordered.reserve(choices.byWeight.size());
    for (const auto& choice : choices.byWeight) {
        if (Stopped()) {
            return;
        }
        // Moves out of the blocks; the pointers in byWeight are not read after this loop.
        ordered.push_back(std::move(*choice.second));
    }
    CycleList linked = CycleEntry::MakeAlternatives(std::move(ordered), [this] { return Stopped(); });
    out.insert(out.end(), linked.begin(), linked.end());
}

// A full block is never grown; a new one is started instead. No block reallocates, so the entry
// addresses stored in byWeight stay valid. Capacities run 16, 32, 64 and so on, and stay at 65,536
// once reached.
CycleEntry& CycleEntryGenerator::Choices::Add() {
    // Blocks of 16 entries, twice as many each time, up to 65,536.
    if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
        std::vector<CycleEntry> block;
        block.reserve(blocks.empty() ? 16 : std::min<std::size_t>(2 * blocks.back().capacity(), 65536));
        blocks.push_back(std::move(block));
    }
    return blocks.back().emplace_back();
}

// Polls the deadline with deadlineSteps_ only until it first fires. After that timeUp_ stays true,
// so every later call, and every loop guarded by timeUp_, returns at once.
bool CycleEntryGenerator::Stopped() const {
    if (!timeUp_ && deadline_.Check(deadlineSteps_)) {
        timeUp_ = true;
    }
    return timeUp_;
}

// Emits one entry for a choice of one entry per step, or nothing if a donor gives in two steps.
// The weight sums consecutive steps and then the closing step; with three steps it is ((w01 + w12)
// + w20).
void CycleEntryGenerator::ExpandChoice(const int32_t* path, std::size_t length, const PDPairEntry* const* arcs,
                                       CycleList& out) const {
    for (std::size_t i = 1; i < length; ++i) {
        if (DonorRepeats(arcs[i], arcs, i)) {
            return;
        }
    }
    double weight = 0.0;
    for (std::size_t i = 0; i + 1 < length; ++i) {
        weight = weight + TransplantWeight(*arcs[i], *arcs[i + 1]);
    }
    weight = weight + TransplantWeight(*arcs[length - 1], *arcs[0]);
    out.push_back(Build(path, length, arcs, length, weight));
}

// Chooses the arc of step `position` (path[position] -> the next
// participant); the arc of the last step completes a choice.
void CycleEntryGenerator::ExpandArc(std::size_t position, const int32_t* path, std::size_t length,
                                    const PDPairEntryList* const* arcs, std::vector<const PDPairEntry*>& chosen,
                                    double accumulated, Choices& choices) const {
    // previous is the entry of step position - 1; accumulated already holds the weights of the
    // steps before it.
    const PDPairEntry* previous = chosen.back();
    const bool last = position + 1 == length;
    const PDPairEntryList& list = *arcs[position];
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (Stopped()) {
            return;
        }
        const PDPairEntry* arc = list[k].get();
        if (DonorRepeats(arc, chosen.data(), chosen.size())) {
            continue;
        }
        chosen.push_back(arc);
        choices.repeats.push_back(RepeatAt(list, k));
        if (last) {
            // Adds the last two steps in the same left-to-right order as ExpandChoice, so a choice
            // gets the same sum either way: (w01 + w12) + w20 for three steps.
            const double weight =
                (accumulated + TransplantWeight(*previous, *arc)) + TransplantWeight(*arc, *chosen.front());
            // The entry is placed in a block and indexed by weight before it is filled. Fill
            // receives repeats while it holds exactly length values.
            CycleEntry& entry = choices.Add();
            choices.byWeight.emplace(weight, &entry);
            Fill(entry, path, length, chosen.data(), length, weight, choices.repeats.data());
        } else {
            ExpandArc(position + 1, path, length, arcs, chosen, accumulated + TransplantWeight(*previous, *arc),
                      choices);
        }
        choices.repeats.pop_back();
        chosen.pop_back();
    }
}

// Counts the choices in which no donor gives twice, without building them, up to cap. Donors that
// appear in one step only cannot clash, so they are folded into others[step]. Only donors that
// appear in two or more steps are tracked one by one in byStep and explored by CountShared.
std::size_t CycleEntryGenerator::CountChoices(const PDPairEntryList* const* arcs, std::size_t length,
                                              std::size_t cap) const {
    if (length < 2 || cap == 0 || timeUp_) {
        return 0;
    }
    bool single = true;
    for (std::size_t i = 0; i < length && single; ++i) {
        single = arcs[i]->size() == 1;
    }
    if (single) {
        // One donor per step: one choice, unless a donor gives twice.
        for (std::size_t i = 1; i < length; ++i) {
            const int32_t donor = arcs[i]->front()->donor;
            // donor >= 0 skips the check for entries without donor ids, matching DonorRepeats.
            for (std::size_t j = 0; j < i && donor >= 0; ++j) {
                if (arcs[j]->front()->donor == donor) {
                    return 0;
                }
            }
        }
        return 1;
    }
    // The donors who give in two steps or more: each step's entries of
    // every other donor are one option, counted together.
    CountState& state = count_;
    state.givers.clear();
    for (std::size_t i = 0; i < length; ++i) {
        for (const auto& arc : *arcs[i]) {
            if (arc->donor >= 0) {
                state.givers.emplace_back(arc->donor, i);
            }
        }
    }
    // Sorting puts each donor's pairs together, ordered by step.
    std::sort(state.givers.begin(), state.givers.end());
    state.others.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        state.others[i] = arcs[i]->size();
    }
    state.byStep.clear();
    for (std::size_t first = 0, last = 0; first < state.givers.size(); first = last) {
        const int32_t donor = state.givers[first].first;
        last = first;
        while (last < state.givers.size() && state.givers[last].first == donor) {
            ++last;
        }
        if (state.givers[first].second == state.givers[last - 1].second) {
            continue;  // gives in one step only
        }
        for (std::size_t k = first; k < last;) {
            const std::size_t step = state.givers[k].second;
            std::size_t count = 0;
            for (; k < last && state.givers[k].second == step; ++k) {
                ++count;
            }
            // count is how many entries of this donor the step has; it can exceed 1 when the input
            // repeats a match.
            state.byStep.push_back({step, SharedDonor{donor, count}});
            state.others[step] -= count;
        }
    }
    if (state.byStep.empty()) {
        std::size_t product = 1;
        for (std::size_t i = 0; i < length; ++i) {
            // With no shared donors every combination is valid, so the result is the capped
            // product of the list sizes. Each size is capped first, so TimesUpTo's inputs stay at
            // most cap.
            product = TimesUpTo(product, std::min(arcs[i]->size(), cap), cap);
        }
        return product;
    }
    // stable_sort keeps the donor order within each step.
    std::stable_sort(state.byStep.begin(), state.byStep.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // firstShared[i] becomes the index of the first byStep entry whose step is at least i, or
    // byStep.size() past the end. Step i's shared donors are then [firstShared[i], firstShared[i +
    // 1]).
    state.firstShared.assign(length + 1, state.byStep.size());
    for (std::size_t k = state.byStep.size(); k-- > 0;) {
        state.firstShared[state.byStep[k].first] = k;
    }
    // The suffix minimum gives each step without a shared donor the next step's start.
    for (std::size_t i = length; i-- > 0;) {
        state.firstShared[i] = std::min(state.firstShared[i], state.firstShared[i + 1]);
    }
    state.chosen.clear();
    return CountShared(0, 1, cap);
}

// Counts the choices for steps from step onward, given weight ways to choose the earlier steps. A
// step takes either one of its others[step] entries, which never clash, or a shared donor not yet
// in state.chosen, weighted by that donor's count. Relies on the state CountChoices left in
// count_. Example: steps with donors {5, 8} and {5, 9}, 5 shared, others 1 and 1. 8 first gives 2
// (then 9 or 5); 5 first gives 1 (then 9); the total is 3.
std::size_t CycleEntryGenerator::CountShared(std::size_t step, std::size_t weight, std::size_t cap) const {
    CountState& state = count_;
    if (step == state.others.size()) {
        return weight;
    }
    std::size_t total = 0;
    if (state.others[step] > 0) {
        total = CountShared(step + 1, TimesUpTo(weight, std::min(state.others[step], cap), cap), cap);
    }
    // Stops adding branches once total reaches cap. If the deadline hits, it returns what was
    // counted so far.
    for (std::size_t k = state.firstShared[step]; k < state.firstShared[step + 1] && total < cap; ++k) {
        if (Stopped()) {
            break;
        }
        const SharedDonor& shared = state.byStep[k].second;
        if (std::find(state.chosen.begin(), state.chosen.end(), shared.donor) != state.chosen.end()) {
            continue;
        }
        state.chosen.push_back(shared.donor);
        total = PlusUpTo(total, CountShared(step + 1, TimesUpTo(weight, std::min(shared.count, cap), cap), cap), cap);
        state.chosen.pop_back();
    }
    return total;
}

// Checks whether pairs, holding size flattened (participant, key donor) pairs, names one valid
// choice. The participants must be distinct with the smallest first, the altruist count must pass
// ChainRule::Fits, and every step must be compatible. Each key must name an entry, and no donor
// may give twice.
bool CycleEntryGenerator::NamesColumn(const int32_t* pairs, std::size_t size, const ExchangeList& exchangeList,
                                      int32_t maxCycle, int32_t chainLength) const {
    if (size < 2) {
        return false;
    }
    std::size_t altruists = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const int32_t p = pairs[2 * i];
        // pairs[0] must be the smallest participant and appear once, so each cycle has a single
        // accepted rotation. The loop below checks only indices 1 to i - 1, because index 0 is
        // covered here.
        if (p < pairs[0] || (i > 0 && p == pairs[0])) {
            return false;
        }
        for (std::size_t j = 1; j < i; ++j) {
            if (pairs[2 * j] == p) {
                return false;
            }
        }
        altruists += chains_.IsAltruisticNode(p) ? 1 : 0;
    }
    if (!ChainRule::Fits(altruists, size, maxCycle, chainLength)) {
        return false;
    }
    ChosenEntries chosenEntries(size);
    const PDPairEntry** chosen = chosenEntries.data();
    for (std::size_t i = 0; i < size; ++i) {
        const int32_t p = pairs[2 * i];
        const int32_t next = pairs[2 * ((i + 1) % size)];
        if (!exchangeList.IsCompatible(p, next)) {
            return false;
        }
        const PDPairEntryList& arc = exchangeList.GetMatches(p, next);
        const int32_t keyDonor = pairs[2 * i + 1];
        std::size_t index = arc.size();
        // A key of -1 or more names a donor, and the first entry of that donor is taken. A key of
        // -2 or less names the index -2 - key, so -2 is index 0 and -5 is index 3.
        if (keyDonor >= -1) {
            for (std::size_t k = 0; k < arc.size() && index == arc.size(); ++k) {
                if (arc[k]->donor == keyDonor) {
                    index = k;
                }
            }
        } else if (static_cast<std::size_t>(-2 - static_cast<int64_t>(keyDonor)) < arc.size()) {
            index = static_cast<std::size_t>(-2 - static_cast<int64_t>(keyDonor));
            if (RepeatAt(arc, index) == 0) {
                return false;  // the first entry of its donor is named by the donor
            }
        }
        // A donor that is not in the list, or an index out of range, ends the check here.
        if (index == arc.size()) {
            return false;
        }
        chosen[i] = arc[index].get();
        if (DonorRepeats(chosen[i], chosen, i)) {
            return false;
        }
    }
    return true;
}
