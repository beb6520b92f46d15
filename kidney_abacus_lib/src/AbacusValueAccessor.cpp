#include "AbacusValueAccessor.h"

#include <cmath>

#include "AbacusCycleVariable.h"
#include "AbacusDynamicConstraint.h"
#include "AbacusKidneyColGenMaster.h"
#include "AbacusKidneyColGenSub.h"
#include "ColumnValueTable.h"
#include "cycles/CycleEntry.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"
#include "coin/ValueTolerances.h"

AbacusValueAccessor::AbacusValueAccessor(AbacusKidneyColGenSub* subproblem) : subproblem_(subproblem) {}

double AbacusValueAccessor::Dual(int i) { return subproblem_->yVal(i); }

int AbacusValueAccessor::NumberOfConstraints() { return subproblem_->nCon(); }

std::shared_ptr<KidneyConstraint> AbacusValueAccessor::Constraint(int i) {
    const auto* row = dynamic_cast<const AbacusDynamicConstraint*>(subproblem_->constraint(i));
    return row ? row->Constraint() : nullptr;
}

double AbacusValueAccessor::ReducedCost(const std::shared_ptr<CycleEntry>& entry, double coefficient) {
    const AbacusCycleVariable column(subproblem_->KidneyMaster(), coefficient, entry, false, nullptr);
    return subproblem_->ReducedCost(column);
}

bool AbacusValueAccessor::HasPositiveReducedCost(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList>,
                                                 std::shared_ptr<InputData>, double coefficient) {
    return ReducedCostAbove(entry, coefficient, Epsilon());
}

bool AbacusValueAccessor::ReducedCostAbove(const std::shared_ptr<CycleEntry>& entry, double coefficient,
                                           double threshold) {
    AbacusKidneyColGenMaster& master = *subproblem_->KidneyMaster();
    if (master.Donors().Empty()) {
        // From what is known of the column, the rows not asked yet bounded
        // by their limits: a clear no asks no further script.
        const double* known = master.ValuesFor(entry);
        scratchValues_.assign(known, known + master.Values().ValuesPerColumn());
        scratchValues_[0] = coefficient;
        // AtMost reads the participants of the key only.
        scratchPairs_.clear();
        for (const int32_t participant : entry->Participants()) {
            scratchPairs_.push_back(participant);
            scratchPairs_.push_back(0);
        }
        if (AtMost(scratchValues_.data(), scratchPairs_.data(), scratchPairs_.size() / 2, threshold)) return false;
    }
    return ReducedCost(entry, coefficient) > threshold;
}

bool AbacusValueAccessor::HasNegativeReducedCost(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList>,
                                                 std::shared_ptr<InputData>, double coefficient) {
    return ReducedCost(entry, coefficient) < -Epsilon();
}

bool AbacusValueAccessor::HasPositiveFarkasValue(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList>,
                                                 std::shared_ptr<InputData>, const std::vector<double>& ray) {
    const AbacusCycleVariable column(subproblem_->KidneyMaster(), 0.0, entry, false, nullptr);
    std::vector<int> index;
    std::vector<double> value;
    column.nonZeros({}, index, value);
    double s = 0.0;
    for (std::size_t k = 0; k < index.size(); ++k) {
        if (index[k] >= static_cast<int>(ray.size())) {
            throw KidneyException("Unexpected constraint");
        }
        s += ray[static_cast<std::size_t>(index[k])] * value[k];
    }
    return -s > Epsilon();
}

double AbacusValueAccessor::Epsilon() {
    if (epsilon_ < 0.0) epsilon_ = subproblem_->PricingEpsilon();
    return epsilon_;
}

int AbacusValueAccessor::RowId(int i) {
    const AbacusKidneyColGenMaster& master = *subproblem_->KidneyMaster();
    if (i < master.ParticipantCount()) return i;
    if (i < master.FirstDynamicRow()) return master.AltruisticNode(i - master.ParticipantCount());
    KRAISE("You cannot get an id from a dynamic constraint at position " + std::to_string(i));
}

