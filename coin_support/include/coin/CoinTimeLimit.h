#ifndef COIN_COIN_TIME_LIMIT_H
#define COIN_COIN_TIME_LIMIT_H

#include <memory>
#include <string>
#include <vector>

#include "coin/Deadline.h"

class CbcModel;
class OsiClpSolverInterface;

// A deadline handed to Cbc or Clp: their own clocks get the seconds left,
// and event handlers (CbcDeadlineHandler, ClpDeadlineHandler) stop them at
// the first node, heuristic step or simplex iteration past it, wherever the
// solve is.  A solve they stopped reads as stopped by the clock
// (CoinStatus): what Cbc proved after a simplex solve was cut short (a node
// it then took for infeasible) does not hold.
class CoinTimeLimit {
public:
    // None by default.
    explicit CoinTimeLimit(Deadline deadline = Deadline()) : deadline_(deadline) {}

    bool Limited() const { return !deadline_.IsNone(); }
    // Never without a limit.
    bool Expired() const { return deadline_.Expired(); }
    // The seconds left now, never negative; infinite without a limit.
    double SecondsLeft() const { return deadline_.SecondsLeft(); }

    // Cbc's search and every simplex solve of it (its solver must be Clp)
    // stop when the time left is up (wall clock, as the run's limit is).
    // Nothing without a limit.
    void Bound(CbcModel& cbc) const;
    // Clp's simplex stops when the time left is up.  Without a limit, a limit
    // set before is taken away.
    void Bound(OsiClpSolverInterface& clp) const;
    // The same for Cbc's standard driver (CbcMain1): its arguments for the
    // time left, none without a limit.  The model handed to the driver must
    // be bound as well (Bound).
    std::vector<std::string> DriverArguments() const;

    // Solves the root relaxation of a Cbc model whose solver is Clp, under
    // the time left, and bounds the search by what is left then (Bound).
    // False when the clock stopped the root: Clp stopped by its clock
    // reports neither optimal nor infeasible, and Cbc would take that for
    // infeasibility, so a stopped root must end the solve.
    bool SolveRoot(CbcModel& cbc) const;

private:
    // The handler of Clp's simplex, recording a stop in `stopped`.
    void Watch(OsiClpSolverInterface& clp, const std::shared_ptr<bool>& stopped) const;

    Deadline deadline_;
};

#endif
