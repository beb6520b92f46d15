/*
 * Steps through the named criteria in order. The built-in "quick_effective" iteration and every
 * script iteration are indexed by name, and the constructor raises if any name matches none of
 * them. GetNext unloads the previous iteration, points the bounds calculator at the new one, loads
 * it, extends the criteria text and asks it for a solver with the shared rows. ProcessResult
 * records the result in the data store, lets the iteration append its row and advances. The two
 * calls must alternate.
 */
#include "IterationManager.h"

#include "AlgorithmModeller.h"
#include "BoundsCalculator.h"
#include "matching/DataStore.h"
#include "DynamicIPIteration.h"
#include "DynamicIterationHolder.h"
#include "EffectiveIteration.h"
#include "algorithm/ExchangeData.h"
#include "frame/InputExcerpt.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

IterationManager::IterationManager(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                                   std::shared_ptr<CycleStrategy> cycleStrategy,
                                   std::shared_ptr<ConstraintDataList> names, DynamicIterationHolder& holder,
                                   std::shared_ptr<AlgorithmContext> algorithmContext)
    : inputData_(std::move(inputData)),
      exchangeList_(std::move(exchangeList)),
      cycleStrategy_(std::move(cycleStrategy)),
      names_(std::move(names)),
      algorithmContext_(std::move(algorithmContext)) {
    BuildIterationCollection(holder);
    // Names are checked up front, so a bad name fails before any solver runs.
    ValidateNames();
    cursor_ = 0;
    finished_ = 0;
}

void IterationManager::BuildIterationCollection(DynamicIterationHolder& holder) {
    KLOG(DEBUG) << "Building iteration collection";
    // A second call leaves the collection as it is.
    if (!iterations_.empty()) {
        return;
    }
    iterations_.emplace("quick_effective", std::make_shared<EffectiveIteration>());
    // emplace never replaces: the built-in criterion and the first script of
    // a name keep their place.
    for (const auto& iteration : holder.Iterations()) {
        iterations_.emplace(iteration->Name(), iteration);
    }
}

void IterationManager::ValidateNames() {
    for (const auto& name : *names_) {
        if (iterations_.count(name->Name()) == 0) {
            KRAISE("Cannot find a valid iteration corresponding to the name " + InputExcerpt(name->Name()));
        }
    }
}

std::shared_ptr<Iteration> IterationManager::FindIteration(const std::string& name) {
    const auto found = iterations_.find(name);
    if (found == iterations_.end()) {
        throw KidneyException("No iteration found matching name " + InputExcerpt(name));
    }
    return found->second;
}

std::shared_ptr<FinderAlgorithm> IterationManager::GetNext(ExchangeData& data) {
    // Every GetNext after the first unloads the iteration that just finished, including the last
    // one before an empty pointer is returned.
    if (finished_ > 0) {
        current_->Unload();
    }
    // With three names, the fourth call unloads the third iteration and returns empty.
    if (finished_ >= names_->size()) {
        return nullptr;
    }
    current_ = FindIteration((*names_)[cursor_]->Name());
    // Bounds are then computed by the iteration of the current criterion.
    if (modeller_ && modeller_->GetBoundsCalculator()) {
        modeller_->GetBoundsCalculator()->SetIteration(current_);
    }
    current_->SetModeller(modeller_);
    current_->Load();
    CriteriaDescription();
    return current_->Get(data, constraints_, criteria_, algorithmContext_);
}

bool IterationManager::ProcessResult(std::shared_ptr<FinderAlgorithm> solver) {
    const auto store = modeller_ ? modeller_->GetDataStore() : nullptr;
    if (store) {
        // The last result and the count of unused altruistic donors are what the iterations'
        // PrimalBound reads from the data store.
        store->SetLastResult(solver->InternalResult());
        store->SetLastUnusedAltruistics(solver->NumUnusedAltruistics());
    }
    current_->ProcessResult(solver, constraints_);
    ++finished_;
    ++cursor_;
    // This is true only after the last criterion, which is when IPStrategy adds the solver to the
    // result set.
    return finished_ >= names_->size();
}

std::string IterationManager::CurrentDescription() {
    return finished_ < names_->size() ? current_->Description() : std::string();
}

std::string IterationManager::CriteriaDescription() {
    // Descriptions are joined with ", " in criterion order, so after "a" and "b" the text passed
    // to Get is "a, b".
    if (finished_ != 0 && finished_ < names_->size()) {
        criteria_ += ", ";
    }
    criteria_ += CurrentDescription();
    return criteria_;
}
