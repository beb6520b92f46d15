#include "CachedConstraint.h"

#include "cycles/CycleEntry.h"

namespace {
// Past this many columns the cache starts again, so that its memory stays bounded.
constexpr std::size_t kMaxCached = 2000000;
}  // namespace

CachedConstraint::CachedConstraint(std::shared_ptr<KidneyConstraint> inner)
    : KidneyConstraint(inner->Op(), inner->Bound()), inner(std::move(inner)) {}

double CachedConstraint::CycleCoeff(std::shared_ptr<CycleEntry> entry) {
    ColumnKey key(*entry);
    const auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    const double value = inner->CycleCoeff(std::move(entry));
    if (cache.size() >= kMaxCached) cache.clear();
    cache.emplace(std::move(key), value);
    return value;
}
