/*
 * Holds a constraint's per-column values together with the column set they were computed for. The
 * column count is the number of altruistic columns plus every cycle in the strategy's cycle list.
 * NumNonZeros is valid only after SetColumnValues has stored a non-null array.
 * FillAltruisticColumns writes one value across a run of altruistic columns.
 */
#include "model/KidneyConstraint.h"

#include "cycles/AllCyclesList.h"
#include "cycles/CycleStrategy.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

int KidneyConstraint::NumberOfColumns() {
    const auto all = cycleStrategy_ ? cycleStrategy_->GetAllCycles() : nullptr;
    if (!all) {
        throw KidneyException("You cannot use the NumberOfColumns call in this context");
    }
    // For example, 3 altruistic columns and 40 cycles give 43 columns.
    return NumberOfAltruistics() + all->TotalNumberOfCycles();
}

int KidneyConstraint::NumNonZeros() {
    if (!valuesReady_) {
        KRAISE("You must call ColumnValues first before calling NumNonZeros for KidneyConstraint");
    }
    return nonZeros_;
}

// Precondition: start plus NumberOfAltruistics must lie within the columnValues_ array.
void KidneyConstraint::FillAltruisticColumns(int start, int value) {
    const int count = NumberOfAltruistics();
    for (int k = 0; k < count; ++k) {
        columnValues_[start + k] = static_cast<double>(value);
    }
}

KidneyConstraint::ColumnSet KidneyConstraint::ColumnSet::Of(std::shared_ptr<const AllCyclesList> cycles,
                                                            int altruistics) {
    ColumnSet set;
    // The cycle list's revision is recorded with the values so they can be matched to the list
    // state they came from; a null list records revision 0.
    set.revision = cycles ? cycles->Revision() : 0;
    set.cycles = std::move(cycles);
    set.altruistics = altruistics;
    return set;
}

void KidneyConstraint::SetColumnValues(ColumnSet columns, std::unique_ptr<double[]> values, int nonZeros) {
    columnValues_ = std::move(values);
    nonZeros_ = nonZeros;
    valuesFor_ = std::move(columns);
    // A null values array leaves the constraint not ready, so NumNonZeros raises again.
    valuesReady_ = columnValues_ != nullptr;
}
