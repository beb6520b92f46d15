#ifndef KIDNEY_CPLEX_KIDNEY_ALGORITHM_H
#define KIDNEY_CPLEX_KIDNEY_ALGORITHM_H

#include <memory>
#include <string>

#include "Solver.h"

class CPlexKidneyModel;

// Solves a built CPlexKidneyModel and turns the chosen columns into the
// result: a cycle's column chooses the cycle, an altruistic donor's column
// counts the donor as unused.  A column is chosen when its value is 1 within
// the integrality tolerance (kIntegral, coin/ValueTolerances.h), so a solver
// value a rounding error away from 1 still counts.
//
// No time limit is set, whatever the run's timer holds, and the solver's
// output is discarded.  Set the model, the cycle strategy (its list of all
// cycles must be the model's) and the finder context, then Run once.
class CPlexKidneyAlgorithm : public Solver {
public:
    CPlexKidneyAlgorithm() = default;
    ~CPlexKidneyAlgorithm() override = default;

    // "(CPLEX) " and the finder context's name.
    std::string Name() const override;
    // Raises KidneyException "CPlex failed to optimize IP" when the solve
    // finds no solution (infeasible, unbounded), and a KidneyException with
    // the layer's message for any IloException.  The result is written only
    // after a successful solve.
    void Run() override;
    // Empty until SetModel.
    std::shared_ptr<SolverModel> GetModel() const override;
    virtual void SetModel(std::shared_ptr<CPlexKidneyModel> model);

private:
    std::shared_ptr<CPlexKidneyModel> model_;
};

#endif
