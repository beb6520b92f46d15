#include "coin/ClpDeadlineHandler.h"

namespace {

// What event() answers: carry on, or stop the solve.
constexpr int kCarryOn = -1;
constexpr int kStop = 0;

}  // namespace

ClpDeadlineHandler::ClpDeadlineHandler(Deadline deadline, std::shared_ptr<bool> stopped)
    : deadline_(deadline), stopped_(std::move(stopped)) {}

ClpDeadlineHandler::ClpDeadlineHandler(const ClpDeadlineHandler& other)
    : ClpEventHandler(other), deadline_(other.deadline_), stopped_(other.stopped_) {}

int ClpDeadlineHandler::event(Event whichEvent) {
    // Only the end of an iteration: the answers to the other events mean
    // other things (a presolve too large, a pivot row).
    if (whichEvent != endOfIteration || !stopped_ || !deadline_.Expired()) {
        return kCarryOn;
    }
    *stopped_ = true;
    return kStop;
}

ClpEventHandler* ClpDeadlineHandler::clone() const {
    if (prepared_) {
        return prepared_.release();
    }
    return new ClpDeadlineHandler(*this);
}

void ClpDeadlineHandler::PrepareClone() { prepared_.reset(new ClpDeadlineHandler(*this)); }

void ClpDeadlineHandler::Aim(Deadline deadline, std::shared_ptr<bool> stopped) {
    deadline_ = deadline;
    stopped_ = std::move(stopped);
}
