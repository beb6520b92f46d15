#ifndef COIN_CBC_DEADLINE_HANDLER_H
#define COIN_CBC_DEADLINE_HANDLER_H

#include <memory>

#include "CbcEventHandler.hpp"

#include "coin/Deadline.h"

// Stops Cbc's search at its first event past a deadline (a node done, a
// heuristic's pass or solution, a solution found), and skips the small
// branch and bound a heuristic would start past it.  Cbc looks at its own
// clock only between some of these; this looks at every one.
//
// Cbc clones the handler into every model it makes from the one it is given
// (preprocessing, the driver's copies): the clones share one record of
// whether any of them stopped a search, with the ClpDeadlineHandler made
// with the same record (see CoinTimeLimit).
class CbcDeadlineHandler : public CbcEventHandler {
public:
    // Without a record (null) it stops nothing.
    CbcDeadlineHandler(Deadline deadline, std::shared_ptr<bool> stopped);
    // The deadline and the record; not a prepared clone.
    CbcDeadlineHandler(const CbcDeadlineHandler& other);
    CbcDeadlineHandler& operator=(const CbcDeadlineHandler&) = delete;

    CbcAction event(CbcEvent whichEvent) override;
    CbcAction event(CbcEvent whichEvent, void* data) override;
    // The clone PrepareClone made, when there is one.
    CbcEventHandler* clone() const override;

    // Cbc deletes its handler before it clones the one it is handed: with
    // the clone made beforehand, running out of memory there cannot leave
    // Cbc holding a handler already deleted.
    void PrepareClone();
    // Another deadline and record for a handler Cbc already holds, without
    // an allocation.
    void Aim(Deadline deadline, std::shared_ptr<bool> stopped);

    // Whether this handler or one sharing its record stopped anything.
    bool Stopped() const { return stopped_ && *stopped_; }

private:
    // Past the deadline, with a record: records the stop.
    bool Due();

    Deadline deadline_;
    std::shared_ptr<bool> stopped_;
    mutable std::unique_ptr<CbcDeadlineHandler> prepared_;
};

#endif
