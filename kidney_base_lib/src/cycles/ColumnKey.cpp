#include "cycles/ColumnKey.h"

#include "cycles/CycleEntry.h"

ColumnKey::ColumnKey(const CycleEntry& entry) {
    values_.reserve(2 * static_cast<std::size_t>(entry.Size()));
    for (int32_t participant : entry.Participants()) {
        values_.push_back(participant);
        values_.push_back(entry.FindDonor(participant));
    }
}

std::size_t ColumnKey::Hash() const {
    uint64_t hash = 1469598103934665603ULL;
    for (int32_t value : values_) {
        hash ^= static_cast<uint32_t>(value);
        hash *= 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}
