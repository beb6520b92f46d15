#include "ColumnValueTable.h"

#include <algorithm>

#include "cycles/ColumnKey.h"
#include "cycles/CycleEntry.h"

namespace {

constexpr std::size_t kFirstSlots = 1024;

}  // namespace

ColumnValueTable::ColumnValueTable(int valuesPerColumn, std::size_t maxColumns)
    : valuesPerColumn_(std::max(valuesPerColumn, 1)),
      maxColumns_(std::max<std::size_t>(maxColumns, 1)),
      slots_(kFirstSlots, Slot{kEmpty, 0}),
      values_(static_cast<std::size_t>(valuesPerColumn_), Unknown()) {}

std::size_t ColumnValueTable::Column(const std::shared_ptr<CycleEntry>& entry) {
    if (entry == last_) return lastColumn_;
    const std::size_t hash = ColumnKey::HashOf(*entry);
    const auto tag = static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32);
    const auto low = static_cast<uint32_t>(hash);
    const std::size_t mask = slots_.size() - 1;
    std::size_t column = kEmpty;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.column == kEmpty) break;
        if (slot.tag == tag && hashLow_[slot.column] == low && Matches(slot.column, *entry)) {
            column = slot.column;
            break;
        }
    }
    if (column == kEmpty) column = Insert(*entry, hash);
    last_ = entry;
    lastColumn_ = column;
    return column;
}

const double* ColumnValueTable::Find(const int32_t* pairs, std::size_t size) const {
    const std::size_t hash = ColumnKey::HashOfPairs(pairs, size);
    const auto tag = static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32);
    const auto low = static_cast<uint32_t>(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.column == kEmpty) return nullptr;
        if (slot.tag != tag || hashLow_[slot.column] != low) continue;
        const int32_t* key = keys_.data() + keyStart_[slot.column];
        if (key[0] == static_cast<int32_t>(size) && std::equal(pairs, pairs + 2 * size, key + 1)) {
            return values_.data() + static_cast<std::size_t>(slot.column) * static_cast<std::size_t>(valuesPerColumn_);
        }
    }
}

bool ColumnValueTable::Matches(std::size_t column, const CycleEntry& entry) const {
    const int32_t* key = keys_.data() + keyStart_[column];
    if (key[0] != entry.Size()) return false;
    ++key;
    for (const int32_t participant : entry.Participants()) {
        if (key[0] != participant || key[1] != entry.FindDonor(participant)) return false;
        key += 2;
    }
    return true;
}

std::size_t ColumnValueTable::Insert(const CycleEntry& entry, std::size_t hash) {
    const std::size_t column = keyStart_.size();
    const auto width = static_cast<std::size_t>(valuesPerColumn_);
    if (column >= maxColumns_) {
        std::fill(values_.end() - static_cast<std::ptrdiff_t>(width), values_.end(), Unknown());
        return column;
    }
    if (2 * (column + 1) > slots_.size()) Grow();
    keyStart_.push_back(static_cast<uint32_t>(keys_.size()));
    hashLow_.push_back(static_cast<uint32_t>(hash));
    keys_.push_back(entry.Size());
    for (const int32_t participant : entry.Participants()) {
        keys_.push_back(participant);
        keys_.push_back(entry.FindDonor(participant));
    }
    // The new column takes the scratch column's place; a new scratch follows.
    std::fill(values_.end() - static_cast<std::ptrdiff_t>(width), values_.end(), Unknown());
    values_.resize(values_.size() + width, Unknown());
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].column != kEmpty) at = (at + 1) & mask;
    slots_[at] = Slot{static_cast<uint32_t>(column), static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32)};
    return column;
}

void ColumnValueTable::Rearrange(const std::vector<int>& from) {
    const auto oldWidth = static_cast<std::size_t>(valuesPerColumn_);
    const std::size_t width = std::max<std::size_t>(from.size(), 1);
    // Every filed column and the scratch column after them.
    const std::size_t columns = keyStart_.size() + 1;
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

void ColumnValueTable::Grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{kEmpty, 0});
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.column == kEmpty) continue;
        const std::size_t hash = (static_cast<std::size_t>(static_cast<uint64_t>(slot.tag) << 32)) |
                                 hashLow_[slot.column];
        std::size_t at = hash & mask;
        while (slots_[at].column != kEmpty) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}
