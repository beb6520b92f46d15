/*
 * Wraps a KidneyConstraint and memoises its cycle coefficients in a ColumnValueTable that may be
 * shared, with this wrapper's values kept in its own slot. A coefficient is computed by the inner
 * constraint once, checked for a value the solver accepts, stored, and shown to the optional
 * watch_. Altruistic coefficients are asked of the inner constraint at every call and checked each
 * time.
 */
#include "CachedConstraint.h"

#include "cycles/CycleEntry.h"
#include "model/SolverValueCheck.h"

CachedConstraint::CachedConstraint(std::shared_ptr<KidneyConstraint> inner, std::shared_ptr<ColumnValueTable> table,
                                   int slot)
    : KidneyConstraint(inner->Op(), inner->Bound()),
      inner_(std::move(inner)),
      table_(table ? std::move(table) : std::make_shared<ColumnValueTable>(1)),
      slot_(slot) {
    // The bound is checked only here, at construction.
    SolverValueCheck::Check(Bound(), "the row of criterion " + Name(), "the bound");
}

double CachedConstraint::CycleCoeff(std::shared_ptr<CycleEntry> entry) {
    const std::size_t column = table_->Column(entry);
    const double known = table_->Value(column, slot_);
    // A known entry returns at once, so the inner constraint and the check run at most once per
    // column and slot.
    if (ColumnValueTable::Known(known)) return known;
    const double value = inner_->CycleCoeff(entry);
    if (!SolverValueCheck::Acceptable(value)) {
        SolverValueCheck::Refuse(KHERE, value, "the row of criterion " + Name(),
                                 "the coefficient of " + entry->ToText(nullptr));
    }
    table_->Value(column, slot_) = value;
    if (watch_) watch_->Check(value, *entry);
    return value;
}

double CachedConstraint::Limit(const ProblemInfo& info) {
    // With no watch the inner constraint's limit is used as it stands.
    if (!watch_) return inner_->Limit(info);
    return watch_->Of(
        info, [this](const ProblemInfo& problem) { return inner_->Limit(problem); }, *table_, slot_);
}

double CachedConstraint::AltCoeff(int index) {
    const double value = inner_->AltCoeff(index);
    SolverValueCheck::Check(value, "the row of criterion " + Name(),
                            "the coefficient of altruistic donor " + std::to_string(index));
    return value;
}
