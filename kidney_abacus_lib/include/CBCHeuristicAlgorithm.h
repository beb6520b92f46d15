#ifndef KIDNEY_CBC_HEURISTIC_ALGORITHM_H
#define KIDNEY_CBC_HEURISTIC_ALGORITHM_H

#include <memory>
#include <string>

#include "PrimalHeuristicAlgorithm.h"

class CbcModel;
class CBCHeuristicModel;

// The primal heuristic of the "coin" solver: Cbc with the cut generators of
// the COIN-OR back-end.  A run stopped by its time limit reports nothing.
class CBCHeuristicAlgorithm : public PrimalHeuristicAlgorithm {
public:
    std::string Name() const override { return "CBCHeuristic"; }
    void Run() override;
    void SetModel(std::shared_ptr<CBCHeuristicModel> heuristicModel) { model_ = std::move(heuristicModel); }
    std::shared_ptr<CBCHeuristicModel> GetModel() const { return model_; }
    std::string StatusText(const CbcModel& cbc) const;
    void ExtractSolution(const CbcModel& cbc);

private:
    std::string TimeLimitText() const;

    std::shared_ptr<CBCHeuristicModel> model_;
};

#endif
