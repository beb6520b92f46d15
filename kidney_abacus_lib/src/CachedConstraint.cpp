#include "CachedConstraint.h"

#include "cycles/CycleEntry.h"
#include "model/SolverValueCheck.h"

namespace {
// Past this many columns the cache starts again, so that its memory stays bounded.
constexpr std::size_t kMaxCached = 2000000;
}  // namespace

CachedConstraint::CachedConstraint(std::shared_ptr<KidneyConstraint> inner)
    : KidneyConstraint(inner->Op(), inner->Bound()), inner_(std::move(inner)) {
    SolverValueCheck::Check(Bound(), "the row of criterion " + Name(), "the bound");
}

double CachedConstraint::CycleCoeff(std::shared_ptr<CycleEntry> entry) {
    ColumnKey key(*entry);
    const auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    const double value = inner_->CycleCoeff(entry);
    if (!SolverValueCheck::Acceptable(value)) {
        SolverValueCheck::Refuse(KHERE, value, "the row of criterion " + Name(),
                                 "the coefficient of " + entry->ToText(nullptr));
    }
    if (cache_.size() >= kMaxCached) cache_.clear();
    cache_.emplace(std::move(key), value);
    return value;
}

double CachedConstraint::AltCoeff(int index) {
    const double value = inner_->AltCoeff(index);
    SolverValueCheck::Check(value, "the row of criterion " + Name(),
                            "the coefficient of altruistic donor " + std::to_string(index));
    return value;
}
