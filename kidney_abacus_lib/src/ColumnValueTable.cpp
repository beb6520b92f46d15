/*
 * Numbers each cycle column, keyed by its (participant, key donor) pairs, and stores
 * valuesPerColumn_ doubles per column. Keys lie flat in keys_ at one stride: the pair count, the
 * pairs, then zero padding up to the longest key filed. An open-addressing table of slots finds
 * them, with a power-of-two size, linear probing and a 32-bit tag from the hash's high bits.
 * values_ holds every filed column plus one scratch column at its end, which is handed out once
 * maxColumns_ columns are filed. The last entry asked is remembered, so repeated asks skip the
 * hashing.
 */
#include "ColumnValueTable.h"

#include <algorithm>

#include "cycles/ColumnKey.h"
#include "cycles/CycleEntry.h"

namespace {

// A power of two, so hash & (size-1) picks a slot.
constexpr std::size_t kFirstSlots = 1024;

// The tag comes from the high bits while the slot index comes from the low bits, so keys sharing a
// slot are still mostly told apart without reading their keys.
uint32_t TagOf(std::size_t hash) { return static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32); }

}  // namespace

// Both counts are at least 1, and values_ starts with only the scratch column, all unknown.
ColumnValueTable::ColumnValueTable(int valuesPerColumn, std::size_t maxColumns)
    : valuesPerColumn_(std::max(valuesPerColumn, 1)),
      maxColumns_(std::max<std::size_t>(maxColumns, 1)),
      slots_(kFirstSlots, Slot{kEmpty, 0}),
      values_(static_cast<std::size_t>(valuesPerColumn_), Unknown()) {}

std::size_t ColumnValueTable::Column(const std::shared_ptr<CycleEntry>& entry) {
    // This compares pointers, so only the very same shared entry hits the shortcut.
    if (entry == last_) return lastColumn_;
    pairs_.clear();
    // A three-participant cycle gives a key of three pairs, six ints.
    for (const int32_t participant : entry->Participants()) {
        pairs_.push_back(participant);
        pairs_.push_back(entry->KeyDonor(participant));
    }
    const std::size_t size = pairs_.size() / 2;
    const std::size_t hash = ColumnKey::HashOfPairs(pairs_.data(), size);
    std::size_t column = Locate(pairs_.data(), size, hash);
    if (column == kEmpty) column = Insert(pairs_.data(), size, hash);
    last_ = entry;
    lastColumn_ = column;
    return column;
}

const double* ColumnValueTable::Find(const int32_t* pairs, std::size_t size) const {
    const uint32_t column = Locate(pairs, size, ColumnKey::HashOfPairs(pairs, size));
    // The pointer points into values_ and holds only until values_ next grows.
    return column == kEmpty ? nullptr : values_.data() + column * static_cast<std::size_t>(valuesPerColumn_);
}

uint32_t ColumnValueTable::Locate(const int32_t* pairs, std::size_t size, std::size_t hash) const {
    if (1 + 2 * size > stride_) return kEmpty;  // longer than every key filed
    const uint32_t tag = TagOf(hash);
    const std::size_t mask = slots_.size() - 1;
    // Insert keeps the table at most half full, so the probe always reaches an empty slot and the
    // loop ends.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.column == kEmpty) return kEmpty;
        if (slot.tag != tag) continue;
        const int32_t* key = keys_.data() + static_cast<std::size_t>(slot.column) * stride_;
        // key[0] holds the pair count, so keys that differ only in length never match through the
        // padding.
        if (key[0] == static_cast<int32_t>(size) && std::equal(pairs, pairs + 2 * size, key + 1)) return slot.column;
    }
}

