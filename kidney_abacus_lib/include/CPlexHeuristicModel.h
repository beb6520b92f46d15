#ifndef KIDNEY_CPLEX_HEURISTIC_MODEL_H
#define KIDNEY_CPLEX_HEURISTIC_MODEL_H

#include <vector>

#include "ConcertLayer.h"

class AbacusKidneyColGenSub;

// The root's restricted integer programme on the Concert-style layer: one
// 0/1 variable per active cycle column the master admits
// (AbacusKidneyColGenMaster::Admits; carrying its AbacusCycleVariable) and
// one per altruistic donor (carrying nothing).  Rows: one [0, 1] per
// participant of an active cycle column, [0, 1] and [1, inf] per altruistic
// donor, one per earlier criterion with all its coefficients, [0, 1] per
// donor row.
class CPlexHeuristicModel {
public:
    explicit CPlexHeuristicModel(AbacusKidneyColGenSub* subproblem);
    virtual ~CPlexHeuristicModel();
    CPlexHeuristicModel(const CPlexHeuristicModel&) = delete;
    CPlexHeuristicModel& operator=(const CPlexHeuristicModel&) = delete;
    virtual void Build();

    IloModel& Model() { return model_; }
    IloEnv& Environment() { return environment_; }
    IloNumVarArray& Variables() { return variables_; }
    const std::vector<double>& ObjectiveCoefficients() const { return objectiveCoefficients_; }

private:
    AbacusKidneyColGenSub* subproblem_;
    IloEnv environment_;
    IloModel model_;
    IloNumVarArray variables_;
    IloRangeArray ranges_;
    std::vector<double> objectiveCoefficients_;
};

#endif
