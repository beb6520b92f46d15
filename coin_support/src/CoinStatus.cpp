#include "coin/CoinStatus.h"

#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
#include "OsiClpSolverInterface.hpp"

namespace {

// ClpModel::status() of a solve stopped by an iteration or time limit.
constexpr int kClpStopped = 3;

}  // namespace

SolveOutcome CoinStatus::Of(const CbcModel& cbc) {
    // Order matters:
    // - proven optimal first: the limits below are counters that may have
    //   been reached on the way to the proof;
    // - a search stopped by the clock is neither optimal nor proven
    //   anything, whatever else it looks like;
    // - an unbounded relaxation also counts as proven infeasible, so it is
    //   asked first;
    // - the solution and node limits last: they say what stopped a search
    //   that proved nothing.
    if (cbc.isProvenOptimal()) return SolveOutcome::Optimal;
    if (cbc.isSecondsLimitReached()) return SolveOutcome::TimeLimit;
    if (cbc.isContinuousUnbounded()) return SolveOutcome::Unbounded;
    if (cbc.isProvenInfeasible()) return SolveOutcome::Infeasible;
    if (cbc.isSolutionLimitReached()) return SolveOutcome::SolutionLimit;
    if (cbc.isNodeLimitReached()) return SolveOutcome::NodeLimit;
    return SolveOutcome::Unknown;
}

SolveOutcome CoinStatus::Of(const OsiClpSolverInterface& clp) {
    // Order matters: a stopped solve is neither optimal nor proven anything.
    if (clp.getModelPtr()->status() == kClpStopped) {
        return SolveOutcome::Stopped;
    }
    if (clp.isProvenOptimal()) return SolveOutcome::Optimal;
    if (clp.isProvenPrimalInfeasible()) return SolveOutcome::Infeasible;
    if (clp.isProvenDualInfeasible()) return SolveOutcome::Unbounded;
    if (clp.isAbandoned()) return SolveOutcome::Abandoned;
    return SolveOutcome::Unknown;
}

const char* CoinStatus::Name(SolveOutcome outcome) {
    switch (outcome) {
        case SolveOutcome::Optimal:
            return "optimal";
        case SolveOutcome::TimeLimit:
            return "time limit";
        case SolveOutcome::Stopped:
            return "stopped";
        case SolveOutcome::Unbounded:
            return "unbounded";
        case SolveOutcome::Infeasible:
            return "infeasible";
        case SolveOutcome::SolutionLimit:
            return "solution limit";
        case SolveOutcome::NodeLimit:
            return "node limit";
        case SolveOutcome::Abandoned:
            return "abandoned";
        case SolveOutcome::Unknown:
            return "unknown";
    }
    return "unknown";
}
