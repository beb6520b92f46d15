/*
 * Identifies a cycle entry by its participants in order, each followed by its KeyDonor, stored as
 * one flat list. Hash, HashOf and HashOfPairs mix the same values in the same order. A built key,
 * an entry and a flat patient–donor array of the same pairs therefore hash alike, so lookups need
 * not build a key. Same compares two entries the way two keys would compare.
 */
#include "cycles/ColumnKey.h"

#include "cycles/CycleEntry.h"

ColumnKey::ColumnKey(const CycleEntry& entry) {
    // Two values per participant: the participant and its KeyDonor.
    values_.reserve(2 * static_cast<std::size_t>(entry.Size()));
    for (int32_t participant : entry.Participants()) {
        values_.push_back(participant);
        values_.push_back(entry.KeyDonor(participant));
    }
}

namespace {

constexpr uint64_t kOffset = 1469598103934665603ULL;

// The value is xored in as unsigned 32 bits, then the hash is multiplied by a fixed 64-bit
// constant.
uint64_t Mix(uint64_t hash, int32_t value) { return (hash ^ static_cast<uint32_t>(value)) * 1099511628211ULL; }

// High bits are folded down before narrowing, so a 32-bit size_t still sees them.
std::size_t Finish(uint64_t hash) { return static_cast<std::size_t>(hash ^ (hash >> 29)); }

}  // namespace

std::size_t ColumnKey::Hash() const {
    uint64_t hash = kOffset;
    for (int32_t value : values_) {
        hash = Mix(hash, value);
    }
    return Finish(hash);
}

std::size_t ColumnKey::HashOf(const CycleEntry& entry) {
    uint64_t hash = kOffset;
    for (int32_t participant : entry.Participants()) {
        hash = Mix(Mix(hash, participant), entry.KeyDonor(participant));
    }
    return Finish(hash);
}

std::size_t ColumnKey::HashOfPairs(const int32_t* pairs, std::size_t size) {
    uint64_t hash = kOffset;
    // pairs holds size patient–donor pairs back to back, so size 3 reads six ints.
    for (std::size_t i = 0; i < 2 * size; ++i) {
        hash = Mix(hash, pairs[i]);
    }
    return Finish(hash);
}

// Checks size and participant sequence first, then each participant's KeyDonor, without building
// either key.
bool ColumnKey::Same(const CycleEntry& a, const CycleEntry& b) {
    if (a.Size() != b.Size() || !a.Participants().SameSequence(b.Participants())) {
        return false;
    }
    for (int32_t participant : a.Participants()) {
        if (a.KeyDonor(participant) != b.KeyDonor(participant)) {
            return false;
        }
    }
    return true;
}
