#ifndef KIDNEY_COLUMN_KEY_H
#define KIDNEY_COLUMN_KEY_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include <vector>

class CycleEntry;

// The identity of a cycle or chain column: its participants in stored order
// (rotated to start at the smallest id), each with the donor who gives on
// its behalf (CycleEntry::KeyDonor: the donor, or a code below -1 when the
// transplant uses a match the input gives again with another score or age).
// Two entries over the same exchange with the same arcs have equal keys
// whoever made them; alternatives (other donors or repeated matches) differ.
// Cheap to hash, for sets of columns (no column twice, columns fixed by a
// branch).
class ColumnKey {
public:
    ColumnKey() = default;
    explicit ColumnKey(const CycleEntry& entry);

    bool operator==(const ColumnKey& other) const { return values_ == other.values_; }
    bool operator!=(const ColumnKey& other) const { return !(*this == other); }
    std::size_t Hash() const;

    // The same hash and equality straight from entries, without a key.
    static std::size_t HashOf(const CycleEntry& entry);
    // The same hash from a key laid out as participant, donor, participant,
    // donor, ... (size participants, in stored order).
    static std::size_t HashOfPairs(const int32_t* pairs, std::size_t size);
    static bool Same(const CycleEntry& a, const CycleEntry& b);

    struct Hasher {
        std::size_t operator()(const ColumnKey& key) const { return key.Hash(); }
    };

private:
    // participant, key donor, participant, key donor, ...
    std::vector<int32_t> values_;
};

#endif
