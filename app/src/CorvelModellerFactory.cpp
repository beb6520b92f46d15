#include "CorvelModellerFactory.h"

#include "AlgorithmContext.h"
#include "CoinKidneyAlgorithm.h"
#include "CoinKidneyModel.h"
#include "IPAlgorithmModeller.h"
#include "KidneyException.h"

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
            throw KidneyException("The solver cplex needs the CPLEX back-end, which is not part of this build; the "
                                  "solvers that can run are: " + AvailableSolvers());
        default:
            return nullptr;
    }
}
