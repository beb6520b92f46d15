#include "report/OutputHandler.h"

#include <string>

#include "frame/KidneyException.h"
#include "algorithm/OutputAlgorithm.h"

std::string OutputHandler::Render(const char* caller) const {
    if (!algorithm_) {
        throw KidneyException(std::string("Make sure the algorithm is set before calling ") + caller);
    }
    return algorithm_->Display(displayContext_);
}
