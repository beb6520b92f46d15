#ifndef COIN_SOLVE_OUTCOME_H
#define COIN_SOLVE_OUTCOME_H

// How a solve of Cbc or Clp ended, as CoinStatus reads it.  Whether a
// solution is at hand is asked of the solver apart: a search stopped by a
// limit may hold one.
enum class SolveOutcome {
    // Proven optimal.
    Optimal,
    // Cbc stopped by its clock or a deadline's handlers.
    TimeLimit,
    // Clp stopped by its clock, its iteration limit (it does not say which)
    // or a deadline's handler.
    Stopped,
    // The (continuous) relaxation is unbounded: proven dual infeasible.
    Unbounded,
    // Proven infeasible.
    Infeasible,
    // Cbc stopped by its limit of solutions.
    SolutionLimit,
    // Cbc stopped by its limit of nodes.
    NodeLimit,
    // Clp gave up (numerical trouble).
    Abandoned,
    // None of the above: no answer either way.
    Unknown,
};

#endif
