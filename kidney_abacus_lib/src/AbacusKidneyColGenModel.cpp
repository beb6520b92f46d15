/*
 * Builds the column-generation model. It first checks that a cycle strategy and an objective are
 * set, then creates the master problem from the model's data, contexts, objective, strategy,
 * constraints, data store and bounds calculator.
 */
#include "AbacusKidneyColGenModel.h"

#include "AbacusKidneyColGenMaster.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"

AbacusKidneyColGenModel::AbacusKidneyColGenModel(std::shared_ptr<InputData> inputData,
                                                 std::shared_ptr<ExchangeList> exchangeList,
                                                 std::shared_ptr<AlgorithmContext> algorithmContext,
                                                 std::shared_ptr<FinderContext> finderContext)
    : SolverModel(std::move(inputData), std::move(exchangeList), std::move(algorithmContext),
                  std::move(finderContext)) {}

void AbacusKidneyColGenModel::Build() {
    // Both checks throw before anything is built, so a failed call leaves master_ as it was.
    if (!cycleStrategy_) {
        throw KidneyException("Cycle strategy must be set before calling AbacusKidneyColGenModel");
    }
    if (!objective_) {
        throw KidneyException("IPObjective must be set before calling AbacusKidneyColGenModel");
    }
    KLOG(INFO) << "Starting to build ABACUS COLUMN GEN model";
    // Each call creates a new master and replaces any earlier one held in master_.
    master_ = std::make_shared<AbacusKidneyColGenMaster>(inputData_, exchangeList_, algorithmContext_, objective_,
                                                         cycleStrategy_, constraints_, finderContext_, dataStore_,
                                                         boundsCalculator_);
    KLOG(INFO) << "Finished building ABACUS COLUMN GEN model";
}
