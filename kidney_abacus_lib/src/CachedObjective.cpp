#include "CachedObjective.h"

#include "cycles/CycleEntry.h"

namespace {
// Past this many columns the cache starts again, so that its memory stays bounded.
constexpr std::size_t kMaxCached = 2000000;
}  // namespace

CachedObjective::CachedObjective(std::shared_ptr<IPObjective> inner) : inner(std::move(inner)) {
    sense_ = this->inner->Sense();
}

std::unique_ptr<double[]> CachedObjective::ColumnValues(const std::shared_ptr<AllCyclesList>& allCycles,
                                                        const std::shared_ptr<AltruisticEntryMap>& altruisticEntries) {
    return inner->ColumnValues(allCycles, altruisticEntries);
}

double CachedObjective::CycleCoeff(std::shared_ptr<CycleEntry> entry) {
    ColumnKey key(*entry);
    const auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    const double value = inner->CycleCoeff(std::move(entry));
    if (cache.size() >= kMaxCached) cache.clear();
    cache.emplace(std::move(key), value);
    return value;
}
