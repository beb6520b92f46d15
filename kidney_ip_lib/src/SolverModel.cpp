/*
 * Holds what one solver model is built from: input, exchange list, algorithm and finder contexts,
 * the rows added so far and the altruistic donor map. AddConstraint wires each row to the model's
 * exchange list, altruistic map and current cycle strategy, loads it if needed and keeps it. Rows
 * therefore pick up whatever cycle strategy the model holds at the moment they are added.
 */
#include "SolverModel.h"

#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "model/KidneyConstraint.h"
#include "frame/KidneyException.h"

SolverModel::SolverModel(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                         std::shared_ptr<AlgorithmContext> algorithmContext,
                         std::shared_ptr<FinderContext> finderContext)
    : exchangeList_(std::move(exchangeList)),
      finderContext_(std::move(finderContext)),
      inputData_(std::move(inputData)),
      algorithmContext_(std::move(algorithmContext)),
      constraints_(std::make_shared<KidneyConstraintList>()) {
    // The altruistic map comes from the input's id mapper manager. With no input, no manager or no
    // map, an empty map is used instead, so rows are never handed a null map.
    const auto manager = this->inputData_ ? this->inputData_->GetIdMapperManager() : nullptr;
    altruisticEntries_ = manager ? manager->GetAltruisticEntries() : nullptr;
    if (!altruisticEntries_) {
        altruisticEntries_ = std::make_shared<AltruisticEntryMap>();
    }
}

void SolverModel::AddConstraint(std::shared_ptr<KidneyConstraint> constraint) {
    constraint->SetExchangeList(exchangeList_);
    constraint->AltruisticMapper(altruisticEntries_);
    constraint->SetCycleStrategy(cycleStrategy_);
    // Loading only rows not yet loaded lets one row be added to several models without being
    // loaded again.
    if (!constraint->IsLoaded()) {
        constraint->Load();
    }
    constraints_->push_back(std::move(constraint));
}

IPObjective::ObjectiveSense SolverModel::Sense() const {
    if (!objective_) {
        throw KidneyException("IPObjective must be set before asking a model for its sense");
    }
    return objective_->Sense();
}
