/*
 * An objective defined by a script: the constructor loads the script and reads its sense, and the
 * destructor closes the executor. Coefficients, limit and integrality all come from the script.
 * ColumnValues keeps a copy of the last values together with the column set they belong to.
 * HandValuesTo moves that copy into a constraint row, so the row needs no second script call.
 */
#include "DynamicIPObjective.h"

#include <atomic>

#include <algorithm>

#include "cycles/AllCyclesList.h"
#include "ScriptExecutor.h"

namespace {

uint64_t NextValuesId() {
    // Each objective gets a distinct id from a process-wide atomic counter that starts at 1.
    static std::atomic<uint64_t> next{0};
    return ++next;
}

}  // namespace

DynamicIPObjective::DynamicIPObjective(std::shared_ptr<ScriptExecutor> executor, std::string path, std::string name)
    : executor_(std::move(executor)), name_(std::move(name)), path_(std::move(path)), valuesId_(NextValuesId()) {
    executor_->Load(path_);
    sense_ = executor_->Sense();
}

DynamicIPObjective::~DynamicIPObjective() { executor_->Close(); }

std::unique_ptr<double[]> DynamicIPObjective::ColumnValues(
    const std::shared_ptr<AllCyclesList>& allCycles, const std::shared_ptr<AltruisticEntryMap>& altruisticEntries) {
    const int altruistics = altruisticEntries ? static_cast<int>(altruisticEntries->size()) : 0;
    // Old values are dropped first, so a failed call leaves nothing to hand on.
    lastValues_.reset();
    auto values = executor_->Objective(allCycles.get(), altruistics, &nonZeros_);
    if (allCycles) {
        // There is one value per cycle, then one per altruistic donor: 10 cycles and 3 donors copy
        // 13 values.
        const std::size_t count = static_cast<std::size_t>(allCycles->TotalNumberOfCycles()) + altruistics;
        lastValues_ = std::make_unique<double[]>(count);
        std::copy(values.get(), values.get() + count, lastValues_.get());
        lastColumns_ = KidneyConstraint::ColumnSet::Of(allCycles, altruistics);
    }
    return values;
}

void DynamicIPObjective::HandValuesTo(KidneyConstraint& row) {
    // The id is always given, but values are given only when ColumnValues ran with a cycle list.
    // The move empties them, so a second call hands on none.
    row.SetValuesId(valuesId_);
    if (lastValues_) {
        row.SetColumnValues(std::move(lastColumns_), std::move(lastValues_), nonZeros_);
    }
    lastColumns_ = KidneyConstraint::ColumnSet();
}

double DynamicIPObjective::AltCoeff(int index) { return executor_->AltCoeff(index); }

double DynamicIPObjective::CycleCoeff(std::shared_ptr<CycleEntry> entry) {
    return executor_->CycleCoeff(std::move(entry));
}

std::string DynamicIPObjective::Name() const {
    std::string capitalised = name_;
    // The name is the sense prefix plus the name with its first ASCII letter raised: a maximising
    // "size" gives "MaxSizeObjective".
    if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z') {
        capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
    }
    return (sense_ == MAX ? "Max" : "Min") + capitalised + "Objective";
}

double DynamicIPObjective::Limit(const ProblemInfo& info) { return executor_->Limit(info); }

bool DynamicIPObjective::AllIntegers() { return executor_->AllIntegers(); }
