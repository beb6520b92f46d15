#ifndef KIDNEY_TIMEABLE_H
#define KIDNEY_TIMEABLE_H

#include <memory>

#include "frame/CustomTimer.h"

// Base of every object that runs under the run's timer.
class Timeable {
public:
    Timeable() = default;
    virtual ~Timeable() = default;
    Timeable(const Timeable&) = delete;
    Timeable& operator=(const Timeable&) = delete;

    virtual void SetTimer(std::shared_ptr<CustomTimer> timer) { timer_ = std::move(timer); }
    // Empty when never set.
    virtual std::shared_ptr<CustomTimer> GetTimer() const { return timer_; }
    // The timer's deadline; none without a timer.
    Deadline GetDeadline() const { return timer_ ? timer_->GetDeadline() : Deadline(); }

private:
    std::shared_ptr<CustomTimer> timer_;
};

#endif
