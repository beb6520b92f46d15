#ifndef KIDNEY_CORVEL_MODELLER_FACTORY_H
#define KIDNEY_CORVEL_MODELLER_FACTORY_H

#include <memory>
#include <string>

#include "IPModellerFactory.h"

// The run's modeller factory.  Create answers, by the context:
//   column generation on: branch-and-price, which this build does not
//     provide: raises a KidneyException saying so;
//   solver "coin" (0): a new COIN-OR modeller (CoinKidneyModel,
//     CoinKidneyAlgorithm);
//   solver "cplex" (1): a new CPLEX modeller (CPlexKidneyModel,
//     CPlexKidneyAlgorithm) on the project's Concert-style layer;
//   any other solver ("gurobi"): an empty pointer; the caller reports it
//     with AvailableSolvers.
// The modeller is bare (no data, objective, data store or bounds); the
// caller holds it.
class CorvelModellerFactory : public IPModellerFactory {
public:
    CorvelModellerFactory() = default;
    ~CorvelModellerFactory() override = default;

    std::shared_ptr<AlgorithmModeller> Create(std::shared_ptr<AlgorithmContext> context) override;
    std::string AvailableSolvers() const override { return "coin, cplex"; }
};

#endif
