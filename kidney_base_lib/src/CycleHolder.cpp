/*
 * Keeps at most one cycle entry for each participant sequence, keyed by the participant ids in the
 * order the EntrySet yields them. Add keeps the heavier of two entries on the same key. The Find
 * overloads look an entry up by a raw id array or by an EntrySet, and FindId turns a miss into -1.
 */
#include "CycleHolder.h"

#include "CycleEntry.h"
#include "EntrySet.h"

std::size_t CycleHolder::KeyHash::operator()(const Key& key) const {
    std::size_t hash = key.size();
    for (int32_t id : key) {
        // The hash is seeded with the key length, and each id is mixed in with shifted copies of
        // the running hash, so the same ids in another order usually hash apart.
        hash ^= static_cast<std::size_t>(static_cast<uint32_t>(id)) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    }
    return hash;
}

void CycleHolder::Add(std::shared_ptr<CycleEntry> entry) {
    const EntrySet& participants = entry->Participants();
    // An entry with no participants has no key and is dropped.
    if (participants.Empty()) {
        return;
    }
    Key key(participants.begin(), participants.end());
    auto& held = entries_[key];
    // A strictly heavier held entry stays; on equal weight the new entry replaces it.
    if (held && held->CycleWeight() > entry->CycleWeight()) {
        return;
    }
    held = std::move(entry);
}

std::shared_ptr<CycleEntry> CycleHolder::Find(const int32_t* ids, std::size_t count) const {
    if (count == 0) {
        return nullptr;
    }
    Key key(ids, ids + count);
    auto at = entries_.find(key);
    return at == entries_.end() ? nullptr : at->second;
}

std::shared_ptr<CycleEntry> CycleHolder::Find(const EntrySet& sequence) const {
    Key key(sequence.begin(), sequence.end());
    return Find(key.data(), key.size());
}

int32_t CycleHolder::FindId(const EntrySet& sequence) const {
    auto entry = Find(sequence);
    return entry ? entry->Id() : -1;
}
