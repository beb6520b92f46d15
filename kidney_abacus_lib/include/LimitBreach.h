#ifndef KIDNEY_LIMIT_BREACH_H
#define KIDNEY_LIMIT_BREACH_H

#include <string>

#include "frame/KidneyException.h"

// A column whose value exceeds its criterion's limit was met after pricing
// had pruned by that limit: what the search proved so far may be wrong.  The
// branch-and-price algorithm solves the criterion again without the limit;
// a breach it cannot recover from ends the run with this message.
class LimitBreach : public KidneyException {
public:
    // recorded: the limit is known to be no bound for the rest of the run,
    // so a new search will not prune by it.
    LimitBreach(std::string message, bool recorded) : KidneyException(std::move(message)), recorded_(recorded) {}
    bool Recorded() const { return recorded_; }

private:
    bool recorded_;
};

#endif
