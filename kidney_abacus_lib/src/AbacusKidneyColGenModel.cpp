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
    if (!cycleStrategy) {
        throw KidneyException("Cycle strategy must be set before calling AbacusKidneyColGenModel");
    }
    if (!objective) {
        throw KidneyException("IPObjective must be set before calling AbacusKidneyColGenModel");
    }
    KLOG(INFO) << "Starting to build ABACUS COLUMN GEN model";
    master = std::make_shared<AbacusKidneyColGenMaster>(inputData, exchangeList, algorithmContext, objective,
                                                        cycleStrategy, constraints, finderContext, dataStore,
                                                        boundsCalculator);
    KLOG(INFO) << "Finished building ABACUS COLUMN GEN model";
}
