/*
 * Applies one deadline to Clp and Cbc solves. Bound aims a deadline handler at Cbc's search and,
 * through Watch, at its Clp solver, with one shared flag that a handler sets when it stops a
 * solve, so CoinStatus can tell a deadline stop apart. A handler already installed is re-aimed
 * rather than replaced. SolveRoot bounds the root's Clp solve first and Cbc's search only once the
 * root has finished.
 */
#include "coin/CoinTimeLimit.h"

#include <cstdio>

#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
#include "OsiClpSolverInterface.hpp"

#include "coin/CbcDeadlineHandler.h"
#include "coin/ClpDeadlineHandler.h"
#include "coin/CoinStatus.h"

void CoinTimeLimit::Watch(OsiClpSolverInterface& clp, const std::shared_ptr<bool>& stopped) const {
    // Clp's own wall-clock limit stays off: a simplex solve inside Cbc that
    // it stopped would leave no record of the stop.
    ClpSimplex& simplex = *clp.getModelPtr();
    simplex.setMaximumWallSeconds(-1.0);  // none
    // Without a flag, a held handler gets an empty Deadline, so a limit set by an earlier Bound is
    // lifted.
    const Deadline deadline = stopped ? deadline_ : Deadline();
    if (auto* held = dynamic_cast<ClpDeadlineHandler*>(simplex.eventHandler())) {
        held->Aim(deadline, stopped);
        return;
    }
    if (!stopped) {
        return;  // no limit to take away
    }
    ClpDeadlineHandler handler(deadline, stopped);
    handler.PrepareClone();
    simplex.passInEventHandler(&handler);
}

void CoinTimeLimit::Bound(CbcModel& cbc) const {
    if (!Limited()) {
        return;
    }
    cbc.setUseElapsedTime(true);
    cbc.setMaximumSeconds(SecondsLeft());
    const auto stopped = std::make_shared<bool>(false);
    if (auto* held = dynamic_cast<CbcDeadlineHandler*>(cbc.getEventHandler())) {
        held->Aim(deadline_, stopped);
    } else {
        CbcDeadlineHandler handler(deadline_, stopped);
        handler.PrepareClone();
        cbc.passInEventHandler(&handler);
    }
    if (auto* clp = dynamic_cast<OsiClpSolverInterface*>(cbc.solver())) {
        Watch(*clp, stopped);
    }
}

void CoinTimeLimit::Bound(OsiClpSolverInterface& clp) const {
    Watch(clp, Limited() ? std::make_shared<bool>(false) : nullptr);
}

std::vector<std::string> CoinTimeLimit::DriverArguments() const {
    if (!Limited()) {
        return {};
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.15g", SecondsLeft());
    return {"-timeMode", "elapsed", "-seconds", seconds};
}

bool CoinTimeLimit::SolveRoot(CbcModel& cbc) const {
    cbc.setUseElapsedTime(true);
    auto& clp = dynamic_cast<OsiClpSolverInterface&>(*cbc.solver());
    Bound(clp);
    cbc.initialSolve();
    if (!Limited()) {
        return true;
    }
    // A root cut short by the deadline returns false, and Cbc's search is left unbounded.
    if (CoinStatus::Of(clp) == SolveOutcome::Stopped) {
        return false;
    }
    Bound(cbc);
    return true;
}