std::vector<double> AbacusValueAccessor::FarkasRay() {
    // A node holds one ray, one value per row, only while its programme is
    // infeasible; otherwise its row values are duals, not a ray.
    if (!subproblem_->lpInfeasible() || static_cast<int>(subproblem_->dualRay().size()) != subproblem_->nCon()) {
        throw KidneyException("Expected the number of dual rays to be 1 cannot continue");
    }
    return subproblem_->dualRay();
}

bool AbacusValueAccessor::IsInfeasible() { return subproblem_->lpInfeasible(); }

bool AbacusValueAccessor::MayEnter(const std::shared_ptr<CycleEntry>& entry) { return !subproblem_->Refuses(*entry); }

bool AbacusValueAccessor::KnownAtMost(const int32_t* pairs, std::size_t size, double threshold) {
    const AbacusKidneyColGenMaster& master = *subproblem_->KidneyMaster();
    if (!master.Donors().Empty()) return false;
    const double* values = master.Values().Find(pairs, size);
    return values != nullptr && AtMost(values, pairs, size, threshold);
}

const std::vector<double>& AbacusValueAccessor::Duals() {
    if (duals_.empty()) {
        duals_.resize(static_cast<std::size_t>(subproblem_->nCon()));
        for (std::size_t i = 0; i < duals_.size(); ++i) duals_[i] = subproblem_->yVal(static_cast<int>(i));
    }
    return duals_;
}

bool AbacusValueAccessor::AtMost(const double* values, const int32_t* pairs, std::size_t size, double threshold) {
    AbacusKidneyColGenMaster& master = *subproblem_->KidneyMaster();
    const std::vector<double>& y = Duals();
    // The terms of the column's reduced cost as its variable makes them:
    // patient rows, altruistic rows (an altruistic donor's node is in a
    // column only as a chain's), rows of earlier criteria; a >= row whose
    // value is not known yet (dual at most 0) adds at most its limit times
    // its dual's size.
    if (!ColumnValueTable::Known(values[0])) return false;
    double reducedCost = values[0];
    double scale = std::fabs(reducedCost);
    const int participants = master.ParticipantCount();
    for (std::size_t i = 0; i < size; ++i) {
        const int participant = pairs[2 * i];
        reducedCost -= y[static_cast<std::size_t>(participant)];
        scale += std::fabs(y[static_cast<std::size_t>(participant)]);
        const int k = master.AltruisticPosition(participant);
        if (k >= 0) {
            reducedCost -= y[static_cast<std::size_t>(participants + k)];
            scale += std::fabs(y[static_cast<std::size_t>(participants + k)]);
        }
    }
    const auto& rows = master.Constraints();
    const auto first = static_cast<std::size_t>(master.FirstDynamicRow());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const double dual = y[first + j];
        if (dual == 0.0) continue;
        const double a = values[1 + j];
        double term = 0.0;
        if (ColumnValueTable::Known(a)) {
            term = dual * a;
        } else {
            const double limit = master.RowLimit(static_cast<int>(j));
            if (rows[j]->Op() != KidneyConstraint::GEQ || !std::isfinite(limit) || limit < 0.0) return false;
            term = -std::fabs(dual) * limit;
        }
        reducedCost -= term;
        scale += std::fabs(term);
    }
    // The variable sums the same terms in another order: a column this
    // close to the threshold is left to the exact test.
    return reducedCost <= threshold - kOtherOrder.relative(1.0 + scale);
}

bool AbacusValueAccessor::ScanKnown(std::size_t poolColumns, double threshold,
                                    const std::function<bool(const int32_t* pairs, std::size_t size)>& offer) {
    AbacusKidneyColGenMaster& master = *subproblem_->KidneyMaster();
    const ColumnValueTable& table = master.Values();
    if (!master.Donors().Empty() || poolColumns == 0 || table.Columns() != poolColumns) return false;
    // The keys are distinct: as many columns of the pool as it has are all of them.
    if (!master.TableHoldsPoolColumnsOnly()) return false;
    for (std::size_t c = 0; c < table.Columns(); ++c) {
        const int32_t* key = table.Key(c);
        const auto size = static_cast<std::size_t>(key[0]);
        if (!AtMost(table.ValuesOf(c), key + 1, size, threshold) && offer(key + 1, size)) return true;
    }
    return true;
}
