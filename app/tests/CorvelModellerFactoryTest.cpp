// The back-end each run setting gets.
#include <gtest/gtest.h>

#include "frame/AlgorithmContext.h"
#include "AbacusKidneyColGenAlgorithm.h"
#include "AbacusKidneyColGenModel.h"
#include "CPlexKidneyAlgorithm.h"
#include "CPlexKidneyModel.h"
#include "CoinKidneyAlgorithm.h"
#include "CoinKidneyModel.h"
#include "CorvelModellerFactory.h"
#include "IPAlgorithmModeller.h"
#include "frame/KidneyException.h"

namespace {

using CoinModeller = IPAlgorithmModeller<CoinKidneyModel, CoinKidneyAlgorithm>;
using CplexModeller = IPAlgorithmModeller<CPlexKidneyModel, CPlexKidneyAlgorithm>;
using ColGenModeller = IPAlgorithmModeller<AbacusKidneyColGenModel, AbacusKidneyColGenAlgorithm>;

TEST(CorvelModellerFactoryTest, TheSolverPicksTheBackEnd) {
    CorvelModellerFactory factory;
    auto context = std::make_shared<AlgorithmContext>();
    // A default AlgorithmContext gets the COIN modeller.
    EXPECT_NE(std::dynamic_pointer_cast<CoinModeller>(factory.Create(context)), nullptr);
    context->SetSolver(AlgorithmContext::CPLEX);
    EXPECT_NE(std::dynamic_pointer_cast<CplexModeller>(factory.Create(context)), nullptr);
    context->SetSolver(AlgorithmContext::GUROBI);
    // GUROBI has no case in Create's switch, so it gets an empty pointer.
    EXPECT_EQ(factory.Create(context), nullptr);
    // Under column generation every solver gets branch and price.
    context->SetUseColumnGeneration(true);
    // Column generation is tested before the solver, so both solvers get the same modeller.
    for (const auto solver : {AlgorithmContext::COIN, AlgorithmContext::CPLEX}) {
        context->SetSolver(solver);
        EXPECT_NE(std::dynamic_pointer_cast<ColGenModeller>(factory.Create(context)), nullptr);
    }
    // A fresh modeller is bare.
    context->SetUseColumnGeneration(false);
    // The solver is still CPLEX from the loop's last pass, so this is a bare CPLEX modeller with
    // no data store, objective or constraints.
    const auto modeller = factory.Create(context);
    EXPECT_EQ(modeller->GetDataStore(), nullptr);
    EXPECT_EQ(modeller->GetObjective(), nullptr);
    EXPECT_TRUE(modeller->Constraints().empty());
}

}  // namespace
