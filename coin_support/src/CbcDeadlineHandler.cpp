#include "coin/CbcDeadlineHandler.h"

CbcDeadlineHandler::CbcDeadlineHandler(Deadline deadline, std::shared_ptr<bool> stopped)
    : deadline_(deadline), stopped_(std::move(stopped)) {}

CbcDeadlineHandler::CbcDeadlineHandler(const CbcDeadlineHandler& other)
    : CbcEventHandler(other), deadline_(other.deadline_), stopped_(other.stopped_) {}

bool CbcDeadlineHandler::Due() {
    if (!stopped_ || !deadline_.Expired()) {
        return false;
    }
    *stopped_ = true;
    return true;
}

CbcEventHandler::CbcAction CbcDeadlineHandler::event(CbcEvent whichEvent) {
    switch (whichEvent) {
        case node:
        case treeStatus:
        case solution:
        case heuristicSolution:
        case afterHeuristic:
        case heuristicPass:
            return Due() ? stop : noAction;
        default:
            // The others ask about a solution or cuts: the answer `stop`
            // does not mean stop there.
            return noAction;
    }
}

CbcEventHandler::CbcAction CbcDeadlineHandler::event(CbcEvent whichEvent, void*) {
    // Of the events with data, only the start of a heuristic's own branch
    // and bound is one to act on: past the deadline it is skipped.
    return whichEvent == smallBranchAndBound && Due() ? killSolution : noAction;
}

CbcEventHandler* CbcDeadlineHandler::clone() const {
    if (prepared_) {
        return prepared_.release();
    }
    return new CbcDeadlineHandler(*this);
}

void CbcDeadlineHandler::PrepareClone() { prepared_.reset(new CbcDeadlineHandler(*this)); }

void CbcDeadlineHandler::Aim(Deadline deadline, std::shared_ptr<bool> stopped) {
    deadline_ = deadline;
    stopped_ = std::move(stopped);
}
