/*
 * Stores cycle entries by their participant sequence and keeps, for each sequence, the entry with
 * the highest cycle weight. Two-participant sequences go in an open-addressing table whose slots
 * index pairEntries_, and the table is grown to stay at most half full. Longer sequences go in a
 * hash map keyed by the id vector. FindHeld and the Find and FindId wrappers read both stores and
 * yield null, or -1, when nothing is held.
 */
#include "cycles/CycleHolder.h"

#include "cycles/CycleEntry.h"
#include "cycles/EntrySet.h"

std::size_t CycleHolder::KeyHash::operator()(const Key& key) const {
    // Seeding with the length separates sequences of different lengths, and each id is mixed in
    // turn, so the result depends on the order of the ids.
    std::size_t hash = key.size();
    for (int32_t id : key) {
        hash ^= static_cast<std::size_t>(static_cast<uint32_t>(id)) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    }
    return hash;
}

// The slot holding the key, or the free slot where it would go.
std::size_t CycleHolder::PairSlotOf(uint64_t key) const {
    // The table size is a power of two (64, then doubled), so masking picks a slot, and a
    // collision probes linearly to the next slot.
    const std::size_t mask = pairSlots_.size() - 1;
    uint64_t hash = key;
    hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ULL;
    hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebULL;
    hash ^= hash >> 31;
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    // A negative entry marks a free slot; the probe ends because Add keeps the table at most half
    // full.
    while (pairSlots_[slot].entry >= 0 && pairSlots_[slot].key != key) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

void CycleHolder::GrowPairs() {
    std::vector<PairSlot> old = std::move(pairSlots_);
    // Each live slot is reinserted, because its position depends on the mask, which changes with
    // the size.
    pairSlots_.assign(old.empty() ? 64 : old.size() * 2, PairSlot{0, -1});
    for (const auto& slot : old) {
        if (slot.entry >= 0) {
            pairSlots_[PairSlotOf(slot.key)] = slot;
        }
    }
}

void CycleHolder::Keep(std::shared_ptr<CycleEntry>& held, std::shared_ptr<CycleEntry> entry) {
    // Only a strictly heavier held entry survives, so on equal weight the newer entry replaces it.
    if (held && held->CycleWeight() > entry->CycleWeight()) {
        return;
    }
    held = std::move(entry);
}

void CycleHolder::Add(std::shared_ptr<CycleEntry> entry) {
    const EntrySet& participants = entry->Participants();
    if (participants.Empty()) {
        return;
    }
    if (participants.Size() == 2) {
        // Grows before inserting so that one more pair still leaves the table at most half full.
        // With 31 pairs in 64 slots, 32*2=64 does not exceed 64; at 32 pairs, 66 exceeds 64 and
        // the table grows to 128. An empty table grows on the first pair.
        if ((pairEntries_.size() + 1) * 2 > pairSlots_.size()) {
            GrowPairs();
        }
        auto it = participants.begin();
        const int32_t first = *it;
        const int32_t second = *++it;
        const uint64_t key = PairKey(first, second);
        PairSlot& slot = pairSlots_[PairSlotOf(key)];
        // A new pair gets an empty holder at the end of pairEntries_, which Keep then fills.
        if (slot.entry < 0) {
            slot = PairSlot{key, static_cast<int32_t>(pairEntries_.size())};
            pairEntries_.push_back(nullptr);
        }
        Keep(pairEntries_[static_cast<std::size_t>(slot.entry)], std::move(entry));
        return;
    }
    Key key(participants.begin(), participants.end());
    Keep(entries_[key], std::move(entry));
}

const std::shared_ptr<CycleEntry>* CycleHolder::FindHeld(const int32_t* ids, std::size_t count) const {
    const std::shared_ptr<CycleEntry>* held = nullptr;
    if (count == 2) {
        // Skips probing an empty table, where the mask size - 1 would wrap around.
        if (!pairSlots_.empty()) {
            const PairSlot& slot = pairSlots_[PairSlotOf(PairKey(ids[0], ids[1]))];
            if (slot.entry >= 0) {
                held = &pairEntries_[static_cast<std::size_t>(slot.entry)];
            }
        }
    } else if (count != 0 && !entries_.empty()) {
        auto at = entries_.find(Key(ids, ids + count));
        if (at != entries_.end()) {
            held = &at->second;
        }
    }
    // A held slot whose pointer is empty counts as not found.
    return held != nullptr && *held ? held : nullptr;
}

std::shared_ptr<CycleEntry> CycleHolder::Find(const int32_t* ids, std::size_t count) const {
    const std::shared_ptr<CycleEntry>* held = FindHeld(ids, count);
    return held ? *held : nullptr;
}

std::shared_ptr<CycleEntry> CycleHolder::Find(const EntrySet& sequence) const {
    Key key(sequence.begin(), sequence.end());
    return Find(key.data(), key.size());
}

int32_t CycleHolder::FindId(const EntrySet& sequence) const {
    auto entry = Find(sequence);
    return entry ? entry->Id() : -1;
}
