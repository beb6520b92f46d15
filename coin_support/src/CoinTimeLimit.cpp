#include "coin/CoinTimeLimit.h"

#include <cstdio>

#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
#include "OsiClpSolverInterface.hpp"

#include "coin/CoinStatus.h"

void CoinTimeLimit::Bound(CbcModel& cbc) const {
    if (!Limited()) {
        return;
    }
    cbc.setUseElapsedTime(true);
    cbc.setMaximumSeconds(SecondsLeft());
}

void CoinTimeLimit::Bound(OsiClpSolverInterface& clp) const {
    if (Limited()) {
        clp.getModelPtr()->setMaximumWallSeconds(SecondsLeft());
    }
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
    if (CoinStatus::Of(clp) == SolveOutcome::Stopped) {
        return false;
    }
    clp.getModelPtr()->setMaximumWallSeconds(-1.0);  // none
    Bound(cbc);
    return true;
}

void CoinTimeLimit::BoundEverySolve(CbcModel& cbc) const {
    if (!Limited()) {
        return;
    }
    Bound(cbc);
    // Clp keeps the end as a point in time, and its copies in Cbc's copies.
    Bound(dynamic_cast<OsiClpSolverInterface&>(*cbc.solver()));
}
