/*
 * One script-defined criterion of the run. Get clones the modeller prototype and gives it the
 * exchange data, a finder context named by the criteria text so far, a fresh script objective and
 * every row earlier criteria produced. After the solve, ProcessResult asks the script for a bound
 * and an operator. It then appends a new DynamicConstraint built from the same script and hands it
 * the objective's computed column values. PrimalBound and DualBound pass the data store to the
 * script.
 */
#include "DynamicIPIteration.h"

#include "frame/AlgorithmContext.h"
#include "AlgorithmModeller.h"
#include "matching/DataStore.h"
#include "DynamicConstraint.h"
#include "DynamicIPObjective.h"
#include "algorithm/ExchangeData.h"
#include "algorithm/FinderContext.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "ResultHolder.h"
#include "ScriptExecutor.h"

DynamicIPIteration::DynamicIPIteration(std::shared_ptr<ScriptExecutor> executor, std::string path, std::string name)
    : executor_(std::move(executor)), name_(std::move(name)), path_(std::move(path)) {
    // The name is kept in lower case, ASCII letters only: "MaxSize" becomes "maxsize".
    for (char& c : name_) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

std::shared_ptr<FinderAlgorithm> DynamicIPIteration::Get(const ExchangeData& data, KidneyConstraintList& constraints,
                                                         std::string criteria,
                                                         std::shared_ptr<AlgorithmContext> context) {
    const auto prototype = GetModeller();
    if (!prototype) {
        throw KidneyException("You must set the AlgorithmModeller before calling Get on an iteration");
    }
    // Each call works on its own clone, so the prototype holds no state from one criterion to the
    // next.
    auto modeller = prototype->Clone();
    modeller->SetExchangeData(data);
    modeller->SetFinderContext(FinderContext::Create(criteria, context->GetMaxCycleSize()));
    auto objective = CreateObjective(data);
    // This is kept so ProcessResult can pass this objective's column values to the row it creates.
    // It stays empty if the cast fails.
    objective_ = std::dynamic_pointer_cast<DynamicIPObjective>(objective);
    // Column generation with a minimising objective is refused before any row is added to the
    // model.
    if (context->GetUseColumnGeneration() && objective->Sense() == IPObjective::MIN) {
        throw KidneyException(
            "You cannot use a constraint with a minimisation objective whilst using column generation");
    }
    modeller->SetObjective(objective);
    for (const auto& constraint : constraints) {
        modeller->AddConstraint(constraint);
    }
    return modeller;
}

std::shared_ptr<IPObjective> DynamicIPIteration::CreateObjective(const ExchangeData& data) {
    if (!data.inputData) {
        throw KidneyException("You must set the InputData parameter before calling Get");
    }
    return std::make_shared<DynamicIPObjective>(executor_->Clone(), path_, name_);
}

void DynamicIPIteration::ProcessResult(std::shared_ptr<FinderAlgorithm> solver, KidneyConstraintList& constraints) {
    ResultHolder holder;
    holder.SetResult(solver->InternalResult());
    holder.SetNumUnusedAltruistics(solver->NumUnusedAltruistics());
    // The script computes the bound from the solver's internal result and its number of unused
    // altruistic donors.
    const double bound = executor_->Bound(holder);
    KLOG(DEBUG) << "Bound for iteration " << name_ << " is " << bound;
    const auto op = executor_->Op();
    auto row = std::make_shared<DynamicConstraint>(executor_->Clone(), path_, op, bound, name_);
    // The row's coefficients are the objective this criterion was solved
    // with: computed once, for every later model.
    if (objective_) {
        objective_->HandValuesTo(*row);
        // The objective is reset, so a later ProcessResult hands on no values unless Get has made
        // a new objective.
        objective_.reset();
    }
    constraints.push_back(std::move(row));
}

std::string DynamicIPIteration::Description() { return executor_->Description(); }

double DynamicIPIteration::PrimalBound(std::shared_ptr<DataStore> dataStore) {
    const auto last = dataStore->GetLastResult();
    // With no last result yet, the pairwise result is stored as the last result before the script
    // is asked.
    if (!last) {
        dataStore->SetLastResult(dataStore->GetPairwiseResult());
    } else if (last->empty() && dataStore->LastUnusedAltruistics() == 0) {
        return 0.0;
    }
    return executor_->Primal(dataStore);
}

double DynamicIPIteration::DualBound(std::shared_ptr<DataStore> dataStore) {
    return executor_->Dual(std::move(dataStore));
}

void DynamicIPIteration::Load() { executor_->Load(path_); }

// IterationManager calls this before it moves on to the next criterion.
void DynamicIPIteration::Unload() { executor_->Close(); }
