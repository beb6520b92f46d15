#include "SolverModel.h"

#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "model/KidneyConstraint.h"
#include "frame/KidneyException.h"

SolverModel::SolverModel(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                         std::shared_ptr<AlgorithmContext> algorithmContext,
                         std::shared_ptr<FinderContext> finderContext)
    : exchangeList(std::move(exchangeList)),
      finderContext(std::move(finderContext)),
      inputData(std::move(inputData)),
      algorithmContext(std::move(algorithmContext)),
      constraints(std::make_shared<KidneyConstraintList>()) {
    const auto manager = this->inputData ? this->inputData->GetIdMapperManager() : nullptr;
    altruisticEntries = manager ? manager->GetAltruisticEntries() : nullptr;
    if (!altruisticEntries) {
        altruisticEntries = std::make_shared<AltruisticEntryMap>();
    }
}

void SolverModel::AddConstraint(std::shared_ptr<KidneyConstraint> constraint) {
    constraint->SetExchangeList(exchangeList);
    constraint->AltruisticMapper(altruisticEntries);
    constraint->SetCycleStrategy(cycleStrategy);
    if (!constraint->IsLoaded()) {
        constraint->Load();
    }
    constraints->push_back(std::move(constraint));
}

IPObjective::ObjectiveSense SolverModel::Sense() const {
    if (!objective) {
        throw KidneyException("IPObjective must be set before asking a model for its sense");
    }
    return objective->Sense();
}
