#ifndef COIN_CLP_DEADLINE_HANDLER_H
#define COIN_CLP_DEADLINE_HANDLER_H

#include <memory>

#include "ClpEventHandler.hpp"

#include "coin/Deadline.h"

// Stops Clp's simplex at the first iteration past a deadline; the solve then
// ends with Clp's status 5 (stopped by an event).  Clp's own limits count
// CPU seconds, or wall seconds looked at less often.
//
// Clp clones the handler into every copy of its model (Cbc's copies of the
// solver, presolved models): the clones share one record of whether any of
// them stopped a solve, with the CbcDeadlineHandler made with the same record
// (see CoinTimeLimit).
class ClpDeadlineHandler : public ClpEventHandler {
public:
    // Without a record (null) it stops nothing.
    ClpDeadlineHandler(Deadline deadline, std::shared_ptr<bool> stopped);
    // The deadline and the record; not a prepared clone.
    ClpDeadlineHandler(const ClpDeadlineHandler& other);
    ClpDeadlineHandler& operator=(const ClpDeadlineHandler&) = delete;

    int event(Event whichEvent) override;
    // The clone PrepareClone made, when there is one.
    ClpEventHandler* clone() const override;

    // Clp deletes its handler before it clones the one it is handed: with
    // the clone made beforehand, running out of memory there cannot leave
    // Clp holding a handler already deleted.
    void PrepareClone();
    // Another deadline and record for a handler Clp already holds, without
    // an allocation.
    void Aim(Deadline deadline, std::shared_ptr<bool> stopped);

    // Whether this handler or one sharing its record stopped anything.
    bool Stopped() const { return stopped_ && *stopped_; }

private:
    Deadline deadline_;
    std::shared_ptr<bool> stopped_;
    mutable std::unique_ptr<ClpDeadlineHandler> prepared_;
};

#endif
