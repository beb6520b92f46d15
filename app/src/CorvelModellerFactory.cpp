#include "CorvelModellerFactory.h"

#include "frame/AlgorithmContext.h"
#include "CPlexKidneyAlgorithm.h"
#include "CPlexKidneyModel.h"
#include "CoinKidneyAlgorithm.h"
#include "CoinKidneyModel.h"
#include "IPAlgorithmModeller.h"
#include "frame/KidneyException.h"

std::shared_ptr<AlgorithmModeller> CorvelModellerFactory::Create(std::shared_ptr<AlgorithmContext> context) {
    if (context->GetUseColumnGeneration()) {
        throw KidneyException(
            "This pool needs column generation (more cycles than the \"col_gen_detect\" threshold of the solver " +
            context->GetSolverName() + "), but branch-and-price is not part of this build");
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
