/*
 * Builds a solver's display name as "(back-end) finder context name", such as "(EMPTY) Size text",
 * and throws when no finder context is set.
 */
#include "Solver.h"

#include "algorithm/FinderContext.h"
#include "frame/KidneyException.h"

std::string Solver::FormatName(const std::string& backEnd) const {
    const auto context = GetFinderContext();
    if (!context) {
        throw KidneyException("Set the finder context before asking a solver for its name");
    }
    return "(" + backEnd + ") " + context->Name();
}
