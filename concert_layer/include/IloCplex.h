#ifndef ILO_CPLEX_H
#define ILO_CPLEX_H

#include <memory>
#include <ostream>

#include "ConcertTypes.h"
#include "IloModel.h"
#include "IloNumVar.h"

// Solves an IloModel as a mixed-integer programme with COIN-OR Cbc
// (branch and cut over Clp), one thread.  The model is read afresh at every
// solve(), so rows and variables made in between are taken into account.
//
// Output: the solver writes nothing unless setOut() gives it a stream other
// than an environment's null stream; standard output is never written.
class IloCplex {
public:
    enum NumParam {
        TiLim = 1039  // wall-clock limit of one solve in seconds, >= 0; default 1e75 (none)
    };

    // Outcome of the last solve.
    enum Status {
        Unknown = 0,                // not solved yet, or stopped by the time limit before any solution
        Feasible = 1,               // a solution, not proven optimal (stopped by the time limit)
        Optimal = 2,                // a proven optimal solution
        Infeasible = 3,             // proven to have no solution
        Unbounded = 4,              // a solution exists but the objective is unbounded
        InfeasibleOrUnbounded = 5,  // the relaxation is unbounded; no solution known
        Error = 6                   // the solver gave up
    };

    IloCplex() = default;
    explicit IloCplex(const IloModel& model);

    // Where the solver's log goes; the stream must outlive the solves.
    void setOut(std::ostream& out);
    // Raises IloException for a negative or non-finite limit.
    void setParam(NumParam param, IloNum value);
    IloNum getParam(NumParam param) const;

    // True when a solution is available: optimal, or the best one found
    // before the time limit.  False for an infeasible or unbounded model and
    // when the time ran out first; getStatus() then says which.
    bool solve();
    Status getStatus() const;

    // Values of the last solution.  Raise IloException when the last solve
    // found none (the message gives the reason) or the variable was not part
    // of the solved model.  Integer variables within the integrality
    // tolerance of an integer are reported at that integer.
    IloNum getValue(const IloNumVar& var) const;
    IloNum getObjValue() const;

    // Size of the model as last solved.
    IloInt getNrows() const;
    IloInt getNcols() const;

    void end();

private:
    std::shared_ptr<concert::CplexData> impl_;
};

std::ostream& operator<<(std::ostream& out, IloCplex::Status status);

#endif
