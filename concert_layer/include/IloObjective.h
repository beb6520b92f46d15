#ifndef ILO_OBJECTIVE_H
#define ILO_OBJECTIVE_H

#include <memory>

#include "ConcertTypes.h"
#include "IloEnv.h"

class IloNumColumn;

// A linear objective: constant + sum of its coefficients times the
// variables, to be minimised or maximised.  The coefficients come from the
// columns of the variables (`objective(value)` starts a column).  A handle:
// copies refer to the same objective.
class IloObjective {
public:
    enum Sense { Minimize = 1, Maximize = -1 };

    IloObjective() = default;
    IloObjective(const IloEnv& env, IloNum constant = 0.0, Sense sense = Minimize);

    Sense getSense() const;
    IloNum getConstant() const;
    IloEnv getEnv() const;

    // A column whose objective coefficient is `value`; add the rows to it.
    IloNumColumn operator()(IloNum value) const;

    // Ends the objective: a model holding it is solved without an objective.
    void end();

    // Internal: the environment's data and the objective's number in it.
    const std::shared_ptr<concert::EnvData>& getImpl() const { return env_; }
    int getId() const { return id_; }

private:
    std::shared_ptr<concert::EnvData> env_;
    int id_ = -1;
};

#endif
