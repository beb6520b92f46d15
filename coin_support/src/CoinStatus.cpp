#include "coin/CoinStatus.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "CbcModel.hpp"
#include "coin/ValueTolerances.h"
#include "ClpSimplex.hpp"
#include "OsiSolverInterface.hpp"
#include "OsiClpSolverInterface.hpp"

#include "coin/CbcDeadlineHandler.h"
#include "coin/ClpDeadlineHandler.h"

namespace {

// ClpModel::status() of a solve stopped by an iteration or time limit, and
// of one stopped by an event handler (the deadline's).
constexpr int kClpStopped = 3;
constexpr int kClpStoppedByEvent = 5;

// The step between the values of an integral objective (every column with
// a coefficient integer, every coefficient whole): the coefficients'
// greatest common divisor; 0 otherwise.  Cbc closes such a search as soon as
// no value one step better lies within its bound.
double IntegralStep(const OsiSolverInterface& solver) {
    const double* objective = solver.getObjCoefficients();
    long long step = 0;
    for (int j = 0; j < solver.getNumCols(); ++j) {
        const double c = std::fabs(objective[j]);
        if (c == 0.0) continue;
        if (!solver.isInteger(j) || c != std::floor(c) || c > 1e15) return 0.0;
        step = std::gcd(step, static_cast<long long>(c));
    }
    return static_cast<double>(step);
}

// Whether Cbc's bound leaves room for a better solution than its best one,
// beyond the gap Cbc itself may close by (the step of an integral
// objective, the cutoff increment, the allowable gaps) and round-off.  A
// proof with such room is no proof: Cbc 2.10's driver, given a start on a
// maximisation, cuts the whole search off and calls the start optimal while
// its bound says otherwise.
bool BoundLeavesRoom(const CbcModel& cbc) {
    if (!cbc.bestSolution()) {
        return false;
    }
    const double value = cbc.getObjValue();
    const double bound = cbc.getBestPossibleObjValue();
    // How far the bound lies beyond the solution, towards better values.
    // The sense is the solver's: both values are reported in its terms
    // (the model's own record of the sense is what the driver misreads).
    const double room = cbc.solver()->getObjSense() * (value - bound);
    const double slack = kSums.relative(value);
    const double allowed = std::max({cbc.getCutoffIncrement(), cbc.getAllowableGap(),
                                     cbc.getAllowableFractionGap() * std::fabs(value), 0.0}) +
                           slack;
    return room > allowed && room >= IntegralStep(*cbc.solver()) - slack;
}

// Whether a deadline's handlers stopped the search or one of its simplex
// solves.
bool StoppedByDeadline(const CbcModel& cbc) {
    const auto* search = dynamic_cast<const CbcDeadlineHandler*>(cbc.getEventHandler());
    if (search && search->Stopped()) {
        return true;
    }
    const auto* clp = dynamic_cast<const OsiClpSolverInterface*>(cbc.solver());
    const auto* simplex = clp ? dynamic_cast<const ClpDeadlineHandler*>(clp->getModelPtr()->eventHandler()) : nullptr;
    return simplex && simplex->Stopped();
}

}  // namespace

SolveOutcome CoinStatus::Of(const CbcModel& cbc) {
    // Order matters:
    // - a search the deadline stopped anywhere first: Cbc takes a simplex
    //   solve cut short for an infeasible node, and may then call the
    //   search optimal or infeasible;
    // - proven optimal next (when its bound agrees with its solution):
    //   the limits below are counters that may have been reached on the way
    //   to the proof;
    // - a search stopped by the clock is neither optimal nor proven
    //   anything, whatever else it looks like;
    // - an unbounded relaxation also counts as proven infeasible, so it is
    //   asked first;
    // - the solution and node limits last: they say what stopped a search
    //   that proved nothing.
    if (StoppedByDeadline(cbc)) return SolveOutcome::TimeLimit;
    if (cbc.isProvenOptimal()) return BoundLeavesRoom(cbc) ? SolveOutcome::Unknown : SolveOutcome::Optimal;
    if (cbc.isSecondsLimitReached()) return SolveOutcome::TimeLimit;
    if (cbc.isContinuousUnbounded()) return SolveOutcome::Unbounded;
    if (cbc.isProvenInfeasible()) return SolveOutcome::Infeasible;
    if (cbc.isSolutionLimitReached()) return SolveOutcome::SolutionLimit;
    if (cbc.isNodeLimitReached()) return SolveOutcome::NodeLimit;
    return SolveOutcome::Unknown;
}

SolveOutcome CoinStatus::Of(const OsiClpSolverInterface& clp) {
    // Order matters: a stopped solve is neither optimal nor proven anything.
    const int status = clp.getModelPtr()->status();
    if (status == kClpStopped || status == kClpStoppedByEvent) {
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
