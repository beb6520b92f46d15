/*
 * A constraint row whose coefficients, limit and column values come from a script run through a
 * ScriptExecutor loaded from the given path. The destructor closes the executor if it is still
 * loaded. ColumnValues caches the script's values for the column set they were computed for, so
 * models over the same cycle list reuse them.
 */
#include "DynamicConstraint.h"

#include "cycles/AllCyclesList.h"
#include "cycles/CycleStrategy.h"
#include "frame/KidneyException.h"
#include "ScriptExecutor.h"

DynamicConstraint::DynamicConstraint(std::shared_ptr<ScriptExecutor> executor, std::string path, ConstraintOp op,
                                     double bound, std::string name)
    : KidneyConstraint(op, bound), executor_(std::move(executor)), name_(std::move(name)), path_(std::move(path)) {}

DynamicConstraint::~DynamicConstraint() {
    if (executor_ && executor_->IsLoaded()) {
        executor_->Close();
    }
}

double DynamicConstraint::CycleCoeff(std::shared_ptr<CycleEntry> entry) {
    return executor_->CycleCoeff(std::move(entry));
}

double DynamicConstraint::AltCoeff(int index) { return executor_->AltCoeff(index); }

double DynamicConstraint::Limit(const ProblemInfo& info) { return executor_->Limit(info); }

const double* DynamicConstraint::ColumnValues() {
    const auto all = cycleStrategy_ ? cycleStrategy_->GetAllCycles() : nullptr;
    if (!all) {
        throw KidneyException("Trying to get all the cycles when looking to do column generation");
    }
    // The script answers the same for the same columns: values known for
    // this list (the criterion's own objective, or an earlier model) serve.
    const ColumnSet columns = ColumnSet::Of(all, NumberOfAltruistics());
    // Values are recomputed whenever the current column set differs from the one they were made
    // for.
    if (valuesReady_ && valuesFor_ == columns) {
        return columnValues_.get();
    }
    // The flag is cleared first, so a throw from the script leaves no old values marked ready.
    valuesReady_ = false;
    columnValues_ = executor_->Objective(all.get(), columns.altruistics, &nonZeros_);
    valuesFor_ = columns;
    valuesReady_ = true;
    return columnValues_.get();
}

void DynamicConstraint::Load() { executor_->Load(path_); }
