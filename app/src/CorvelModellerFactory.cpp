#include "CorvelModellerFactory.h"

#include "frame/AlgorithmContext.h"
#include "AbacusKidneyColGenAlgorithm.h"
#include "AbacusKidneyColGenModel.h"
#include "CPlexKidneyAlgorithm.h"
#include "CPlexKidneyModel.h"
#include "CoinKidneyAlgorithm.h"
#include "CoinKidneyModel.h"
#include "IPAlgorithmModeller.h"
#include "frame/KidneyException.h"

std::shared_ptr<AlgorithmModeller> CorvelModellerFactory::Create(std::shared_ptr<AlgorithmContext> context) {
    // Under column generation every criterion is solved by branch and price,
    // whichever solver is configured (the solver picks its root heuristic).
    if (context->GetUseColumnGeneration()) {
        return std::make_shared<IPAlgorithmModeller<AbacusKidneyColGenModel, AbacusKidneyColGenAlgorithm>>();
    }
    switch (context->GetSolver()) {
        case AlgorithmContext::COIN:
            return std::make_shared<IPAlgorithmModeller<CoinKidneyModel, CoinKidneyAlgorithm>>();
        case AlgorithmContext::CPLEX:
            return std::make_shared<IPAlgorithmModeller<CPlexKidneyModel, CPlexKidneyAlgorithm>>();
        default:
            return nullptr;
    }
}
