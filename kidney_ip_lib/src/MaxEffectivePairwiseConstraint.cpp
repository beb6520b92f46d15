/*
 * A row whose coefficient for a cycle column is 1 when the cycle is a two-cycle or contains an
 * embedded two-way exchange, and 0 otherwise. ColumnValues fills one value per cycle in size
 * order, then the altruistic columns, and counts the non-zeros along the way. It needs a cycle
 * strategy that holds all the cycles and the altruistic entries set beforehand.
 */
#include "MaxEffectivePairwiseConstraint.h"

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleStrategy.h"
#include "frame/KidneyException.h"

double MaxEffectivePairwiseConstraint::Coefficient(const CycleEntry& entry) {
    // A three-cycle that embeds a two-way exchange also gets 1, while a three-cycle without one
    // gets 0.
    return entry.Size() == 2 || entry.ContainsEmbeddedNWays(2) ? 1.0 : 0.0;
}

double MaxEffectivePairwiseConstraint::CycleCoeff(std::shared_ptr<CycleEntry> entry) { return Coefficient(*entry); }

const double* MaxEffectivePairwiseConstraint::ColumnValues() {
    if (!cycleStrategy_) {
        throw KidneyException("You must set the cycle strategy before obtaining the column values");
    }
    const auto all = cycleStrategy_->GetAllCycles();
    if (!all) {
        throw KidneyException("The cycle strategy does not contain all the cycles, this method cannot be used");
    }
    if (!altruisticEntries_) {
        throw KidneyException(
            "You must call MaxEffectivePairwiseConstraint::AltruisticMapper with the altruistic mapper before "
            "building the constraint.");
    }
    const int total = all->TotalNumberOfCycles();
    columnValues_ = std::make_unique<double[]>(total + NumberOfAltruistics());
    nonZeros_ = 0;
    // Walk the lists by size (GetCycle order) rather than GetCycle(i) each time.
    int i = 0;
    for (const auto& bySize : all->CyclesBySize()) {
        for (const auto& entry : *bySize.second) {
            // The walk stops at the total even if the size lists hold more entries.
            if (i >= total) break;
            const double value = Coefficient(*entry);
            columnValues_[i++] = value;
            if (value != 0.0) ++nonZeros_;
        }
    }
    // Cycle values fill slots 0 to total-1, and the altruistic columns follow from index total.
    FillAltruisticColumns(total, 0);
    valuesReady_ = true;
    return columnValues_.get();
}
