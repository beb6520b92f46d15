/*
 * Keeps each distinct column once. insert hashes the objective and non-zeros to find a bucket,
 * compares every candidate in it in full with same, and appends only what is new, so a pool index
 * is the position in entries_. A second map finds the index of an owned variable by its address.
 */
#include "AbaVarPool.h"

#include <cstdint>
#include <cstring>

namespace {

void mix(std::size_t& seed, std::uint64_t value) {
    // Folds value into seed so that order matters: the same non-zeros in another order give
    // another seed.
    seed ^= static_cast<std::size_t>(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

std::uint64_t bits(double value) {
    if (value == 0.0) value = 0.0;  // -0 and +0 are the same coefficient
    std::uint64_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

}  // namespace

// Bounds and type are left out of the hash, so columns that differ only there share a bucket and
// same tells them apart.
std::size_t AbaVarPool::hash(const AbaVariable& var, const AbaColumn& column) {
    // Starting from the count of non-zeros separates columns of different lengths before any value
    // is mixed in.
    std::size_t seed = column.index.size();
    mix(seed, bits(var.obj()));
    for (std::size_t k = 0; k < column.index.size(); ++k) {
        mix(seed, static_cast<std::uint64_t>(column.index[k]));
        mix(seed, bits(column.value[k]));
    }
    return seed;
}

bool AbaVarPool::same(const AbaVariable& a, const AbaColumn& ca, const AbaVariable& b, const AbaColumn& cb) {
    return a.obj() == b.obj() && a.lBound() == b.lBound() && a.uBound() == b.uBound() && a.varType() == b.varType() &&
           ca.index == cb.index && ca.value == cb.value;
}

int AbaVarPool::find(const AbaVariable& var, const AbaColumn& column) const {
    const auto range = byHash_.equal_range(hash(var, column));
    for (auto it = range.first; it != range.second; ++it) {
        const Entry& e = entries_[static_cast<std::size_t>(it->second)];
        if (same(var, column, *e.var, e.column)) return it->second;
    }
    return -1;
}

int AbaVarPool::indexOf(const AbaVariable* var) const {
    const auto it = byAddress_.find(var);
    return it == byAddress_.end() ? -1 : it->second;
}

std::pair<int, bool> AbaVarPool::insert(std::unique_ptr<AbaVariable> var, AbaColumn column) {
    const std::size_t h = hash(*var, column);
    const auto range = byHash_.equal_range(h);
    for (auto it = range.first; it != range.second; ++it) {
        const Entry& e = entries_[static_cast<std::size_t>(it->second)];
        // A duplicate returns the held index, and var is deleted when it goes out of scope here.
        if (same(*var, column, *e.var, e.column)) return {it->second, false};
    }
    // The count before push_back equals the new entry's position in entries_.
    const int index = number();
    byHash_.emplace(h, index);
    byAddress_.emplace(var.get(), index);
    entries_.push_back(Entry{std::move(var), std::move(column), -1});
    return {index, true};
}
