/*
 * Wraps an IPObjective and memoises its cycle coefficients in a ColumnValueTable slot, as
 * CachedConstraint does for a criterion row. A coefficient is computed once, checked for a value
 * the solver accepts, stored and passed to the optional watch_. The sense is copied once at
 * construction. Altruistic coefficients are recomputed and checked at each call, and ColumnValues
 * goes straight to the inner objective without the table.
 */
#include "CachedObjective.h"

#include "cycles/CycleEntry.h"
#include "model/SolverValueCheck.h"

CachedObjective::CachedObjective(std::shared_ptr<IPObjective> inner, std::shared_ptr<ColumnValueTable> table, int slot)
    : inner_(std::move(inner)), table_(table ? std::move(table) : std::make_shared<ColumnValueTable>(1)), slot_(slot) {
    // The sense is copied once, so it is read from the inner objective only at construction.
    sense_ = this->inner_->Sense();
}

std::unique_ptr<double[]> CachedObjective::ColumnValues(const std::shared_ptr<AllCyclesList>& allCycles,
                                                        const std::shared_ptr<AltruisticEntryMap>& altruisticEntries) {
    // Whole-column values bypass the table and its checks.
    return inner_->ColumnValues(allCycles, altruisticEntries);
}

double CachedObjective::CycleCoeff(std::shared_ptr<CycleEntry> entry) {
    const std::size_t column = table_->Column(entry);
    const double known = table_->Value(column, slot_);
    // A stored value skips both the inner objective and the check.
    if (ColumnValueTable::Known(known)) return known;
    const double value = inner_->CycleCoeff(entry);
    if (!SolverValueCheck::Acceptable(value)) {
        SolverValueCheck::Refuse(KHERE, value, "the objective " + Name(),
                                 "the coefficient of " + entry->ToText(nullptr));
    }
    table_->Value(column, slot_) = value;
    if (watch_) watch_->Check(value, *entry);
    return value;
}

double CachedObjective::Limit(const ProblemInfo& info) {
    // Without a watch the inner objective's limit is returned unchanged.
    if (!watch_) return inner_->Limit(info);
    return watch_->Of(
        info, [this](const ProblemInfo& problem) { return inner_->Limit(problem); }, *table_, slot_);
}

double CachedObjective::AltCoeff(int index) {
    const double value = inner_->AltCoeff(index);
    SolverValueCheck::Check(value, "the objective " + Name(),
                            "the coefficient of altruistic donor " + std::to_string(index));
    return value;
}
