#include "CachedObjective.h"

#include "cycles/CycleEntry.h"
#include "model/SolverValueCheck.h"

namespace {
// Past this many columns the cache starts again, so that its memory stays bounded.
constexpr std::size_t kMaxCached = 2000000;
}  // namespace

CachedObjective::CachedObjective(std::shared_ptr<IPObjective> inner) : inner_(std::move(inner)) {
    sense_ = this->inner_->Sense();
}

std::unique_ptr<double[]> CachedObjective::ColumnValues(const std::shared_ptr<AllCyclesList>& allCycles,
                                                        const std::shared_ptr<AltruisticEntryMap>& altruisticEntries) {
    return inner_->ColumnValues(allCycles, altruisticEntries);
}

double CachedObjective::CycleCoeff(std::shared_ptr<CycleEntry> entry) {
    ColumnKey key(*entry);
    const auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    const double value = inner_->CycleCoeff(entry);
    if (!SolverValueCheck::Acceptable(value)) {
        SolverValueCheck::Refuse(KHERE, value, "the objective " + Name(),
                                 "the coefficient of " + entry->ToText(nullptr));
    }
    if (cache_.size() >= kMaxCached) cache_.clear();
    cache_.emplace(std::move(key), value);
    return value;
}

double CachedObjective::AltCoeff(int index) {
    const double value = inner_->AltCoeff(index);
    SolverValueCheck::Check(value, "the objective " + Name(),
                            "the coefficient of altruistic donor " + std::to_string(index));
    return value;
}
