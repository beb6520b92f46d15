#ifndef COIN_COIN_TIME_LIMIT_H
#define COIN_COIN_TIME_LIMIT_H

#include <string>
#include <vector>

#include "coin/Deadline.h"

class CbcModel;
class OsiClpSolverInterface;

// A deadline handed to Cbc or Clp as the wall-clock seconds left when they
// start.
class CoinTimeLimit {
public:
    // None by default.
    explicit CoinTimeLimit(Deadline deadline = Deadline()) : deadline_(deadline) {}

    bool Limited() const { return !deadline_.IsNone(); }
    // Never without a limit.
    bool Expired() const { return deadline_.Expired(); }
    // The seconds left now, never negative; infinite without a limit.
    double SecondsLeft() const { return deadline_.SecondsLeft(); }

    // Cbc's search stops when the time left is up (wall clock, as the run's
    // limit is).  Nothing without a limit.
    void Bound(CbcModel& cbc) const;
    // Clp's simplex stops when the time left is up.  Nothing without a limit.
    void Bound(OsiClpSolverInterface& clp) const;
    // The same for Cbc's standard driver (CbcMain1): its arguments for the
    // time left, none without a limit.
    std::vector<std::string> DriverArguments() const;

    // Solves the root relaxation of a Cbc model whose solver is Clp, under
    // the time left, and hands what is left then to the search.  False
    // when the clock stopped the root: Clp stopped by its clock reports
    // neither optimal nor infeasible, and Cbc would take that for
    // infeasibility, so a stopped root must end the solve.
    bool SolveRoot(CbcModel& cbc) const;
    // After SolveRoot: every simplex solve of the search stops with the time
    // left too (Cbc's own clock is looked at only between them, and one
    // solve over many columns may outlast the limit many times).  A solve
    // the clock stops looks to Cbc like an infeasible node, so what the
    // search proves past the limit is unsound; only its solutions, checked
    // by Cbc, may be used.  For a search whose proof nothing relies on (a
    // primal heuristic).  Nothing without a limit.
    void BoundEverySolve(CbcModel& cbc) const;

private:
    Deadline deadline_;
};

#endif
