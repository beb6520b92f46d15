#ifndef KIDNEY_ABACUS_KIDNEY_COL_GEN_ALGORITHM_H
#define KIDNEY_ABACUS_KIDNEY_COL_GEN_ALGORITHM_H

#include <memory>
#include <string>

#include "AbaMaster.h"
#include "Solver.h"

class AbacusKidneyColGenMaster;
class AbacusKidneyColGenModel;

// Runs branch and price on the model's master and turns its best solution
// into the result.  Optimal, or stopped by "max_col_gen_iteration_time" with
// a solution in hand (its guarantee is logged), gives the result.  The run's
// own time limit ends the run with its error ("Time limit of ..."), as on
// every other route: a search it stopped proves nothing.  Anything else
// ends the run with a reported error naming the criterion.  A column met
// above a script's limit after pricing pruned by it makes the criterion be
// solved again without that limit.
class AbacusKidneyColGenAlgorithm : public Solver {
public:
    std::string Name() const override { return FormatName("ABACUS"); }
    void Run() override;
    std::shared_ptr<SolverModel> GetModel() const override;
    virtual void SetModel(std::shared_ptr<AbacusKidneyColGenModel> model) { this->model_ = std::move(model); }
    virtual void ExtractSolution(const AbacusKidneyColGenMaster& master);

private:
    std::string TimeLimitText() const;
    // One search of the master within the run's time.
    AbaMaster::Status Optimize(AbacusKidneyColGenMaster& master);

    std::shared_ptr<AbacusKidneyColGenModel> model_;
};

#endif
