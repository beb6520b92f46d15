/*
 * Collects cycle entries grouped by size, one shared list per size, while tracking each
 * participant seen, a total count and a revision counter. GetCycle and FindCycle walk the size
 * groups in the map's iteration order, treating them as one flat sequence. GetNCyclesAsRef hands
 * out a modifiable list, while FindNCycles returns null for a missing size. FillTemplate renders
 * the whole collection through AllCyclesTemplateModel.
 */
#include "cycles/AllCyclesList.h"

#include <ctemplate/template.h>

#include "report/AllCyclesTemplateModel.h"
#include "cycles/CycleEntry.h"
#include "frame/DisplayContext.h"
#include "frame/KidneyException.h"
#include "report/TemplateExpander.h"

namespace {
// Dense ids below this bound are remembered in a flag array.
constexpr int32_t kDenseIds = 1 << 22;
}  // namespace

void AllCyclesList::AddCycles(const CycleList& list) {
    for (const auto& entry : list) {
        AddCycle(entry);
    }
}

void AllCyclesList::AddCycle(std::shared_ptr<CycleEntry> entry) {
    // revision_ rises on every added cycle, even one of a size already present.
    ++revision_;
    const int32_t n = entry->Size();
    auto at = cyclesBySize_.find(n);
    if (at == cyclesBySize_.end()) {
        // sizes_ gets a size only when its list is first made.
        sizes_.insert(n);
        at = cyclesBySize_.emplace(n, std::make_shared<CycleList>()).first;
    }
    for (int32_t id : entry->Participants()) {
        AddParticipant(id);
    }
    at->second->push_back(std::move(entry));
    ++total_;
}

void AllCyclesList::AddParticipant(int32_t id) {
    // Ids in [0, kDenseIds) are checked against seen_ flags, so they reach allParticipants_ only
    // on first sight. Negative and larger ids go straight to allParticipants_.
    if (id >= 0 && id < kDenseIds) {
        const auto index = static_cast<std::size_t>(id);
        if (index >= seen_.size()) {
            // seen_ grows only as far as the largest dense id met; id 10 makes it 11 long.
            seen_.resize(index + 1, false);
        }
        if (seen_[index]) {
            return;
        }
        seen_[index] = true;
    }
    allParticipants_.insert(id);
}

// Frees spare capacity. A later AddCycle may grow the lists again.
void AllCyclesList::ShrinkToFit() {
    for (auto& size : cyclesBySize_) {
        size.second->shrink_to_fit();
    }
}

std::shared_ptr<CycleList> AllCyclesList::FindNCycles(int32_t n) const {
    auto at = cyclesBySize_.find(n);
    return at == cyclesBySize_.end() ? nullptr : at->second;
}

// The reference is into the stored list. Cycles added through it are not reflected in total_ or in
// the participant tracking.
CycleList& AllCyclesList::GetNCyclesAsRef(int32_t n) const {
    auto at = cyclesBySize_.find(n);
    if (at == cyclesBySize_.end()) {
        throw KidneyException(
            "You need to call WhatCycles first to find if the cycles exist before call GetNCycles in Lua or "
            "GetNCyclesAsRef in C++");
    }
    return *at->second;
}

// Example: with 5 cycles in the first group and 3 in the next, i = 6 passes the first (6 − 5 = 1)
// and returns the second cycle of the next group. i ≥ 8 gives null.
std::shared_ptr<CycleEntry> AllCyclesList::GetCycle(int32_t i) const {
    if (i < 0) {
        return nullptr;
    }
    std::size_t index = static_cast<std::size_t>(i);
    for (const auto& size : cyclesBySize_) {
        if (index < size.second->size()) {
            return (*size.second)[index];
        }
        index -= size.second->size();
    }
    return nullptr;
}

bool AllCyclesList::ContainsCycle(const CycleEntry& entry) const { return FindCycle(entry) != nullptr; }

std::shared_ptr<CycleEntry> AllCyclesList::FindCycle(const CycleEntry& entry) const {
    // Walks the lists once instead of calling GetCycle for every index.
    int32_t i = 0;
    for (const auto& size : cyclesBySize_) {
        for (const auto& cycle : *size.second) {
            // Stops after total_ cycles, even if lists changed through GetNCyclesAsRef hold more.
            if (i >= total_) {
                return nullptr;
            }
            if (cycle && entry.Equals(*cycle)) {
                return cycle;
            }
            ++i;
        }
    }
    return nullptr;
}

std::string AllCyclesList::FillTemplate(std::shared_ptr<DisplayContext> displayContext) const {
    ctemplate::TemplateDictionary dictionary("cycles");
    AllCyclesTemplateModel(displayContext).Fill(*this, &dictionary);
    std::string text;
    TemplateExpander::Expand(displayContext->AllCyclesTemplate(), dictionary, text);
    return text;
}