std::size_t ColumnValueTable::Insert(const int32_t* pairs, std::size_t size, std::size_t hash) {
    const std::size_t column = columns_;
    const auto width = static_cast<std::size_t>(valuesPerColumn_);
    // Past the limit a key is not filed: it gets the scratch column (index columns_), cleared to
    // unknown so its values are recomputed. With maxColumns_ 2, a third new key gets column 2 each
    // time.
    if (column >= maxColumns_) {
        std::fill(values_.end() - static_cast<std::ptrdiff_t>(width), values_.end(), Unknown());
        return column;
    }
    if (1 + 2 * size > stride_) Widen(size);
    // Doubling once filing would pass half the slots keeps probe runs short.
    if (2 * (column + 1) > slots_.size()) Grow();
    keys_.resize(keys_.size() + stride_, 0);
    int32_t* key = keys_.data() + column * stride_;
    key[0] = static_cast<int32_t>(size);
    std::copy(pairs, pairs + 2 * size, key + 1);
    ++columns_;
    // The new column takes the scratch column's place; a new scratch follows.
    std::fill(values_.end() - static_cast<std::ptrdiff_t>(width), values_.end(), Unknown());
    values_.resize(values_.size() + width, Unknown());
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].column != kEmpty) at = (at + 1) & mask;
    slots_[at] = Slot{static_cast<uint32_t>(column), TagOf(hash)};
    return column;
}

void ColumnValueTable::Widen(std::size_t size) {
    // A key of four pairs needs stride 9, so all earlier keys are copied out to that spacing.
    const std::size_t stride = 1 + 2 * size;
    std::vector<int32_t> keys(columns_ * stride, 0);
    for (std::size_t c = 0; c < columns_; ++c) {
        std::copy(keys_.begin() + static_cast<std::ptrdiff_t>(c * stride_),
                  keys_.begin() + static_cast<std::ptrdiff_t>((c + 1) * stride_),
                  keys.begin() + static_cast<std::ptrdiff_t>(c * stride));
    }
    keys_.swap(keys);
    stride_ = stride;
}

// New value k of each filed column is copied from old position from[k]; a negative or out-of-range
// from[k] leaves it unknown. With from = {1, -1}, old value 1 becomes value 0 and value 1 is
// unknown. The scratch column starts unknown.
void ColumnValueTable::Rearrange(const std::vector<int>& from) {
    const auto oldWidth = static_cast<std::size_t>(valuesPerColumn_);
    const std::size_t width = std::max<std::size_t>(from.size(), 1);
    // Every filed column and the scratch column after them.
    const std::size_t columns = columns_ + 1;
    std::vector<double> values(columns * width, Unknown());
    for (std::size_t c = 0; c + 1 < columns; ++c) {
        for (std::size_t k = 0; k < from.size(); ++k) {
            if (from[k] >= 0 && static_cast<std::size_t>(from[k]) < oldWidth) {
                values[c * width + k] = values_[c * oldWidth + static_cast<std::size_t>(from[k])];
            }
        }
    }
    values_.swap(values);
    valuesPerColumn_ = static_cast<int>(width);
    last_.reset();
}

bool ColumnValueTable::EveryKey(const std::function<bool(const int32_t* pairs, std::size_t size)>& holds) {
    // keysAsked_ and keyFailed_ persist, so a later call checks only keys filed since, and once
    // one key fails every later call returns false.
    for (; keysAsked_ < columns_ && !keyFailed_; ++keysAsked_) {
        const int32_t* key = Key(keysAsked_);
        keyFailed_ = !holds(key + 1, static_cast<std::size_t>(key[0]));
    }
    return !keyFailed_;
}

void ColumnValueTable::Grow() {
    // The slots keep no full hash, so each filed key is hashed again to find its place in the
    // doubled table; tags carry over unchanged.
    std::vector<Slot> old(slots_.size() * 2, Slot{kEmpty, 0});
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.column == kEmpty) continue;
        const int32_t* key = keys_.data() + static_cast<std::size_t>(slot.column) * stride_;
        const std::size_t hash = ColumnKey::HashOfPairs(key + 1, static_cast<std::size_t>(key[0]));
        std::size_t at = hash & mask;
        while (slots_[at].column != kEmpty) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}
