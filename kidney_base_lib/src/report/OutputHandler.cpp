/*
 * Renders the set algorithm's display with the handler's display context, either returned whole or
 * written to a stream.
 */
#include "report/OutputHandler.h"

#include <string>

#include "frame/KidneyException.h"
#include "algorithm/OutputAlgorithm.h"

std::string OutputHandler::Render(const char* caller) const {
    RequireAlgorithm(caller);
    return algorithm_->Display(displayContext_);
}

void OutputHandler::RenderTo(const char* caller, std::ostream& out) const {
    RequireAlgorithm(caller);
    algorithm_->DisplayTo(displayContext_, out);
}

// Both rendering paths call this first, so a missing algorithm raises an error that names the
// caller.
void OutputHandler::RequireAlgorithm(const char* caller) const {
    if (!algorithm_) {
        throw KidneyException(std::string("Make sure the algorithm is set before calling ") + caller);
    }
}
