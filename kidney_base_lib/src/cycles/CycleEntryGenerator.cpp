#include "cycles/CycleEntryGenerator.h"

#include <cstdint>
#include <cstdlib>

#include "cycles/CycleEntry.h"
#include "graph/ExchangeList.h"
#include "input/WeightConfig.h"

namespace {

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

}  // namespace

CycleEntryGenerator::CycleEntryGenerator(std::shared_ptr<WeightConfig> weightConfig,
                                         std::shared_ptr<AltruisticEntryMap> altruisticEntries)
    : weightConfig_(std::move(weightConfig)),
      altruisticEntries_(std::move(altruisticEntries)),
      ageWeight_(weightConfig_ ? weightConfig_->ageWeight : WeightConfig().ageWeight),
      overallFactor_(weightConfig_ ? weightConfig_->overallFactor : WeightConfig().overallFactor),
      pointsUnder_(weightConfig_ ? weightConfig_->pointsForAgeDifferenceUnder
                                 : WeightConfig().pointsForAgeDifferenceUnder),
      maxAgeDiff_(weightConfig_ ? weightConfig_->maxAgeDiff : WeightConfig().maxAgeDiff),
      ageFormulaFactor_(weightConfig_ ? weightConfig_->ageFormulaFactor : WeightConfig().ageFormulaFactor) {
    if (altruisticEntries_) {
        for (const auto& altruist : *altruisticEntries_) {
            if (altruist.first >= 0) {
                const auto index = static_cast<std::size_t>(altruist.first);
                if (index >= altruisticNode_.size()) {
                    altruisticNode_.resize(index + 1, false);
                }
                altruisticNode_[index] = true;
            }
        }
    }
}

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

void CycleEntryGenerator::SetWeightParts(const PDPairEntryList& arcs, CycleEntry& entry) const {
    std::vector<const PDPairEntry*> raw;
    raw.reserve(arcs.size());
    for (const auto& arc : arcs) {
        raw.push_back(arc.get());
    }
    StoreWeightParts(raw.data(), raw.size(), entry);
}

void CycleEntryGenerator::StoreWeightParts(const PDPairEntry* const* arcs, std::size_t length,
                                           CycleEntry& entry) const {
    if (length <= 1) {
        return;
    }
    const bool chain = entry.AltruisticCycle();
    for (std::size_t i = 0; i < length; ++i) {
        const PDPairEntry& arc = *arcs[i];
        const PDPairEntry& next = *arcs[i + 1 == length ? 0 : i + 1];
        const double d = static_cast<double>(AgeDifference(arc, next));
        double points = d <= pointsUnder_ ? ageWeight_ : 0.0;
        const double spread = maxAgeDiff_ - d;
        double tieBreaker = spread * spread * ageFormulaFactor_;
        if (chain && next.altruistic) {
            points = 0.0;
            tieBreaker = 0.0;
        }
        entry.SetAgeDifferencePoints(arc.source, next.source, points);
        entry.SetTieBreaker(arc.source, next.source, tieBreaker);
        entry.SetWeightBetween(arc.source, next.source, arc.score);
    }
}

std::shared_ptr<CycleList> CycleEntryGenerator::LinkAlternatives(const EntriesByWeight& entriesByWeight) const {
    std::vector<CycleEntry> entries;
    entries.reserve(entriesByWeight.size());
    for (const auto& entry : entriesByWeight) {
        entries.push_back(*entry.second);
    }
    return std::make_shared<CycleList>(CycleEntry::MakeAlternatives(std::move(entries)));
}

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

std::shared_ptr<CycleEntry> CycleEntryGenerator::CreateEntry(const PDPairEntryList& chosenArcs,
                                                             const std::vector<int32_t>& path,
                                                             const ExchangeList& /*exchangeList*/,
                                                             double weight) const {
    std::vector<const PDPairEntry*> raw;
    raw.reserve(chosenArcs.size());
    for (const auto& arc : chosenArcs) {
        raw.push_back(arc.get());
    }
    return Build(path.data(), path.size(), raw.data(), raw.size(), weight);
}

