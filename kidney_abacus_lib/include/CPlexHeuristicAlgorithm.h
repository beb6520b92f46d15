#ifndef KIDNEY_CPLEX_HEURISTIC_ALGORITHM_H
#define KIDNEY_CPLEX_HEURISTIC_ALGORITHM_H

#include <memory>
#include <string>

#include "PrimalHeuristicAlgorithm.h"

class CPlexHeuristicModel;

// The primal heuristic of every solver but "coin", on the Concert-style
// layer.  A run stopped by its time limit reports the solution in hand.
class CPlexHeuristicAlgorithm : public PrimalHeuristicAlgorithm {
public:
    std::string Name() const override { return "CPlexHeuristic"; }
    void Run() override;
    void SetModel(std::shared_ptr<CPlexHeuristicModel> heuristicModel) { model_ = std::move(heuristicModel); }
    std::shared_ptr<CPlexHeuristicModel> GetModel() const { return model_; }

private:
    std::shared_ptr<CPlexHeuristicModel> model_;
};

#endif
