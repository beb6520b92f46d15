#ifndef COIN_COIN_STATUS_H
#define COIN_COIN_STATUS_H

#include "coin/SolveOutcome.h"

class CbcModel;
class OsiClpSolverInterface;

// The one reading of a finished solve's status.  Each solver's questions are
// asked in a fixed order, the first that holds wins (see the source for why
// the order matters).
class CoinStatus {
public:
    // After branch and bound: Optimal, TimeLimit, Unbounded, Infeasible,
    // SolutionLimit, NodeLimit, otherwise Unknown.  A search Cbc calls
    // optimal whose bound still leaves room for a better solution than its
    // best one is Unknown.
    static SolveOutcome Of(const CbcModel& cbc);
    // After a simplex solve: Stopped, Optimal, Infeasible, Unbounded,
    // Abandoned, otherwise Unknown.
    static SolveOutcome Of(const OsiClpSolverInterface& clp);
    // The outcome's name, for logs and tests.
    static const char* Name(SolveOutcome outcome);
};

#endif