std::shared_ptr<CycleEntry> CycleEntryGenerator::Build(const int32_t* path, std::size_t pathLength,
                                                       const PDPairEntry* const* arcs, std::size_t arcCount,
                                                       double weight) const {
    auto entry = std::make_shared<CycleEntry>();
    Fill(*entry, path, pathLength, arcs, arcCount, weight);
    return entry;
}

void CycleEntryGenerator::Fill(CycleEntry& entry, const int32_t* path, std::size_t pathLength,
                               const PDPairEntry* const* arcs, std::size_t arcCount, double weight) const {
    for (std::size_t i = 0; i < arcCount; ++i) {
        entry.AddPair(arcs[i]->source, arcs[i]->donor);
    }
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
    StoreWeightParts(arcs, arcCount, entry);
}

void CycleEntryGenerator::ExpandArcs(const int32_t* path, std::size_t length, const PDPairEntryList* const* arcs,
                                     CycleList& out) const {
    if (length < 2) {
        return;
    }
    bool single = true;
    for (std::size_t i = 0; i < length && single; ++i) {
        single = arcs[i]->size() == 1;
    }
    if (single) {
        // One donor per step: one entry, no alternatives to order or link.
        const PDPairEntry* inPlace[16];
        std::vector<const PDPairEntry*> spill;
        const PDPairEntry** chosen = inPlace;
        if (length > 16) {
            spill.resize(length);
            chosen = spill.data();
        }
        for (std::size_t i = 0; i < length; ++i) {
            chosen[i] = arcs[i]->front().get();
        }
        ExpandChoice(path, length, chosen, out);
        return;
    }
    Choices choices;
    std::vector<const PDPairEntry*> chosen;
    chosen.reserve(length);
    for (const auto& first : *arcs[0]) {
        chosen.push_back(first.get());
        ExpandArc(1, path, length, arcs, chosen, 0.0, choices);
        chosen.pop_back();
    }
    if (choices.entries.empty()) {
        return;
    }
    // Lightest first; equal weights in the order the choices were made.
    std::vector<CycleEntry> ordered;
    ordered.reserve(choices.entries.size());
    for (const auto& choice : choices.byWeight) {
        ordered.push_back(std::move(choices.entries[choice.second]));
    }
    CycleList linked = CycleEntry::MakeAlternatives(std::move(ordered));
    out.insert(out.end(), linked.begin(), linked.end());
}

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
    const PDPairEntry* previous = chosen.back();
    const bool last = position + 1 == length;
    for (const auto& arc : *arcs[position]) {
        if (DonorRepeats(arc.get(), chosen.data(), chosen.size())) {
            continue;
        }
        chosen.push_back(arc.get());
        if (last) {
            const double weight =
                (accumulated + TransplantWeight(*previous, *arc)) + TransplantWeight(*arc, *chosen.front());
            choices.byWeight.emplace(weight, choices.entries.size());
            choices.entries.emplace_back();
            Fill(choices.entries.back(), path, length, chosen.data(), length, weight);
        } else {
            ExpandArc(position + 1, path, length, arcs, chosen, accumulated + TransplantWeight(*previous, *arc),
                      choices);
        }
        chosen.pop_back();
    }
}

std::size_t CycleEntryGenerator::CountChoices(const PDPairEntryList* const* arcs, std::size_t length) const {
    if (length < 2) {
        return 0;
    }
    std::vector<const PDPairEntry*> chosen;
    chosen.reserve(length);
    return CountFrom(0, arcs, length, chosen);
}

std::size_t CycleEntryGenerator::CountFrom(std::size_t position, const PDPairEntryList* const* arcs,
                                           std::size_t length, std::vector<const PDPairEntry*>& chosen) const {
    if (position == length) {
        return 1;
    }
    std::size_t count = 0;
    for (const auto& arc : *arcs[position]) {
        if (DonorRepeats(arc.get(), chosen.data(), chosen.size())) {
            continue;
        }
        chosen.push_back(arc.get());
        count += CountFrom(position + 1, arcs, length, chosen);
        chosen.pop_back();
    }
    return count;
}
