// The back-end each run setting gets.
#include <gtest/gtest.h>

#include "frame/AlgorithmContext.h"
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

TEST(CorvelModellerFactoryTest, TheSolverPicksTheBackEnd) {
    CorvelModellerFactory factory;
    auto context = std::make_shared<AlgorithmContext>();
    EXPECT_NE(std::dynamic_pointer_cast<CoinModeller>(factory.Create(context)), nullptr);
    context->SetSolver(AlgorithmContext::CPLEX);
    EXPECT_NE(std::dynamic_pointer_cast<CplexModeller>(factory.Create(context)), nullptr);
    context->SetSolver(AlgorithmContext::GUROBI);
    EXPECT_EQ(factory.Create(context), nullptr);
    // Branch-and-price is not built: whatever the solver, column generation
    // is a reported error.
    context->SetSolver(AlgorithmContext::COIN);
    context->SetUseColumnGeneration(true);
    EXPECT_THROW(factory.Create(context), KidneyException);
    // A fresh modeller is bare.
    context->SetUseColumnGeneration(false);
    const auto modeller = factory.Create(context);
    EXPECT_EQ(modeller->GetDataStore(), nullptr);
    EXPECT_EQ(modeller->GetObjective(), nullptr);
    EXPECT_TRUE(modeller->Constraints().empty());
}

}  // namespace
